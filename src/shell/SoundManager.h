#pragma once
// SoundManager: the single-instance owner of the music and effect sources,
// the named sound cues, and the two mute switches. "MusicEnabled" and
// "SoundEnabled" hold 1 when muted. Every manager created, a discarded copy
// included, writes 0 under both keys, so each launch (and each reload of the
// main scene) starts with the stored switches off.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/audio/AudioClip.h"

namespace platform {
class AudioSource;
class Toggle;
}

class SoundManager : public platform::Behaviour {
public:
    static inline platform::Handle<SoundManager> instance;
    static constexpr const char* kMusicKey = "MusicEnabled";
    static constexpr const char* kSoundKey = "SoundEnabled";

    // Supplied by the scene.
    platform::Handle<platform::AudioSource> BtnClickaudioSource, audioSource, audioSourceBGMusic;
    platform::ClipRef click, closeclick, betChipsSound, coundDown, ChipbettingSound, cardFlipSound,
        placeAbdStopBetPopupSound, rocketMove, rocketdestroy, BgbgMusicClip, BgbgMusicClipAviator;
    platform::Handle<platform::Toggle> music, sound;

    void PlayClickSound();
    void PlayClickCloseSound();
    void PlayChipSelectSound();
    void PlayCounDownSound();
    void PlayBettingPopupSound();
    void PlayChipBettingSound();
    void PlayCardFlipSound();
    void PlayAviatorRocketSound();
    void StopAviatorRocketSound();
    void PlayAviatorCrashSound();
    void PlayBGMusic();
    void StopBGMusic();
    void PlayBGMusicAviator();
    void StopBGMusicAviator();

    void ToggleMusic(bool isOn);
    void ToggleSound(bool isOn);
    void ToggleMusicFromToggle(platform::Toggle& toggle);
    void ToggleSoundFromToggle(platform::Toggle& toggle);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OneShot(const platform::Handle<platform::AudioSource>& source, const platform::ClipRef& clip);
    void PlayMusic(const platform::ClipRef& clip);
};
