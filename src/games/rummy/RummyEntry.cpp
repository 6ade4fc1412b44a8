/*
 * Assembles two pieces of the lobby menu from UiKit parts. The joker toggle writes to the global
 * GameManager, while the waiting panel hands its two changing labels to the lobby that is passed
 * in.
 */
#include "games/rummy/RummyEntry.h"

#include "lobby/GameManager.h"
#include "platform/Node.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "uikit/UiKit.h"

using platform::Node;

void RummyEntry::BuildJokerOption(const UiKit& kit, Node* panel) {
    // A table with jokers, where the room service deals tables with people.
    platform::Toggle* jokers = kit.Toggle(panel, "Jokers", "Play with jokers", {260, -95});
    // The manager is looked up at each change, so nothing is captured that could go stale; without
    // one the change is dropped.
    jokers->onValueChanged.Subscribe([](bool on) {
        if (GameManager::gameManager) GameManager::gameManager->rummyJokers = on;
    });
}

Node* RummyEntry::BuildWaitingPanel(const UiKit& kit, Node* menu, GameManager& lobby) {
    Node* waiting = kit.Popup(menu, "RummyLoading", {800, 360}, "RUMMY");
    Node* panel = waiting->Find("Panel");
    UiKit::Label(panel, "Text", "Finding a table...", {0, -20}, {700, 80}, 40, UiKit::kPale);
    lobby.rummyPlayersText = UiKit::Label(panel, "Players", "", {0, -80}, {740, 44}, 28, UiKit::kGold);
    platform::Text* countdown = UiKit::Label(panel, "Countdown", "", {0, -130}, {740, 40}, 22, UiKit::kMuted);
    // Longer countdown texts shrink from 22 down to 14 to fit the label.
    countdown->autoSize = true;
    countdown->fontSizeMin = 14;
    countdown->fontSizeMax = 22;
    lobby.rummyCountdownText = countdown;
    waiting->SetActive(false);
    return waiting;
}
