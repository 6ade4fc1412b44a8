#pragma once
// RummyEntry: the lobby's parts of the Rummy entry, built into the main
// menu: the joker option of the Rummy panel, and the waiting panel shown
// while a table is found (who has joined, the countdown to the start).

namespace platform {
class Node;
}
class GameManager;
class UiKit;

struct RummyEntry {
    static void BuildJokerOption(const UiKit& kit, platform::Node* panel);
    // Returns the waiting panel (hidden) and gives the lobby its labels.
    static platform::Node* BuildWaitingPanel(const UiKit& kit, platform::Node* menu, GameManager& lobby);
};
