/*
 * Plays clips through the engine's audio device, remembering one main voice id, where 0 means
 * none, and a list of one-shot ids. Volume and mute are stored even without a device and given to
 * each voice as it starts; the setters also pass them on to voices already started.
 */
#include "platform/audio/AudioSource.h"

#include "platform/Engine.h"

#include <algorithm>

namespace platform {

AudioDevice* AudioSource::Device() const { return engine().services().audio; }

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

void AudioSource::StopEveryVoice() {
    if (AudioDevice* device = Device()) {
        if (main_) device->Stop(main_);
        for (VoiceId v : oneShots_) device->Stop(v);
    }
    // Forgetting the ids means a later call, such as OnDestroy after OnDisable, does not stop the
    // same voices twice.
    main_ = 0;
    oneShots_.clear();
}

void AudioSource::OnDisable() { StopEveryVoice(); }

void AudioSource::OnDestroy() { StopEveryVoice(); }

void AudioSource::Play() {
    AudioDevice* device = Device();
    if (!device) return;
    if (main_) device->Stop(main_);
    // With no clip the device returns 0, so the old voice is stopped and no main voice remains.
    main_ = device->Play(clip, loop, volume_, mute_);
}

void AudioSource::Stop() {
    if (AudioDevice* device = Device(); device && main_) device->Stop(main_);
    main_ = 0;
}

void AudioSource::PlayOneShot(const ClipRef& oneShot) {
    AudioDevice* device = Device();
    if (!device || !oneShot) return;
    // Forget voices that have ended so the list stays short.
    oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(),
                                   [&](VoiceId v) { return !device->IsPlaying(v); }),
                    oneShots_.end());
    if (VoiceId v = device->Play(oneShot, false, volume_, mute_)) oneShots_.push_back(v);
}

bool AudioSource::IsPlaying() const {
    AudioDevice* device = Device();
    // main_ keeps its id after a clip runs out, so the device has to be asked.
    return device && main_ && device->IsPlaying(main_);
}

void AudioSource::SetVolume(float volume) {
    volume_ = volume;
    AudioDevice* device = Device();
    if (!device) return;
    if (main_) device->SetVolume(main_, volume);
    for (VoiceId v : oneShots_) device->SetVolume(v, volume);
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    AudioDevice* device = Device();
    if (!device) return;
    if (main_) device->SetMuted(main_, mute);
    for (VoiceId v : oneShots_) device->SetMuted(v, mute);
}

} // namespace platform
