#pragma once
// SdlAudioDevice: the engine's AudioDevice on the mixer library. Every voice
// is a mixer channel (one-shots overlap on free channels, loops repeat until
// stopped), with per-voice volume and mute. Clips are converted once to the
// device's format and kept while the clip lives. When no audio device can be
// opened it runs silent on a NullAudioDevice, so the API keeps working.
//
// Not done: music crossfades; streaming of long clips.

#include "platform/audio/AudioDevice.h"
#include "platform/audio/NullAudioDevice.h"

#include <memory>
#include <unordered_map>
#include <vector>

struct Mix_Chunk;

namespace backend {

class SdlAudioDevice : public platform::AudioDevice {
public:
    // Opens the mixer (SDL's audio subsystem must be initialised); with
    // open false, or when that fails, the device is silent.
    explicit SdlAudioDevice(bool open = true);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    bool Silent() const { return !open_; }

    platform::VoiceId Play(const platform::ClipRef& clip, bool loop, float volume, bool muted) override;
    void Stop(platform::VoiceId voice) override;
    void SetMuted(platform::VoiceId voice, bool muted) override;
    void SetVolume(platform::VoiceId voice, float volume) override;
    bool IsPlaying(platform::VoiceId voice) const override;

    // In silent mode, ends one-shots whose time is up (the real mixer does
    // that itself).
    void Advance(double seconds);

    static constexpr int kChannels = 48;

private:
    struct Converted {
        std::weak_ptr<const platform::AudioClip> clip;
        std::vector<float> pcm;  // must outlive the chunk: the mixer does not copy
        Mix_Chunk* chunk = nullptr;
    };
    struct Voice {
        int channel = -1;
        float volume = 1;
        bool muted = false;
    };
    Mix_Chunk* ChunkFor(const platform::ClipRef& clip);
    void Apply(const Voice& v) const;
    void DropExpiredClips();

    bool open_ = false;
    int rate_ = 48000, channels_ = 2;
    platform::NullAudioDevice silent_;
    std::unordered_map<const platform::AudioClip*, std::unique_ptr<Converted>> clips_;
    std::unordered_map<platform::VoiceId, Voice> voices_;
    std::vector<platform::VoiceId> channelVoice_;
    platform::VoiceId next_ = 1;
};

} // namespace backend
