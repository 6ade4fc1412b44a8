/*
 * Tests the silent audio device by itself, then the AudioSource component playing through it. The
 * device advances its voices only when the test calls Advance, so clip endings are exact and need
 * no real waiting. A source owns one main voice, which Play replaces, plus any number of
 * overlapping one-shots. Volume, mute, deactivation and destruction have to reach both kinds, and
 * the device's log of played voices lets the tests look them up afterwards.
 */
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/NullAudioDevice.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

constexpr double kFrame = 1.0 / 60;

// Makes a clip of constant samples. The cast truncates the frame count before the channels
// multiply it, so the total is a whole number of frames: half a second of stereo has twice the
// samples of mono but the same duration.
ClipRef Clip(const char* name, double seconds, int channels = 1) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->channels = channels;
    clip->samples.assign(static_cast<size_t>(seconds * clip->sampleRate) * channels, 0.25f);
    return clip;
}

TEST(NullAudioDevice, VoicesOverlapAndEndWhenTheirClipDoes) {
    EXPECT_DOUBLE_EQ(Clip("stereo", 0.5, 2)->Duration(), 0.5);
    NullAudioDevice device;
    VoiceId music = device.Play(Clip("music", 0.5), true, 0.8f, false);
    VoiceId click = device.Play(Clip("click", 0.1), false, 1, false);
    VoiceId click2 = device.Play(Clip("click", 0.1), false, 1, true);
    // A null clip yields voice id 0 and starts nothing, so the playing count below stays at 3.
    EXPECT_EQ(device.Play(nullptr, false, 1, false), 0u);
    EXPECT_EQ(device.PlayingCount(), 3u);
    EXPECT_TRUE(device.IsMuted(click2));
    EXPECT_FALSE(device.IsMuted(click));

    device.Advance(0.05);
    EXPECT_TRUE(device.IsPlaying(click));
    // The clicks last 0.1 seconds: still playing at 0.05, ended at 0.05 + 0.06 = 0.11.
    device.Advance(0.06);
    EXPECT_FALSE(device.IsPlaying(click));
    EXPECT_FALSE(device.IsPlaying(click2));
    device.Advance(10);
    EXPECT_TRUE(device.IsPlaying(music));  // loops until stopped
    device.Stop(music);
    device.Stop(click);  // already ended: not a stop
    EXPECT_FALSE(device.IsPlaying(music));
    ASSERT_EQ(device.played.size(), 3u);
    EXPECT_EQ(device.played[0].clip, "music");
    EXPECT_TRUE(device.played[0].loop);
    EXPECT_EQ(device.stopped, (std::vector<VoiceId>{music}));
}

// A looping source on its own node. The device is declared before the engine and so is destroyed
// after it, which keeps the services pointer valid while the engine is torn down.
struct SourceScene {
    NullAudioDevice device;
    Engine engine;
    Node* node = nullptr;
    AudioSource* source = nullptr;

    explicit SourceScene(bool playOnAwake = false) {
        engine.services().audio = &device;
        // The fields are set inside Build so that playOnAwake already has its value when the
        // component wakes.
        engine.Build([&] {
            node = engine.CreateRoot("Effects");
            source = node->AddComponent<AudioSource>();
            source->clip = Clip("music", 1.0);
            source->loop = true;
            source->playOnAwake = playOnAwake;
        });
    }
};

TEST(AudioSource, PlayReplacesTheMainVoiceAndOneShotsOverlap) {
    SourceScene scene;
    AudioSource& source = *scene.source;
    EXPECT_FALSE(source.IsPlaying());
    source.Play();
    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_EQ(scene.device.PlayingCount(), 1u);  // the second Play replaced the first
    source.PlayOneShot(Clip("click", 0.1));
    source.PlayOneShot(Clip("click", 0.1));
    EXPECT_EQ(scene.device.PlayingCount(), 3u);
    // Two Play calls and two one-shots make four log entries, since replaced voices stay in the
    // log. Entry 2 is the first one-shot, and it must not loop even though the source does.
    ASSERT_EQ(scene.device.played.size(), 4u);
    EXPECT_FALSE(scene.device.played[2].loop);

    scene.device.Advance(0.2);
    EXPECT_EQ(scene.device.PlayingCount(), 1u);  // the one-shots ended, the music loops
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(scene.device.PlayingCount(), 0u);
}

TEST(AudioSource, MuteReachesEveryVoiceOfTheSource) {
    SourceScene scene;
    AudioSource& source = *scene.source;
    source.Play();
    source.PlayOneShot(Clip("click", 0.5));
    source.SetMute(true);
    for (const auto& played : scene.device.played) {
        EXPECT_TRUE(scene.device.IsMuted(played.voice)) << played.clip;
    }
    // A one-shot started while the source is muted must begin muted, not merely be muted by a
    // later call.
    source.PlayOneShot(Clip("cardFlip", 0.5));
    EXPECT_TRUE(scene.device.played.back().muted);
    source.SetMute(false);
    EXPECT_FALSE(scene.device.IsMuted(scene.device.played[0].voice));
    EXPECT_TRUE(source.IsPlaying());  // muting never stops a voice
}

TEST(AudioSource, PlayOnAwakeAndDestroyStopsEveryVoice) {
    SourceScene scene(true);
    ASSERT_EQ(scene.device.played.size(), 1u);
    EXPECT_EQ(scene.device.played[0].clip, "music");
    scene.source->PlayOneShot(Clip("click", 0.5));
    scene.engine.Destroy(scene.node);
    // The count is read after a frame, so the test does not require Destroy to take effect at
    // once.
    scene.engine.Frame(kFrame);
    EXPECT_EQ(scene.device.PlayingCount(), 0u);
}

TEST(AudioSource, VolumeReachesPlayingVoicesAndDeactivationSilencesThem) {
    SourceScene scene;
    AudioSource& source = *scene.source;
    source.Play();
    source.PlayOneShot(Clip("click", 0.5));
    source.SetVolume(0.25f);
    EXPECT_FLOAT_EQ(scene.device.VolumeOf(scene.device.played[0].voice), 0.25f);
    EXPECT_FLOAT_EQ(scene.device.VolumeOf(scene.device.played[1].voice), 0.25f);
    // The volume is kept by the source, so a voice started later begins at 0.25 as well.
    source.PlayOneShot(Clip("cardFlip", 0.5));
    EXPECT_FLOAT_EQ(scene.device.VolumeOf(scene.device.played[2].voice), 0.25f);

    scene.node->SetActive(false);
    EXPECT_EQ(scene.device.PlayingCount(), 0u);
    EXPECT_FALSE(source.IsPlaying());
    scene.node->SetActive(true);
    // Playing again gives the next check a live voice to silence; otherwise the count would
    // already be 0 before the component is disabled.
    source.Play();
    source.SetEnabled(false);
    EXPECT_EQ(scene.device.PlayingCount(), 0u);
}

// No audio service is set here, so playing must do nothing and must not crash. The mute flag is
// still remembered, as it belongs to the source and not to the device.
TEST(AudioSource, WithoutADeviceNothingHappens) {
    Engine engine;
    AudioSource* source = nullptr;
    engine.Build([&] { source = engine.CreateRoot("Silent")->AddComponent<AudioSource>(); });
    source->clip = Clip("music", 1.0);
    source->Play();
    source->PlayOneShot(Clip("click", 0.1));
    source->SetMute(true);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(source->Mute());
}

} // namespace
} // namespace platform
