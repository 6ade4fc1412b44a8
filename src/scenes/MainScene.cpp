/*
 * Assembles the menu scene in a single pass. Build creates the screen roots and services, then
 * runs the features' panel builders in an order set by what they hand on: the header gives the
 * labels and buttons that the session, settings, profile and login use later, and the gate comes
 * after the menu it leads to. Components are tied together by plain field assignments, by
 * addresses of static events and by click listeners that hold handles. Moving a builder therefore
 * means checking who reads its result, and who must draw above it.
 */
#include "scenes/MainScene.h"

#include "account/AccountPanels.h"
#include "account/LoginManager.h"
#include "account/OTPManager.h"
#include "games/aviator/AviatorManager.h"
#include "games/aviator/AviatorScreen.h"
#include "games/dragontiger/DragonTigerTable.h"
#include "games/funtarget/FunTargetPanels.h"
#include "games/rummy/RummyEntry.h"
#include "games/rummy/RummyMultiplayer.h"
#include "lobby/GameManager.h"
#include "lobby/LobbyPanels.h"
#include "notices/NoticePanels.h"
#include "notices/NoticePopupManager.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "profile/PlayerProfile.h"
#include "profile/Profile.h"
#include "profile/ProfilePanels.h"
#include "promo/BonusPanels.h"
#include "protection/BreakScreen.h"
#include "protection/LimitsScreen.h"
#include "protection/ProtectionPanels.h"
#include "protection/RecallScreen.h"
#include "scenes/MenuSession.h"
#include "shell/LoadingScreen.h"
#include "shell/ManageNetwork.h"
#include "shell/ScreenWiring.h"
#include "shell/ShellPanels.h"
#include "uikit/UiKit.h"
#include "wallet/ShopPanels.h"
#include "wallet/WalletPanels.h"

#include <memory>

namespace {

using platform::Button;
using platform::Handle;
using platform::Node;
using shell::Click;
using shell::OnClick;
using shell::Show;

// A root that fills the screen, drawn in `order` among the roots.
Node* ScreenRoot(platform::Engine& engine, std::string name, int order) {
    // Anchors at opposite corners with a zero sizeDelta make the root follow the screen's size
    // instead of having one of its own.
    Node* root = engine.CreateRoot(std::move(name));
    root->rect.anchorMin = {0, 0};
    root->rect.anchorMax = {1, 1};
    root->rect.sizeDelta = {0, 0};
    root->AddComponent<platform::Canvas>()->sortingOrder = order;
    return root;
}

// `button` shows `node` with the click sound.
void Opens(Button* button, Handle<Node> node) {
    // The listener keeps a handle, not a pointer, so a click after the node has gone still plays
    // the sound but shows nothing.
    OnClick(button, [node] {
        Click();
        Show(node, true);
    });
}

} // namespace

void MainScene::Register(platform::Engine& engine, Assets assets) {
    // Both registrations below share this one immutable copy, which lives as long as either of
    // their callbacks does. A build borrows it by reference, so nothing has to copy the clips and
    // settings per scene name.
    auto shared = std::make_shared<const Assets>(std::move(assets));
    // The card table comes back to the menu under its second name.
    for (const char* name : {Name, MenuName})
        engine.RegisterScene(name, [shared](platform::Engine& e) { e.Build([&] { Build(e, *shared); }); });
}

void MainScene::Build(platform::Engine& engine, const Assets& assets) {
    const UiKit kit(assets.pictures);
    // Exactly 1 selects the variant; 0, 2 or any other number gives the standard gate. The same
    // flag goes to the login manager, the loading screen and both gate builders, which have to
    // agree on the form shown.
    const bool variant = assets.variant == 1;

    Node* services = shell::BuildServices(engine, kit, assets.clips);
    wallet::BuildWalletManager(*services);
    wallet::BuildDeepLinkManager(*services);
    // The room connection of the card tables: connects and joins the lobby.
    auto* rooms = services->CreateChild("RummyMultiplayer")->AddComponent<RummyMultiplayer>();
    rooms->settings = assets.roomSettings;
    rooms->loginEvent = &LoginManager::loginSuccess;

    // The roots stack by sorting order: this one at 0, spawned games at 1, the reality check at 2
    // and the service messages at 100, so a toast stays readable over a running game.
    Node* root = ScreenRoot(engine, "Main", 0);
    root->AddComponent<platform::Image>()->color = UiKit::kNight;
    Node* gameLayer = ScreenRoot(engine, "Games", 1);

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
    GameManager* lobby = lobby::BuildMenu(*root, kit, *gameLayer);
    Node* menu = &lobby->node();
    // CANVUS is the menu node, not the scene root. Its counterpart LOADING can be set only once
    // the gate exists, near the end of Build.
    network->CANVUS = menu;
    network->homeFromRummy = &GameManager::homeFromRummy;
    lobby->RummyGameName = assets.rummyScene;
    lobby->joinRoomEvent = &RummyMultiplayer::OnjoinRoom;
    lobby->joinRoomFailedEvent = &RummyMultiplayer::OnjoinRoomFailed;

    // The avatar and balance row are passed in as builders, so the lobby places them without
    // calling the profile or wallet code itself. The returned controls are used by several steps
    // below.
    const lobby::Header header = lobby::BuildHeader(
        *menu, kit,
        {[&](Node& parent, platform::Vec2 position, platform::Vec2 size) {
             return profile::BuildAvatarImage(parent, kit, "Avatar", position, size);
         },
         [&](Node& parent, platform::Vec2 position) { wallet::BuildBalanceRow(parent, kit, position); }});
    auto* session = menu->AddComponent<MenuSession>();
    session->playerName = header.playerName;
    session->avatar = header.avatar;
    session->pictures = assets.pictures;
    session->loginSuccessEvent = &LoginManager::loginSuccess;
    session->loginOutEvent = &LoginManager::loginOut;

    lobby::BuildUserNote(*menu, kit, *lobby);
    lobby::BuildGameRow(*menu, assets.pictures, *lobby, *header.colourGame);
    lobby::GameParts games;
    // The table builders capture nothing and receive the kit as an argument, so they do not depend
    // on this function's locals and can run after Build has returned. Each gives back the root
    // node of its screen; Aviator's returns a component, hence the extra node() call.
    games.tables["DragonTiger"] = [](Node& parent, const UiKit& table, std::function<void()> back) {
        return dragontiger::BuildTable(parent, table, std::move(back));
    };
    games.tables["Aviator"] = [](Node& parent, const UiKit& table, std::function<void()> back) {
        return &aviator::BuildAviatorScreen(parent, table, std::move(back))->node();
    };
    games.tables["FunTarget"] = [](Node& parent, const UiKit& table, std::function<void()> back) {
        return funtarget::BuildFunTargetScreen(parent, table, std::move(back));
    };
    games.cardTableOptions = [&](Node& panel) { RummyEntry::BuildJokerOption(kit, &panel); };
    lobby::BuildGamePanels(*menu, kit, assets.pictures, *lobby, std::move(games));
    // Shown while a card-table room is joined.
    lobby->rummyloading = RummyEntry::BuildWaitingPanel(kit, menu, *lobby);

    // Bottom bar and its screens.
    wallet::ShopScreen shop{};
    // Both results are filled in by the lambdas below, through references. The wallet popups,
    // support panel and login manager read them afterwards, so the bottom bar has to run the
    // screen builders before it returns; run later, they would leave those readers with empty
    // values.
    wallet::WalletButtons walletButtons{};
    const lobby::TabScreen screens[] = {
        {"Shop", "SHOP", 900,
         [&](Node& veil, Node& panel, std::function<void()> home) {
             shop = wallet::BuildShopScreen(*menu, veil, panel, kit, std::move(home));
         }},
        {"Wallet", "WALLET", 680,
         [&](Node&, Node& panel, std::function<void()>) { walletButtons = wallet::BuildWalletScreen(panel, kit); }},
        {"Promotions", "PROMOTIONS", 680,
         [&](Node&, Node& panel, std::function<void()>) { promo::BuildPromotionsMenu(panel, *menu, kit); }},
    };
    lobby::BuildBottomBar(*menu, kit, screens);

    // Settings: sound switches, phone binding, logout.
    const shell::Settings settings = shell::BuildSettings(*menu, kit, *header.settings);
    Handle<Node> settingsH(settings.node);
    OnClick(settings.logout, [loginH] {
        if (loginH) loginH->LogOUT();
    });
    // The binding form is built before the wallet popups because they take its handle.
    Handle<Node> bindH(account::BuildBindPhone(*menu, kit, *otp, settingsH, *settings.bindPhone));
    profile::BuildChangePassword(*menu, *settings.panel, kit, settingsH);

    // Wallet, profile, notices and support: popups above the menu's own
    // screens, built after them so that they draw on top.
    wallet::BuildWalletPopups(*menu, kit, walletButtons, bindH);

    profile::Places places;
    places.menuAvatar = header.avatar;
    places.shownName = header.playerName;
    // Under the scene root, not the menu: the menu is still hidden when the
    // first login succeeds, and the profile fills its form only while active.
    PlayerProfile* playerProfile =
        profile::BuildProfileScreen(*root, kit, Profile::FromPictures(assets.pictures), places);
    profile::WireProfileScreen(*playerProfile, *header.avatarButton);

    Opens(header.notices, Handle<Node>(&notices::BuildNoticeBoard(*menu, kit)->node()));

    notices::BuildSupportPanel(*menu, kit, Handle<Node>(shop.supportList));
    // Support is looked up once, while the listener is being created, so its panel must already
    // exist under that name. On a click the settings close first, leaving a single popup open.
    OnClick(settings.support, [settingsH, supportH = Handle<Node>(menu->Find("Support"))] {
        Click();
        Show(settingsH, false);
        Show(supportH, true);
    });

    // The menu starts hidden behind the gate. Panels added to it further down, such as limits and
    // breaks, are built under an inactive node.
    menu->SetActive(false);

    // ---- The gate.
    const shell::Gate entry = shell::BuildGate(*root, kit, variant, *menu, *gate);
    network->LOADING = entry.loading;
    account::BuildGateForms(*entry.loading, *entry.loginPanel, *entry.newPlayer, kit, variant, *login, *otp, *gate);
    // The player id has two labels, one in the header and one in the shop, and these come from
    // different builders; login can be given both only here.
    login->userIdTxt = header.playerId;
    login->userIdTxtinShop = shop.playerId;
    login->settingPanel = settings.node;

    // The profile's popups draw above the menu.
    playerProfile->node().SetAsLastSibling();

    // Player protection: limits and breaks from the settings, the round
    // history from the profile, and the reality check above the games.
    Opens(settings.limits, Handle<Node>(&protection::BuildLimitsScreen(*menu, kit)->node()));
    Opens(settings.takeABreak, Handle<Node>(&protection::BuildBreakScreen(*menu, kit)->node()));
    protection::BuildClientSeedPanel(*menu, *settings.panel, kit);
    // Built under the root after the profile has been moved to the end, so that the history,
    // opened from a button inside the profile, is not covered by it.
    Handle<Node> recallH(&protection::BuildHistoryScreen(*root, kit)->node());
    Opens(kit.Button(playerProfile->profilePanel->Find("Panel"), "History", "GAME HISTORY", {-400, -272}, {320, 76},
                     "button_blue"),
          recallH);
    Node* guard = ScreenRoot(engine, "Protection", 2);
    // Logging out from the reality check takes the same path as the settings button and does
    // nothing if the login manager has gone.
    protection::BuildRealityCheck(*guard, kit, [loginH] { if (loginH) loginH->LogOUT(); });
}
