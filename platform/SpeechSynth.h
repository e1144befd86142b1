// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// libespeak-ng, the desktop's speech engine, synthesising into memory. The
// library keeps one engine per process and is not thread-safe: every call here
// takes one process-wide lock, so any thread may call, and holds it for one
// text's synthesis at most (well under a second). The engine starts with the
// first call; its data is espeak-ng's own (espeak-ng-data).
namespace SpeechSynth {

struct Voice
{
    QString language; // the voice's first language code, e.g. "de", "en-gb", "fr-fr"
    QString name;     // the voice's own name, in English with blanks, e.g. "French (France)"
};

// The voices espeak-ng reports, in its order; empty when the engine cannot
// start, with why (when given) saying why.
std::vector<Voice> voices(QString *why = nullptr);

struct Speech
{
    std::vector<std::int16_t> samples; // mono
    unsigned rate = 0;                 // Hz
    QString error;                     // why there are no samples
};

// text (UTF-8) spoken in the voice espeak-ng picks for the language code (a
// voice's language, or just its first part: "en", "fr"), with the silence
// before and after cut off. No samples, and an error, when the engine cannot
// start or has no voice for the language.
Speech speak(const QString &language, const QString &text);

} // namespace SpeechSynth
