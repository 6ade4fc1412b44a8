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

namespace backend {

class SoundSynth {
public:
    static constexpr int kSampleRate = 48000;
    static std::map<std::string, std::shared_ptr<platform::AudioClip>> MakeAll();
    // The click alone, for a program that plays no other cue.
    static std::shared_ptr<platform::AudioClip> MakeClick();
};

} // namespace backend
