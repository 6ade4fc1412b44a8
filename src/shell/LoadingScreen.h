#pragma once
// LoadingScreen: the loading screen that doubles as the login gate. It shows
// the login form of the build's variant, and on a successful login fills
// the loading bar over loadingTime seconds, then hides itself and shows the
// main menu. After a logout it puts the gate back (empty fields, empty bar)
// over the menu.
//
// The login events belong to the account screen, which sits above this
// layer; the scene hands their addresses over (loginSuccessEvent,
// loginOutEvent). They are subscribed while the screen is active.

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Task.h"

namespace platform {
class Image;
class InputField;
class Node;
}

class LoadingScreen : public platform::Behaviour {
public:
    // Supplied by the scene.
    platform::Handle<platform::Node> Menu, loading;
    platform::Handle<platform::Image> loadingBar;
    float loadingTime = 2;
    platform::Handle<platform::Node> loginBtn, playGuestBtn;
    platform::Handle<platform::Node> loadingBarObject, loadingBarObject2;
    platform::Handle<platform::Node> loginPanel;
    platform::Handle<platform::InputField> num, pass, num2, pass2;
    bool settingKestrel = false;
    platform::Handle<platform::Node> Bg, Bg1;
    platform::Event<>* loginSuccessEvent = nullptr;
    platform::Event<>* loginOutEvent = nullptr;

    void LoadScene();
    void SetLogout();
    static platform::Task<> LoadNextSceneAfterDelay(LoadingScreen* self, float delay);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void ShowFormChild();

    platform::SubscriptionId successId_ = 0, outId_ = 0;
};
