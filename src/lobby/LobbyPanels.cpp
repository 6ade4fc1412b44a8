/*
 * Builds the lobby's nodes and hands the GameManager the handles it later works with. BuildMenu
 * must come first, since it creates that controller, and BuildHeader before BuildGameRow, which
 * takes the header's colour-game button. BuildUserNote, BuildGameRow and BuildGamePanels then fill
 * the controller's fields and lists, where the position in kGames ties a game's panel to its
 * template. Handlers that need the controller look it up in its static handle when pressed, while
 * the bottom bar's tabs work through the MenuMover and the screen nodes.
 */
#include "lobby/LobbyPanels.h"

#include "lobby/GameManager.h"
#include "lobby/MenuMover.h"
#include "lobby/ShowGamesApi.h"
#include "platform/Node.h"
#include "platform/tween/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/ScreenWiring.h"

#include <array>
#include <string_view>
#include <vector>

using platform::Button;
using platform::Handle;
using platform::Node;
using platform::Text;
using shell::Click;
using shell::CloseClick;
using shell::OnClick;
using shell::Show;

namespace lobby {
namespace {

// The node name is also the key looked up in GameParts::tables, so renaming one detaches its
// table. The playable flag decides whether the panel has a PLAY button.
struct Game {
    const char* node;
    const char* title;
    const char* icon;
    const char* blurb;
    bool playable;
};

// The order matters: the index is the slot in the row, the number in the panel's name and the
// argument to SpawnGame. A game that gets no template must stand after those that do, as Rummy
// does, or later template indexes would shift.
constexpr std::array<Game, 4> kGames = {{
    {"DragonTiger", "DRAGON TIGER", "icon_dragontiger", "Bet on Dragon, Tie or Tiger. One card each, 30 seconds a round.", true},
    {"Aviator", "AVIATOR", "icon_aviator", "Cash out before the plane flies away.", true},
    {"FunTarget", "FUN TARGET", "icon_funtarget", "Pick your numbers and watch the wheel turn.", true},
    {"Rummy", "RUMMY", "icon_rummy", "Make a set and a sequence before the other players do.", false},
}};

// Centres of the five tiles: a width of 300 at steps of 350 leaves gaps of 50. The first four
// belong to kGames and the fifth to the colour game, so a fifth game needs another slot.
constexpr float kSlotX[] = {-700, -350, 0, 350, 700};

void CloseSpawnedGame() {
    if (GameManager::gameManager) GameManager::gameManager->CloseSpwnGame();
}

void OpenColourGame() {
    Click();
    if (GameManager::gameManager) GameManager::gameManager->OpenColor();
}

Node* IconTile(const UiKit& kit, Node* parent, std::string name, std::string_view icon, std::string title, float x) {
    Node* tile = UiKit::Place(parent, std::move(name), {x, 0}, {300, 360});
    kit.Picture(tile, "panel_dark", UiKit::kSlate);
    // The icon lies over the tile, so it must not catch the presses meant for the tile's button.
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
        CloseSpawnedGame();
    });
    return screen;
}

} // namespace

GameManager* BuildMenu(Node& root, const UiKit& kit, Node& gameLayer) {
    Node* menu = UiKit::Fill(&root, "Menu");
    auto* menuCanvas = menu->AddComponent<platform::Canvas>();
    kit.Picture(UiKit::Fill(menu, "Felt"), "felt_green", UiKit::kFelt)->raycastTarget = false;
    auto* lobby = menu->AddComponent<GameManager>();
    lobby->mainCanvus = menuCanvas;
    lobby->gameLayer = &gameLayer;
    return lobby;
}

Header BuildHeader(Node& menu, const UiKit& kit, const HeaderParts& parts) {
    Node* header = UiKit::Place(&menu, "Header", {0, 480}, {1920, 120});
    kit.Picture(header, "bar_top", UiKit::kSlate);
    Header built{};
    // Both functions in parts are called without a test, so the caller must set them. The avatar
    // one must return a picture that has a parent, because the button goes on that parent.
    built.avatar = parts.avatar(*header, {-880, 0}, {92, 92});
    built.avatarButton = built.avatar->node().Parent()->AddComponent<Button>();
    built.playerName = UiKit::Label(header, "PlayerName", "Player", {-640, 18}, {340, 50}, 36, UiKit::kPale, true);
    built.playerName->alignment = platform::TextAnchor::MiddleLeft;
    built.playerId = UiKit::Label(header, "PlayerId", "ID:", {-640, -26}, {340, 40}, 28, UiKit::kMuted);
    built.playerId->alignment = platform::TextAnchor::MiddleLeft;
    parts.balances(*header, {-152, 0});
    built.notices = kit.Button(header, "Notices", "NOTICES", {282, 0}, {220, 84}, "button_green");
    built.colourGame = kit.Button(header, "ColourGame", "COLOUR GAME", {543, 0}, {270, 84}, "button_blue");
    built.settings = kit.Button(header, "Settings", "SETTINGS", {815, 0}, {230, 84}, "button_dark");
    return built;
}

void BuildUserNote(Node& menu, const UiKit& kit, GameManager& lobby) {
    // Flashes while shown, fades down on "Stop".
    Node* banner = kit.Panel(&menu, "UserNote", {0, 345}, {1240, 80}, "panel_light");
    UiKit::Label(banner, "Caption", "BIG WIN", {-520, 0}, {180, 56}, 30, UiKit::kGold, true);
    Text* noteName = UiKit::Label(banner, "Name", "", {-250, 0}, {340, 56}, 32, UiKit::kPale, true);
    Text* noteAmount = UiKit::Label(banner, "Amount", "", {110, 0}, {300, 56}, 32, UiKit::kGold, true);
    Text* noteGame = UiKit::Label(banner, "Game", "", {420, 0}, {300, 56}, 30, UiKit::kMuted);
    auto* animator = banner->AddComponent<platform::Animator>();
    // The scale goes from 1 to 1.03 at 0.6 s and back to 1 at 1.2 s, so a repeat starts where the
    // last one ended.
    platform::AnimatorState flash{"Flash", 1.2f, true, {}, {}};
    flash.tracks.push_back({"", platform::AnimatedProperty::LocalScale,
                            {{0, {1, 1, 1}}, {0.6f, {1.03f, 1.03f, 1}}, {1.2f, {1, 1, 1}}}, {}});
    // The name must match the one StopuserNote plays, and the length must match
    // kNoteClosingSeconds: the height shrinks to 0 in 1 s, then HIdeuserNote switches the banner
    // off.
    platform::AnimatorState stop{"Stop", 1, false, {}, {}};
    stop.tracks.push_back({"", platform::AnimatedProperty::LocalScale, {{0, {1, 1, 1}}, {1, {1, 0, 1}}}, {}});
    animator->AddState(std::move(flash));
    animator->AddState(std::move(stop));
    banner->SetActive(false);
    lobby.userNoteAnim = banner;
    lobby.uername = noteName;
    lobby.userGame = noteGame;
    lobby.userAmount = noteAmount;
}

void BuildGameRow(Node& menu, const UiKit::PictureSource& pictures, GameManager& lobby, Button& colourGame) {
    Node* row = UiKit::Place(&menu, "GameRow", {0, 20}, {1800, 380});
    auto* icons = row->AddComponent<ShowGamesApi>();
    icons->iconHolder = row;
    for (size_t i = 0; i < kGames.size(); ++i) {
        const Game& game = kGames[i];
        float x = kSlotX[i];
        // These templates can run after this builder has returned, so they hold copies of the
        // picture source, the game and its x, and make their own UiKit instead of keeping a
        // reference to one.
        icons->icons.push_back([pictures, game, x](Node& parent) {
            Node* tile = IconTile(UiKit(pictures), &parent, game.node, game.icon, game.title, x);
            OnClick(tile->GetComponent<Button>(), Click);
            return tile;
        });
    }
    // The server lists the colour game only where its site is configured.
    icons->icons.push_back([pictures](Node& parent) {
        Node* tile = IconTile(UiKit(pictures), &parent, "ColourGame", "icon_colorgame", "COLOUR", kSlotX[4]);
        Button* button = tile->GetComponent<Button>();
        OnClick(button, OpenColourGame);
        // The address may have arrived before this tile was built, so the new button is registered
        // and brought up to date at once.
        if (GameManager::gameManager) {
            GameManager::gameManager->colorGameButtons.emplace_back(button);
            GameManager::gameManager->ShowColorGameReady();
        }
        return tile;
    });
    // The header's button is in both lists: without an address it is disabled and hidden as well,
    // whereas the tile's button is only disabled.
    lobby.colorGameButtons.emplace_back(&colourGame);
    lobby.shownWithColorGame.emplace_back(&colourGame.node());
    OnClick(&colourGame, OpenColourGame);
}

void BuildGamePanels(Node& menu, const UiKit& kit, const UiKit::PictureSource& pictures, GameManager& lobby,
                     GameParts parts) {
    for (size_t i = 0; i < kGames.size(); ++i) {
        const Game& game = kGames[i];
        const bool rummy = std::string_view(game.node) == "Rummy";
        Node* veil = kit.Popup(&menu, "Game" + std::to_string(i), {1000, 620}, game.title);
        Node* panel = veil->Find("Panel");
        kit.Icon(panel, "Icon", game.icon, {-280, 20}, {260, 260});
        Text* blurb = UiKit::Label(panel, "About", game.blurb, {150, 40}, {560, 200}, 32);
        blurb->autoSize = true;
        blurb->fontSizeMax = 34;
        blurb->fontSizeMin = 20;
        if (rummy) {
            // The table-size buttons: each chooses the size and enters a room.
            const struct {
                const char* name;
                const char* label;
                bool two;
                float x;
            } sizes[] = {{"TwoPlayers", "2 PLAYERS", true, -10}, {"FourPlayers", "4 PLAYERS", false, 310}};
            if (parts.cardTableOptions) parts.cardTableOptions(*panel);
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
                // Closes the panels first, so the lobby is clear when the player returns.
                GameManager::gameManager->OpenGame(-1);
                GameManager::gameManager->SpawnGame(static_cast<int>(i));
            });
        }
        // With two size buttons the row is tighter: CLOSE covers x -440 to -220, 2 PLAYERS -160 to
        // 140 and 4 PLAYERS 160 to 460. On the other panels CLOSE covers -410 to -150 and PLAY -10
        // to 310.
        OnClick(kit.Button(panel, "Close", "CLOSE", {rummy ? -330.f : -280.f, -200}, {rummy ? 220.f : 260.f, 96},
                           "button_dark"), [] {
            CloseClick();
            if (GameManager::gameManager) GameManager::gameManager->OpenGame(-1);
        });
        veil->SetActive(false);
        lobby.games.push_back(veil);
        // A supplied table wins over the placeholder, and a game with neither adds no template.
        // With no tables given, the templates are 0 to 2 and Rummy's index 3 has none, which
        // SpawnGame refuses.
        if (auto table = parts.tables.find(game.node); table != parts.tables.end()) {
            lobby.gameTemplates.push_back([pictures, build = table->second](Node& parent) {
                return build(parent, UiKit(pictures), CloseSpawnedGame);
            });
        } else if (game.playable) {
            lobby.gameTemplates.push_back([pictures, game](Node& parent) {
                return PlaceholderGame(UiKit(pictures), parent, game);
            });
        }
    }
}

MenuMover* BuildBottomBar(Node& menu, const UiKit& kit, std::span<const TabScreen> screens) {
    Node* bar = UiKit::Place(&menu, "BottomBar", {0, -480}, {1920, 120});
    kit.Picture(bar, "bar_top", UiKit::kSlate);
    auto* mover = bar->AddComponent<MenuMover>();
    mover->normalColor = kit.Picture("button_dark");
    mover->selectedColor = kit.Picture("button_green");
    mover->NeedTextSizeUpdate = true;
    mover->normalfont = 32;
    mover->selectedfont = 36;
    Handle<MenuMover> moverH(mover);
    auto home = [moverH] {
        if (moverH) moverH->ManualChangeButtonImage(0);
    };
    std::vector<Handle<Node>> screenNodes;
    for (const TabScreen& s : screens) {
        Node* veil = kit.Popup(&menu, s.node, {1200, s.height}, s.title);
        Node* panel = veil->Find("Panel");
        s.fill(*veil, *panel, home);
        // Puts the button's centre 110 above the panel's lower edge: a height of 800 gives -400 +
        // 110 = -290.
        const float closeY = -s.height / 2 + 110;
        OnClick(kit.Button(panel, "Close", "CLOSE", {0, closeY}, {300, 96}, "button_dark"), [home] {
            CloseClick();
            home();
        });
        veil->SetActive(false);
        screenNodes.push_back(veil);
    }
    // Home takes index 0 and has no screen, so tab i belongs to screen i - 1.
    std::vector<const char*> tabs{"Home"};
    for (const TabScreen& s : screens) tabs.push_back(s.node);
    for (size_t i = 0; i < tabs.size(); ++i) {
        // The first four tabs stand at x -600, -200, 200 and 600. A fifth would be centred at
        // 1000, outside the bar, which ends at 960.
        Button* tab = kit.Button(bar, tabs[i], tabs[i], {-600.f + 400.f * static_cast<float>(i), 0}, {340, 88},
                                 "button_dark");
        tab->node().GetChild(0)->GetComponent<Text>()->color = UiKit::kPale;
        mover->btns.push_back(tab);
        Handle<Button> tabH(tab);
        OnClick(tab, [i, screenNodes, moverH, tabH] {
            Click();
            // Shows one screen and hides the others: tab 2 shows screen 1, and tab 0 matches none,
            // so Home closes them all.
            for (size_t s = 0; s < screenNodes.size(); ++s) Show(screenNodes[s], s + 1 == i);
            if (moverH) moverH->BottomButtonClicked(tabH.Get());
        });
    }
    for (auto& veil : screenNodes) {
        Handle<Node> v = veil;
        // Adds to the earlier listener on CLOSE, which marks Home; this one hides the screen. The
        // path depends on the names "Panel" and "Close" used when the screen was built.
        veil->Find("Panel/Close")->GetComponent<Button>()->onClick.Subscribe([v] { Show(v, false); });
    }
    return mover;
}

} // namespace lobby
