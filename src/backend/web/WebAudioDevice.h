#pragma once
// WebAudioDevice: the synthesised clips through Web Audio. Browsers start
// sound only from a player's gesture, so the audio context is made on the
// first touch or click (the page calls Module.webStartAudio); voices asked
// for before that stay silent but keep their bookkeeping, so IsPlaying and
// looping sounds behave the same. Each clip becomes one AudioBuffer, each
// voice a buffer source with its own gain.

#include "platform/audio/AudioDevice.h"

#include <map>

namespace web {

class WebAudioDevice final : public platform::AudioDevice {
public:
    WebAudioDevice();

    platform::VoiceId Play(const platform::ClipRef& clip, bool loop, float volume, bool muted) override;
    void Stop(platform::VoiceId voice) override;
    void SetMuted(platform::VoiceId voice, bool muted) override;
    void SetVolume(platform::VoiceId voice, float volume) override;
    bool IsPlaying(platform::VoiceId voice) const override { return voices_.count(voice) != 0; }
    // Ends the voices whose one-shot clip is over.
    void Advance(double seconds);

private:
    struct Voice {
        double remaining = 0;
        bool loop = false;
        float volume = 1;
        bool muted = false;
    };
    std::map<platform::VoiceId, Voice> voices_;
    platform::VoiceId next_ = 1;
};

} // namespace web
