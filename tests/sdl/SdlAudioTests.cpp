/*
 * Checks the synthesised sound cues and the device that plays them, without needing sound
 * hardware. SoundSynth makes the clips either at once or as named, silent clips to be filled in
 * later, and both ways must give equal samples. SdlAudioDevice then turns a clip into a voice id,
 * which IsPlaying and Stop take. It is tried over SDL's dummy driver and as a silent device, where
 * Advance moves the voices on.
 */
#include "backend/sdl/SdlAudioDevice.h"
#include "backend/sdl/SoundSynth.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using namespace platform;

// The browser names its cues first and synthesises them later, in place:
// the same sounds as at once, whatever state a voice keeps while it runs.
TEST(SoundSynth, CuesSynthesisedLaterAreTheSameAsAtOnce) {
    auto now = backend::SoundSynth::MakeAll();
    auto later = backend::SoundSynth::MakeSilent();
    ASSERT_EQ(later.size(), now.size());
    for (auto& clip : later) {
        ASSERT_TRUE(now.count(clip->name)) << clip->name;
        EXPECT_TRUE(clip->samples.empty()) << clip->name << " is silent until synthesised";
        ASSERT_TRUE(backend::SoundSynth::Synthesise(*clip)) << clip->name;
        // The samples must be equal exactly, so synthesis can't depend on the order of cues or on
        // anything left over from an earlier run.
        EXPECT_EQ(clip->samples, now[clip->name]->samples) << clip->name;
    }
    EXPECT_EQ(later.front()->name, "click") << "the button sound comes first";
    platform::AudioClip unknown;
    unknown.name = "nothing";
    EXPECT_FALSE(backend::SoundSynth::Synthesise(unknown));
}

TEST(SdlAudio, EverySoundCueIsSynthesisedAndPlays) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The driver has to be chosen before SDL_Init, which opens the audio subsystem with it.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    auto clips = backend::SoundSynth::MakeAll();
    for (const char* name : {"click", "closeclick", "betChips", "countDown", "chipBetting", "cardFlip", "popup",
                             "rocketMove", "rocketDestroy", "musicDragonTiger", "musicAviator"}) {
        ASSERT_TRUE(clips.count(name)) << name;
        const auto& clip = *clips[name];
        EXPECT_GT(clip.Duration(), 0.03) << name;
        EXPECT_LT(clip.Duration(), 12.0) << name;
        float peak = 0;
        for (float s : clip.samples) peak = std::max(peak, std::fabs(s));
        // The two bounds show that the cue is audible and stays within the range of float samples,
        // beyond which it would clip.
        EXPECT_GT(peak, 0.05f) << name;
        EXPECT_LE(peak, 1.f) << name;
    }
    {
    // The inner block destroys the device before SDL_Quit shuts down the audio it uses.
    backend::SdlAudioDevice device;
    EXPECT_FALSE(device.Silent());
    AudioDevice& audio = device;
    // Looping, so the check does not depend on how fast this runs: a short
    // click may already be over by the time it is asked about.
    VoiceId a = audio.Play(clips["click"], true, 1, false);
    VoiceId b = audio.Play(clips["click"], true, 1, false);  // overlaps
    VoiceId music = audio.Play(clips["musicAviator"], true, 0.5f, true);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(audio.IsPlaying(a));
    EXPECT_TRUE(audio.IsPlaying(b));
    EXPECT_TRUE(audio.IsPlaying(music));
    audio.Stop(music);
    EXPECT_FALSE(audio.IsPlaying(music));
    audio.Stop(a);
    audio.Stop(b);
    EXPECT_FALSE(audio.IsPlaying(a));
    // No clip gives id 0, which is why a real voice must differ from 0.
    EXPECT_EQ(audio.Play(nullptr, false, 1, false), 0u);
    }
    SDL_Quit();
}

TEST(SdlAudio, SilentDeviceKeepsTheApiWorking) {
    backend::SdlAudioDevice device(false);
    EXPECT_TRUE(device.Silent());
    auto clips = backend::SoundSynth::MakeAll();
    VoiceId loop = device.Play(clips["rocketMove"], true, 1, false);
    VoiceId once = device.Play(clips["click"], false, 1, false);
    EXPECT_TRUE(device.IsPlaying(loop));
    EXPECT_TRUE(device.IsPlaying(once));
    // One second outlasts the click, so the single voice ends while the looping one goes on.
    device.Advance(1.0);
    EXPECT_TRUE(device.IsPlaying(loop));
    EXPECT_FALSE(device.IsPlaying(once));
}

} // namespace
