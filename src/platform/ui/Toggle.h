#pragma once
// Toggle: an on/off switch. A click flips it while interactable; every change
// of state calls onValueChanged with the new state, except through
// SetIsOnWithoutNotify. Its graphic (the check mark) is enabled exactly while
// it is on; its optional state text reads onText or offText to match. In a ToggleGroup, switching one on switches the others off
// first (their listeners run before this one's), and unless the group allows
// switching off, the last toggle that is on cannot be switched off: the click
// changes nothing and calls nobody.

#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/Selectable.h"

#include <string>

namespace platform {

class Text;
class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    Handle<Graphic> graphic;
    Handle<Text> stateText;
    std::string onText, offText;
    Event<bool> onValueChanged;

    bool IsOn() const { return isOn_; }
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }

    ToggleGroup* Group() const { return group_.Get(); }
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(const PointerEventData& data) override;

protected:
    void Awake() override;
    void OnEnable() override;
    // Again before the first frame: the graphic may be wired after Awake.
    void Start() override;
    void OnDestroy() override;

private:
    friend class ToggleGroup;
    // force skips the group's rule that one toggle must stay on.
    void Set(bool on, bool notify, bool force = false);
    void ShowGraphic();

    bool isOn_ = false;
    Handle<ToggleGroup> group_;
};

} // namespace platform
