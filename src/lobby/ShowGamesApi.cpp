/*
 * Requests the game list in a task and turns a successful reply into icons that open games by
 * position. UseAPI is read after the reply arrives, so a change made during the wait counts.
 */
#include "lobby/ShowGamesApi.h"

#include "lobby/GameManager.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"

#include <algorithm>

void ShowGamesApi::ShowAvailableGames() { StartTask(LoadGames(this)); }

platform::Task<> ShowGamesApi::LoadGames(ShowGamesApi* self) {
    Form form;
    auto body = co_await ServerRequest::Post(*self, GameAPIs::showGamesAPi, std::move(form));
    if (!body) co_return;
    auto reply = platform::FromJson<GamesList>(*body);
    if (!reply || reply->status != "success" || !self->UseAPI) co_return;
    self->SpawnGamesIons(reply->games);
}

void ShowGamesApi::SpawnGamesIons(const std::vector<GameData>& list) {
    if (!iconHolder) return;
    size_t count = std::min(list.size(), icons.size());
    for (size_t i = 0; i < count; ++i) {
        if (!icons[i]) continue;
        platform::Node* icon = engine().Build([&] { return icons[i](*iconHolder); });
        if (!icon) continue;
        auto* button = icon->GetComponent<platform::Button>();
        if (!button) button = icon->GetComponentInChildren<platform::Button>(true);
        if (!button) continue;
        // A skipped template still uses up its number: with icons[1] empty, the third icon opens
        // game 2. The index is captured by value because the handler outlives the loop.
        int index = static_cast<int>(i);
        button->onClick.Subscribe([index] {
            if (GameManager::gameManager) GameManager::gameManager->OpenGame(index);
        });
    }
}
