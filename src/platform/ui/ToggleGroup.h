#pragma once
// ToggleGroup: makes its toggles exclusive: at most one is on. Toggles join
// with Toggle::SetGroup. With allowSwitchOff the one that is on may be
// switched off, leaving none on; without it, once one is on, one stays on.

#include "platform/Behaviour.h"
#include "platform/Handle.h"

#include <vector>

namespace platform {

class Toggle;

class ToggleGroup : public Behaviour {
public:
    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    Toggle* FirstActiveToggle() const;
    // Switches every toggle off, even without allowSwitchOff.
    void SetAllTogglesOff(bool notify = true);
    const std::vector<Handle<Toggle>>& Toggles() const { return toggles_; }

private:
    friend class Toggle;
    void Add(Toggle* toggle);
    void Remove(Toggle* toggle);
    bool AnyOtherOn(const Toggle* toggle) const;
    void TurnOthersOff(Toggle* keep, bool notify);

    std::vector<Handle<Toggle>> toggles_;
};

} // namespace platform
