#pragma once
// MusicSetting: the settings screen's music and sound switches. Shown, they
// reflect the stored mute states; flipped, they drive the sound manager.

#include "platform/Behaviour.h"
#include "platform/Handle.h"

namespace platform {
class Toggle;
}

class MusicSetting : public platform::Behaviour {
public:
    platform::Handle<platform::Toggle> music, sound;

    void ToggleMusicFromToggle(platform::Toggle& toggle);
    void ToggleSoundFromToggle(platform::Toggle& toggle);

protected:
    void OnEnable() override;
};
