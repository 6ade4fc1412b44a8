/*
 * Keeps one on/off state, mirrors it into a graphic and a text, and settles changes with the
 * group. Clicks and both public setters end in Set, which the group also calls to switch members
 * off.
 */
#include "platform/ui/Toggle.h"

#include "platform/ui/Text.h"

#include "platform/ui/ToggleGroup.h"

namespace platform {

void Toggle::SetGroup(ToggleGroup* group) {
    if (group_.Get() == group) return;
    if (ToggleGroup* old = group_.Get()) old->Remove(this);
    group_ = Handle<ToggleGroup>(group);
    if (group) {
        group->Add(this);
        // Joining a group that already has an active toggle on keeps one on.
        if (isOn_) group->TurnOthersOff(this, false);
    }
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (!IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::Awake() { ShowGraphic(); }

void Toggle::OnEnable() { ShowGraphic(); }

void Toggle::Start() { ShowGraphic(); }

void Toggle::OnDestroy() {
    if (ToggleGroup* g = group_.Get()) g->Remove(this);
}

void Toggle::Set(bool on, bool notify, bool force) {
    if (on == isOn_) return;
    ToggleGroup* group = group_.Get();
    if (!on && !force && group && !group->allowSwitchOff && !group->AnyOtherOn(this)) return;
    // Listeners run by TurnOthersOff may destroy this toggle, so the handle is tested before
    // onValueChanged is touched.
    Handle<Toggle> self(this);
    // Stored before any listener runs, so one that asks finds the new state.
    isOn_ = on;
    ShowGraphic();
    if (on && group) group->TurnOthersOff(this, notify);
    if (notify && self) onValueChanged.Invoke(on);
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic.Get()) g->SetEnabled(isOn_);
    if (Text* t = stateText.Get()) t->text = isOn_ ? onText : offText;
}

} // namespace platform
