#pragma once
// ShellPanels: the shell's pieces as the main scene places them. Call the
// builders inside Engine::Build. Paths below the given parents:
//
//   Services (a root)                 ErrorMessage, ShortMessage (ToastManager),
//                                     ClickSource, EffectSource, MusicSource
//                                     (SoundManager)
//   <menu>/Settings/Panel/{Music,Sound,BindPhone,Support,Logout,Limits,
//                          TakeABreak,Close}
//                                     the settings popup (hidden); the sound
//                                     switches and Close are wired here, the
//                                     other buttons by their features
//   <root>/Loading/{Bg,Bg1,Logo,Title,GateButtons/{LoginBtn,PlayGuestBtn},
//                   LoginPanel,LoadingBar/Fill,LoadingText/{Text,Spinner}}
//                                     the gate; the login forms go into
//                                     LoginPanel

#include "platform/audio/AudioClip.h"
#include "uikit/UiKit.h"

#include <map>
#include <string>

namespace platform {
class Button;
class Engine;
class Node;
}
class LoadingScreen;

namespace shell {

// The persistent root of the toasts and the sound; `clips` by cue name,
// missing ones stay silent.
platform::Node* BuildServices(platform::Engine& engine, const UiKit& kit,
                              const std::map<std::string, platform::ClipRef>& clips);

struct Settings {
    platform::Node* node;
    platform::Node* panel;
    platform::Button* bindPhone;
    platform::Button* support;
    platform::Button* logout;
    platform::Button* limits;
    platform::Button* takeABreak;
};
// `opener` (the menu's SETTINGS) shows the popup.
Settings BuildSettings(platform::Node& menu, const UiKit& kit, platform::Button& opener);

struct Gate {
    platform::Node* loading;
    platform::Node* loginPanel;
    platform::Button* login;
    platform::Button* newPlayer;
};
// The variant gate shows Bg1 instead of Bg. Fills `screen` with everything
// but the login fields.
Gate BuildGate(platform::Node& root, const UiKit& kit, bool variant, platform::Node& menu, LoadingScreen& screen);

} // namespace shell
