/*
 * Carries a decorative player's chips from the throw to the landing. StartMove leans the avatar
 * out, then sends it back and calls ThrowChip, while Update feeds ThrowBundleChip from a random
 * timer. Both let Throw make the chip at the avatar and choose its landing point, then tween it
 * there. The landing callbacks report the side's growth through the functions in betManager.
 */
#include "games/dragontiger/ChipMover.h"

#include "games/dragontiger/RoundSignals.h"
#include "games/dragontiger/TableArea.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/std/Random.h"
#include "platform/tween/TweenEngine.h"
#include "shell/SoundManager.h"

using platform::Handle;
using platform::Node;

namespace {
constexpr int kTie = 1;

void PlayChipSound() {
    if (SoundManager::instance) SoundManager::instance->PlayChipBettingSound();
}
} // namespace

void ChipMover::StartMove() {
    if (!chipStartPonits) return;
    // The callbacks hold a handle and test it, since this component may be gone before the tween
    // ends.
    Handle<ChipMover> self(this);
    engine().Tweens().MoveAnchoredX(*chipStartPonits, moveF, timeToPlayprofileAnim).SetEase(ease2).OnComplete([self] {
        if (!self || !self->chipStartPonits) return;
        self->engine().Tweens().MoveAnchoredX(*self->chipStartPonits, self->moveB, self->timeToPlayprofileAnim)
            .SetEase(self->ease2);
        self->ThrowChip();
        PlayChipSound();
    });
}

// Leaves the landing point in `target`, which the caller must read before the next Throw
// overwrites it. Null means that no chip was made.
Node* ChipMover::Throw(int side) {
    if (chipTemplates.empty() || !betManager.makeChip || side < 0 || static_cast<size_t>(side) >= targetCardImage.size() ||
        !targetCardImage[static_cast<size_t>(side)])
        return nullptr;
    auto& rng = engine().Rng();
    const auto& picture = chipTemplates[static_cast<size_t>(rng.Range(0, static_cast<int>(chipTemplates.size())))];
    Node& area = *targetCardImage[static_cast<size_t>(side)];
    target = dragontiger::RandomPointIn(area, rng);
    Node* chip = betManager.makeChip(area, picture);
    if (!chip) return nullptr;
    if (chipStartPonits) chip->SetPosition(chipStartPonits->Position());
    return chip;
}

void ChipMover::ThrowChip() {
    if (targetCardImage.empty()) return;
    int side = engine().Rng().Range(0, static_cast<int>(targetCardImage.size()));
    Node* chip = Throw(side);
    if (!chip) return;
    oncompleteImageAnim.Invoke();
    Handle<ChipMover> self(this);
    engine().Tweens().Move(*chip, {target.x, target.y, 0}, duration).SetEase(ease).OnComplete([self, side] {
        if (!self) return;
        auto& rng = self->engine().Rng();
        // The upper bound is exclusive, as in the index draws above: a Tie grows by 1 to 4,
        // another side by 5 to 49.
        int grow = side == kTie ? rng.Range(1, 5) : rng.Range(5, 50);
        if (self->betManager.onChipLanded) self->betManager.onChipLanded(side, grow);
        if (RoundSignals::betStart && self->betManager.onTurnPassed) self->betManager.onTurnPassed();
    });
}

void ChipMover::ThrowBundleChip() {
    if (targetCardImage.empty()) return;
    auto& rng = engine().Rng();
    // Drawn like ThrowChip, but a Tie draw throws nothing this time.
    int side = rng.Range(0, static_cast<int>(targetCardImage.size()));
    if (side == kTie) return;
    Node* chip = Throw(side);
    if (!chip) return;
    Handle<ChipMover> self(this);
    engine().Tweens().Move(*chip, {target.x, target.y, 0}, duration).SetEase(ease).OnComplete([self, side] {
        if (!self) return;
        int grow = self->engine().Rng().Range(5, 500);
        if (self->betManager.onChipLanded) self->betManager.onChipLanded(side, grow);
        self->oncompleteImageAnim.Invoke();
        PlayChipSound();
    });
}

void ChipMover::Update() {
    if (!RoundSignals::betStart) return;
    // `time` starts at 0, so the first open frame is due at once; the count stands still while
    // betting is closed.
    time -= engine().DeltaTime();
    if (time <= 0) {
        if (BundleBet) ThrowBundleChip();
        time = interval = engine().Rng().Range(0.1f, 0.2f);
    }
}
