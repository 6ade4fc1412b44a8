#pragma once
// ChipMover: one decorative player at the table. A dummy bet leans the
// avatar towards the table and throws a chip onto a random side; when the
// chip lands the side's total grows by a random amount and, while betting is
// open, the turn passes to another player, so one chain of dummy bets runs
// through the betting phase. A bundle player also throws a rapid stream of
// chips (five to ten a second) while betting is open. Nothing here talks to
// the server. The BetManager that holds the players gives each the calls
// through which its chips reach the table.

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Picture.h"
#include "platform/tween/Easing.h"

#include <functional>
#include <vector>

namespace platform {
class Node;
}

// What a decorative player needs of the table's bet manager, given by it:
// a chip of `picture` made under a side's area (null when none can be made);
// a landed chip growing that side's total; the turn passed on to the next
// dummy bet.
struct BetManagerLink {
    std::function<platform::Node*(platform::Node& area, const platform::PictureRef& picture)> makeChip;
    std::function<void(int side, int amount)> onChipLanded;
    std::function<void()> onTurnPassed;
};

class ChipMover : public platform::Behaviour {
public:
    BetManagerLink betManager;
    std::vector<platform::PictureRef> chipTemplates;
    platform::Handle<platform::Node> chipStartPonits;
    std::vector<platform::Handle<platform::Node>> targetCardImage;
    float duration = 0.5f;
    platform::Ease ease = platform::Ease::Flash;
    platform::Ease ease2 = platform::Ease::Flash;
    float timeToPlayprofileAnim = 0.15f;
    float moveF = 0, moveB = 0;
    platform::Event<> oncompleteImageAnim;
    bool BundleBet = false;
    platform::Vec2 target;
    float time = 0, interval = 0;

    void StartMove();
    void ThrowChip();
    void ThrowBundleChip();

protected:
    void Update() override;

private:
    platform::Node* Throw(int side);
};
