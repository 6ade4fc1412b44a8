#pragma once
// MainScene: composes the "Main" scene from the features' panel builders and
// wires them to one another: the services that outlive the scene (toasts,
// sound with its three sources, the wallet loader), the loading screen that
// doubles as the login gate with the login, registration and password-reset
// forms, the main menu (header with the chips balance, game icon row, game
// panels, user-note banner, bottom bar with shop and wallet, settings with
// the phone-binding form and support, the safe, the profile editor and avatar
// chooser, the notice board), and a layer for spawned game screens.
//
// Layout, on the 1920x1080 reference screen (paths for drivers):
//   Main                         gate and menu canvas; LoginManager,
//                                OTPManager, LoadingScreen, ManageNetwork
//   Main/Menu                    the main menu (GameManager)
//   Main/Menu/Header/...         Avatar (opens the profile), PlayerName,
//                                PlayerId, Balance/Amount (chips), Notices,
//                                ColourGame, Settings
//   Main/Menu/GameRow/<Icon>     DragonTiger, Aviator, FunTarget, Rummy
//                                from the server's list; ColourGame
//   Main/Menu/Game<i>            the game panels, Panel/Play, Panel/Close; the
//                                Rummy panel (Game3) has Panel/TwoPlayers and
//                                Panel/FourPlayers instead of Play
//   Main/Menu/RummyLoading       shown while a card-table room is joined
//   Main/Menu/BottomBar/<Btn>    Home, Shop, Wallet, Promotions
//   Main/Menu/Shop/Panel/...     PlayerId, SupportList, Close
//   Main/Menu/Wallet/Panel/...   Balances/{Chips,Winning,Bonus,Safe}/Amount,
//                                Safe (opens the safe), Close
//   Main/Menu/Settings/Panel/... Music, Sound, BindPhone, Support, Logout, Close
//   Main/Menu/Promotions/Panel/... DailyBonus, ReferEarn (open the popups), Close
//   Main/Menu/DailyBonus, Main/Menu/ReferEarn   the promotions (see BonusPanels)
//   Main/Menu/Safe               the safe popup (see WalletPanels)
//   Main/Menu/Notices            the notice board (see NoticePanels)
//   Main/Menu/Support            the support popup; SupportContacts
//   Main/Loading                 the gate: Bg, Bg1, LoginPanel, GateButtons,
//                                LoadingBar, LoadingText, Register, Forgot
//   Main/Loading/LoginPanel/LoginForm/{Phone,Password,Login,Register,Forgot}
//   Main/Profile                 Editor and Avatars (see ProfilePanels); always
//                                active so that every login refills it
//   Games                        spawned game screens
//   Services                     toasts, sound and WalletManager (persistent)

#include "platform/Picture.h"
#include "platform/audio/AudioClip.h"
#include "platform/rooms/RoomService.h"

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
    // The same scene, as the card table's way home names it.
    static constexpr const char* MenuName = "Main Menu";

    struct Assets {
        // May be empty: plain colour blocks then.
        std::function<platform::PictureRef(std::string_view)> pictures;
        // Sound cues by name (click, closeclick, betChips, countDown, ...);
        // missing ones stay silent.
        std::map<std::string, platform::ClipRef> clips;
        // 1 selects the variant gate.
        int variant = 0;
        float loadingTime = 2;
        // The room service's application settings and the card table's scene.
        platform::RoomSettings roomSettings;
        std::string rummyScene = "Rummy";
    };

    static void Register(platform::Engine& engine, Assets assets);
    static void Build(platform::Engine& engine, const Assets& assets);
};
