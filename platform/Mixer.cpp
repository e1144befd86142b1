// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Mixer.h"

#include <QLoggingCategory>

#include <alsa/asoundlib.h>

#include <algorithm>

Q_LOGGING_CATEGORY(lcMixer, "orbelon.mixer")

namespace {

constexpr long MaxChannel = 65535;
constexpr const char *ElementNames[] = {"Master", "Speaker", "PCM"};

bool failed(int rc, const char *call, const std::string &device)
{
    if (rc >= 0)
        return false;
    qCWarning(lcMixer, "%s on \"%s\": %s", call, device.c_str(), snd_strerror(rc));
    return true;
}

} // namespace

void Mixer::Close::operator()(snd_mixer_t *handle) const
{
    snd_mixer_close(handle);
}

Mixer::Mixer(std::string device)
    : device_(std::move(device))
{ }

Mixer::~Mixer() = default;

bool Mixer::open()
{
    handle_.reset();
    elem_ = nullptr;
    hasVolume_ = hasSwitch_ = false;

    snd_mixer_t *raw = nullptr;
    if (failed(snd_mixer_open(&raw, 0), "snd_mixer_open", device_))
        return false;
    std::unique_ptr<snd_mixer_t, Close> handle(raw);
    if (failed(snd_mixer_attach(raw, device_.c_str()), "snd_mixer_attach", device_)
        || failed(snd_mixer_selem_register(raw, nullptr, nullptr), "snd_mixer_selem_register", device_)
        || failed(snd_mixer_load(raw), "snd_mixer_load", device_))
        return false;

    snd_mixer_elem_t *found = nullptr;
    for (const char *name : ElementNames) {
        snd_mixer_selem_id_t *id = nullptr;
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_name(id, name);
        snd_mixer_selem_id_set_index(id, 0);
        snd_mixer_elem_t *elem = snd_mixer_find_selem(raw, id);
        if (elem && (snd_mixer_selem_has_playback_volume(elem) || snd_mixer_selem_has_playback_switch(elem))) {
            found = elem;
            break;
        }
    }
    if (!found) {
        qCWarning(lcMixer, "no Master, Speaker or PCM playback control on \"%s\"", device_.c_str());
        return false;
    }

    hasVolume_ = snd_mixer_selem_has_playback_volume(found)
                 && !failed(snd_mixer_selem_set_playback_volume_range(found, 0, MaxChannel),
                            "snd_mixer_selem_set_playback_volume_range", device_);
    hasSwitch_ = snd_mixer_selem_has_playback_switch(found);
    elem_ = found;
    handle_ = std::move(handle);
    return true;
}

void Mixer::setChannels(Channels channels)
{
    if (!hasVolume_)
        return;
    const long left = std::min<long>(channels.left, MaxChannel);
    const long right = std::min<long>(channels.right, MaxChannel);
    if (snd_mixer_selem_is_playback_mono(elem_)) {
        // One channel carries no balance: it takes the louder side.
        failed(snd_mixer_selem_set_playback_volume(elem_, SND_MIXER_SCHN_MONO, std::max(left, right)),
               "snd_mixer_selem_set_playback_volume", device_);
        return;
    }
    failed(snd_mixer_selem_set_playback_volume(elem_, SND_MIXER_SCHN_FRONT_LEFT, left),
           "snd_mixer_selem_set_playback_volume", device_);
    if (snd_mixer_selem_has_playback_channel(elem_, SND_MIXER_SCHN_FRONT_RIGHT))
        failed(snd_mixer_selem_set_playback_volume(elem_, SND_MIXER_SCHN_FRONT_RIGHT, right),
               "snd_mixer_selem_set_playback_volume", device_);
}

IMixer::Channels Mixer::channels()
{
    if (!hasVolume_)
        return {};
    // Take in changes made by other programs since the last look.
    failed(snd_mixer_handle_events(handle_.get()), "snd_mixer_handle_events", device_);
    const bool mono = snd_mixer_selem_is_playback_mono(elem_);
    long left = 0;
    long right = 0;
    if (failed(snd_mixer_selem_get_playback_volume(elem_, mono ? SND_MIXER_SCHN_MONO : SND_MIXER_SCHN_FRONT_LEFT, &left),
               "snd_mixer_selem_get_playback_volume", device_))
        left = 0;
    if (mono || !snd_mixer_selem_has_playback_channel(elem_, SND_MIXER_SCHN_FRONT_RIGHT))
        right = left;
    else if (failed(snd_mixer_selem_get_playback_volume(elem_, SND_MIXER_SCHN_FRONT_RIGHT, &right),
                    "snd_mixer_selem_get_playback_volume", device_))
        right = 0;
    return {static_cast<std::uint32_t>(std::clamp<long>(left, 0, MaxChannel)),
            static_cast<std::uint32_t>(std::clamp<long>(right, 0, MaxChannel))};
}

void Mixer::setMuted(bool muted)
{
    if (!hasSwitch_)
        return;
    failed(snd_mixer_selem_set_playback_switch_all(elem_, muted ? 0 : 1), "snd_mixer_selem_set_playback_switch_all",
           device_);
}

std::string Mixer::elementName() const
{
    return elem_ ? snd_mixer_selem_get_name(elem_) : std::string();
}
