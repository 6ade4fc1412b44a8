/*
 * Gives each star a random depth when it is made and derives size, opacity and speed from it, so
 * nearer stars look larger, brighter and faster. Update moves them by frame time and carries a
 * star past one edge over to the opposite one.
 */
#include "games/aviator/StarField.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/std/Random.h"
#include "platform/ui/Image.h"

#include <string>

void StarField::Awake() {
    const platform::Vec2 size = node().Size();
    platform::Random& rng = engine().Rng();
    stars_.reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        platform::Node* n = node().CreateChild("Star" + std::to_string(i));
        auto* image = n->AddComponent<platform::Image>();
        image->sprite = picture;
        image->raycastTarget = false;
        // Depth lies between 0.3 and 1, so sides run from 10.8 to 22 and opacity from 0.53 to
        // 0.95.
        const float depth = 0.3f + 0.7f * rng.Value();
        image->color = platform::Color{1, 1, 1, 0.35f + 0.6f * depth};
        const float side = 6 + 16 * depth;
        n->rect.sizeDelta = {side, side};
        n->rect.anchoredPosition = {(rng.Value() - 0.5f) * size.x, (rng.Value() - 0.5f) * size.y};
        stars_.push_back({n, depth});
    }
}

void StarField::Update() {
    const platform::Vec2 half = node().Size() * 0.5f;
    const float dt = engine().DeltaTime();
    for (Star& star : stars_) {
        if (!star.node) continue;
        platform::Vec2& p = star.node->rect.anchoredPosition;
        p.x += velocity.x * star.depth * dt;
        p.y += velocity.y * star.depth * dt;
        // Shifting by the full width keeps the overshoot: in a field 1860 wide, -932 becomes 928.
        if (p.x < -half.x) p.x += 2 * half.x;
        if (p.x > half.x) p.x -= 2 * half.x;
        if (p.y < -half.y) p.y += 2 * half.y;
        if (p.y > half.y) p.y -= 2 * half.y;
    }
}
