#pragma once
// SoundSynth: every sound cue of the client, synthesised at start-up from
// oscillators, envelopes and noise, so the program needs no sound files.
// Mono float PCM at 48 kHz. Cue names: click, closeclick, betChips,
// countDown, chipBetting, cardFlip, popup, rocketMove (a loop),
// rocketDestroy, musicDragonTiger and musicAviator (loops of a few seconds).

#include "platform/audio/AudioClip.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace backend {

class SoundSynth {
public:
    static constexpr int kSampleRate = 48000;
    // Every cue, synthesised.
    static std::map<std::string, std::shared_ptr<platform::AudioClip>> MakeAll();
    // Every cue named but still silent (no samples), the short ones first,
    // for a host that draws its first frame before it spends time on sound
    // (the browser, where nothing plays before the first touch anyway).
    static std::vector<std::shared_ptr<platform::AudioClip>> MakeSilent();
    // Synthesises a cue of MakeSilent in place; false for a name it does
    // not know.
    static bool Synthesise(platform::AudioClip& clip);
    // The click alone, for a program that plays no other cue.
    static std::shared_ptr<platform::AudioClip> MakeClick();
};

} // namespace backend
