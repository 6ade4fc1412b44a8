/*
 * Flies the rocket as a cycle that starts when the node is enabled. TakeOff places the rocket, at
 * the ground or partway for a joined flight, and starts its tween; Update then derives the
 * multiplier from elapsedTime, sends due cash-outs and tests for the crash. Crash hides the rocket
 * and hands over to two delayed steps, HideEffect and ShowIdel, which clear the explosion and then
 * reset the screen. hitDone guards the cycle: once it is set, Update and FixedUpdate do nothing
 * until the next TakeOff.
 */
#include "games/aviator/RocketMover.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/std/FloatChars.h"
#include "platform/std/Format.h"
#include "platform/tween/TweenEngine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/SoundManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr float kFullMoveSeconds = 15;
constexpr float kFullTrailSeconds = 15;
constexpr float kTrailGrowthSeconds = 15.2f;
constexpr float kAxisScrollFrom = 1.9f;
constexpr float kAxisStep = 0.7f;
// At 2.25 the factor (s - 1) / 1.25 in InterpolatedPosition reaches 1, so later joins all start
// from the same point, next to the target.
constexpr float kJoinCap = 2.25f;
constexpr platform::Vec2 kVLineHome{0, 10.9f};
constexpr platform::Color kCrashedColor = platform::Color::Rgb(0xff4d5e);

void SetText(const platform::Handle<platform::Text>& text, std::string value) {
    if (text) text->text = std::move(value);
}

// Two decimals, as the label shows them, read back as a number.
float TwoDecimals(float value) {
    const std::string shown = platform::Format::ZeroZero(value);
    double parsed = 0;
    auto [end, ec] =
        platform::FromChars(shown.data(), shown.data() + shown.size(), parsed, std::chars_format::fixed);
    // Unless the whole text parses to a finite number, the value goes back unrounded.
    if (shown.empty() || ec != std::errc() || end != shown.data() + shown.size() || !std::isfinite(parsed))
        return value;
    return static_cast<float>(parsed);
}

} // namespace

void RocketMover::SetFleeValue(int panel, float value, bool onFlee) {
    if (panel < 0 || panel >= kPanels) return;
    flees[panel].isSetFlee = onFlee;
    flees[panel].fleeValue = value < 1 ? 1 : value;
}

void RocketMover::ClickCashOut(int panel) {
    if (!aviatorManager.onCashOut || panel < 0 || panel >= kPanels) return;
    aviatorManager.onCashOut(panel, cashOutValue);
}

void RocketMover::DestroyAT(float target) {
    destroyat = target;
    if (node().ActiveInHierarchy() && IsActiveAndEnabled() && !hitDone) Crash();
}

platform::Vec2 RocketMover::TargetPoint() const {
    return targetPosition ? targetPosition->rect.anchoredPosition : kTakeOff;
}

platform::Vec2 RocketMover::InterpolatedPosition(float s) const {
    // With the target at (1500, 411) and s = 1.625, k is 0.5, so x = 0.5 * 1299.3 + 200 = 849.65
    // and y = 42 + 0.5 * 369 = 226.5. It reads initialPosition, which TakeOff has to set first.
    const float k = (s - 1) / 1.25f;
    const platform::Vec2 target = TargetPoint();
    return {k * (target.x - 200.7f) + initialPosition.x,
            std::min(initialPosition.y + k * (target.y - kTakeOff.y), 411.f)};
}

void RocketMover::OnEnable() { TakeOff(); }

void RocketMover::OnDisable() { engine().Tweens().StopAll(node()); }

void RocketMover::TakeOff() {
    node().rect.anchoredPosition = kTakeOff;
    initialPosition = kTakeOff;
    const platform::Vec2 target = TargetPoint();
    if (flying) {
        interpolatedPosition = InterpolatedPosition(std::min(flyAt, kJoinCap));
        node().rect.anchoredPosition = interpolatedPosition;
        speed = std::fabs(target.x - kTakeOff.x) / kFullMoveSeconds;
        // The rest of the way at a full flight's speed: from x = 849.65 to 1500 at 1300 / 15,
        // about 86.7 units a second, takes about 7.5 s.
        moveDuration = speed > 0 ? std::fabs(target.x - interpolatedPosition.x) / speed : 0;
        if (moveDuration > kFullMoveSeconds) moveDuration = 0;
        rocketHeight = flyAt;
        // The inverse of the multiplier formula in Update, so that the count goes on from flyAt:
        // joining at 1.5 gives 6 s.
        elapsedTime = (flyAt - 1) * kSecondsPerUnit;
        if (tail) tail->fillAmount = elapsedTime / kFullTrailSeconds;
        if (flyAt >= kAxisScrollFrom) {
            // Catches up on the scrolling that FixedUpdate would have done by now. Joining at 2.5
            // means 18 s, an offset of (18 - 11) * -35.65 = -249.55.
            const float offset = AxisOffset(elapsedTime);
            if (vLine) vLine->rect.anchoredPosition = {0, offset};
            if (hLine) hLine->rect.anchoredPosition = {offset, 0};
        }
    } else {
        moveDuration = kFullMoveSeconds;
    }
    engine().Tweens().MoveAnchored(node(), target, moveDuration);

    for (Flee& flee : flees) flee.autoCashOut = false;
    cashOutValue = 0;
    if (destryEffect) engine().Destroy(destryEffect.Get());
    destryEffect.Reset();
    // The explosion is built hidden at take-off, after any left from the flight before is
    // destroyed, so Crash only has to show it.
    if (aviatorManager.explosion) {
        platform::Node* effect = engine().Build([&] { return aviatorManager.explosion(node()); });
        if (effect) {
            effect->rect.anchoredPosition = {0, 0};
            effect->SetActive(false);
            destryEffect = effect;
        }
    }
    SetText(distancetxt, "0");
    hitDone = false;
    if (!flying) {
        rocketHeight = 0;
        elapsedTime = 0;
    }
}

void RocketMover::Update() {
    if (hitDone) return;
    elapsedTime += engine().DeltaTime();
    rocketHeight = elapsedTime / kSecondsPerUnit + 1;
    SetText(distancetxt, platform::Format::ZeroZero(rocketHeight) + "x");

    // This runs before the crash test below, so a target reached in the crash's own frame is still
    // sent. What is sent is the armed target, not rocketHeight, which may have stepped past it:
    // 2.00 goes out even if this frame reads 2.01.
    for (int panel = 0; panel < kPanels && aviatorManager.onCashOut && aviatorManager.betPlaced; ++panel) {
        Flee& flee = flees[panel];
        if (rocketHeight < flee.fleeValue || flee.autoCashOut || !flee.isSetFlee) continue;
        if (!aviatorManager.betPlaced(panel)) continue;
        flee.autoCashOut = true;
        aviatorManager.onCashOut(panel, flee.fleeValue);
    }
    cashOutValue = rocketHeight;

    if (rocketHeight >= destroyat) {
        Crash();
        return;
    }
    if (tail) tail->fillAmount += engine().DeltaTime() / kTrailGrowthSeconds;
}

void RocketMover::FixedUpdate() {
    if (hitDone || rocketHeight < kAxisScrollFrom) return;
    if (vLine) vLine->rect.anchoredPosition.y -= kAxisStep;
    if (hLine) hLine->rect.anchoredPosition.x -= kAxisStep;
}

void RocketMover::Crash() {
    if (hitDone) return;
    // The server's point when it is known: the flight may have run past it
    // while its notice was on the way.
    const float c = TwoDecimals(std::isfinite(destroyat) ? destroyat : rocketHeight);
    SetText(distancetxt, platform::Format::ZeroZero(c) + "x");
    if (distancetxt) {
        flightColor_ = distancetxt->color;
        distancetxt->color = kCrashedColor;
    }
    // Set before the callbacks below, so that a DestroyAT made from one of them cannot start a
    // second crash.
    hitDone = true;
    if (SoundManager* sound = SoundManager::instance.Get()) {
        sound->StopAviatorRocketSound();
        sound->PlayAviatorCrashSound();
    }
    if (destryEffect) {
        destryEffect->SetActive(true);
        // Out from under the rocket, on top of the screen, so that it stays
        // when the rocket goes.
        platform::Node* top = aviatorManager.effectLayer ? aviatorManager.effectLayer.Get() : node().Parent();
        if (top) destryEffect->SetParent(top, true);
        destryEffect->SetAsLastSibling();
    }
    node().SetActive(false);
    Invoke("HideEffect", 1, [this] { HideEffect(); });
    if (aviatorManager.onCrash) aviatorManager.onCrash(c);
}

void RocketMover::HideEffect() {
    if (destryEffect) engine().Destroy(destryEffect.Get());
    destryEffect.Reset();
    engine().Tweens().StopAll(node());
    Invoke("ShowIdel", 4, [this] { ShowIdel(); });
}

void RocketMover::ShowIdel() {
    node().rect.anchoredPosition = kTakeOff;
    // Without these two resets the next take-off would again be treated as a joined flight;
    // whoever wants a join sets them anew.
    flyAt = 0;
    flying = false;
    if (tail) tail->fillAmount = 0;
    rocketHeight = 0;
    elapsedTime = 0;
    if (vLine) vLine->rect.anchoredPosition = kVLineHome;
    if (hLine) hLine->rect.anchoredPosition = {0, 0};
    if (aviatorManager.onIdle) aviatorManager.onIdle();
    SetText(distancetxt, "1.00x");
    if (distancetxt && flightColor_) distancetxt->color = *flightColor_;
}
