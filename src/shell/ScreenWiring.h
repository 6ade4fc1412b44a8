#pragma once
// ScreenWiring: the small pieces the panel builders wire their controls with:
// a click listener, the two button sounds, showing or hiding a node through
// a handle that may have gone, and Enter in any field of a form submitting it.

#include "platform/Handle.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace shell {

template <class F>
void OnClick(platform::Button* button, F call) {
    button->onClick.Subscribe(std::move(call));
}

// The sounds of opening and of closing something; silent without a SoundManager.
void Click();
void CloseClick();

void Show(const platform::Handle<platform::Node>& node, bool active);

template <class F>
void SubmitOnEnter(std::initializer_list<platform::InputField*> fields, F submit) {
    for (platform::InputField* field : fields)
        field->onSubmit.Subscribe([submit](const std::string&) { submit(); });
}

} // namespace shell
