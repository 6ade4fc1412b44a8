/*
 * Moves one child image across the control in a 2 s cycle: 1.1 s of sweep, then 0.9 s unseen.
 * Awake makes the band hidden; enabling shows it and restarts the cycle.
 */
#include "games/aviator/ShineEffect.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Image.h"

void ShineEffect::Awake() {
    platform::Node* band = node().CreateChild("Shine");
    auto* image = band->AddComponent<platform::Image>();
    image->sprite = picture;
    image->color = platform::Color{1, 1, 1, 0.45f};
    image->raycastTarget = false;
    band->rect.sizeDelta = {node().Size().y * 0.7f, node().Size().y * 0.9f};
    band->rect.localRotation = {0, 0, -18};
    band->SetActive(false);
    band_ = image;
}

bool ShineEffect::Shining() const { return IsActiveAndEnabled() && band_ && band_->node().ActiveSelf(); }

void ShineEffect::OnEnable() {
    phase_ = 0;
    if (band_) band_->node().SetActive(true);
}

void ShineEffect::OnDisable() {
    if (band_) band_->node().SetActive(false);
}

void ShineEffect::Update() {
    if (!band_) return;
    // The loop below also handles a frame longer than a whole cycle.
    phase_ += engine().DeltaTime();
    const float cycle = kSweepSeconds + kPauseSeconds;
    while (phase_ >= cycle) phase_ -= cycle;
    platform::Node& band = band_->node();
    const float width = node().Size().x;
    const float t = phase_ / kSweepSeconds;
    band_->alphaMultiplier = t <= 1 ? 1 : 0;
    // On a control 400 wide the band's centre goes from -180 to 180, then waits at the right end
    // through the pause.
    band.rect.anchoredPosition = {-width * 0.45f + width * 0.9f * (t <= 1 ? t : 1), 0};
}
