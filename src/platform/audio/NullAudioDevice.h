#pragma once
// NullAudioDevice: an audio device without sound. It records every voice
// started and stopped, and Advance ends non-looping voices when their clip's
// time is up, so IsPlaying behaves as with real output.

#include "platform/audio/AudioDevice.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class NullAudioDevice : public AudioDevice {
public:
    struct Played {
        std::string clip;
        bool loop;
        bool muted;
        VoiceId voice;
    };

    VoiceId Play(const ClipRef& clip, bool loop, float volume, bool muted) override;
    void Stop(VoiceId voice) override;
    void SetMuted(VoiceId voice, bool muted) override;
    void SetVolume(VoiceId voice, float volume) override;
    bool IsPlaying(VoiceId voice) const override { return voices_.count(voice) != 0; }
    void Advance(double seconds);

    bool IsMuted(VoiceId voice) const;
    // The volume of a playing voice; 0 for one that is not playing.
    float VolumeOf(VoiceId voice) const;
    size_t PlayingCount() const { return voices_.size(); }
    // Every Play call in order, and the voices stopped by Stop.
    std::vector<Played> played;
    std::vector<VoiceId> stopped;

private:
    struct Voice {
        double remaining;
        bool loop;
        bool muted;
        float volume;
    };
    std::unordered_map<VoiceId, Voice> voices_;
    VoiceId last_ = 0;
};

} // namespace platform
