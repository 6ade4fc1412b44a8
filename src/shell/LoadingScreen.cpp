/*
 * Runs the login gate in front of the menu. Enabling picks one of two layouts by settingKestrel
 * and subscribes to the login events. A successful login starts a timed progress bar that ends by
 * hiding the gate and showing the menu; a logout empties the fields, resets the bar and brings the
 * gate back.
 */
#include "shell/LoadingScreen.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"

namespace {

void Show(const platform::Handle<platform::Node>& node, bool active) {
    if (node) node->SetActive(active);
}

void Clear(const platform::Handle<platform::InputField>& field) {
    if (field) field->SetText("");
}

} // namespace

void LoadingScreen::OnEnable() {
    if (!settingKestrel) {
        Show(loginBtn, false);
        Show(playGuestBtn, false);
        Show(loginPanel, true);
        Show(Bg1, false);
        Show(Bg, true);
    } else {
        Show(loginPanel, false);
        Show(Bg, false);
        Show(Bg1, true);
    }
    ShowFormChild();
    platform::Handle<LoadingScreen> self(this);
    if (loginSuccessEvent)
        successId_ = loginSuccessEvent->Subscribe([self] {
            if (self) self->LoadScene();
        });
    if (loginOutEvent)
        outId_ = loginOutEvent->Subscribe([self] {
            if (self) self->SetLogout();
        });
}

void LoadingScreen::OnDisable() {
    if (loginSuccessEvent) loginSuccessEvent->Unsubscribe(successId_);
    if (loginOutEvent) loginOutEvent->Unsubscribe(outId_);
    // Zeroed because every enable subscribes afresh and stores new ids.
    successId_ = outId_ = 0;
}

void LoadingScreen::ShowFormChild() {
    if (!loginPanel) return;
    // Child order matters: the form is child 1 with settingKestrel set, child 0 otherwise.
    if (platform::Node* form = loginPanel->GetChild(settingKestrel ? 1 : 0)) form->SetActive(true);
}

void LoadingScreen::LoadScene() { StartTask(LoadNextSceneAfterDelay(this, loadingTime)); }

platform::Task<> LoadingScreen::LoadNextSceneAfterDelay(LoadingScreen* self, float delay) {
    Show(self->loadingBarObject, true);
    Show(self->loadingBarObject2, true);
    Show(self->loginBtn, false);
    Show(self->playGuestBtn, false);
    float elapsed = 0;
    // A delay of zero or less skips the loop, so the division never sees zero. With a delay of 2,
    // the bar stands at 0.25 once elapsed is 0.5.
    while (elapsed < delay) {
        if (self->loadingBar) self->loadingBar->fillAmount = elapsed / delay;
        elapsed += self->engine().DeltaTime();
        co_await platform::NextFrame();
    }
    if (self->loadingBar) self->loadingBar->fillAmount = 1;
    Show(self->loading, false);
    Show(self->Menu, true);
}

void LoadingScreen::SetLogout() {
    // Resetting comes before showing, so the gate returns with empty fields and an empty bar.
    Clear(settingKestrel ? num2 : num);
    Clear(settingKestrel ? pass2 : pass);
    Show(loadingBarObject, false);
    Show(loadingBarObject2, false);
    if (loadingBar) loadingBar->fillAmount = 0;
    ShowFormChild();
    Show(loading, true);
}
