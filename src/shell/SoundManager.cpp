/*
 * Plays effects through two sources and background music through a third, and keeps each mute
 * state both on the sources and in the preference store. The cues go through OneShot or PlayMusic,
 * except the rocket sound, which sets up audioSource itself because it loops. The switch handlers
 * end in ToggleMusic or ToggleSound, where true means muted. A cue whose source is not set does
 * nothing.
 */
#include "shell/SoundManager.h"

#include "net/GameAPIs.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/audio/AudioSource.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Toggle.h"

namespace {
// Without a store the value is dropped; the sources are still muted, as the callers set them
// separately.
void Store(const char* key, bool on) {
    if (auto* prefs = GameAPIs::Store()) prefs->SetInt(key, on ? 1 : 0);
}
} // namespace

void SoundManager::Awake() {
    if (instance && instance.Get() != this) {
        engine().Destroy(&node());
    } else {
        instance = this;
        engine().DontDestroyOnLoad(&node());
    }
    Store(kMusicKey, false);
    Store(kSoundKey, false);
}

// The check matters when a discarded copy is destroyed: it must not clear the handle to the live
// manager.
void SoundManager::OnDestroy() {
    if (instance.Get() == this) instance.Reset();
}

void SoundManager::OneShot(const platform::Handle<platform::AudioSource>& source, const platform::ClipRef& clip) {
    if (source) source->PlayOneShot(clip);
}

void SoundManager::PlayClickSound() { OneShot(BtnClickaudioSource, click); }
void SoundManager::PlayClickCloseSound() { OneShot(BtnClickaudioSource, closeclick); }
void SoundManager::PlayChipSelectSound() { OneShot(BtnClickaudioSource, betChipsSound); }
void SoundManager::PlayCounDownSound() { OneShot(audioSource, coundDown); }
void SoundManager::PlayBettingPopupSound() { OneShot(audioSource, placeAbdStopBetPopupSound); }
void SoundManager::PlayChipBettingSound() { OneShot(audioSource, ChipbettingSound); }
void SoundManager::PlayCardFlipSound() { OneShot(audioSource, cardFlipSound); }
void SoundManager::PlayAviatorCrashSound() { OneShot(audioSource, rocketdestroy); }

// Looping keeps the sound going until StopAviatorRocketSound; it runs on the source that also
// serves the countdown, card and crash cues.
void SoundManager::PlayAviatorRocketSound() {
    if (!audioSource) return;
    audioSource->clip = rocketMove;
    audioSource->loop = true;
    audioSource->Play();
}

void SoundManager::StopAviatorRocketSound() {
    if (!audioSource) return;
    audioSource->clip = rocketMove;
    audioSource->loop = false;
    audioSource->Stop();
}

// There is one music source, so starting either track replaces the other, and both stop methods
// end whichever is playing.
void SoundManager::PlayMusic(const platform::ClipRef& clip) {
    if (!audioSourceBGMusic) return;
    audioSourceBGMusic->clip = clip;
    audioSourceBGMusic->Play();
}

void SoundManager::PlayBGMusic() { PlayMusic(BgbgMusicClip); }
void SoundManager::PlayBGMusicAviator() { PlayMusic(BgbgMusicClipAviator); }

void SoundManager::StopBGMusic() {
    if (audioSourceBGMusic) audioSourceBGMusic->Stop();
}
void SoundManager::StopBGMusicAviator() { StopBGMusic(); }

void SoundManager::ToggleMusic(bool isOn) {
    if (audioSourceBGMusic) audioSourceBGMusic->SetMute(isOn);
    Store(kMusicKey, isOn);
}

// Effects are split over two sources, so both must be muted together; the switch is then brought
// in line for callers that did not come from it.
void SoundManager::ToggleSound(bool isOn) {
    if (BtnClickaudioSource) BtnClickaudioSource->SetMute(isOn);
    if (audioSource) audioSource->SetMute(isOn);
    if (sound) sound->SetIsOn(isOn);
    Store(kSoundKey, isOn);
}

void SoundManager::ToggleMusicFromToggle(platform::Toggle& toggle) {
    // The state is read once up front, so the source, the store and the switch all get the same
    // value.
    bool on = toggle.IsOn();
    ToggleMusic(on);
    if (music) music->SetIsOn(on);
}

void SoundManager::ToggleSoundFromToggle(platform::Toggle& toggle) { ToggleSound(toggle.IsOn()); }
