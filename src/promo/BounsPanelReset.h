#pragma once
// BounsPanelReset: a drop-down selector. When activated its main label shows
// the first choice (the label of dropDown's first child) and the choices are
// hidden; a choice calls UpdateMainText with its own label, which shows that
// text and hides the choices.
//
// Scene-supplied: mainTxt, dropDown.

#include "platform/Behaviour.h"
#include "platform/Handle.h"

namespace platform {
class Node;
class Text;
}

class BounsPanelReset : public platform::Behaviour {
public:
    platform::Handle<platform::Text> mainTxt;
    platform::Handle<platform::Node> dropDown;

    void UpdateMainText(const platform::Text& text);

protected:
    void OnEnable() override;
};
