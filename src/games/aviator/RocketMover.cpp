#include "games/aviator/RocketMover.h"

#include "games/aviator/AviatorManager.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/std/Format.h"
#include "platform/tween/TweenEngine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/SoundManager.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kFullMoveSeconds = 15;
constexpr float kFullTrailSeconds = 15;
constexpr float kTrailGrowthSeconds = 15.2f;
constexpr float kAxisScrollFrom = 1.9f;
constexpr float kAxisStep = 0.7f;
constexpr float kJoinCap = 2.25f;
constexpr platform::Vec2 kVLineHome{0, 10.9f};
constexpr platform::Color kCrashedColor = platform::Color::Rgb(0xff4d5e);

void SetText(const platform::Handle<platform::Text>& text, std::string value) {
    if (text) text->text = std::move(value);
}

// Two decimals, as the label shows them, read back as a number.
float TwoDecimals(float value) {
    std::optional<double> parsed = AviatorManager::ParseDecimal(platform::Format::ZeroZero(value));
    return parsed ? static_cast<float>(*parsed) : value;
}

} // namespace

void RocketMover::SetFleeValue(int panel, float value, bool onFlee) {
    if (panel < 0 || panel >= kPanels) return;
    flees[panel].isSetFlee = onFlee;
    flees[panel].fleeValue = value < 1 ? 1 : value;
}

void RocketMover::ClickCashOut(int panel) {
    if (!aviatorManager || panel < 0 || panel >= kPanels) return;
    aviatorManager->CashOut(panel, cashOutValue);
    aviatorManager->ShowCashOut(panel, false);
}

void RocketMover::DestroyAT(float target) {
    destroyat = target;
    if (node().ActiveInHierarchy() && IsActiveAndEnabled() && !hitDone) Crash();
}

platform::Vec2 RocketMover::TargetPoint() const {
    return targetPosition ? targetPosition->rect.anchoredPosition : kTakeOff;
}

platform::Vec2 RocketMover::InterpolatedPosition(float s) const {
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
        moveDuration = speed > 0 ? std::fabs(target.x - interpolatedPosition.x) / speed : 0;
        if (moveDuration > kFullMoveSeconds) moveDuration = 0;
        rocketHeight = flyAt;
        elapsedTime = (flyAt - 1) * kSecondsPerUnit;
        if (tail) tail->fillAmount = elapsedTime / kFullTrailSeconds;
        if (flyAt >= kAxisScrollFrom) {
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
    if (aviatorManager && aviatorManager->destryEffect) {
        platform::Node* effect = engine().Build([&] { return aviatorManager->destryEffect(node()); });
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

    for (int panel = 0; panel < kPanels && aviatorManager; ++panel) {
        Flee& flee = flees[panel];
        if (rocketHeight < flee.fleeValue || flee.autoCashOut || !flee.isSetFlee) continue;
        if (!aviatorManager->panels[panel].isBetPlaced) continue;
        flee.autoCashOut = true;
        aviatorManager->CashOut(panel, flee.fleeValue);
        aviatorManager->ShowCashOut(panel, false);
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
    hitDone = true;
    if (SoundManager* sound = SoundManager::instance.Get()) {
        sound->StopAviatorRocketSound();
        sound->PlayAviatorCrashSound();
    }
    if (destryEffect) {
        destryEffect->SetActive(true);
        // Out from under the rocket, on top of the screen, so that it stays
        // when the rocket goes.
        platform::Node* top = aviatorManager ? &aviatorManager->node() : node().Parent();
        if (top) destryEffect->SetParent(top, true);
        destryEffect->SetAsLastSibling();
    }
    node().SetActive(false);
    Invoke("HideEffect", 1, [this] { HideEffect(); });
    if (aviatorManager) {
        for (int panel = 0; panel < kPanels; ++panel) aviatorManager->ShowCashOut(panel, false);
        aviatorManager->UpdateGameAPI(c);
    }
}

void RocketMover::HideEffect() {
    if (destryEffect) engine().Destroy(destryEffect.Get());
    destryEffect.Reset();
    engine().Tweens().StopAll(node());
    Invoke("ShowIdel", 4, [this] { ShowIdel(); });
}

void RocketMover::ShowIdel() {
    node().rect.anchoredPosition = kTakeOff;
    flyAt = 0;
    flying = false;
    if (tail) tail->fillAmount = 0;
    rocketHeight = 0;
    elapsedTime = 0;
    if (aviatorManager) {
        aviatorManager->GetDBTime();
        aviatorManager->ShowIdleState();
    }
    if (vLine) vLine->rect.anchoredPosition = kVLineHome;
    if (hLine) hLine->rect.anchoredPosition = {0, 0};
    if (aviatorManager) aviatorManager->ClearBet();
    SetText(distancetxt, "1.00x");
    if (distancetxt && flightColor_) distancetxt->color = *flightColor_;
}
