#pragma once
// LobbyPanels: the lobby's pieces as the main scene places them: the menu
// with its GameManager, the header, the big-win banner, the row of game
// icons, the game panels they open and the bottom bar with its screens.
// What other features put into them (the avatar, the balances, the tables,
// the screens' contents) comes from the caller. Call the builders inside
// Engine::Build. Paths below the scene root:
//
//   Menu                              the main menu (GameManager), hidden
//   Menu/Header/{Avatar,PlayerName,PlayerId,<balances>,Notices,ColourGame,Settings}
//   Menu/UserNote/{Caption,Name,Amount,Game}
//                                     the big-win banner (Animator: Flash, Stop)
//   Menu/GameRow/<Icon>               DragonTiger, Aviator, FunTarget, Rummy as
//                                     the server lists them; ColourGame
//   Menu/Game<i>/Panel/{Icon,About,Play,Close}
//                                     the game panels; the Rummy panel (Game3)
//                                     has TwoPlayers and FourPlayers instead of Play
//   Menu/BottomBar/{Home,<screen>...} MenuMover; each tab but Home shows its
//                                     screen, Menu/<screen>/Panel/Close hides it

#include "platform/Math.h"
#include "uikit/UiKit.h"

#include <functional>
#include <map>
#include <span>
#include <string>

namespace platform {
class Button;
class Image;
class Node;
class Text;
}
class GameManager;
class MenuMover;

namespace lobby {

// The menu under `root`; spawned game screens go into `gameLayer`.
GameManager* BuildMenu(platform::Node& root, const UiKit& kit, platform::Node& gameLayer);

struct Header {
    platform::Image* avatar;
    platform::Button* avatarButton;
    platform::Text* playerName;
    platform::Text* playerId;
    platform::Button* notices;
    platform::Button* colourGame;
    platform::Button* settings;
};
struct HeaderParts {
    // Builds the avatar's frame, named "Avatar", and returns its picture.
    std::function<platform::Image*(platform::Node& header, platform::Vec2 position, platform::Vec2 size)> avatar;
    // Builds the row of balances centred on `position`.
    std::function<void(platform::Node& header, platform::Vec2 position)> balances;
};
Header BuildHeader(platform::Node& menu, const UiKit& kit, const HeaderParts& parts);

void BuildUserNote(platform::Node& menu, const UiKit& kit, GameManager& lobby);

// The icons come from the server's list; the header's COLOUR GAME button
// opens the colour game like its tile.
void BuildGameRow(platform::Node& menu, const UiKit::PictureSource& pictures, GameManager& lobby,
                  platform::Button& colourGame);

// Builds a game's table under `parent`; `back` returns to the lobby.
using TableBuilder =
    std::function<platform::Node*(platform::Node& parent, const UiKit& kit, std::function<void()> back)>;
struct GameParts {
    // By the game's node name; a playable game without one gets a room that
    // says its table opens in a coming update.
    std::map<std::string, TableBuilder, std::less<>> tables;
    // The card table's options on its panel, above the table-size buttons.
    std::function<void(platform::Node& panel)> cardTableOptions;
};
void BuildGamePanels(platform::Node& menu, const UiKit& kit, const UiKit::PictureSource& pictures, GameManager& lobby,
                     GameParts parts);

struct TabScreen {
    const char* node;
    const char* title;
    float height;
    // Fills the screen's panel; `home` marks Home again on the bottom bar.
    std::function<void(platform::Node& veil, platform::Node& panel, std::function<void()> home)> fill;
};
// The bottom bar with Home and one tab per screen, and the screens (hidden).
MenuMover* BuildBottomBar(platform::Node& menu, const UiKit& kit, std::span<const TabScreen> screens);

} // namespace lobby
