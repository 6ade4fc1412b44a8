/*
 * Runs one wheel spin at a time and keeps the wheel's own coin tally. onClickSpinNow takes the
 * cost and starts Spin, which turns the disc frame by frame to EndAngle, calls onLanded, waits out
 * the celebration, frees the wheel, pays the prize and calls onSpinEnded last. The target is read
 * when the spin starts, so it must be set before the click.
 */
#include "games/funtarget/NumberWheel.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/TaskScheduler.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Button.h"

#include <algorithm>
#include <cmath>

void NumberWheel::Awake() {
    int sectors = static_cast<int>(prizes.size());
    // Integer division: 7 sectors would give 51 degrees. With no prizes the default of 36 stays.
    if (sectors > 0) anglePerReward = static_cast<float>(360 / sectors);
}

int NumberWheel::CoinsCount() const {
    platform::PreferenceStore* prefs = engine().services().prefs;
    if (!prefs || !prefs->HasKey(kCoinsKey)) return kStartingCoins;
    return prefs->GetInt(kCoinsKey);
}

void NumberWheel::SetCoins(int coins) {
    if (platform::PreferenceStore* prefs = engine().services().prefs) prefs->SetInt(kCoinsKey, coins);
}

float NumberWheel::EndAngle(int target) const {
    return anglePerReward * static_cast<float>(target) - 360.f * static_cast<float>(speedMultiplier);
}

int NumberWheel::SectorAt(float angle) const {
    int sectors = static_cast<int>(prizes.size());
    int best = 0;
    float bestOffset = 360;
    for (int i = 0; i < sectors; ++i) {
        // Sector i sits at angle - anglePerReward * i once the disc is turned.
        float offset = std::fabs(std::remainder(angle - anglePerReward * static_cast<float>(i), 360.f));
        // Strictly less, so a tie keeps the lower index. At -1692 with sectors of 36 degrees, i =
        // 3 gives -1692 - 108 = -1800, five whole turns, so its offset is 0 and it wins.
        if (offset < bestOffset) {
            bestOffset = offset;
            best = i;
        }
    }
    return best;
}

void NumberWheel::onClickSpinNow() {
    if (spinning || !IsActiveAndEnabled()) return;
    int coins = CoinsCount();
    if (coins - kSpinCost < 0) return;
    SetCoins(coins - kSpinCost);
    if (spinButton) spinButton->interactable = false;
    // Set before the task starts, so a second call is refused and does not pay the cost again.
    spinning = true;
    StartTask(Spin(this));
}

platform::Task<> NumberWheel::Spin(NumberWheel* self) {
    const float end = self->EndAngle(self->targetToStopOn);
    // Whole turns from earlier spins are invisible; starting from the same
    // orientation within one turn keeps every spin as long as the first.
    float start = 0;
    if (self->wheelToRotate) {
        start = std::fmod(self->wheelToRotate->rect.localRotation.z, 360.f);
        // fmod keeps the sign: -1692 becomes -252, and adding 360 gives 108.
        if (start < 0) start += 360;
        self->wheelToRotate->rect.localRotation.z = start;
    }
    // A duration of 0 or less skips the loop and its division, and the disc goes straight to the
    // end angle.
    const float length = static_cast<float>(std::max(self->duration, 0));
    float elapsed = 0;
    while (elapsed < length) {
        co_await platform::NextFrame();
        elapsed += self->engine().DeltaTime();
        float t = std::min(elapsed / length, 1.f);
        if (self->wheelToRotate)
            self->wheelToRotate->rect.localRotation.z = start + (end - start) * platform::Evaluate(self->curve, t);
    }
    if (self->wheelToRotate) self->wheelToRotate->rect.localRotation.z = end;

    if (self->winParticles) self->winParticles->SetActive(true);
    if (self->onLanded) self->onLanded();
    co_await platform::WaitSeconds(kCelebrationSeconds);
    if (self->winParticles) self->winParticles->SetActive(false);

    // Freed before onSpinEnded is called, so that callback can start another spin.
    self->spinning = false;
    int coins = self->CoinsCount();
    if (self->spinButton) self->spinButton->interactable = coins >= kSpinCost;
    if (!self->prizes.empty()) self->SetCoins(coins + self->prizes[self->SectorAt(end)]);
    if (self->onSpinEnded) self->onSpinEnded();
}
