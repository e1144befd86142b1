// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SkyDllRecorder.h"
#include "platform/Module.h"

#include <fstream>
#include <string>
#include <vector>

// The recording library that the process's search path leads to, held open by
// the test so that its record outlives the program's release of it.
struct RecorderHandle
{
    Module module;
    RecorderState *state = nullptr;

    bool open()
    {
        if (!module.load("libSkyDll.so"))
            return false;
        const auto control = module.function<TRecorderControl>("RecorderControl");
        state = control != nullptr ? control() : nullptr;
        if (state != nullptr)
            *state = RecorderState{};
        return state != nullptr;
    }

    std::vector<std::string> callNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < state->callCount && i < RECORDER_MAX_CALLS; ++i)
            names.emplace_back(state->calls[i].name);
        return names;
    }
};

// Whether a file whose path contains the text is mapped into this process.
inline bool isMapped(const std::string &pathPart)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(pathPart) != std::string::npos)
            return true;
    }
    return false;
}

inline TTunerParams sampleRequest()
{
    TTunerParams request{};
    request.Frequency = 10953000;
    request.LOF = 9750000;
    request.SymbolRate = 3600;
    request.FEC = 3;
    request.Polarity = 0;
    request.LOFSwitch = 11700;
    request.DiSEqC = 4;
    return request;
}
