#pragma once
// BonusWheel: the bonus wheel. A spin turns Circle about its z axis for four
// seconds to the winning sector (drawn by the sectors' weights) and raises
// that sector's RewardCallback; after SetSpinRewards each callback adds the
// prize to the local tally and reports it through SpinManager. A free spin
// is offered when the waiting time since the last one has run out (stored
// under "LastFreeTurnTimeTicks", local ticks); paid spins cost TurnCost of the
// local tally, which lives only on this device and is never sent.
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
#include <vector>

namespace platform {
class Button;
class Node;
class Text;
class TickSource;
}
class SpinManager;

class BonusWheel : public platform::Behaviour {
public:
    static constexpr const char* kLastFreeTurnKey = "LastFreeTurnTimeTicks";
    static constexpr const char* kSpinKey = "Spin";
    static constexpr float kSpinSeconds = 4;

    platform::Handle<::SpinManager> SpinManager;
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

    // The sector a draw r picks: the first whose running total of weights
    // reaches r, else the first sector.
    static int SectorFor(const std::vector<WheelSector>& sectors, int r);
    // r uniformly from 1 to S - 1 (1 when S is at most 1), S the sum of weights.
    int DrawTicket();
    // The sector angle of sector i (from 0) of n.
    static int SectorAngle(int n, int i) { return n > 0 ? (360 / n) * (i + 1) : 0; }

    bool IsSpinning() const { return started; }
    bool FreeSpinAvailable() const { return freeSpinAvailable; }
    int32_t CurrentCoins() const { return currentCoins; }
    float FinalAngle() const { return finalAngle; }
    float StartAngle() const { return startAngle; }

protected:
    void OnEnable() override;
    void Update() override;

private:
    void Spin(bool paid);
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
};
