#pragma once
// AudioDevice: plays clips on voices. A voice plays one clip once or in a
// loop, with its own volume and mute; any number of voices overlap. The SDL
// backend mixes them for real; NullAudioDevice keeps the bookkeeping so tests
// can see what was played.

#include "platform/audio/AudioClip.h"

#include <cstdint>

namespace platform {

using VoiceId = uint64_t;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // 0 when nothing could be played (no clip).
    virtual VoiceId Play(const ClipRef& clip, bool loop, float volume, bool muted) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual void SetMuted(VoiceId voice, bool muted) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    virtual bool IsPlaying(VoiceId voice) const = 0;
};

} // namespace platform
