/*
 * Keeps the list of member toggles and makes them exclusive by calling back into Toggle::Set.
 * Joining and leaving are driven by Toggle, from SetGroup and OnDestroy; its Set asks AnyOtherOn
 * before going off and calls TurnOthersOff after going on.
 */
#include "platform/ui/ToggleGroup.h"

#include "platform/ui/Toggle.h"

#include <algorithm>

namespace platform {

bool ToggleGroup::AnyTogglesOn() const { return FirstActiveToggle() != nullptr; }

Toggle* ToggleGroup::FirstActiveToggle() const {
    for (const auto& h : toggles_)
        if (Toggle* t = h.Get(); t && t->IsOn()) return t;
    return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    // A snapshot: listeners may leave or join the group.
    std::vector<Handle<Toggle>> snapshot = toggles_;
    // The last argument forces the change, so Set does not refuse the final toggle.
    for (const auto& h : snapshot)
        if (Toggle* t = h.Get()) t->Set(false, notify, true);
}

void ToggleGroup::Add(Toggle* toggle) {
    if (std::find(toggles_.begin(), toggles_.end(), Handle<Toggle>(toggle)) == toggles_.end())
        toggles_.emplace_back(toggle);
}

void ToggleGroup::Remove(Toggle* toggle) {
    // Entries whose toggle is gone are swept out in the same pass.
    toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(),
                                  [toggle](const Handle<Toggle>& h) { return !h || h.Get() == toggle; }),
                   toggles_.end());
}

bool ToggleGroup::AnyOtherOn(const Toggle* toggle) const {
    for (const auto& h : toggles_)
        if (Toggle* t = h.Get(); t && t != toggle && t->IsOn()) return true;
    return false;
}

void ToggleGroup::TurnOthersOff(Toggle* keep, bool notify) {
    // Copied because a notified listener may change toggles_ through SetGroup during the loop.
    std::vector<Handle<Toggle>> snapshot = toggles_;
    for (const auto& h : snapshot)
        if (Toggle* t = h.Get(); t && t != keep) t->Set(false, notify, true);
}

} // namespace platform
