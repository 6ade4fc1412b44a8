#pragma once
// MainScene: builds the "Main" scene and wires its behaviours: the services
// that outlive the scene (toasts, sound with its three sources), the loading
// screen that doubles as the login gate with the login, registration and
// password-reset forms, the main menu (header, game icon row, game panels,
// user-note banner, bottom bar, settings with the phone-binding form, and the
// screens of later updates), and a layer for spawned game screens.
//
// Layout, on the 1920x1080 reference screen (paths for drivers):
//   Main                         gate and menu canvas; LoginManager,
//                                OTPManager, LoadingScreen, ManageNetwork
//   Main/Menu                    the main menu (GameManager)
//   Main/Menu/Header/...         PlayerName, PlayerId, Balance, Settings
//   Main/Menu/GameRow/<Icon>     DragonTiger, Aviator, FunTarget, Rummy
//                                from the server's list; ColourGame
//   Main/Menu/Game<i>            the game panels, Panel/Play, Panel/Close
//   Main/Menu/BottomBar/<Btn>    Home, Shop, Wallet, Promotions
//   Main/Menu/Settings/Panel/... Music, Sound, BindPhone, Logout, Close
//   Main/Loading                 the gate: Bg, Bg1, LoginPanel, GateButtons,
//                                LoadingBar, LoadingText, Register, Forgot
//   Main/Loading/LoginPanel/LoginForm/{Phone,Password,Login,Register,Forgot}
//   Games                        spawned game screens
//   Services                     toasts and sound (persistent)

#include "platform/Picture.h"
#include "platform/audio/AudioClip.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

class MainScene {
public:
    static constexpr const char* Name = "Main";

    struct Assets {
        // May be empty: plain colour blocks then.
        std::function<platform::PictureRef(std::string_view)> pictures;
        // Sound cues by name (click, closeclick, betChips, countDown, ...);
        // missing ones stay silent.
        std::map<std::string, platform::ClipRef> clips;
        // 1 selects the variant gate.
        int variant = 0;
        float loadingTime = 2;
    };

    static void Register(platform::Engine& engine, Assets assets);
    static void Build(platform::Engine& engine, const Assets& assets);
};
