#include "scenes/MainScene.h"

#include "account/LoginManager.h"
#include "account/OTPManager.h"
#include "account/PasswordChange.h"
#include "account/PhoneBinding.h"
#include "account/RequestOTP.h"
#include "games/dragontiger/DragonTigerTable.h"
#include "games/funtarget/FunTargetPanels.h"
#include "games/aviator/AviatorManager.h"
#include "games/aviator/AviatorScreen.h"
#include "games/rummy/RummyEntry.h"
#include "games/rummy/RummyMultiplayer.h"
#include "lobby/GameManager.h"
#include "lobby/MenuMover.h"
#include "lobby/ShowGamesApi.h"
#include "notices/NoticePanels.h"
#include "notices/NoticePopupManager.h"
#include "profile/PlayerProfile.h"
#include "profile/Profile.h"
#include "profile/ProfilePanels.h"
#include "protection/BreakScreen.h"
#include "protection/LimitsScreen.h"
#include "protection/ProtectionPanels.h"
#include "protection/RecallScreen.h"
#include "promo/BonusPanels.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/audio/AudioSource.h"
#include "platform/tween/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/VerticalLayoutGroup.h"
#include "scenes/MenuSession.h"
#include "uikit/UiKit.h"
#include "shell/LoadingScreen.h"
#include "shell/ManageNetwork.h"
#include "shell/MusicSetting.h"
#include "shell/NetworkLoading.h"
#include "shell/SoundManager.h"
#include "shell/ToastManager.h"
#include "wallet/SafePopup.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "wallet/ShopPanels.h"
#include "wallet/WalletPanels.h"
#include "wallet/HistoryManager.h"
#include "wallet/ShopPanelScript.h"
#include "wallet/WithDrawManager.h"

#include <array>
#include <memory>
#include <vector>

namespace {

using platform::Button;
using platform::Color;
using platform::Handle;
using platform::InputField;
using platform::Node;
using platform::Text;
using platform::Vec2;
using Content = platform::InputField::ContentType;

template <class F>
void OnClick(Button* button, F call) {
    button->onClick.Subscribe(std::move(call));
}

void Click() {
    if (SoundManager::instance) SoundManager::instance->PlayClickSound();
}

void CloseClick() {
    if (SoundManager::instance) SoundManager::instance->PlayClickCloseSound();
}

void Show(const Handle<Node>& node, bool active) {
    if (node) node->SetActive(active);
}

// Enter in any field of a form submits it.
template <class F>
void SubmitOnEnter(std::initializer_list<InputField*> fields, F submit) {
    for (InputField* field : fields)
        field->onSubmit.Subscribe([submit](const std::string&) { submit(); });
}

struct Game {
    const char* node;
    const char* title;
    const char* icon;
    const char* blurb;
    bool playable;
};

constexpr std::array<Game, 4> kGames = {{
    {"DragonTiger", "DRAGON TIGER", "icon_dragontiger", "Bet on Dragon, Tie or Tiger. One card each, 30 seconds a round.", true},
    {"Aviator", "AVIATOR", "icon_aviator", "Cash out before the plane flies away.", true},
    {"FunTarget", "FUN TARGET", "icon_funtarget", "Pick your numbers and watch the wheel turn.", true},
    {"Rummy", "RUMMY", "icon_rummy", "Make a set and a sequence before the other players do.", false},
}};

constexpr float kSlotX[] = {-700, -350, 0, 350, 700};

Node* IconTile(const UiKit& kit, Node* parent, std::string name, std::string_view icon, std::string title, float x) {
    Node* tile = UiKit::Place(parent, std::move(name), {x, 0}, {300, 360});
    kit.Picture(tile, "panel_dark", UiKit::kSlate);
    kit.Icon(tile, "Icon", icon, {0, 40}, {240, 240})->raycastTarget = false;
    UiKit::Label(tile, "Name", std::move(title), {0, -135}, {280, 56}, 32, UiKit::kGold, true);
    tile->AddComponent<Button>();
    return tile;
}

// A spawned game screen until the real table arrives: a felt room, the
// game's name and a way back to the lobby.
Node* PlaceholderGame(const UiKit& kit, Node& parent, const Game& game) {
    Node* screen = UiKit::Fill(&parent, game.node);
    kit.Picture(screen, "felt_green", UiKit::kFelt);
    kit.Icon(screen, "Icon", game.icon, {0, 160}, {300, 300});
    UiKit::Label(screen, "Title", game.title, {0, -60}, {1200, 100}, 72, UiKit::kGold, true);
    UiKit::Label(screen, "Note", "This table opens in a coming update.", {0, -150}, {1200, 60}, 36);
    Button* back = kit.Button(screen, "Back", "BACK TO LOBBY", {0, -300}, {440, 100});
    OnClick(back, [] {
        CloseClick();
        if (GameManager::gameManager) GameManager::gameManager->CloseSpwnGame();
    });
    return screen;
}

struct Built {
    Handle<Node> menu, loading;
};

void BuildServices(platform::Engine& engine, const UiKit& kit, const MainScene::Assets& assets) {
    Node* root = engine.CreateRoot("Services");
    root->rect.anchorMin = {0, 0};
    root->rect.anchorMax = {1, 1};
    root->rect.sizeDelta = {0, 0};
    root->AddComponent<platform::Canvas>()->sortingOrder = 100;

    Node* strip = UiKit::Place(root, "ErrorMessage", {0, 400}, {1200, 100});
    kit.Picture(UiKit::Fill(strip, "Background"), "button_red", Color::Rgb(0xb3261e));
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
    toasts->red = kit.Picture("button_red");
    toasts->green = kit.Picture("button_green");
    toasts->shortmessagePanel = shortPanel;
    toasts->shorterrorTxt = shortText;

    auto clip = [&](const char* name) -> platform::ClipRef {
        auto it = assets.clips.find(name);
        return it == assets.clips.end() ? nullptr : it->second;
    };
    auto* sound = root->AddComponent<SoundManager>();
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

    wallet::BuildWalletManager(*root);
    wallet::BuildDeepLinkManager(*root);

    // The room connection of the card tables: connects and joins the lobby.
    auto* rooms = root->CreateChild("RummyMultiplayer")->AddComponent<RummyMultiplayer>();
    rooms->settings = assets.roomSettings;
    rooms->loginEvent = &LoginManager::loginSuccess;
}

// The code-request button of a form and the countdown shown in its place.
struct CodeRow {
    Node* button;
    Node* timer;
    Text* timerText;
};

CodeRow CodeControls(const UiKit& kit, Node* parent, Vec2 position) {
    Button* button = kit.Button(parent, "GetCode", "GET CODE", position, {240, 78}, "button_blue");
    Node* timer = kit.Panel(parent, "Timer", position, {240, 78}, "button_dark");
    Text* text = UiKit::Label(timer, "Text", "60", {0, 0}, {220, 70}, 36, UiKit::kGold, true);
    timer->SetActive(false);
    return {&button->node(), timer, text};
}

} // namespace

void MainScene::Register(platform::Engine& engine, Assets assets) {
    auto shared = std::make_shared<const Assets>(std::move(assets));
    // The card table comes back to the menu under its second name.
    for (const char* name : {Name, MenuName})
        engine.RegisterScene(name, [shared](platform::Engine& e) { e.Build([&] { Build(e, *shared); }); });
}

void MainScene::Build(platform::Engine& engine, const Assets& assets) {
    const UiKit kit(assets.pictures);
    const bool variant = assets.variant == 1;
    BuildServices(engine, kit, assets);

    Node* root = engine.CreateRoot("Main");
    root->rect.anchorMin = {0, 0};
    root->rect.anchorMax = {1, 1};
    root->rect.sizeDelta = {0, 0};
    root->AddComponent<platform::Canvas>();
    root->AddComponent<platform::Image>()->color = UiKit::kNight;

    Node* gameLayer = engine.CreateRoot("Games");
    gameLayer->rect.anchorMin = {0, 0};
    gameLayer->rect.anchorMax = {1, 1};
    gameLayer->rect.sizeDelta = {0, 0};
    gameLayer->AddComponent<platform::Canvas>()->sortingOrder = 1;

    auto* otp = root->AddComponent<OTPManager>();
    auto* login = root->AddComponent<LoginManager>();
    auto* gate = root->AddComponent<LoadingScreen>();
    auto* network = root->AddComponent<ManageNetwork>();
    login->forKestrel = variant;
    gate->settingKestrel = variant;
    gate->loadingTime = assets.loadingTime;
    gate->loginSuccessEvent = &LoginManager::loginSuccess;
    gate->loginOutEvent = &LoginManager::loginOut;
    Handle<LoginManager> loginH(login);

    // ---- The main menu.
    Node* menu = UiKit::Fill(root, "Menu");
    auto* menuCanvas = menu->AddComponent<platform::Canvas>();
    kit.Picture(UiKit::Fill(menu, "Felt"), "felt_green", UiKit::kFelt)->raycastTarget = false;
    auto* lobby = menu->AddComponent<GameManager>();
    lobby->mainCanvus = menuCanvas;
    lobby->gameLayer = gameLayer;
    network->CANVUS = menu;
    network->homeFromRummy = &GameManager::homeFromRummy;
    lobby->RummyGameName = assets.rummyScene;
    lobby->joinRoomEvent = &RummyMultiplayer::OnjoinRoom;
    lobby->joinRoomFailedEvent = &RummyMultiplayer::OnjoinRoomFailed;

    Node* header = UiKit::Place(menu, "Header", {0, 480}, {1920, 120});
    kit.Picture(header, "bar_top", UiKit::kSlate);
    platform::Image* avatar = profile::BuildAvatarImage(*header, kit, "Avatar", {-880, 0}, {92, 92});
    Button* avatarButton = avatar->node().Parent()->AddComponent<Button>();
    Text* playerName = UiKit::Label(header, "PlayerName", "Player", {-640, 18}, {340, 50}, 36, UiKit::kPale, true);
    playerName->alignment = platform::TextAnchor::MiddleLeft;
    Text* playerId = UiKit::Label(header, "PlayerId", "ID:", {-640, -26}, {340, 40}, 28, UiKit::kMuted);
    playerId->alignment = platform::TextAnchor::MiddleLeft;
    wallet::BuildBalanceRow(*header, kit, {-152, 0});
    Button* noticesButton = kit.Button(header, "Notices", "NOTICES", {282, 0}, {220, 84}, "button_green");
    Button* colourGame = kit.Button(header, "ColourGame", "COLOUR GAME", {543, 0}, {270, 84}, "button_blue");
    Button* settingsButton = kit.Button(header, "Settings", "SETTINGS", {815, 0}, {230, 84}, "button_dark");

    auto* session = menu->AddComponent<MenuSession>();
    session->playerName = playerName;
    session->avatar = avatar;
    session->pictures = assets.pictures;
    session->loginSuccessEvent = &LoginManager::loginSuccess;
    session->loginOutEvent = &LoginManager::loginOut;

    // User-note banner: flashes while shown, fades down on "Stop".
    Node* banner = kit.Panel(menu, "UserNote", {0, 345}, {1240, 80}, "panel_light");
    UiKit::Label(banner, "Caption", "BIG WIN", {-520, 0}, {180, 56}, 30, UiKit::kGold, true);
    Text* noteName = UiKit::Label(banner, "Name", "", {-250, 0}, {340, 56}, 32, UiKit::kPale, true);
    Text* noteAmount = UiKit::Label(banner, "Amount", "", {110, 0}, {300, 56}, 32, UiKit::kGold, true);
    Text* noteGame = UiKit::Label(banner, "Game", "", {420, 0}, {300, 56}, 30, UiKit::kMuted);
    auto* animator = banner->AddComponent<platform::Animator>();
    platform::AnimatorState flash{"Flash", 1.2f, true, {}, {}};
    flash.tracks.push_back({"", platform::AnimatedProperty::LocalScale,
                            {{0, {1, 1, 1}}, {0.6f, {1.03f, 1.03f, 1}}, {1.2f, {1, 1, 1}}}, {}});
    platform::AnimatorState stop{"Stop", 1, false, {}, {}};
    stop.tracks.push_back({"", platform::AnimatedProperty::LocalScale, {{0, {1, 1, 1}}, {1, {1, 0, 1}}}, {}});
    animator->AddState(std::move(flash));
    animator->AddState(std::move(stop));
    banner->SetActive(false);
    lobby->userNoteAnim = banner;
    lobby->uername = noteName;
    lobby->userGame = noteGame;
    lobby->userAmount = noteAmount;

    // Game icons from the server's list, then the panels they open.
    Node* row = UiKit::Place(menu, "GameRow", {0, 20}, {1800, 380});
    auto* icons = row->AddComponent<ShowGamesApi>();
    icons->iconHolder = row;
    for (size_t i = 0; i < kGames.size(); ++i) {
        const Game& game = kGames[i];
        float x = kSlotX[i];
        icons->icons.push_back([pictures = assets.pictures, game, x](Node& parent) {
            Node* tile = IconTile(UiKit(pictures), &parent, game.node, game.icon, game.title, x);
            OnClick(tile->GetComponent<Button>(), Click);
            return tile;
        });
    }
    // The server lists the colour game only where its site is configured.
    icons->icons.push_back([pictures = assets.pictures](Node& parent) {
        Node* tile = IconTile(UiKit(pictures), &parent, "ColourGame", "icon_colorgame", "COLOUR", kSlotX[4]);
        Button* button = tile->GetComponent<Button>();
        OnClick(button, [] {
            Click();
            if (GameManager::gameManager) GameManager::gameManager->OpenColor();
        });
        if (GameManager::gameManager) {
            GameManager::gameManager->colorGameButtons.emplace_back(button);
            GameManager::gameManager->ShowColorGameReady();
        }
        return tile;
    });
    lobby->colorGameButtons.emplace_back(colourGame);
    lobby->shownWithColorGame.emplace_back(&colourGame->node());
    OnClick(colourGame, [] {
        Click();
        if (GameManager::gameManager) GameManager::gameManager->OpenColor();
    });

    for (size_t i = 0; i < kGames.size(); ++i) {
        const Game& game = kGames[i];
        Node* veil = kit.Popup(menu, "Game" + std::to_string(i), {1000, 620}, game.title);
        Node* panel = veil->Find("Panel");
        kit.Icon(panel, "Icon", game.icon, {-280, 20}, {260, 260});
        Text* blurb = UiKit::Label(panel, "About", game.blurb, {150, 40}, {560, 200}, 32);
        blurb->autoSize = true;
        blurb->fontSizeMax = 34;
        blurb->fontSizeMin = 20;
        if (std::string_view(game.node) == "Rummy") {
            // The table-size buttons: each chooses the size and enters a room.
            const struct {
                const char* name;
                const char* label;
                bool two;
                float x;
            } sizes[] = {{"TwoPlayers", "2 PLAYERS", true, -10}, {"FourPlayers", "4 PLAYERS", false, 310}};
            RummyEntry::BuildJokerOption(kit, panel);
            for (const auto& size : sizes)
                OnClick(kit.Button(panel, size.name, size.label, {size.x, -200}, {300, 96}), [two = size.two] {
                    Click();
                    if (!GameManager::gameManager) return;
                    GameManager::gameManager->SetRoomPlayer(two);
                    GameManager::gameManager->OpenGameInScene(GameManager::gameManager->RummyGameName);
                });
        }
        if (game.playable) {
            OnClick(kit.Button(panel, "Play", "PLAY", {150, -200}, {320, 96}), [i] {
                Click();
                if (!GameManager::gameManager) return;
                GameManager::gameManager->OpenGame(-1);
                GameManager::gameManager->SpawnGame(static_cast<int>(i));
            });
        }
        const bool rummy = std::string_view(game.node) == "Rummy";
        OnClick(kit.Button(panel, "Close", "CLOSE", {rummy ? -330.f : -280.f, -200}, {rummy ? 220.f : 260.f, 96},
                           "button_dark"), [] {
            CloseClick();
            if (GameManager::gameManager) GameManager::gameManager->OpenGame(-1);
        });
        veil->SetActive(false);
        lobby->games.push_back(veil);
        if (std::string_view(game.node) == "FunTarget") {
            lobby->gameTemplates.push_back([pictures = assets.pictures](Node& parent) {
                return funtarget::BuildFunTargetScreen(parent, UiKit(pictures), [] {
                    if (GameManager::gameManager) GameManager::gameManager->CloseSpwnGame();
                });
            });
        } else if (game.playable) {
            lobby->gameTemplates.push_back([pictures = assets.pictures, game](Node& parent) {
                if (std::string_view(game.node) == "DragonTiger")
                    return dragontiger::BuildTable(parent, UiKit(pictures), [] {
                        if (GameManager::gameManager) GameManager::gameManager->CloseSpwnGame();
                    });
                if (std::string_view(game.node) == "Aviator")
                    return &aviator::BuildAviatorScreen(parent, UiKit(pictures), [] {
                        if (GameManager::gameManager) GameManager::gameManager->CloseSpwnGame();
                    })->node();
                return PlaceholderGame(UiKit(pictures), parent, game);
            });
        }
    }

    // Shown while a card-table room is joined.
    lobby->rummyloading = RummyEntry::BuildWaitingPanel(kit, menu, *lobby);

    // Bottom bar and the screens of later updates.
    Node* bar = UiKit::Place(menu, "BottomBar", {0, -480}, {1920, 120});
    kit.Picture(bar, "bar_top", UiKit::kSlate);
    auto* mover = bar->AddComponent<MenuMover>();
    mover->normalColor = kit.Picture("button_dark");
    mover->selectedColor = kit.Picture("button_green");
    mover->NeedTextSizeUpdate = true;
    mover->normalfont = 32;
    mover->selectedfont = 36;
    Handle<MenuMover> moverH(mover);
    struct Screen {
        const char* node;
        const char* title;
    };
    const Screen screens[] = {{"Shop", "SHOP"}, {"Wallet", "WALLET"}, {"Promotions", "PROMOTIONS"}};
    const char* tabs[] = {"Home", "Shop", "Wallet", "Promotions"};
    std::vector<Handle<Node>> screenNodes;
    Text* shopId = nullptr;
    Node* shopSupport = nullptr;
    Button* safeButton = nullptr;
    Button* withdrawButton = nullptr;
    Button* historyButton = nullptr;
    for (const Screen& s : screens) {
        const std::string_view name = s.node;
        const bool shop = name == "Shop";
        const float height = shop ? 900 : 680;
        Node* veil = kit.Popup(menu, s.node, {1200, height}, s.title);
        Node* panel = veil->Find("Panel");
        if (shop) {
            shopId = UiKit::Label(panel, "PlayerId", "ID:", {0, 325}, {600, 44}, 28, UiKit::kMuted);
            wallet::BuildShop(*menu, *veil, *panel, kit);
            // However the shop goes away, the bottom bar shows Home again.
            veil->GetComponent<ShopPanelScript>()->onHidden.Subscribe([moverH] {
                if (moverH) moverH->ManualChangeButtonImage(0);
            });
            UiKit::Label(panel, "SupportCaption", "NEED HELP? CONTACT US", {0, -170}, {800, 44}, 28, UiKit::kGold,
                         true);
            // Filled by the support contacts with one button per channel; each
            // name sits to the right of its icon.
            shopSupport = UiKit::Place(panel, "SupportList", {-40, -240}, {900, 110});
            auto* row = shopSupport->AddComponent<platform::HorizontalLayoutGroup>();
            row->spacing = 250;
            row->childAlignment = platform::TextAnchor::MiddleLeft;
        } else if (name == "Wallet") {
            using wallet::Balance;
            Node* figures = UiKit::Place(panel, "Balances", {0, 95}, {1100, 200});
            wallet::BuildBalanceLabel(*figures, kit, "Chips", "CHIPS", Balance::Chips, {-280, 55}, {520, 84});
            wallet::BuildBalanceLabel(*figures, kit, "Winning", "WINNING", Balance::Winning, {280, 55}, {520, 84});
            wallet::BuildBalanceLabel(*figures, kit, "Bonus", "BONUS", Balance::Bonus, {-280, -55}, {520, 84});
            wallet::BuildBalanceLabel(*figures, kit, "Safe", "SAFE", Balance::Safe, {280, -55}, {520, 84});
            UiKit::Label(panel, "Note", "Keep chips in the safe to set them aside from play.", {0, -35},
                         {1000, 50}, 30, UiKit::kMuted);
            safeButton = kit.Button(panel, "Safe", "SAFE", {-370, -118}, {340, 90});
            withdrawButton = kit.Button(panel, "Withdraw", "WITHDRAW", {0, -118}, {340, 90}, "button_green");
            historyButton = kit.Button(panel, "History", "HISTORY", {370, -118}, {340, 90}, "button_blue");
        } else {
            promo::BuildPromotionsMenu(*panel, *menu, kit);
        }
        const float closeY = -height / 2 + 110;
        OnClick(kit.Button(panel, "Close", "CLOSE", {0, closeY}, {300, 96}, "button_dark"), [moverH] {
            CloseClick();
            if (moverH) moverH->ManualChangeButtonImage(0);
        });
        veil->SetActive(false);
        screenNodes.push_back(veil);
    }
    for (size_t i = 0; i < 4; ++i) {
        Button* tab = kit.Button(bar, tabs[i], tabs[i], {-600.f + 400.f * static_cast<float>(i), 0}, {340, 88},
                                 "button_dark");
        tab->node().GetChild(0)->GetComponent<Text>()->color = UiKit::kPale;
        mover->btns.push_back(tab);
        Handle<Button> tabH(tab);
        OnClick(tab, [i, screenNodes, moverH, tabH] {
            Click();
            for (size_t s = 0; s < screenNodes.size(); ++s) Show(screenNodes[s], s + 1 == i);
            if (moverH) moverH->BottomButtonClicked(tabH.Get());
        });
    }
    for (auto& veil : screenNodes) {
        Handle<Node> v = veil;
        veil->Find("Panel/Close")->GetComponent<Button>()->onClick.Subscribe([v] { Show(v, false); });
    }

    // Settings: sound switches, phone binding, logout.
    Node* settings = kit.Popup(menu, "Settings", {900, 960}, "SETTINGS");
    Node* settingsPanel = settings->Find("Panel");
    auto* musicSetting = settings->AddComponent<MusicSetting>();
    platform::Toggle* musicToggle = kit.Toggle(settingsPanel, "Music", "Mute music", {-40, 230});
    platform::Toggle* soundToggle = kit.Toggle(settingsPanel, "Sound", "Mute sounds", {-40, 135});
    musicSetting->music = musicToggle;
    musicSetting->sound = soundToggle;
    Handle<MusicSetting> musicH(musicSetting);
    musicToggle->onValueChanged.Subscribe([musicH, t = Handle<platform::Toggle>(musicToggle)](bool) {
        if (musicH && t) musicH->ToggleMusicFromToggle(*t);
    });
    soundToggle->onValueChanged.Subscribe([musicH, t = Handle<platform::Toggle>(soundToggle)](bool) {
        if (musicH && t) musicH->ToggleSoundFromToggle(*t);
    });
    Button* bindButton = kit.Button(settingsPanel, "BindPhone", "BIND PHONE", {-215, 25}, {400, 92}, "button_blue");
    Button* supportButton = kit.Button(settingsPanel, "Support", "SUPPORT", {0, -85}, {420, 92}, "button_green");
    Button* logout = kit.Button(settingsPanel, "Logout", "LOG OUT", {0, -195}, {420, 92}, "button_red");
    Button* limitsButton = kit.Button(settingsPanel, "Limits", "LIMITS", {-215, -305}, {400, 92}, "button_blue");
    Button* breakButton = kit.Button(settingsPanel, "TakeABreak", "TAKE A BREAK", {215, -305}, {400, 92}, "button_blue");
    Button* settingsClose = kit.Button(settingsPanel, "Close", "CLOSE", {0, -410}, {300, 84}, "button_dark");
    settings->SetActive(false);
    Handle<Node> settingsH(settings);
    OnClick(settingsButton, [settingsH] {
        Click();
        Show(settingsH, true);
    });
    OnClick(settingsClose, [settingsH] {
        CloseClick();
        Show(settingsH, false);
    });
    OnClick(logout, [loginH] {
        if (loginH) loginH->LogOUT();
    });

    Node* bind = kit.Popup(menu, "BindPhone", {1000, 800}, "BIND YOUR PHONE");
    Node* bindPanel = bind->Find("Panel");
    auto* binding = bind->AddComponent<PhoneBinding>();
    InputField* bindPhone = kit.Field(bindPanel, "Phone", "Phone number", "10-digit phone", {-130, 170}, 560,
                                      Content::IntegerNumber);
    CodeRow bindCode = CodeControls(kit, bindPanel, {310, 170});
    InputField* bindOtp = kit.Field(bindPanel, "Code", "Code", "Code from the SMS", {0, 30}, 820,
                                    Content::IntegerNumber);
    InputField* bindPass = kit.Field(bindPanel, "Password", "Password", "Your password", {0, -110}, 820,
                                     Content::Standard, true);
    Button* bindSubmit = kit.Button(bindPanel, "Bind", "BIND", {160, -270}, {320, 96});
    Button* bindClose = kit.Button(bindPanel, "Close", "CLOSE", {-200, -270}, {260, 96}, "button_dark");
    binding->otpBtn = bindCode.button;
    binding->timeBtn = bindCode.timer;
    binding->phoneNumber = bindPhone;
    binding->passwardTxt = bindPass;
    binding->otpTxt = bindOtp;
    binding->oTPManager = otp;
    otp->timerTxt3 = bindCode.timerText;
    Handle<PhoneBinding> bindingH(binding);
    OnClick(bindCode.button->GetComponent<Button>(), [bindingH] {
        if (bindingH) bindingH->GetOTP();
    });
    auto bindNow = [bindingH] {
        if (bindingH) bindingH->BindingPhone();
    };
    OnClick(bindSubmit, bindNow);
    SubmitOnEnter({bindPhone, bindOtp, bindPass}, bindNow);
    bind->SetActive(false);
    Handle<Node> bindH(bind);
    auto bindFromSettings = std::make_shared<bool>(false);
    OnClick(bindButton, [bindH, settingsH, bindFromSettings] {
        *bindFromSettings = true;
        Click();
        Show(settingsH, false);
        Show(bindH, true);
    });
    // Closing Bind Phone goes back to the settings when they opened it (a withdrawal opens it too).
    OnClick(bindClose, [bindH, settingsH, bindFromSettings] {
        CloseClick();
        Show(bindH, false);
        Show(settingsH, std::exchange(*bindFromSettings, false));
    });
    profile::BuildChangePassword(*menu, *settingsPanel, kit, settingsH);

    // Wallet, profile, notices and support: popups above the menu's own
    // screens, built after them so that they draw on top.
    SafePopup* safe = wallet::BuildSafePopup(*menu, kit);
    Handle<Node> safeH(&safe->node());
    OnClick(safeButton, [safeH] {
        Click();
        Show(safeH, true);
    });

    WithDrawManager* withdraw = wallet::BuildWithdrawPanel(*menu, kit, bindH);
    Handle<WithDrawManager> withdrawH(withdraw);
    OnClick(withdrawButton, [withdrawH] {
        if (withdrawH) withdrawH->OpenPopup();
    });
    Handle<Node> historyH(&wallet::BuildHistoryPanel(*menu, kit)->node());
    OnClick(historyButton, [historyH] {
        Click();
        Show(historyH, true);
    });

    profile::Places places;
    places.menuAvatar = avatar;
    places.shownName = playerName;
    // Under the scene root, not the menu: the menu is still hidden when the
    // first login succeeds, and the profile fills its form only while active.
    PlayerProfile* playerProfile =
        profile::BuildProfileScreen(*root, kit, Profile::FromPictures(assets.pictures), places);
    Handle<PlayerProfile> profileH(playerProfile);
    OnClick(avatarButton, [profileH] {
        Click();
        if (profileH) profileH->ShowProfile();
    });
    SubmitOnEnter({playerProfile->nameTxt.Get(), playerProfile->upId.Get(), playerProfile->bankName.Get(),
                   playerProfile->bankAccount.Get(), playerProfile->bankIFSEID.Get()},
                  [profileH] {
                      if (profileH) profileH->UpdateUserProfile();
                  });

    NoticePopupManager* board = notices::BuildNoticeBoard(*menu, kit);
    Handle<Node> boardH(&board->node());
    OnClick(noticesButton, [boardH] {
        Click();
        Show(boardH, true);
    });

    notices::BuildSupportPanel(*menu, kit, Handle<Node>(shopSupport));
    Handle<Node> supportH(menu->Find("Support"));
    OnClick(supportButton, [settingsH, supportH] {
        Click();
        Show(settingsH, false);
        Show(supportH, true);
    });

    menu->SetActive(false);

    // ---- The gate.
    Node* loading = UiKit::Fill(root, "Loading");
    loading->AddComponent<platform::Image>()->color = UiKit::kNight;
    Node* bg = UiKit::Fill(loading, "Bg");
    kit.Picture(bg, "felt_green", UiKit::kFelt)->raycastTarget = false;
    Node* bg1 = UiKit::Fill(loading, "Bg1");
    bg1->AddComponent<platform::Image>()->color = UiKit::kNight;
    kit.Icon(bg1, "Table", "felt_table", {0, -40}, {1500, 700})->raycastTarget = false;
    bg->SetActive(!variant);
    bg1->SetActive(variant);
    kit.Icon(loading, "Logo", "logo", {-420, 420}, {150, 150})->raycastTarget = false;
    UiKit::Label(loading, "Title", "TABLE STAKES", {70, 420}, {760, 120}, 84, UiKit::kGold, true);

    Node* gateButtons = UiKit::Place(loading, "GateButtons", {0, -200}, {900, 300});
    Button* gateLogin = kit.Button(gateButtons, "LoginBtn", "LOG IN", {0, 60}, {520, 110});
    Button* gateGuest = kit.Button(gateButtons, "PlayGuestBtn", "NEW PLAYER", {0, -80}, {520, 110}, "button_green");
    Node* loginPanel = UiKit::Place(loading, "LoginPanel", {0, -60}, {820, 700});
    auto buildLoginForm = [&](const char* name, const char* phoneName, const char* passName) {
        Node* form = kit.Panel(loginPanel, name, {0, 0}, {820, 700});
        UiKit::Label(form, "Title", "LOG IN", {0, 280}, {700, 70}, 48, UiKit::kGold, true);
        InputField* phone = kit.Field(form, phoneName, "Phone number", "10-digit phone", {0, 140}, 640,
                                      Content::IntegerNumber);
        InputField* pass = kit.Field(form, passName, "Password", "Your password", {0, 0}, 640, Content::Standard,
                                     true);
        Button* submit = kit.Button(form, "Login", "LOG IN", {0, -130}, {640, 96});
        OnClick(submit, [loginH] {
            if (loginH) loginH->BTN_Login();
        });
        SubmitOnEnter({phone, pass}, [loginH] {
            if (loginH) loginH->BTN_Login();
        });
        return std::array<InputField*, 2>{phone, pass};
    };
    auto defaultFields = buildLoginForm("LoginForm", "Phone", "Password");
    auto variantFields = buildLoginForm("VariantForm", "Phone", "Password");
    Node* loginForm = loginPanel->GetChild(0);
    Node* variantForm = loginPanel->GetChild(1);
    Button* toRegister = kit.Button(loginForm, "Register", "NEW PLAYER", {-165, -260}, {310, 84}, "button_green");
    Button* toForgot = kit.Button(loginForm, "Forgot", "FORGOT PASSWORD", {165, -260}, {310, 84}, "button_dark");
    Button* variantBack = kit.Button(variantForm, "Back", "BACK", {0, -260}, {310, 84}, "button_dark");
    loginForm->SetActive(!variant);
    variantForm->SetActive(false);

    Handle<Node> loginPanelH(loginPanel);
    OnClick(gateLogin, [loginPanelH] {
        Click();
        Show(loginPanelH, true);
    });
    OnClick(variantBack, [loginPanelH] {
        CloseClick();
        Show(loginPanelH, false);
    });
    gate->loginBtn = &gateLogin->node();
    gate->playGuestBtn = &gateGuest->node();

    Node* barBack = kit.Panel(loading, "LoadingBar", {0, -300}, {1000, 56}, "input_field");
    Node* fill = UiKit::Place(barBack, "Fill", {0, 0}, {980, 40});
    auto* fillImage = kit.Picture(fill, "button_gold", UiKit::kGold);
    fillImage->fillMethod = platform::Image::FillMethod::Horizontal;
    fillImage->fillAmount = 0;
    Node* loadingText = UiKit::Place(loading, "LoadingText", {0, -200}, {600, 80});
    UiKit::Label(loadingText, "Text", "Loading the lobby...", {40, 0}, {520, 70}, 38, UiKit::kPale);
    Node* spinner = UiKit::Place(loadingText, "Spinner", {-270, 0}, {64, 64});
    kit.Picture(spinner, "chip_100", UiKit::kGold)->raycastTarget = false;
    auto* turning = loadingText->AddComponent<NetworkLoading>();
    turning->img = spinner;
    turning->rotationAngle = -180;
    turning->rotationDuration = 0.6f;
    barBack->SetActive(false);
    loadingText->SetActive(false);

    gate->Menu = menu;
    gate->loading = loading;
    gate->loadingBar = fillImage;
    gate->loadingBarObject = barBack;
    gate->loadingBarObject2 = loadingText;
    gate->loginPanel = loginPanel;
    gate->num = defaultFields[0];
    gate->pass = defaultFields[1];
    gate->num2 = variantFields[0];
    gate->pass2 = variantFields[1];
    gate->Bg = bg;
    gate->Bg1 = bg1;
    network->LOADING = loading;

    // Registration.
    Node* reg = kit.Popup(loading, "Register", {1500, 860}, "CREATE YOUR ACCOUNT");
    Node* regPanel = reg->Find("Panel");
    InputField* rName = kit.Field(regPanel, "Name", "Name", "How others see you", {-360, 220}, 620);
    InputField* rPhone = kit.Field(regPanel, "Phone", "Phone number", "10-digit phone", {-360, 70}, 620,
                                   Content::IntegerNumber);
    InputField* rOtp = kit.Field(regPanel, "Code", "Code", "Code from the SMS", {-460, -80}, 420,
                                 Content::IntegerNumber);
    CodeRow regCode = CodeControls(kit, regPanel, {-110, -80});
    InputField* rPass = kit.Field(regPanel, "Password", "Password", "Choose a password", {360, 220}, 620,
                                  Content::Standard, true);
    UiKit::Label(regPanel, "PasswordRules", PasswordChange::kRules, {360, 148}, {620, 60}, 22, UiKit::kMuted);
    InputField* rInvite = kit.Field(regPanel, "Invite", "Invitation code (optional)", "Friend's code", {360, 20},
                                    620);
    Button* regSubmit = kit.Button(regPanel, "Submit", "REGISTER", {200, -300}, {420, 100});
    Button* regBack = kit.Button(regPanel, "Back", "BACK", {-240, -300}, {300, 100}, "button_dark");
    auto* regOtp = reg->AddComponent<RequestOTP>();
    regOtp->otpBtn = regCode.button;
    regOtp->timeBtn = regCode.timer;
    regOtp->phoneNumber = rPhone;
    regOtp->oTPManager = otp;
    otp->timerTxt = regCode.timerText;
    Handle<RequestOTP> regOtpH(regOtp);
    OnClick(regCode.button->GetComponent<Button>(), [regOtpH] {
        if (regOtpH) regOtpH->GetOTP();
    });
    auto registerNow = [loginH] {
        if (loginH) loginH->RegisterUser();
    };
    OnClick(regSubmit, registerNow);
    SubmitOnEnter({rName, rPhone, rOtp, rPass, rInvite}, registerNow);
    reg->SetActive(false);

    // Password reset.
    Node* forgot = kit.Popup(loading, "Forgot", {1000, 820}, "RESET YOUR PASSWORD");
    Node* forgotPanel = forgot->Find("Panel");
    InputField* fPhone = kit.Field(forgotPanel, "Phone", "Phone number", "10-digit phone", {-130, 190}, 560,
                                   Content::IntegerNumber);
    CodeRow forgotCode = CodeControls(kit, forgotPanel, {310, 190});
    InputField* fOtp = kit.Field(forgotPanel, "Code", "Code", "Code from the SMS", {0, 50}, 820,
                                 Content::IntegerNumber);
    InputField* fPass = kit.Field(forgotPanel, "Password", "New password", "Choose a new password", {0, -90}, 820,
                                  Content::Standard, true);
    UiKit::Label(forgotPanel, "PasswordRules", PasswordChange::kRules, {0, -150}, {860, 32}, 22, UiKit::kMuted);
    Button* forgotSubmit = kit.Button(forgotPanel, "Submit", "RESET", {160, -270}, {320, 96});
    Button* forgotBack = kit.Button(forgotPanel, "Back", "BACK", {-200, -270}, {260, 96}, "button_dark");
    auto* forgotOtp = forgot->AddComponent<RequestOTP>();
    forgotOtp->otpBtn = forgotCode.button;
    forgotOtp->timeBtn = forgotCode.timer;
    forgotOtp->phoneNumber = fPhone;
    forgotOtp->oTPManager = otp;
    otp->timerTxt2 = forgotCode.timerText;
    Handle<RequestOTP> forgotOtpH(forgotOtp);
    OnClick(forgotCode.button->GetComponent<Button>(), [forgotOtpH] {
        if (forgotOtpH) forgotOtpH->GetOTP();
    });
    auto resetNow = [loginH] {
        if (loginH) loginH->ForgetPassword();
    };
    OnClick(forgotSubmit, resetNow);
    SubmitOnEnter({fPhone, fOtp, fPass}, resetNow);
    forgot->SetActive(false);

    Handle<Node> regH(reg), forgotH(forgot);
    OnClick(toRegister, [regH] {
        Click();
        Show(regH, true);
    });
    OnClick(gateGuest, [regH] {
        Click();
        Show(regH, true);
    });
    OnClick(regBack, [regH] {
        CloseClick();
        Show(regH, false);
    });
    OnClick(toForgot, [forgotH] {
        Click();
        Show(forgotH, true);
    });
    OnClick(forgotBack, [forgotH] {
        CloseClick();
        Show(forgotH, false);
    });

    login->user_number = defaultFields[0];
    login->user_password = defaultFields[1];
    login->user_number2 = variantFields[0];
    login->user_password2 = variantFields[1];
    login->loginUI = loginPanel;
    login->loginPanel = loginPanel;
    login->userIdTxt = playerId;
    login->userIdTxtinShop = shopId;
    login->phoneNumberTxt = fPhone;
    login->otpTxt = fOtp;
    login->passwordTxt = fPass;
    login->r_phoneNumberTxt = rPhone;
    login->r_otpTxt = rOtp;
    login->r_passwordTxt = rPass;
    login->r_nameTxt = rName;
    login->r_refralTxt = rInvite;
    login->settingPanel = settings;
    login->userRegisterPanel = reg;
    login->forgotPasswordPanel = forgot;

    // The profile's popups draw above the menu.
    playerProfile->node().SetAsLastSibling();

    // Player protection: limits and breaks from the settings, the round
    // history from the profile, and the reality check above the games.
    Handle<Node> limitsH(&protection::BuildLimitsScreen(*menu, kit)->node());
    Handle<Node> breakH(&protection::BuildBreakScreen(*menu, kit)->node());
    OnClick(limitsButton, [limitsH] { Click(); Show(limitsH, true); });
    OnClick(breakButton, [breakH] { Click(); Show(breakH, true); });
    protection::BuildClientSeedPanel(*menu, *settingsPanel, kit);
    Node& recall = protection::BuildHistoryScreen(*root, kit)->node();
    Handle<Node> recallH(&recall);
    OnClick(kit.Button(playerProfile->profilePanel->Find("Panel"), "History", "GAME HISTORY", {-400, -272}, {320, 76},
                       "button_blue"),
            [recallH] { Click(); Show(recallH, true); });
    Node* guard = engine.CreateRoot("Protection");
    guard->rect.anchorMin = {0, 0};
    guard->rect.anchorMax = {1, 1};
    guard->rect.sizeDelta = {0, 0};
    guard->AddComponent<platform::Canvas>()->sortingOrder = 2;
    protection::BuildRealityCheck(*guard, kit, [loginH] { if (loginH) loginH->LogOUT(); });
}
