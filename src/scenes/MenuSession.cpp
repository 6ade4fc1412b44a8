/*
 * Fills the menu header from the stored player data and ties the colour game to the login state.
 * Enabling refreshes at once, then subscribes a single time. A later login runs the same refresh
 * before reloading the colour game, and destruction drops both subscriptions.
 */
#include "scenes/MenuSession.h"

#include "lobby/GameManager.h"
#include "net/GameAPIs.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <string>

void MenuSession::OnEnable() {
    Refresh();
    // Subscribed once for the menu's life: the menu is covered, not
    // deactivated, by the gate after a logout.
    if (successId_ || outId_) return;
    platform::Handle<MenuSession> self(this);
    if (loginSuccessEvent)
        successId_ = loginSuccessEvent->Subscribe([self] {
            if (!self) return;
            self->Refresh();
            if (GameManager::gameManager) GameManager::gameManager->LoadColorGame();
        });
    if (loginOutEvent)
        outId_ = loginOutEvent->Subscribe([] {
            if (GameManager::gameManager) GameManager::gameManager->ForgetColorGame();
        });
}

void MenuSession::OnDestroy() {
    if (loginSuccessEvent) loginSuccessEvent->Unsubscribe(successId_);
    if (loginOutEvent) loginOutEvent->Unsubscribe(outId_);
}

void MenuSession::Refresh() {
    if (!GameAPIs::Store()) return;
    if (playerName) {
        std::string name = GameAPIs::GetUserName();
        playerName->text = name.empty() ? "Player" : name;
    }
    if (avatar && pictures) {
        int id = GameAPIs::GetAvatarID();
        // Wraps the id into 0 to 9, negative ones too: 13 gives 3 and -3 gives 7. An empty picture
        // leaves the current sprite.
        if (auto picture = pictures("avatar_" + std::to_string(((id % 10) + 10) % 10))) avatar->sprite = picture;
    }
}
