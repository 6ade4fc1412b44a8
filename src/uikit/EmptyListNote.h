#pragma once
// EmptyListNote: the "Nothing here yet" line of a list that has no rows. It
// watches the list's row container and shows its own node only while no
// live row is in it (rows destroyed this frame count as gone), so a list
// that is empty never reads as a blank box. UiKit::AddEmptyNote places it.

#include "platform/Behaviour.h"
#include "platform/Handle.h"

namespace platform {
class Node;
}

class EmptyListNote : public platform::Behaviour {
public:
    static constexpr const char* kText = "Nothing here yet";

    platform::Handle<platform::Node> rows;  // the list's row container
    platform::Handle<platform::Node> note;  // shown while it is empty

protected:
    void Update() override;
};
