/*
 * Checks how the sound manager plays cues, mutes its sources and stores its two switches, using an
 * in-memory preference store and a device that records voices. The scene wires a manager to its
 * sources, clips and toggles; the tests call the manager and read back the device, toggles and
 * preferences. A stored 1 means muted, and so does a toggle that is on. The manager's instance and
 * the GameAPIs configuration outlive a scene, so each scene has to put them back.
 */
#include "shell/MusicSetting.h"
#include "shell/SoundManager.h"

#include "net/GameAPIs.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/prefs/MemoryCredentialStore.h"
#include "platform/prefs/MemoryPreferenceStore.h"
#include "platform/ui/Toggle.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

ClipRef Clip(const char* name) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->samples.assign(4800, 0.f);  // 0.1 s
    return c;
}

// Members are destroyed in reverse order, so the engine and its components go while the device and
// preferences they use still exist. Keep engine below both.
struct SoundScene {
    MemoryPreferenceStore prefs{std::make_shared<MemoryCredentialStore>()};
    NullAudioDevice audio;
    Engine engine;
    SoundManager* manager = nullptr;
    Toggle* musicToggle = nullptr;
    Toggle* soundToggle = nullptr;

    SoundScene() {
        GameAPIs::Configure("https://api.test/", &prefs);
        engine.services().audio = &audio;
        // Both keys start at 1 so that the reset to 0 can be seen. They must be set before Build,
        // where the manager is created and writes them.
        prefs.SetInt(SoundManager::kMusicKey, 1);
        prefs.SetInt(SoundManager::kSoundKey, 1);
        engine.Build([&] { manager = Make(engine, "Sound"); });
    }
    // Without this, the next scene would find a stale instance, and GameAPIs would keep a pointer
    // to destroyed preferences.
    ~SoundScene() {
        SoundManager::instance.Reset();
        GameAPIs::Configure("", nullptr);
    }

    SoundManager* Make(Engine& e, const char* name) {
        Node* root = e.CreateRoot(name);
        auto* m = root->AddComponent<SoundManager>();
        m->BtnClickaudioSource = root->CreateChild("Buttons")->AddComponent<AudioSource>();
        m->audioSource = root->CreateChild("Effects")->AddComponent<AudioSource>();
        m->audioSourceBGMusic = root->CreateChild("Music")->AddComponent<AudioSource>();
        m->click = Clip("click");
        m->cardFlipSound = Clip("cardFlip");
        m->rocketMove = Clip("rocketMove");
        m->BgbgMusicClip = Clip("musicDragonTiger");
        m->BgbgMusicClipAviator = Clip("musicAviator");
        // Building a second manager repoints these two fields at the copy's toggles, so they no
        // longer belong to the first manager afterwards.
        musicToggle = root->CreateChild("MusicToggle")->AddComponent<Toggle>();
        soundToggle = root->CreateChild("SoundToggle")->AddComponent<Toggle>();
        m->music = musicToggle;
        m->sound = soundToggle;
        return m;
    }
};

TEST(SoundManager, CreationResetsBothSwitchesAndADuplicateRemovesItselfButResetsToo) {
    SoundScene s;
    EXPECT_EQ(s.prefs.GetInt(SoundManager::kMusicKey), 0);
    EXPECT_EQ(s.prefs.GetInt(SoundManager::kSoundKey), 0);
    EXPECT_EQ(SoundManager::instance.Get(), s.manager);

    // Stores 1 in both keys, so that the zeros expected later show the copy's creation wrote them.
    s.manager->ToggleMusic(true);
    s.manager->ToggleSound(true);
    s.engine.RegisterScene("Main", [&](Engine& e) { s.Make(e, "SoundAgain"); });
    s.engine.LoadScene("Main");
    s.engine.Frame(0.01);
    s.engine.Frame(0.01);
    EXPECT_EQ(s.engine.Find("SoundAgain"), nullptr);
    EXPECT_EQ(SoundManager::instance.Get(), s.manager);
    EXPECT_EQ(s.prefs.GetInt(SoundManager::kMusicKey), 0);
    EXPECT_EQ(s.prefs.GetInt(SoundManager::kSoundKey), 0);
    // The surviving sources keep their mute states.
    EXPECT_TRUE(s.manager->audioSourceBGMusic->Mute());
    EXPECT_TRUE(s.manager->audioSource->Mute());
}

TEST(SoundManager, CuesPlayOnTheirSourcesAndOneShotsOverlap) {
    SoundScene s;
    s.manager->PlayClickSound();
    s.manager->PlayCardFlipSound();
    s.manager->PlayCardFlipSound();
    // No frame runs in between, so the short clips are all still playing: one click and two
    // overlapping card flips.
    EXPECT_EQ(s.audio.PlayingCount(), 3u);
    s.manager->PlayBGMusic();
    s.manager->PlayBGMusicAviator();
    ASSERT_EQ(s.audio.played.back().clip, "musicAviator");
    EXPECT_FALSE(s.audio.IsPlaying(s.audio.played[3].voice));  // replaced
    s.manager->PlayAviatorRocketSound();
    EXPECT_TRUE(s.audio.played.back().loop);
    EXPECT_TRUE(s.manager->audioSource->IsPlaying());
    s.manager->StopAviatorRocketSound();
    EXPECT_FALSE(s.manager->audioSource->IsPlaying());
    EXPECT_FALSE(s.manager->audioSource->loop);
}

TEST(SoundManager, SwitchesMuteTheirSourcesAndStoreOneForMuted) {
    SoundScene s;
    s.manager->PlayBGMusic();
    s.manager->PlayClickSound();
    VoiceId musicVoice = s.audio.played[0].voice;
    VoiceId clickVoice = s.audio.played[1].voice;
    s.musicToggle->SetIsOn(true);
    s.manager->ToggleMusicFromToggle(*s.musicToggle);
    EXPECT_TRUE(s.audio.IsMuted(musicVoice));
    EXPECT_FALSE(s.audio.IsMuted(clickVoice));
    EXPECT_EQ(s.prefs.GetInt(SoundManager::kMusicKey), 1);
    // Works the other way round from the music check: the call comes first and must bring the
    // toggle into line.
    s.manager->ToggleSound(true);
    EXPECT_TRUE(s.audio.IsMuted(clickVoice));
    EXPECT_TRUE(s.soundToggle->IsOn());
    EXPECT_EQ(s.prefs.GetInt(SoundManager::kSoundKey), 1);
    s.manager->ToggleSound(false);
    EXPECT_FALSE(s.audio.IsMuted(clickVoice));
    EXPECT_EQ(s.prefs.GetInt(SoundManager::kSoundKey), 0);
}

TEST(MusicSetting, ShowsTheStoredSwitchesWhenOpened) {
    SoundScene s;
    s.manager->ToggleMusic(true);
    Node* panel = nullptr;
    Toggle* music = nullptr;
    Toggle* sound = nullptr;
    s.engine.Build([&] {
        panel = s.engine.CreateRoot("Settings");
        // Kept inactive until both toggles are assigned, because opening the panel is what copies
        // the stored values into them. Music was stored as 1 and shows on; sound was reset to 0
        // and shows off.
        panel->SetActive(false);
        auto* setting = panel->AddComponent<MusicSetting>();
        music = panel->CreateChild("Music")->AddComponent<Toggle>();
        sound = panel->CreateChild("Sound")->AddComponent<Toggle>();
        setting->music = music;
        setting->sound = sound;
    });
    panel->SetActive(true);
    EXPECT_TRUE(music->IsOn());
    EXPECT_FALSE(sound->IsOn());
}

} // namespace
