// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SpeechSynth.h"

#include "platform/Module.h"

#include <QByteArray>

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <type_traits>

namespace {

// Samples quieter than this before the first and after the last louder one are
// cut: espeak-ng pads every text with silence, which would only delay the word.
constexpr int SilenceLevel = 32;

// libespeak-ng is loaded when speech is first asked for, not linked: without it
// the program still runs, and the readout keeps its built-in clips.
constexpr const char *LibraryName = "libespeak-ng.so.1";

struct Api
{
    decltype(&espeak_ng_InitializePath) initializePath = nullptr;
    decltype(&espeak_ng_Initialize) initialize = nullptr;
    decltype(&espeak_ng_ClearErrorContext) clearErrorContext = nullptr;
    decltype(&espeak_ng_InitializeOutput) initializeOutput = nullptr;
    decltype(&espeak_ng_GetSampleRate) getSampleRate = nullptr;
    decltype(&espeak_ng_GetStatusCodeMessage) getStatusCodeMessage = nullptr;
    decltype(&espeak_SetSynthCallback) setSynthCallback = nullptr;
    decltype(&espeak_ListVoices) listVoices = nullptr;
    decltype(&espeak_SetVoiceByName) setVoiceByName = nullptr;
    decltype(&espeak_SetVoiceByProperties) setVoiceByProperties = nullptr;
    decltype(&espeak_Synth) synth = nullptr;
};

// The engine's state; guarded by the one lock, as every call into the library is.
struct Engine
{
    std::mutex mutex;
    Module library;
    Api api;
    std::optional<QString> startError; // set once the engine was started; empty when it runs
    unsigned rate = 0;
    QString language; // the language whose voice is set
    std::vector<SpeechSynth::Voice> voices;
};

Engine &engine()
{
    static Engine e;
    return e;
}

QString statusText(const Api &api, espeak_ng_STATUS status)
{
    char text[512] = {};
    api.getStatusCodeMessage(status, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

int collect(short *samples, int count, espeak_EVENT *events)
{
    // The list ends with an event of type espeakEVENT_LIST_TERMINATED; each carries the synthesis's user data.
    auto *out = static_cast<std::vector<std::int16_t> *>(events->user_data);
    if (out != nullptr && samples != nullptr && count > 0)
        out->insert(out->end(), samples, samples + count);
    return 0;
}

// Starts the engine on the first call; false (with the reason in e.startError) when it cannot.
bool started(Engine &e)
{
    if (e.startError)
        return e.startError->isEmpty();
    if (!e.library.load(LibraryName, Module::Residence::UntilExit)) {
        e.startError = QStringLiteral("libespeak-ng cannot be loaded (package libespeak-ng1): %1")
                           .arg(QString::fromStdString(e.library.error()));
        return false;
    }
    Api &api = e.api;
    // The first entry point the library lacks, if any.
    const char *missing = nullptr;
    const auto resolve = [&e, &missing](auto &function, const char *name) {
        function = e.library.function<std::remove_reference_t<decltype(function)>>(name);
        if (function == nullptr && missing == nullptr)
            missing = name;
    };
    resolve(api.initializePath, "espeak_ng_InitializePath");
    resolve(api.initialize, "espeak_ng_Initialize");
    resolve(api.clearErrorContext, "espeak_ng_ClearErrorContext");
    resolve(api.initializeOutput, "espeak_ng_InitializeOutput");
    resolve(api.getSampleRate, "espeak_ng_GetSampleRate");
    resolve(api.getStatusCodeMessage, "espeak_ng_GetStatusCodeMessage");
    resolve(api.setSynthCallback, "espeak_SetSynthCallback");
    resolve(api.listVoices, "espeak_ListVoices");
    resolve(api.setVoiceByName, "espeak_SetVoiceByName");
    resolve(api.setVoiceByProperties, "espeak_SetVoiceByProperties");
    resolve(api.synth, "espeak_Synth");
    if (missing != nullptr) {
        e.startError = QStringLiteral("libespeak-ng at %1 lacks %2")
                           .arg(QString::fromStdString(e.library.path()), QLatin1String(missing));
        return false;
    }
    api.initializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = api.initialize(&context);
    if (status != ENS_OK) {
        e.startError = QStringLiteral("espeak-ng cannot start: %1").arg(statusText(api, status));
        api.clearErrorContext(&context);
        return false;
    }
    status = api.initializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
    if (status != ENS_OK) {
        e.startError = QStringLiteral("espeak-ng cannot synthesise into memory: %1").arg(statusText(api, status));
        return false;
    }
    api.setSynthCallback(collect);
    e.rate = unsigned(api.getSampleRate());
    if (const espeak_VOICE **list = api.listVoices(nullptr); list != nullptr) {
        for (; *list != nullptr; ++list) {
            const espeak_VOICE *v = *list;
            // languages: a priority byte, then the language, NUL; more pairs follow.
            if (v->languages == nullptr || v->languages[0] == 0 || v->languages[1] == 0)
                continue;
            e.voices.push_back({QString::fromUtf8(v->languages + 1), QString::fromUtf8(v->name)});
        }
    }
    e.startError = QString();
    return true;
}

// The voice for the language set in the engine; an error text when there is none.
QString setVoice(Engine &e, const QString &language)
{
    if (language == e.language)
        return {};
    espeak_ERROR rc = EE_NOT_FOUND;
    // A voice of exactly this language is set by its file: some languages (with
    // script and variant parts) are not found by espeak-ng's matching.
    if (const espeak_VOICE **list = e.api.listVoices(nullptr); list != nullptr) {
        for (; *list != nullptr && rc != EE_OK; ++list) {
            const espeak_VOICE *v = *list;
            if (v->languages != nullptr && v->languages[0] != 0 && v->identifier != nullptr
                && QString::fromUtf8(v->languages + 1).compare(language, Qt::CaseInsensitive) == 0)
                rc = e.api.setVoiceByName(v->identifier);
        }
    }
    if (rc != EE_OK) {
        const QByteArray code = language.toUtf8();
        espeak_VOICE wanted{};
        wanted.languages = code.constData();
        rc = e.api.setVoiceByProperties(&wanted);
    }
    if (rc != EE_OK) {
        e.language.clear();
        return QStringLiteral("espeak-ng has no voice for \"%1\"").arg(language);
    }
    e.language = language;
    return {};
}

} // namespace

std::vector<SpeechSynth::Voice> SpeechSynth::voices(QString *why)
{
    Engine &e = engine();
    std::lock_guard lock(e.mutex);
    if (!started(e)) {
        if (why != nullptr)
            *why = *e.startError;
        return {};
    }
    return e.voices;
}

SpeechSynth::Speech SpeechSynth::speak(const QString &language, const QString &text)
{
    Engine &e = engine();
    std::lock_guard lock(e.mutex);
    Speech speech;
    if (!started(e)) {
        speech.error = *e.startError;
        return speech;
    }
    if (speech.error = setVoice(e, language); !speech.error.isEmpty())
        return speech;
    const QByteArray utf8 = text.toUtf8();
    const espeak_ERROR rc = e.api.synth(utf8.constData(), std::size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                                        espeakCHARS_UTF8, nullptr, &speech.samples);
    if (rc != EE_OK) {
        speech.samples.clear();
        speech.error = QStringLiteral("espeak-ng could not speak \"%1\" (error %2)").arg(text).arg(int(rc));
        return speech;
    }
    std::size_t begin = 0;
    std::size_t end = speech.samples.size();
    while (begin < end && std::abs(speech.samples[begin]) <= SilenceLevel)
        ++begin;
    while (end > begin && std::abs(speech.samples[end - 1]) <= SilenceLevel)
        --end;
    speech.samples = std::vector<std::int16_t>(speech.samples.begin() + std::ptrdiff_t(begin),
                                               speech.samples.begin() + std::ptrdiff_t(end));
    speech.rate = e.rate;
    if (speech.samples.empty())
        speech.error = QStringLiteral("espeak-ng gave no sound for \"%1\"").arg(text);
    return speech;
}
