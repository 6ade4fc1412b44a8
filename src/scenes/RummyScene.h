#pragma once
// RummyScene: builds the "Rummy" scene, the card table of one match in the
// room the lobby joined: two seats when the lobby chose a two-player table
// (GameManager::isTwo), four otherwise. The table's way home loads the main
// scene under its menu name.
//
// Layout (paths for drivers): Rummy/RummyTable/... (see RummyTable).

#include "platform/Picture.h"
#include "platform/audio/AudioClip.h"

#include <functional>
#include <string_view>

namespace platform {
class Engine;
}

class RummyScene {
public:
    static constexpr const char* Name = "Rummy";

    struct Assets {
        std::function<platform::PictureRef(std::string_view)> pictures;
        platform::ClipRef turnSound;
    };

    static void Register(platform::Engine& engine, Assets assets);
    static void Build(platform::Engine& engine, const Assets& assets);
};
