#pragma once
// AudioSource: a component that plays sound through the engine's audio
// device. Play replaces what the source's main voice played; PlayOneShot adds
// an overlapping voice. Mute applies to every voice of the source at once,
// the one-shots still sounding included, and so does the volume. Stop ends
// the main voice only; disabling or deactivating the source silences all of
// its voices.

#include "platform/Behaviour.h"
#include "platform/audio/AudioDevice.h"

#include <vector>

namespace platform {

class AudioSource : public Behaviour {
public:
    ClipRef clip;
    bool loop = false;
    bool playOnAwake = false;

    void Play();
    void Stop();
    void PlayOneShot(const ClipRef& oneShot);
    bool IsPlaying() const;
    bool Mute() const { return mute_; }
    void SetMute(bool mute);
    float Volume() const { return volume_; }
    void SetVolume(float volume);

protected:
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    AudioDevice* Device() const;
    void StopEveryVoice();
    VoiceId main_ = 0;
    std::vector<VoiceId> oneShots_;
    bool mute_ = false;
    float volume_ = 1;
};

} // namespace platform
