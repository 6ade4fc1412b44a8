#pragma once
// BonusWheel: the bonus wheel. A spin turns Circle about its z axis for four
// seconds to the winning sector and raises that sector's RewardCallback;
// after SetSpinRewards each callback adds the prize to the local tally, and
// a free spin's callback reports it (onFreeSpinWon). The server draws every
// free spin: a free spin is offered only once the server has said one is due
// (SetFreeSpinDue, counted down from the seconds it named), the click asks
// for the draw (requestSpin), and the wheel turns to the sector the server
// names (TurnToSector). SpinManager, which speaks to the server, sets both
// callbacks. Paid spins cost TurnCost of the local tally, are drawn here
// by the sectors' weights, and their coins live only on this device and are
// never sent.
//
// Sector i (from 0) of n sits at (360 / n) * (i + 1) degrees: the wheel stops
// at five full turns plus that angle, and the next spin starts from the angle
// modulo 360.
//
// Scene-supplied: the buttons, Circle, the labels, the timer wrapper, the
// sectors and the tuning values below; clock (the wall clock by default).

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Task.h"
#include "promo/WheelSector.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {
class Button;
class Node;
class Text;
class TickSource;
}

class BonusWheel : public platform::Behaviour {
public:
    static constexpr const char* kLastFreeTurnKey = "LastFreeTurnTimeTicks";
    static constexpr const char* kSpinKey = "Spin";
    static constexpr float kSpinSeconds = 4;

    // What the wheel needs of its prize reporter, given by it.
    struct PrizeReporter {
        // Asks for the server's draw of a free spin; without it no free spin turns.
        std::function<void()> requestSpin;
        // A free spin stopped on its sector; currentAwardCoins holds the prize.
        std::function<void()> onFreeSpinWon;
    };
    PrizeReporter SpinManager;
    platform::Handle<platform::Button> PaidTurnButton, FreeTurnButton;
    platform::Handle<platform::Node> Circle;
    platform::Handle<platform::Text> DeltaCoinsText, CurrentCoinsText, NextFreeTurnTimerText;
    platform::Handle<platform::Node> NextTurnTimerWrapper;
    int32_t TurnCost = 300;
    std::vector<WheelSector> Sectors;
    int32_t TimerMaxHours = 0, TimerMaxMinutes = 0, TimerMaxSeconds = 10;
    bool IsPaidTurnEnabled = true, IsFreeTurnEnabled = true;
    int32_t currentAwardCoins = 0;
    const platform::TickSource* clock = nullptr;

    void SetSpinRewards();
    bool RewardsSet() const { return rewardsSet; }
    void TurnWheelButtonClick();
    void TurnWheelForFree();
    void TurnWheelForCoins();
    void ResetTimer();
    void RewardCoins(int32_t awardCoins);

    // The server's word: a free spin is due in `secondsLeft` (0: now).
    void SetFreeSpinDue(int64_t secondsLeft);
    // The server drew the free spin asked for: turn to `sector` (from 0) and
    // award `prize`; false when the wheel has no such sector.
    bool TurnToSector(int sector, int32_t prize);
    // The spin asked for was refused or unanswered.
    void SpinRefused();

    // The sector a draw r picks: the first whose running total of weights
    // reaches r, else the first sector.
    static int SectorFor(const std::vector<WheelSector>& sectors, int r);
    // r uniformly from 1 to S - 1 (1 when S is at most 1), S the sum of weights.
    int DrawTicket();
    // The sector angle of sector i (from 0) of n.
    static int SectorAngle(int n, int i) { return n > 0 ? (360 / n) * (i + 1) : 0; }

    bool IsSpinning() const { return started; }
    bool FreeSpinAvailable() const { return freeSpinAvailable; }
    bool AwaitingSpin() const { return awaitingSpin; }
    int32_t CurrentCoins() const { return currentCoins; }
    float FinalAngle() const { return finalAngle; }
    float StartAngle() const { return startAngle; }

protected:
    void OnEnable() override;
    void Update() override;

private:
    void Spin(bool paid, int sector);
    void ComputeNextFreeTime();
    int64_t NowTicks() const;
    static platform::Task<> HideDeltaTask(BonusWheel* self);
    static platform::Task<> TallyTask(BonusWheel* self);

    bool started = false;
    float startAngle = 0, finalAngle = 0;
    float rotationTime = 0;
    int32_t currentCoins = 0, previousCoins = 0;
    int64_t nextFreeTime = 0;
    int remainingHours = 0, remainingMinutes = 0, remainingSeconds = 0;
    bool freeSpinAvailable = false;
    int finalSector = -1;
    bool rewardsSet = false;
    // Until the server has answered, no free spin is offered.
    bool freeSpinStateKnown = false;
    bool awaitingSpin = false;
    // The running (or last) spin was the server's, with this prize.
    bool serverSpin = false;
    int32_t serverPrize = 0;
};
