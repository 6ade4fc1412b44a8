#pragma once
// InputField: a single-line text field. Pressing it gives it the keyboard
// focus (caret at the end); typed text and editing keys then go to it through
// the event system. Each typed character is checked against the content type
// at the caret and refused when it does not fit: integer fields take digits
// and one leading '-'; decimal fields digits, one '.' and one leading '-';
// standard fields anything but control characters. characterLimit (in
// characters, 0 for none) refuses characters past the limit.
//
// SetText goes through the same checks as typing, character by character, so
// a field never holds text its content type would refuse (an integer field
// given "12a3" holds "123"). SetTextWithoutNotify does the same silently.
//
// The field shows its text on textComponent (masked in password mode) and
// enables its placeholder graphic exactly while the text is empty. Every
// change calls onValueChanged; Enter calls onSubmit and then onEndEdit and
// drops the focus; Escape, Tab, pressing elsewhere or focusing another field
// end the edit with onEndEdit. Losing the focus because the field was
// disabled or destroyed calls nobody.
//
// SelectAll selects the whole text (selectionHighlight, when given, is
// enabled while it is): typing or pasting then replaces it, Backspace and
// Delete clear it, a caret key or the end of the edit drops the selection.
// SetPasswordShown shows a password field's text in clear or masked again.

#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/Key.h"
#include "platform/ui/Selectable.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class Text;

class InputField : public Selectable, public IPointerDownHandler {
public:
    enum class ContentType { Standard, IntegerNumber, DecimalNumber };
    enum class InputType { Standard, Password };

    ContentType contentType = ContentType::Standard;
    InputType inputType = InputType::Standard;
    int characterLimit = 0;
    char32_t maskCharacter = U'*';
    Handle<Text> textComponent;
    Handle<Graphic> placeholder;
    Handle<Graphic> selectionHighlight;

    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    Event<const std::string&> onSubmit;

    const std::string& GetText() const { return text_; }
    void SetText(std::string_view text);
    void SetTextWithoutNotify(std::string_view text);
    // What textComponent shows: the text, or its mask in password mode.
    std::string DisplayText() const;

    bool IsFocused() const;
    // Takes the focus (when interactable and active), caret at the end.
    void ActivateInputField();
    // Ends the edit if focused: drops the focus and calls onEndEdit.
    void DeactivateInputField();
    // In characters from the start.
    int CaretPosition() const;
    bool AllSelected() const { return allSelected_; }
    void SetPasswordShown(bool shown);
    bool PasswordShown() const { return passwordShown_; }

    // Whether character c may go into text at byte offset caret.
    static bool Accepts(ContentType type, std::string_view text, size_t caret, char32_t c);

    void OnPointerDown(const PointerEventData& data) override;

protected:
    void Awake() override;
    void OnEnable() override;
    // Again before the first frame: the text components may be wired after
    // Awake.
    void Start() override;
    void OnDisable() override;

private:
    friend class EventSystem;

    // Typed or pasted text, at the caret.
    void Insert(std::string_view utf8);
    void HandleKey(Key key);
    std::string Filter(std::string_view text) const;
    void Assign(std::string_view text, bool notify);
    void Refresh();
    void Changed();

    // Replaces a whole-text selection with nothing (true when there was one).
    bool ClearSelected();
    void Select(bool all);

    std::string text_;
    size_t caret_ = 0;  // byte offset, always on a character boundary
    bool allSelected_ = false;
    bool passwordShown_ = false;
};

} // namespace platform
