/*
 * Builds each cue by calling a voice function once per sample, with the time in seconds, and
 * storing the result clamped to -1..1. Voices are sums of sine oscillators and noise, shaped by
 * Pluck, Bell or an envelope of their own; the two music clips take theirs from Tune. MakeAll
 * files the finished clips in a map under their own names.
 */
#include "backend/sdl/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace backend {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kRate = SoundSynth::kSampleRate;

// A xorshift generator with a fixed seed, so a clip comes out the same on each run. The state must
// not be zero, or it would stay zero for good.
struct Noise {
    uint32_t state = 0x12345678u;
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The low 24 bits are scaled to about -1..1.
        return static_cast<float>(state & 0xffffff) / float(0x7fffff) - 1.f;
    }
};

std::shared_ptr<platform::AudioClip> Make(const std::string& name, float seconds,
                                          const std::function<float(float t, Noise&)>& voice) {
    auto clip = std::make_shared<platform::AudioClip>();
    clip->name = name;
    clip->sampleRate = SoundSynth::kSampleRate;
    clip->channels = 1;
    size_t n = static_cast<size_t>(seconds * kRate);
    clip->samples.resize(n);
    Noise noise;
    // Samples are made strictly in order with one Noise per clip; voices that keep state between
    // calls, such as rocketDestroy, depend on that.
    for (size_t i = 0; i < n; ++i) clip->samples[i] = std::clamp(voice(static_cast<float>(i) / kRate, noise), -1.f, 1.f);
    return clip;
}

float Sine(float hz, float t) { return std::sin(2 * kPi * hz * t); }
// A soft attack and an exponential decay: percussive notes.
float Pluck(float t, float decay, float attack = 0.003f) { return (t < attack ? t / attack : 1.f) * std::exp(-t / decay); }
// Twelve semitones double the frequency: 0 gives 440 Hz, 12 gives 880 Hz and -12 gives 220 Hz.
float Note(int semitonesFromA4) { return 440.f * std::pow(2.f, static_cast<float>(semitonesFromA4) / 12.f); }

// A bell-like note with two partials.
float Bell(float hz, float t, float decay) {
    return (Sine(hz, t) * 0.7f + Sine(hz * 2.01f, t) * 0.2f + Sine(hz * 3.0f, t) * 0.1f) * Pluck(t, decay);
}

// A looping tune: a bass and an arpeggio over a chord progression; the
// envelope of every note ends inside its step so the loop joins cleanly.
float Tune(float t, float bpm, const int (&chords)[4][3], float brightness) {
    float beat = 60.f / bpm;
    int bar = static_cast<int>(t / (beat * 4)) % 4;
    float inBeat = std::fmod(t, beat / 2);
    // Eight half-beat steps to a bar; step % 3 walks the chord as 0 1 2 0 1 2 0 1 and starts
    // afresh with the next bar.
    int step = static_cast<int>(t / (beat / 2)) % 8;
    const int* chord = chords[bar];
    float arp = Bell(Note(chord[step % 3] + 12), inBeat, 0.09f) * 0.22f * brightness;
    // Wraps every two beats, so the bass is struck twice in a bar.
    float inBar = std::fmod(t, beat * 2);
    float bass = Sine(Note(chord[0] - 12), t) * Pluck(inBar, 0.35f, 0.01f) * 0.35f;
    float pad = (Sine(Note(chord[1]), t) + Sine(Note(chord[2]), t)) * 0.04f;
    return arp + bass + pad;
}

} // namespace

std::shared_ptr<platform::AudioClip> SoundSynth::MakeClick() {
    // The phase is (1800 - 9000t) * t, so the pitch heard falls twice as fast as the formula
    // suggests: 1800 - 18000t, or 720 Hz at the end of the 0.06 s.
    return Make("click", 0.06f, [](float t, Noise&) { return Sine(1800 - 9000 * t, t) * Pluck(t, 0.012f) * 0.6f; });
}

std::map<std::string, std::shared_ptr<platform::AudioClip>> SoundSynth::MakeAll() {
    std::map<std::string, std::shared_ptr<platform::AudioClip>> clips;
    auto add = [&](std::shared_ptr<platform::AudioClip> c) { clips[c->name] = std::move(c); };

    add(MakeClick());
    add(Make("closeclick", 0.09f, [](float t, Noise&) { return Sine(900 - 3000 * t, t) * Pluck(t, 0.02f) * 0.6f; }));
    add(Make("betChips", 0.12f, [](float t, Noise& n) {
        return (Sine(3100, t) * 0.5f + n.Next() * 0.3f) * Pluck(t, 0.018f) * 0.6f;
    }));
    add(Make("countDown", 0.15f, [](float t, Noise&) { return Bell(1320, t, 0.04f) * 0.55f; }));
    // Several chips landing: short clicks at irregular moments.
    add(Make("chipBetting", 0.45f, [](float t, Noise& n) {
        // Start times in seconds. They also set the pitch, so later chips ring higher: 2600 Hz for
        // the first, 3590 Hz for the one at 0.33.
        const float hits[] = {0.f, 0.06f, 0.1f, 0.19f, 0.24f, 0.33f};
        float s = 0;
        for (float h : hits)
            if (t >= h) s += (Sine(2600 + h * 3000, t - h) * 0.5f + n.Next() * 0.25f) * Pluck(t - h, 0.015f);
        return s * 0.5f;
    }));
    add(Make("cardFlip", 0.12f, [](float t, Noise& n) {
        // Half a sine arch over the clip: silent at both ends, full at 0.06 s.
        float sweep = std::sin(kPi * std::min(t / 0.12f, 1.f));
        return n.Next() * sweep * std::exp(-t / 0.05f) * 0.5f;
    }));
    add(Make("popup", 0.25f, [](float t, Noise&) {
        return Bell(Note(3), t, 0.08f) * 0.35f + (t > 0.07f ? Bell(Note(10), t - 0.07f, 0.1f) * 0.35f : 0.f);
    }));
    // The engine hum loops seamlessly: its frequencies repeat exactly in
    // one second.
    add(Make("rocketMove", 1.0f, [](float t, Noise& n) {
        float hum = Sine(70, t) * 0.3f + Sine(140, t) * 0.15f + Sine(211, t) * 0.05f;
        return hum * (0.8f + 0.2f * Sine(4, t)) + n.Next() * 0.08f;
    }));
    // low is the filter's memory from sample to sample, moving 8% of the way to the new noise
    // value each time. It lives in the lambda, hence mutable.
    add(Make("rocketDestroy", 0.9f, [low = 0.f](float t, Noise& n) mutable {
        // Low-passed noise: a rumble rather than a hiss.
        low += (n.Next() - low) * 0.08f;
        return (low * 2.5f + Sine(55 - 30 * t, t) * 0.5f) * Pluck(t, 0.25f, 0.002f) * 0.7f;
    }));
    // One row per bar, in semitones from A4. Static, so that the lambdas below can use the tables
    // without capturing them.
    static const int kDragonTigerChords[4][3] = {{-9, -5, -2}, {-4, 0, 3}, {-7, -4, 0}, {-2, 2, 5}};
    static const int kAviatorChords[4][3] = {{-7, -3, 0}, {-2, 2, 5}, {-5, -1, 2}, {0, 4, 7}};
    // Four bars of four beats: 10 s at 96 bpm, 8 s at 120. The bpm in the length and the one given
    // to Tune must agree, or the loop cuts the progression short.
    add(Make("musicDragonTiger", 4 * 4 * 60.f / 96, [](float t, Noise&) { return Tune(t, 96, kDragonTigerChords, 0.8f); }));
    add(Make("musicAviator", 4 * 4 * 60.f / 120, [](float t, Noise&) { return Tune(t, 120, kAviatorChords, 1.f); }));
    return clips;
}

} // namespace backend
