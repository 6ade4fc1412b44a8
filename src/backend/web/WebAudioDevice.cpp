/*
 * Plays clips through Web Audio while C++ keeps its own record of the voices. Play enters a voice
 * in voices_ before the page is asked for sound, so a voice exists even when the page cannot play
 * it. Advance counts one-shot voices down by elapsed time rather than waiting for the browser, and
 * must be called regularly or finished voices go on counting as playing.
 */
#include "backend/web/WebAudioDevice.h"

#include <emscripten.h>

#include <cstdint>

namespace web {

namespace {

// Sets up the shared state and the start function but makes no context yet; the first call to
// webStartAudio makes it, and later calls resume it if suspended.
EM_JS(void, web_audio_install, (), {
    const audio = Module.webAudio = { context: null, buffers: new Map(), voices: new Map() };
    Module.webStartAudio = () => {
        try {
            if (!audio.context) audio.context = new (window.AudioContext || window.webkitAudioContext)();
            if (audio.context.state === "suspended") audio.context.resume();
        } catch (e) {
            console.warn("no sound: " + e);
        }
    };
});

// Does nothing until the context runs, and a voice skipped here is not started later. The samples
// are copied once per clip, under the clip's address as key.
EM_JS(void, web_audio_play, (double voice, double clip, const float* samples, int frames, int channels, int rate, int loop,
                             float gain), {
    const audio = Module.webAudio;
    const context = audio && audio.context;
    if (!context || context.state !== "running" || frames <= 0) return;
    let buffer = audio.buffers.get(clip);
    if (!buffer) {
        buffer = context.createBuffer(channels, frames, rate);
        // A byte address shifted right by 2 is an index into the float heap. Samples are
        // interleaved: with 2 channels, frame 3 of channel 1 is all[7].
        const all = HEAPF32.subarray(samples >> 2, (samples >> 2) + frames * channels);
        for (let c = 0; c < channels; ++c) {
            const out = buffer.getChannelData(c);
            for (let i = 0; i < frames; ++i) out[i] = all[i * channels + c];
        }
        audio.buffers.set(clip, buffer);
    }
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.loop = !!loop;
    const level = context.createGain();
    level.gain.value = gain;
    source.connect(level).connect(context.destination);
    source.onended = () => audio.voices.delete(voice);
    audio.voices.set(voice, { source: source, level: level });
    source.start();
});

// An unknown voice is ignored, which covers those that never sounded or have already ended.
EM_JS(void, web_audio_stop, (double voice), {
    const v = Module.webAudio && Module.webAudio.voices.get(voice);
    if (!v) return;
    Module.webAudio.voices.delete(voice);
    try { v.source.stop(); } catch (e) {}
});

EM_JS(void, web_audio_gain, (double voice, float gain), {
    const v = Module.webAudio && Module.webAudio.voices.get(voice);
    if (v) v.level.gain.value = gain;
});

float GainOf(float volume, bool muted) { return muted ? 0.f : volume; }

} // namespace

WebAudioDevice::WebAudioDevice() { web_audio_install(); }

// Returns 0 for no voice; real ids start at 1.
platform::VoiceId WebAudioDevice::Play(const platform::ClipRef& clip, bool loop, float volume, bool muted) {
    if (!clip || clip->channels <= 0) return 0;
    platform::VoiceId id = next_++;
    voices_[id] = {clip->Duration(), loop, volume, muted};
    // Samples count across channels, so 88200 samples in 2 channels make 44100 frames.
    int frames = int(clip->samples.size() / size_t(clip->channels));
    web_audio_play(double(id), double(reinterpret_cast<uintptr_t>(clip.get())), clip->samples.data(), frames, clip->channels,
                   clip->sampleRate, loop ? 1 : 0, GainOf(volume, muted));
    return id;
}

void WebAudioDevice::Stop(platform::VoiceId voice) {
    if (voices_.erase(voice)) web_audio_stop(double(voice));
}

// The volume stays on record while muted, so unmuting brings it back.
void WebAudioDevice::SetMuted(platform::VoiceId voice, bool muted) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.muted = muted;
    web_audio_gain(double(voice), GainOf(it->second.volume, muted));
}

void WebAudioDevice::SetVolume(platform::VoiceId voice, float volume) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.volume = volume;
    web_audio_gain(double(voice), GainOf(volume, it->second.muted));
}

// Looping voices are not counted down. A clip of 0.5 s advanced by 0.2 s a call leaves 0.3, 0.1,
// then -0.1, and is erased on the third call.
void WebAudioDevice::Advance(double seconds) {
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (!it->second.loop && (it->second.remaining -= seconds) <= 0) it = voices_.erase(it);
        else ++it;
    }
}

} // namespace web
