#pragma once
// RummyTable: builds the rummy table's screen objects under a parent and
// wires the table's components: the felt, four seats (avatar, name, timer
// ring as third child, a clock badge), the closed pile with the pick control, the open
// pile, the hand row with its layout group and size fitter, the Set and
// Sequence labels, the group control and the drag layer, plus the card
// view, separator, placeholder and card back templates. Positions are in
// reference pixels of the 1920x1080 screen, centre 0,0.
//
// The table is preset for `seats` seats (2 or 4): seat 0 the local player,
// the others computer seats with empty hands, and the live deck full.

#include "games/rummy/CardDeck.h"
#include "platform/Math.h"
#include "platform/audio/AudioDevice.h"

#include <functional>
#include <string_view>
#include <vector>

namespace platform {
class Button;
class Node;
class Text;
}
class CardManager;
class DealtTableClient;
class RummyController;
class TurnManager;

struct RummyTable {
    platform::Node* root = nullptr;
    RummyController* controller = nullptr;
    CardManager* cardManager = nullptr;
    TurnManager* turnManager = nullptr;
    DealtTableClient* dealtTable = nullptr;
    std::vector<platform::Node*> seats;
    platform::Node* handRow = nullptr;
    platform::Node* openPile = nullptr;
    platform::Node* closedPile = nullptr;
    platform::Button* pickButton = nullptr;
    platform::Button* closedPileButton = nullptr;  // the top of the closed pile
    platform::Button* groupButton = nullptr;
    platform::Text* setLabel = nullptr;
    platform::Text* sequenceLabel = nullptr;
    platform::Button* declareButton = nullptr;
    platform::Button* homeButton = nullptr;
    platform::Text* notice = nullptr;
    // The declaration's confirmation, with its two controls.
    platform::Node* declarePanel = nullptr;
    platform::Button* confirmDeclareButton = nullptr;
    platform::Button* cancelDeclareButton = nullptr;
    // The result panel: its first child is the result text, then the
    // caption, the seats' hands and the way home.
    platform::Node* winPanel = nullptr;
    platform::Node* resultList = nullptr;
    platform::Button* resultHomeButton = nullptr;
    static constexpr const char* kWinText = "YOU WON!";

    static constexpr platform::Vec2 kCardSize{110, 154};

    // pictures may be empty (plain colour blocks stand in); turnSound plays
    // at the start of every turn.
    static RummyTable Build(platform::Node& parent, const CardDeck::PictureSource& pictures, int seats = 4,
                            platform::ClipRef turnSound = nullptr);
};
