/*
 * Builds the shell's three pieces of interface: the services root with toasts and sound, the
 * settings popup, and the login gate with its loading bar. The builders create nodes, hand them to
 * the component that will drive them (ToastManager, SoundManager, MusicSetting, LoadingScreen) and
 * wire just the clicks that stay inside the piece. Buttons whose action belongs to another feature
 * are returned unwired in Settings or Gate for the caller to connect. Parts that appear on demand
 * are switched off before the builder returns.
 */
#include "shell/ShellPanels.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "shell/LoadingScreen.h"
#include "shell/MusicSetting.h"
#include "shell/NetworkLoading.h"
#include "shell/ScreenWiring.h"
#include "shell/SoundManager.h"
#include "shell/ToastManager.h"

using platform::Button;
using platform::Color;
using platform::Handle;
using platform::Node;
using platform::Text;

namespace shell {

Node* BuildServices(platform::Engine& engine, const UiKit& kit, const std::map<std::string, platform::ClipRef>& clips) {
    Node* root = engine.CreateRoot("Services");
    root->rect.anchorMin = {0, 0};
    root->rect.anchorMax = {1, 1};
    root->rect.sizeDelta = {0, 0};
    root->AddComponent<platform::Canvas>()->sortingOrder = 100;

    Node* strip = UiKit::Place(root, "ErrorMessage", {0, 400}, {1200, 100});
    kit.Picture(UiKit::Fill(strip, "Background"), "button_red", Color::Rgb(0xb3261e));
    // The label may shrink from 36 down to 20 to keep a long message within its 1140 by 84 box.
    Text* stripText = UiKit::Label(strip, "Text", "", {0, 2}, {1140, 84}, 36, UiKit::kPale, true);
    stripText->autoSize = true;
    stripText->fontSizeMin = 20;
    stripText->fontSizeMax = 36;
    strip->SetActive(false);
    Node* shortPanel = kit.Panel(root, "ShortMessage", {0, -330}, {900, 90});
    Text* shortText = UiKit::Label(shortPanel, "Text", "", {0, 0}, {860, 76}, 34, UiKit::kGold);
    shortPanel->SetActive(false);

    auto* toasts = root->AddComponent<ToastManager>();
    toasts->errorMessage = strip;
    toasts->errorTxt = stripText;
    // The toast manager holds both pictures, so one strip can serve for red and green messages.
    toasts->red = kit.Picture("button_red");
    toasts->green = kit.Picture("button_green");
    toasts->shortmessagePanel = shortPanel;
    toasts->shorterrorTxt = shortText;

    // An unknown cue name yields a null clip instead of an error. The lookup uses find because the
    // map is const and operator[] would have to insert.
    auto clip = [&](const char* name) -> platform::ClipRef {
        auto it = clips.find(name);
        return it == clips.end() ? nullptr : it->second;
    };
    auto* sound = root->AddComponent<SoundManager>();
    // Clicks, effects and music have separate sources, so looping or stopping the music leaves the
    // others alone. Only the music source loops.
    sound->BtnClickaudioSource = root->CreateChild("ClickSource")->AddComponent<platform::AudioSource>();
    sound->audioSource = root->CreateChild("EffectSource")->AddComponent<platform::AudioSource>();
    auto* music = root->CreateChild("MusicSource")->AddComponent<platform::AudioSource>();
    music->loop = true;
    sound->audioSourceBGMusic = music;
    sound->click = clip("click");
    sound->closeclick = clip("closeclick");
    sound->betChipsSound = clip("betChips");
    sound->coundDown = clip("countDown");
    sound->ChipbettingSound = clip("chipBetting");
    sound->cardFlipSound = clip("cardFlip");
    sound->placeAbdStopBetPopupSound = clip("popup");
    sound->rocketMove = clip("rocketMove");
    sound->rocketdestroy = clip("rocketDestroy");
    sound->BgbgMusicClip = clip("musicDragonTiger");
    sound->BgbgMusicClipAviator = clip("musicAviator");
    return root;
}

// Opening and closing are wired here, with `opener` belonging to the caller. The five buttons in
// the result get their actions from whoever receives it.
Settings BuildSettings(Node& menu, const UiKit& kit, Button& opener) {
    Node* settings = kit.Popup(&menu, "Settings", {900, 960}, "SETTINGS");
    Node* panel = settings->Find("Panel");
    auto* musicSetting = settings->AddComponent<MusicSetting>();
    platform::Toggle* musicToggle = kit.Toggle(panel, "Music", "Mute music", {-40, 230});
    platform::Toggle* soundToggle = kit.Toggle(panel, "Sound", "Mute sounds", {-40, 135});
    musicSetting->music = musicToggle;
    musicSetting->sound = soundToggle;
    Handle<MusicSetting> musicH(musicSetting);
    // The new value is ignored and the toggle itself is passed on, so MusicSetting works from the
    // control's own state. Both handles are checked because the listener may outlive either
    // object.
    musicToggle->onValueChanged.Subscribe([musicH, t = Handle<platform::Toggle>(musicToggle)](bool) {
        if (musicH && t) musicH->ToggleMusicFromToggle(*t);
    });
    soundToggle->onValueChanged.Subscribe([musicH, t = Handle<platform::Toggle>(soundToggle)](bool) {
        if (musicH && t) musicH->ToggleSoundFromToggle(*t);
    });
    // The initializer follows the field order of Settings: node, panel, then five buttons set by
    // name below. A field added in the middle of the struct would shift these values.
    Settings built{settings, panel, nullptr, nullptr, nullptr, nullptr, nullptr};
    built.bindPhone = kit.Button(panel, "BindPhone", "BIND PHONE", {-215, 25}, {400, 92}, "button_blue");
    built.support = kit.Button(panel, "Support", "SUPPORT", {0, -85}, {420, 92}, "button_green");
    built.logout = kit.Button(panel, "Logout", "LOG OUT", {0, -195}, {420, 92}, "button_red");
    // Two buttons share this row of the 900 wide panel: centred at -215 and 215 and 400 wide, they
    // cover -415 to -15 and 15 to 415, leaving a gap of 30.
    built.limits = kit.Button(panel, "Limits", "LIMITS", {-215, -305}, {400, 92}, "button_blue");
    built.takeABreak = kit.Button(panel, "TakeABreak", "TAKE A BREAK", {215, -305}, {400, 92}, "button_blue");
    Button* close = kit.Button(panel, "Close", "CLOSE", {0, -410}, {300, 84}, "button_dark");
    settings->SetActive(false);
    Handle<Node> settingsH(settings);
    OnClick(&opener, [settingsH] {
        Click();
        Show(settingsH, true);
    });
    OnClick(close, [settingsH] {
        CloseClick();
        Show(settingsH, false);
    });
    return built;
}

// Both backgrounds are always built and `variant` decides which one starts active; LoadingScreen
// receives the two of them. The menu is merely passed through to the screen, which shows it after
// login.
Gate BuildGate(Node& root, const UiKit& kit, bool variant, Node& menu, LoadingScreen& screen) {
    Node* loading = UiKit::Fill(&root, "Loading");
    loading->AddComponent<platform::Image>()->color = UiKit::kNight;
    Node* bg = UiKit::Fill(loading, "Bg");
    // Decorative pictures are taken out of hit testing so that they cannot swallow clicks meant
    // for the controls.
    kit.Picture(bg, "felt_green", UiKit::kFelt)->raycastTarget = false;
    Node* bg1 = UiKit::Fill(loading, "Bg1");
    bg1->AddComponent<platform::Image>()->color = UiKit::kNight;
    kit.Icon(bg1, "Table", "felt_table", {0, -40}, {1500, 700})->raycastTarget = false;
    bg->SetActive(!variant);
    bg1->SetActive(variant);
    kit.Icon(loading, "Logo", "logo", {-420, 420}, {150, 150})->raycastTarget = false;
    UiKit::Label(loading, "Title", "TABLE STAKES", {70, 420}, {760, 120}, 84, UiKit::kGold, true);

    Node* gateButtons = UiKit::Place(loading, "GateButtons", {0, -200}, {900, 300});
    Button* login = kit.Button(gateButtons, "LoginBtn", "LOG IN", {0, 60}, {520, 110});
    // No listener is attached to this button here; it goes back to the caller in Gate, and the
    // registration form is connected there.
    Button* newPlayer = kit.Button(gateButtons, "PlayGuestBtn", "NEW PLAYER", {0, -80}, {520, 110}, "button_green");
    Node* loginPanel = UiKit::Place(loading, "LoginPanel", {0, -60}, {820, 700});
    Handle<Node> loginPanelH(loginPanel);
    OnClick(login, [loginPanelH] {
        Click();
        Show(loginPanelH, true);
    });

    // The frame and its fill are separate nodes: 980 by 40 inside 1000 by 56 leaves a border of 10
    // at the sides and 8 above and below.
    Node* barBack = kit.Panel(loading, "LoadingBar", {0, -300}, {1000, 56}, "input_field");
    Node* fill = UiKit::Place(barBack, "Fill", {0, 0}, {980, 40});
    auto* fillImage = kit.Picture(fill, "button_gold", UiKit::kGold);
    // Progress is shown by uncovering the picture from 0 to 1 through fillAmount, so the node
    // keeps its size while the bar grows.
    fillImage->fillMethod = platform::Image::FillMethod::Horizontal;
    fillImage->fillAmount = 0;
    Node* loadingText = UiKit::Place(loading, "LoadingText", {0, -200}, {600, 80});
    UiKit::Label(loadingText, "Text", "Loading the lobby...", {40, 0}, {520, 70}, 38, UiKit::kPale);
    Node* spinner = UiKit::Place(loadingText, "Spinner", {-270, 0}, {64, 64});
    kit.Picture(spinner, "chip_100", UiKit::kGold)->raycastTarget = false;
    // The turning component sits on the text's node, not on the spinner, so showing or hiding the
    // loading text also starts or stops the animation. At -180 degrees in 0.6 seconds it makes
    // half a turn per cycle.
    auto* turning = loadingText->AddComponent<NetworkLoading>();
    turning->img = spinner;
    turning->rotationAngle = -180;
    turning->rotationDuration = 0.6f;
    barBack->SetActive(false);
    loadingText->SetActive(false);

    screen.loginBtn = &login->node();
    screen.playGuestBtn = &newPlayer->node();
    screen.Menu = &menu;
    screen.loading = loading;
    // loadingBar is the picture whose fill amount changes, while loadingBarObject is the frame
    // around it that gets shown and hidden; swapping them would break the progress display.
    screen.loadingBar = fillImage;
    screen.loadingBarObject = barBack;
    screen.loadingBarObject2 = loadingText;
    screen.loginPanel = loginPanel;
    screen.Bg = bg;
    screen.Bg1 = bg1;
    return {loading, loginPanel, login, newPlayer};
}

} // namespace shell
