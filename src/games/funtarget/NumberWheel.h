#pragma once
// NumberWheel: the Fun Target wheel. onClickSpinNow turns the disc so that
// the sector of `targetToStopOn` comes to rest under the pointer at the top:
// with n sectors each spans anglePerReward = 360 / n degrees (whole degrees)
// and sector i is laid at -anglePerReward * i, numbered clockwise, so the
// spin ends at anglePerReward * target - 360 * speedMultiplier. The disc
// follows the scene's easing curve for `duration` seconds, lands exactly on
// that angle, the celebration shows for 2.5 s, and then the wheel tells its
// owner that the spin has ended (the screen reloads its last results and
// opens betting again).
//
// The wheel keeps a coin tally of its own in the preference "COINS_COUNT"
// (3000 at first): a spin costs 300 and is refused when the tally cannot pay;
// after the celebration the prize of the sector under the pointer is added.
// A refused spin would leave the round without its spin and betting closed,
// so the scene's prize list must never let the tally fall below the cost.
//
// Scene-supplied: wheelToRotate, winParticles, prizes (one per sector),
// speedMultiplier, duration, curve, spinButton (optional: the wheel's own
// spin control). The round's clock sets onLanded and onSpinEnded.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Task.h"
#include "platform/tween/Easing.h"

#include <functional>
#include <vector>

namespace platform {
class Button;
class Node;
}

class NumberWheel : public platform::Behaviour {
public:
    static constexpr const char* kCoinsKey = "COINS_COUNT";
    static constexpr int kStartingCoins = 3000;
    static constexpr int kSpinCost = 300;
    static constexpr double kCelebrationSeconds = 2.5;

    int targetToStopOn = 0;
    float anglePerReward = 36;
    bool spinning = false;

    // The disc has come to rest on the target; the celebration begins.
    std::function<void()> onLanded;
    // The celebration is over and the wheel can spin again.
    std::function<void()> onSpinEnded;

    // Supplied by the scene.
    platform::Handle<platform::Node> wheelToRotate;
    platform::Handle<platform::Node> winParticles;
    platform::Handle<platform::Button> spinButton;
    std::vector<int> prizes;
    int speedMultiplier = 5;
    int duration = 5;
    platform::Ease curve = platform::Ease::OutQuad;

    void onClickSpinNow();
    // The angle a spin to this number ends on.
    float EndAngle(int target) const;
    // The sector whose middle is nearest the pointer at this disc angle.
    int SectorAt(float angle) const;
    int CoinsCount() const;

protected:
    void Awake() override;

private:
    static platform::Task<> Spin(NumberWheel* self);
    void SetCoins(int coins);
};
