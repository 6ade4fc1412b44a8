#pragma once
// AccountPanels: the account forms as the main scene places them, wired to
// the login manager and the code manager. Call the builders inside
// Engine::Build. Paths below the given parents:
//
//   <login panel>/LoginForm/{Title,Phone,Password,Login,Register,Forgot}
//   <login panel>/VariantForm/{Title,Phone,Password,Login,Back}
//                                     the login forms (the variant gate's is
//                                     shown by the gate itself)
//   <gate>/Register/Panel/{Name,Phone,Code,GetCode,Timer,Password,
//                          PasswordRules,Invite,Submit,Back}
//   <gate>/Forgot/Panel/{Phone,GetCode,Timer,Code,Password,PasswordRules,
//                        Submit,Back}
//                                     registration and password reset (hidden)
//   <menu>/BindPhone/Panel/{Phone,GetCode,Timer,Code,Password,Bind,Close}
//                                     the phone binding (hidden)
// GetCode asks for a code; Timer/Text counts down in its place.

#include "platform/Handle.h"
#include "uikit/UiKit.h"

namespace platform {
class Button;
class Node;
}
class LoadingScreen;
class LoginManager;
class OTPManager;

namespace account {

// The login forms in `loginPanel`, the registration and reset popups under
// `gate`; `newPlayer` (the gate's button) opens the registration too. Fills
// the forms' fields of `login` and `screen`.
void BuildGateForms(platform::Node& gate, platform::Node& loginPanel, platform::Button& newPlayer, const UiKit& kit,
                    bool variant, LoginManager& login, OTPManager& codes, LoadingScreen& screen);

// `opener` (in the settings) hides `settings` and shows the popup, whose
// Close goes back to the settings when they opened it. Returns the popup.
platform::Node* BuildBindPhone(platform::Node& menu, const UiKit& kit, OTPManager& codes,
                               platform::Handle<platform::Node> settings, platform::Button& opener);

} // namespace account
