// SPDX-License-Identifier: GPL-3.0-or-later
#include "readout/SpokenLanguages.h"

#include "platform/SpeechSynth.h"

#include <QLocale>
#include <QSet>

namespace {

// The language's name in itself when Qt knows the language (and the region, if
// the code has one); otherwise espeak-ng's own (English) name for the voice.
QString nameFor(const SpeechSynth::Voice &voice)
{
    const QString code = voice.language.toLower().replace(u'-', u'_');
    const QLocale locale(code);
    QString name = locale.nativeLanguageName();
    const bool known =
        !name.isEmpty() && locale.language() != QLocale::C
        && (code == QLocale::languageToCode(locale.language()) || code.startsWith(locale.name().toLower()));
    if (!known)
        name = voice.name;
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name + QStringLiteral(" — ") + voice.language;
}

} // namespace

std::vector<SpokenLanguages::Language> SpokenLanguages::available()
{
    std::vector<Language> languages{{BuiltIn, QStringLiteral("Türkçe — %1 (the program's own voice)").arg(BuiltIn)}};
    QSet<QString> seen{BuiltIn};
    for (const SpeechSynth::Voice &voice : SpeechSynth::voices()) {
        if (seen.contains(voice.language))
            continue;
        seen.insert(voice.language);
        languages.push_back({voice.language, nameFor(voice)});
    }
    return languages;
}

QString SpokenLanguages::nameOf(const QString &code)
{
    const QString name = nameFor({code, QString()});
    return name.startsWith(QStringLiteral(" — ")) ? code : name;
}
