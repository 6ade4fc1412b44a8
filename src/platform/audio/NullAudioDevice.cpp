/*
 * Simulates playback with a map of live voices and the seconds each has left; a voice is playing
 * exactly as long as its entry exists.
 */
#include "platform/audio/NullAudioDevice.h"

namespace platform {

VoiceId NullAudioDevice::Play(const ClipRef& clip, bool loop, float volume, bool muted) {
    if (!clip) return 0;
    VoiceId id = ++last_;
    voices_[id] = {clip->Duration(), loop, muted, volume};
    // Logs the mute state at the start; a later SetMuted changes only the live voice.
    played.push_back({clip->name, loop, muted, id});
    return id;
}

void NullAudioDevice::Stop(VoiceId voice) {
    // A voice that has already ended or is unknown is not logged as stopped.
    if (voices_.erase(voice)) stopped.push_back(voice);
}

void NullAudioDevice::SetMuted(VoiceId voice, bool muted) {
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.muted = muted;
}

void NullAudioDevice::SetVolume(VoiceId voice, float volume) {
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.volume = volume;
}

bool NullAudioDevice::IsMuted(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it != voices_.end() && it->second.muted;
}

float NullAudioDevice::VolumeOf(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it != voices_.end() ? it->second.volume : 0.f;
}

void NullAudioDevice::Advance(double seconds) {
    for (auto it = voices_.begin(); it != voices_.end();) {
        // Looping voices skip the subtraction. A 1.5 second clip advanced twice by 1 goes to 0.5,
        // then -0.5, and is erased.
        if (!it->second.loop && (it->second.remaining -= seconds) <= 0) it = voices_.erase(it);
        else ++it;
    }
}

} // namespace platform
