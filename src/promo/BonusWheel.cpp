/*
 * Runs the turn of a prize wheel with its coin tally, countdown and buttons. Free and paid turns
 * both go through Spin, which fixes the final angle and sets started; Update then moves the wheel
 * frame by frame and, at the stop, invokes the sector's callback, which leads to RewardCoins.
 * Update also chooses the button to show from freeSpinAvailable, awaitingSpin and the tally.
 * SetSpinRewards must have run before a turn stops, because it subscribes the callbacks that award
 * the prize.
 */
#include "promo/BonusWheel.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/std/Random.h"
#include "platform/std/TickSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

void SetText(const platform::Handle<platform::Text>& label, std::string text) {
    if (label) label->text = std::move(text);
}

void Show(const platform::Handle<platform::Button>& button, bool shown, bool enabled) {
    if (!button) return;
    button->node().SetActive(shown);
    button->interactable = enabled;
}

} // namespace

int64_t BonusWheel::NowTicks() const {
    static const platform::SystemTickSource system;
    return (clock ? clock : &system)->NowLocalTicks();
}

void BonusWheel::SetSpinRewards() {
    platform::Handle<BonusWheel> self(this);
    for (size_t i = 0; i < Sectors.size(); ++i) {
        WheelSector& sector = Sectors[i];
        if (sector.ValueTextObject)
            if (auto* label = sector.ValueTextObject->GetComponentInChildren<platform::Text>(true))
                label->text = std::to_string(sector.RewardValue);
        // Each call adds another subscription, so a second call would award every prize twice. The
        // prize is copied here, so RewardValue must be set beforehand; whether the server's prize
        // replaces it is decided when the wheel stops.
        sector.RewardCallback.Subscribe([self, prize = sector.RewardValue] {
            if (!self) return;
            // Only a free spin drew a prize the server credits.
            bool reported = self->serverSpin;
            // RewardCoins goes first because it fills currentAwardCoins, which the onFreeSpinWon
            // handler reads for its report.
            self->RewardCoins(reported ? self->serverPrize : prize);
            if (reported && self->SpinManager.onFreeSpinWon) self->SpinManager.onFreeSpinWon();
        });
    }
    rewardsSet = true;
}

void BonusWheel::OnEnable() {
    SetText(CurrentCoinsText, "0");
    // A change shown when the wheel was closed belongs to that visit.
    if (DeltaCoinsText && !started) DeltaCoinsText->node().SetActive(false);
    for (WheelSector& sector : Sectors)
        if (sector.ValueTextObject)
            if (auto* label = sector.ValueTextObject->GetComponentInChildren<platform::Text>(true))
                label->text = std::to_string(sector.RewardValue);
    auto* prefs = engine().services().prefs;
    if (IsFreeTurnEnabled) {
        // The stored flag is 1 after an award and 0 once a countdown has run out, so 1 resumes the
        // local interval from the last free turn.
        if (prefs && prefs->GetInt(kSpinKey) == 1) {
            ComputeNextFreeTime();
            if (!prefs->HasKey(kLastFreeTurnKey)) prefs->SetString(kLastFreeTurnKey, std::to_string(NowTicks()));
        }
        // The server's answer (SpinManager asks on activation) decides.
        if (!freeSpinStateKnown) SetText(NextFreeTurnTimerText, "--:--:--");
    } else if (NextTurnTimerWrapper) {
        NextTurnTimerWrapper->SetActive(false);
    }
}

// A negative wait counts as due now. A positive one becomes a deadline on the wheel's own clock,
// which Update counts down.
void BonusWheel::SetFreeSpinDue(int64_t secondsLeft) {
    freeSpinStateKnown = true;
    if (secondsLeft <= 0) {
        freeSpinAvailable = true;
        SetText(NextFreeTurnTimerText, "Ready!");
        return;
    }
    nextFreeTime = NowTicks() + secondsLeft * platform::TicksPerSecond;
    freeSpinAvailable = false;
}

bool BonusWheel::TurnToSector(int sector, int32_t prize) {
    // The wait ends whether or not the sector exists, so an unusable answer does not leave the
    // free button locked.
    awaitingSpin = false;
    if (sector < 0 || sector >= static_cast<int>(Sectors.size())) return false;
    serverPrize = prize;
    Spin(false, sector);
    return true;
}

void BonusWheel::SpinRefused() { awaitingSpin = false; }

// Starts the local interval at the stored last free turn, or at the present when none is stored.
// With the default 0 h, 0 min, 10 s the deadline falls ten seconds later.
void BonusWheel::ComputeNextFreeTime() {
    remainingHours = TimerMaxHours;
    remainingMinutes = TimerMaxMinutes;
    remainingSeconds = TimerMaxSeconds;
    int64_t last = NowTicks();
    if (auto* prefs = engine().services().prefs; prefs && prefs->HasKey(kLastFreeTurnKey)) {
        std::string text = prefs->GetString(kLastFreeTurnKey);
        int64_t stored = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), stored);
        // A count that does not read as one is taken as now.
        if (!text.empty() && error == std::errc() && end == text.data() + text.size()) last = stored;
    }
    nextFreeTime = last + TimerMaxHours * platform::TicksPerHour + TimerMaxMinutes * platform::TicksPerMinute
                 + TimerMaxSeconds * platform::TicksPerSecond;
    freeSpinAvailable = false;
}

void BonusWheel::Update() {
    // While a draw is awaited the free button stays visible but disabled, and the paid one is
    // hidden.
    if (freeSpinAvailable || awaitingSpin) {
        Show(FreeTurnButton, true, !awaitingSpin);
        Show(PaidTurnButton, false, false);
    } else if (IsPaidTurnEnabled) {
        Show(FreeTurnButton, false, false);
        Show(PaidTurnButton, true, !started && currentCoins >= TurnCost);
    } else {
        Show(PaidTurnButton, false, false);
        Show(FreeTurnButton, true, false);
    }

    if (IsFreeTurnEnabled && freeSpinStateKnown && !freeSpinAvailable && !awaitingSpin) {
        platform::TimeSpanParts parts = platform::SplitTicks(nextFreeTime - NowTicks());
        remainingHours = parts.hours;
        remainingMinutes = parts.minutes;
        remainingSeconds = parts.seconds;
        if (remainingHours > 0 || remainingMinutes > 0 || remainingSeconds > 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%02d:%02d:%02d", remainingHours, remainingMinutes, remainingSeconds);
            SetText(NextFreeTurnTimerText, text);
        } else {
            SetText(NextFreeTurnTimerText, "Ready!");
            if (auto* prefs = engine().services().prefs) prefs->SetInt(kSpinKey, 0);
            freeSpinAvailable = true;
        }
    }

    if (!started) return;
    rotationTime += engine().DeltaTime();
    // Without a Circle the angle equals finalAngle at once, so the turn ends on its first frame
    // and still invokes the callback.
    float angle = Circle ? Circle->rect.localRotation.z : finalAngle;
    if (rotationTime <= kSpinSeconds && angle != finalAngle) {
        float t = rotationTime / kSpinSeconds;
        // The curve is flat at both ends, for a soft start and stop. At t = 0.5 it gives 0.125 *
        // (0.5 * -12 + 10) = 0.5, so a turn from 0 to 1935 degrees stands at 967.5 after two
        // seconds.
        float eased = t * t * t * (t * (6 * t - 15) + 10);
        if (Circle) Circle->rect.localRotation.z = startAngle + (finalAngle - startAngle) * eased;
        return;
    }
    rotationTime = kSpinSeconds;
    started = false;
    if (Circle) Circle->rect.localRotation.z = finalAngle;
    // Drops the full turns for the next start: 1935 becomes 135, the same picture.
    startAngle = std::fmod(finalAngle, 360.f);
    if (finalSector >= 0 && finalSector < static_cast<int>(Sectors.size())) Sectors[finalSector].RewardCallback.Invoke();
    StartTask(HideDeltaTask(this));
}

void BonusWheel::TurnWheelButtonClick() {
    if (freeSpinAvailable) TurnWheelForFree();
    else if (IsPaidTurnEnabled && currentCoins >= TurnCost) TurnWheelForCoins();
}

// The draw is the server's; one request at a time, and none while the wheel
// still turns (the prize of that spin is not reported yet).
void BonusWheel::TurnWheelForFree() {
    if (!SpinManager.requestSpin || awaitingSpin || started) return;
    // Both flags change before the request goes out, so an answer given inside the call finds the
    // wait already set and can end it.
    awaitingSpin = true;
    freeSpinAvailable = false;
    SpinManager.requestSpin();
}

void BonusWheel::TurnWheelForCoins() {
    if (!Sectors.empty()) Spin(true, SectorFor(Sectors, DrawTicket()));
}

void BonusWheel::ResetTimer() {
    // Only the stored time goes; a countdown already running keeps its nextFreeTime.
    if (auto* prefs = engine().services().prefs) prefs->DeleteKey(kLastFreeTurnKey);
}

// With weights 10, 20 and 30 the running totals are 10, 30 and 60, so a draw of 10 picks sector 0,
// 11 picks sector 1 and 31 picks sector 2.
int BonusWheel::SectorFor(const std::vector<WheelSector>& sectors, int r) {
    int64_t total = 0;
    for (size_t i = 0; i < sectors.size(); ++i) {
        total += sectors[i].Probability;
        if (r <= total) return static_cast<int>(i);
    }
    return 0;
}

int BonusWheel::DrawTicket() {
    int64_t sum = 0;
    for (const WheelSector& sector : Sectors) sum += sector.Probability;
    // With all weights 0 the draw is 1, which no running total reaches, so SectorFor falls back to
    // sector 0.
    if (sum <= 1) return 1;
    int upper = sum > INT32_MAX ? INT32_MAX : static_cast<int>(sum);
    return engine().Rng().Range(1, upper);
}

void BonusWheel::Spin(bool paid, int sector) {
    rotationTime = 0;
    serverSpin = !paid;
    finalSector = sector;
    // Sector 2 of 8 gives 1800 + 45 * 3 = 1935. The division is whole, so 7 sectors lie 51 degrees
    // apart and the last stops at 357.
    finalAngle = 1800.f + static_cast<float>(SectorAngle(static_cast<int>(Sectors.size()), finalSector));
    started = true;
    previousCoins = currentCoins;
    // The same picture as the angle the last spin stopped at; a spin to the
    // same sector then still turns its five turns.
    if (Circle) Circle->rect.localRotation.z = startAngle;
    if (paid) {
        currentCoins -= TurnCost;
        SetText(DeltaCoinsText, "-" + std::to_string(TurnCost));
        if (DeltaCoinsText) DeltaCoinsText->node().SetActive(true);
        StartTask(HideDeltaTask(this));
        StartTask(TallyTask(this));
    } else {
        // Stored before ComputeNextFreeTime, which reads it back as the start of the interval.
        // That deadline is provisional: a later SetFreeSpinDue replaces it.
        if (auto* prefs = engine().services().prefs) prefs->SetString(kLastFreeTurnKey, std::to_string(NowTicks()));
        ComputeNextFreeTime();
    }
}

void BonusWheel::RewardCoins(int32_t awardCoins) {
    currentAwardCoins = awardCoins;
    currentCoins += awardCoins;
    SetText(DeltaCoinsText, "+" + std::to_string(awardCoins));
    if (DeltaCoinsText) DeltaCoinsText->node().SetActive(true);
    if (auto* prefs = engine().services().prefs) prefs->SetInt(kSpinKey, 1);
    StartTask(TallyTask(this));
}

platform::Task<> BonusWheel::HideDeltaTask(BonusWheel* self) {
    co_await platform::WaitSeconds(1.0);
    if (self->DeltaCoinsText) self->DeltaCoinsText->node().SetActive(false);
}

// Counts up from 0 over half a second: with 600 coins, 300 show at 0.25 s. currentCoins is read
// anew each frame, so the count follows a change, and the last line writes the exact value.
platform::Task<> BonusWheel::TallyTask(BonusWheel* self) {
    float elapsed = 0;
    while (elapsed < 0.5f) {
        float share = elapsed / 0.5f;
        SetText(self->CurrentCoinsText,
                std::to_string(static_cast<int64_t>(std::floor(static_cast<float>(self->currentCoins) * share))));
        co_await platform::NextFrame();
        elapsed += self->engine().DeltaTime();
    }
    SetText(self->CurrentCoinsText, std::to_string(self->currentCoins));
}
