// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// One run-time loaded shared library: dlopen on load, dlclose on unload or destruction.
//
// Only bare file names are accepted, so the library is found through the
// loader's standard search (LD_LIBRARY_PATH, the executable's RUNPATH, the
// system directories) and never through a path given by the caller. The working
// directory is never searched: when LD_LIBRARY_PATH holds a relative or empty
// entry (which the loader would resolve against it), the loader's own search
// list is walked instead and only its absolute folders are tried, in its order.
class Module
{
public:
    Module() = default;
    ~Module();
    Module(Module &&other) noexcept;
    Module &operator=(Module &&other) noexcept;
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;

    // Whether unload() may take the library out of the process. A library that
    // brings Qt libraries of its own must stay: Qt keeps pointers into them.
    enum class Residence { Unloadable, UntilExit };

    // Loads the library with immediate binding and local symbols, releasing any
    // library held before. False (and nothing held, error() says why) when it
    // cannot be loaded.
    bool load(const std::string &bareName, Residence residence = Residence::Unloadable);
    // The file the loader opened; empty when nothing is loaded.
    std::string path() const;
    // Why the last load failed, in plain words; empty after a successful load.
    const std::string &error() const { return error_; }
    bool isLoaded() const { return handle_ != nullptr; }

    // The address of an exported symbol, or nullptr when absent or nothing is loaded.
    void *symbol(const char *name) const;
    template<typename Function>
    Function function(const char *name) const
    {
        return reinterpret_cast<Function>(symbol(name));
    }

    // Releases the library. True when the loader reports success; false when
    // nothing was loaded or the release failed. Nothing is held afterwards.
    bool unload();

    // Why a bare name must not be handed to the loader in this environment: the
    // first relative or empty LD_LIBRARY_PATH entry, quoted; empty when it is safe.
    static std::string unsafeSearchPath();
    // The absolute folders of the loader's search list for this program
    // (LD_LIBRARY_PATH, RUNPATH with $ORIGIN expanded, system folders), in order.
    static std::vector<std::string> absoluteSearchFolders();

private:
    bool open(const std::string &file, Residence residence);

    void *handle_ = nullptr;
    std::string error_;
};
