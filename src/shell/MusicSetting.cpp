/*
 * The switches show mute states, so a stored 1 turns a switch on and means silence; without a
 * store both stay as they are.
 */
#include "shell/MusicSetting.h"

#include "net/GameAPIs.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Toggle.h"
#include "shell/SoundManager.h"

void MusicSetting::OnEnable() {
    auto* prefs = GameAPIs::Store();
    if (!prefs) return;
    if (music) music->SetIsOn(prefs->GetInt(SoundManager::kMusicKey) == 1);
    if (sound) sound->SetIsOn(prefs->GetInt(SoundManager::kSoundKey) == 1);
}

// The music switch is set here because SoundManager::ToggleMusic, unlike ToggleSound, updates no
// switch itself.
void MusicSetting::ToggleMusicFromToggle(platform::Toggle& toggle) {
    bool on = toggle.IsOn();
    if (SoundManager::instance) SoundManager::instance->ToggleMusic(on);
    if (music) music->SetIsOn(on);
}

void MusicSetting::ToggleSoundFromToggle(platform::Toggle& toggle) {
    if (SoundManager::instance) SoundManager::instance->ToggleSound(toggle.IsOn());
}
