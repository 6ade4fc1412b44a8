#pragma once
// AudioSource: a component that plays sound through the engine's audio
// device. Play replaces what the source's main voice played; PlayOneShot adds
// an overlapping voice. Mute applies to every voice of the source at once,
// the one-shots still sounding included. Stop ends the main voice only.

#include "platform/Behaviour.h"
#include "platform/audio/AudioDevice.h"

#include <vector>

namespace platform {

class AudioSource : public Behaviour {
public:
    ClipRef clip;
    bool loop = false;
    bool playOnAwake = false;
    float volume = 1;

    void Play();
    void Stop();
    void PlayOneShot(const ClipRef& oneShot);
    bool IsPlaying() const;
    bool Mute() const { return mute_; }
    void SetMute(bool mute);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    AudioDevice* Device() const;
    VoiceId main_ = 0;
    std::vector<VoiceId> oneShots_;
    bool mute_ = false;
};

} // namespace platform
