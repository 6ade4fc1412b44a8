/*
 * Registers a scene builder that creates a stretched canvas with a plain background and hands it
 * to the card table.
 */
#include "scenes/RummyScene.h"

#include "games/rummy/RummyTable.h"
#include "lobby/GameManager.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "uikit/UiKit.h"

#include <memory>

void RummyScene::Register(platform::Engine& engine, Assets assets) {
    // Shared ownership keeps the assets alive for the builder after this call returns.
    auto shared = std::make_shared<const Assets>(std::move(assets));
    engine.RegisterScene(Name, [shared](platform::Engine& e) { e.Build([&] { Build(e, *shared); }); });
}

void RummyScene::Build(platform::Engine& engine, const Assets& assets) {
    platform::Node* root = engine.CreateRoot(Name);
    root->rect.anchorMin = {0, 0};
    root->rect.anchorMax = {1, 1};
    root->rect.sizeDelta = {0, 0};
    root->AddComponent<platform::Canvas>();
    root->AddComponent<platform::Image>()->color = UiKit::kNight;
    // The seat count is read here, so isTwo must be set before the build.
    RummyTable::Build(*root, assets.pictures, GameManager::isTwo ? 2 : 4, assets.turnSound);
}
