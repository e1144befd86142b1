// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>

// The languages the spoken readout offers: Turkish from the program's own clips,
// and one for each language of the voices espeak-ng reports on this machine.
namespace SpokenLanguages {

// The built-in clips' language, and the readout's default.
inline const QString BuiltIn = QStringLiteral("tr");

struct Language
{
    QString code; // "tr", or the language of an espeak-ng voice ("de", "en-gb", "fr-fr", ...)
    QString name; // in the language itself where known ("Deutsch — de"), else espeak-ng's voice name
};

// Turkish first, then espeak-ng's languages in its order, each once. Only
// Turkish when espeak-ng cannot start.
std::vector<Language> available();

// A stored code that is no voice's own ("en", which espeak-ng matches to one of
// its English voices), named as the list names its languages; the code itself
// when Qt does not know the language.
QString nameOf(const QString &code);

} // namespace SpokenLanguages
