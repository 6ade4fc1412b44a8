/*
 * Plays clips on the mixer's channels and hands out voice ids, which are not reused when a channel
 * is. Play gets a converted chunk from ChunkFor, starts it on a free channel and records the
 * voice. channelVoice_ tells which voice a channel belongs to now, so a late call with an old id
 * cannot reach a newer sound. Without an open device the calls go to silent_ instead.
 */
#include "backend/sdl/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace backend {

SdlAudioDevice::SdlAudioDevice(bool open) {
    if (!open) return;
    // The 0 allows no deviation from this format: SDL converts for the hardware, and the mixer
    // keeps taking the float samples that ChunkFor writes.
    if (Mix_OpenAudioDevice(48000, AUDIO_F32SYS, 2, 1024, nullptr, 0) != 0) {
        SDL_Log("no sound device could be opened (%s); sound is off", Mix_GetError());
        return;
    }
    int freq = 0, chans = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &chans);
    rate_ = freq;
    channels_ = chans;
    Mix_AllocateChannels(kChannels);
    // 0 marks a channel without a voice; real ids start at 1.
    channelVoice_.assign(kChannels, 0);
    open_ = true;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (!open_) return;
    // Channels read straight from the converted samples, so they stop before any chunk is freed.
    Mix_HaltChannel(-1);
    for (auto& [_, c] : clips_) Mix_FreeChunk(c->chunk);
    Mix_CloseAudio();
}

Mix_Chunk* SdlAudioDevice::ChunkFor(const platform::ClipRef& clip) {
    auto it = clips_.find(clip.get());
    if (it != clips_.end()) {
        if (it->second->clip.lock() == clip) return it->second->chunk;
        // Same address, different clip: the old one is gone.
        Mix_FreeChunk(it->second->chunk);
        clips_.erase(it);
    }
    DropExpiredClips();
    auto c = std::make_unique<Converted>();
    c->clip = clip;
    // Resample linearly to the device rate and spread over its channels.
    const int inCh = std::max(clip->channels, 1);
    size_t inFrames = clip->samples.size() / inCh;
    // Source frames per output frame: a 24000 Hz clip on a 48000 Hz device gives 0.5, so 1000
    // frames become 2000.
    double ratio = clip->sampleRate > 0 ? double(clip->sampleRate) / rate_ : 1.0;
    size_t outFrames = static_cast<size_t>(double(inFrames) / ratio);
    c->pcm.resize(outFrames * channels_);
    for (size_t f = 0; f < outFrames; ++f) {
        double src = double(f) * ratio;
        // Output frame 5 at ratio 0.5 lies at 2.5, halfway between frames 2 and 3. Past the last
        // frame both indices stay on it, which holds the final sample.
        size_t i0 = std::min(static_cast<size_t>(src), inFrames - 1), i1 = std::min(i0 + 1, inFrames - 1);
        float frac = static_cast<float>(src - double(i0));
        for (int ch = 0; ch < channels_; ++ch) {
            // A mono clip feeds every output channel; extra clip channels are dropped.
            int from = std::min(ch, inCh - 1);
            float a = clip->samples[i0 * inCh + from], b = clip->samples[i1 * inCh + from];
            c->pcm[f * channels_ + ch] = a + (b - a) * frac;
        }
    }
    // The chunk points into pcm, so pcm must not be resized from here on. Moving the unique_ptr
    // leaves the buffer where it is.
    c->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c->pcm.data()), static_cast<Uint32>(c->pcm.size() * sizeof(float)));
    Mix_Chunk* chunk = c->chunk;
    if (chunk) clips_[clip.get()] = std::move(c);
    return chunk;
}

void SdlAudioDevice::DropExpiredClips() {
    for (auto it = clips_.begin(); it != clips_.end();) {
        if (it->second->clip.expired()) {
            // A chunk may be freed only when no channel plays it.
            bool inUse = false;
            for (int ch = 0; ch < kChannels; ++ch)
                if (Mix_Playing(ch) && Mix_GetChunk(ch) == it->second->chunk) inUse = true;
            if (!inUse) {
                Mix_FreeChunk(it->second->chunk);
                it = clips_.erase(it);
                continue;
            }
        }
        ++it;
    }
}

platform::VoiceId SdlAudioDevice::Play(const platform::ClipRef& clip, bool loop, float volume, bool muted) {
    if (!open_) return silent_.Play(clip, loop, volume, muted);
    if (!clip || clip->samples.empty()) return 0;
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return 0;
    // -1 asks for any free channel; when all are busy the call fails and Play returns 0. As loop
    // count, -1 repeats without end and 0 plays once.
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || channel >= kChannels) return 0;
    platform::VoiceId id = next_++;
    // A voice that ended by itself keeps its entry until its channel is taken again.
    if (platform::VoiceId old = channelVoice_[channel]) voices_.erase(old);
    channelVoice_[channel] = id;
    Voice v{channel, volume, muted};
    voices_[id] = v;
    // The channel still has the level of its previous voice.
    Apply(v);
    return id;
}

void SdlAudioDevice::Apply(const Voice& v) const {
    // Volume 0.5 becomes 64 of the mixer's 128.
    int level = v.muted ? 0 : static_cast<int>(std::lround(std::clamp(v.volume, 0.f, 1.f) * MIX_MAX_VOLUME));
    Mix_Volume(v.channel, level);
}

void SdlAudioDevice::Stop(platform::VoiceId voice) {
    if (!open_) return silent_.Stop(voice);
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    if (channelVoice_[it->second.channel] == voice) {
        Mix_HaltChannel(it->second.channel);
        channelVoice_[it->second.channel] = 0;
    }
    voices_.erase(it);
}

void SdlAudioDevice::SetMuted(platform::VoiceId voice, bool muted) {
    if (!open_) return silent_.SetMuted(voice, muted);
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.muted = muted;
    Apply(it->second);
}

void SdlAudioDevice::SetVolume(platform::VoiceId voice, float volume) {
    if (!open_) return silent_.SetVolume(voice, volume);
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.volume = volume;
    Apply(it->second);
}

bool SdlAudioDevice::IsPlaying(platform::VoiceId voice) const {
    if (!open_) return silent_.IsPlaying(voice);
    auto it = voices_.find(voice);
    return it != voices_.end() && channelVoice_[it->second.channel] == voice && Mix_Playing(it->second.channel);
}

void SdlAudioDevice::Advance(double seconds) {
    if (!open_) silent_.Advance(seconds);
}

} // namespace backend
