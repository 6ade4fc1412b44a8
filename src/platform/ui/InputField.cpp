/*
 * Keeps an editable line of UTF-8 text and the rules for what may enter it. EventSystem owns the
 * focus and feeds typed text to Insert and other keys to HandleKey, while program code sets text
 * through Assign; all new characters pass Accepts. caret_ is a byte offset into text_ that has to
 * sit on a character boundary, whereas limits and CaretPosition count code points. After an edit,
 * Refresh updates the display first and Changed then tells the listeners, who may alter or destroy
 * the field.
 */
#include "platform/ui/InputField.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"
#include "platform/ui/Utf8.h"

namespace platform {

namespace {

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

} // namespace

// Judges one character against the text already there. Control characters are refused for every
// type, so line breaks and tabs cannot get in. In numeric text a minus fits only at the very
// start, and only when none is there yet.
bool InputField::Accepts(ContentType type, std::string_view text, size_t caret, char32_t c) {
    if (c < 0x20 || c == 0x7F) return false;
    if (type == ContentType::Standard) return true;
    // Nothing may go in front of a leading sign.
    if (caret == 0 && !text.empty() && text.front() == '-') return false;
    if (IsDigit(c)) return true;
    if (c == U'-') return caret == 0;
    if (c == U'.' && type == ContentType::DecimalNumber) return text.find('.') == std::string_view::npos;
    return false;
}

// Builds the result character by character, testing each against what has been kept so far.
// Refused characters do not use up the limit: a decimal field limited to 3 turns "1a234" into
// "123". A limit of zero or less means no limit.
std::string InputField::Filter(std::string_view text) const {
    std::string out;
    size_t i = 0, count = 0;
    char32_t c;
    while (utf8::Next(text, i, c)) {
        if (characterLimit > 0 && count >= static_cast<size_t>(characterLimit)) break;
        if (!Accepts(contentType, out, out.size(), c)) continue;
        utf8::Append(out, c);
        ++count;
    }
    return out;
}

void InputField::SetText(std::string_view text) { Assign(text, true); }

void InputField::SetTextWithoutNotify(std::string_view text) { Assign(text, false); }

void InputField::Assign(std::string_view text, bool notify) {
    Select(false);
    std::string filtered = Filter(text);
    // Compares after filtering, so text that filters down to the current value moves no caret and
    // notifies nobody, though the selection is already dropped.
    if (filtered == text_) return;
    text_ = std::move(filtered);
    caret_ = text_.size();
    Refresh();
    if (notify) Changed();
}

std::string InputField::DisplayText() const {
    if (inputType != InputType::Password || passwordShown_) return text_;
    std::string masked;
    // One mask character per code point, not per byte, so a two-byte letter shows as a single
    // mark.
    for (size_t n = utf8::Count(text_); n > 0; --n) utf8::Append(masked, maskCharacter);
    return masked;
}

bool InputField::IsFocused() const { return engine().Events().Focused() == this; }

void InputField::ActivateInputField() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    engine().Events().Focus(this);
}

void InputField::DeactivateInputField() {
    // Goes through EndEdit, so listeners hear onEndEdit; OnDisable drops the focus silently
    // instead.
    if (IsFocused()) engine().Events().EndEdit();
}

int InputField::CaretPosition() const {
    // Turns the byte offset into a character count: in "é1" with the caret at the end, caret_ is 3
    // and the result is 2.
    return static_cast<int>(utf8::Count(std::string_view(text_).substr(0, caret_)));
}

void InputField::OnPointerDown(const PointerEventData&) { ActivateInputField(); }

void InputField::Awake() { Refresh(); }

void InputField::OnEnable() { Refresh(); }

void InputField::Start() { Refresh(); }

void InputField::OnDisable() { engine().Events().DropFocus(this); }

void InputField::SetPasswordShown(bool shown) {
    passwordShown_ = shown;
    Refresh();
}

void InputField::Select(bool all) {
    // Empty text cannot be selected, so the highlight stays off for it.
    allSelected_ = all && !text_.empty();
    if (Graphic* g = selectionHighlight.Get()) g->SetEnabled(allSelected_);
}

// Returns whether there was a selection to clear. Listeners hear of the emptied text at once, so
// typing "a" over a selection reports an empty string and then "a".
bool InputField::ClearSelected() {
    if (!allSelected_) return false;
    Select(false);
    text_.clear();
    caret_ = 0;
    Refresh();
    Changed();
    return true;
}

void InputField::Insert(std::string_view utf8Text) {
    if (!IsInteractable()) return;
    if (allSelected_ && !utf8Text.empty()) {
        Handle<InputField> guard(this);
        ClearSelected();
        if (!guard || !IsFocused()) return;
    }
    Handle<InputField> self(this);
    size_t i = 0;
    char32_t c;
    while (utf8::Next(utf8Text, i, c)) {
        // Checked for every character because a listener may have changed the text since the last
        // one. Each accepted character is reported by itself: "abc" put into an empty field gives
        // "a", "ab" and "abc".
        if (characterLimit > 0 && utf8::Count(text_) >= static_cast<size_t>(characterLimit)) return;
        // std::string::insert throws when the position is past the end.
        if (caret_ > text_.size()) caret_ = text_.size();
        if (!Accepts(contentType, text_, caret_, c)) continue;
        std::string encoded;
        utf8::Append(encoded, c);
        text_.insert(caret_, encoded);
        caret_ += encoded.size();
        Refresh();
        Changed();
        // A listener may have destroyed, disabled or refocused the field.
        if (!self || !IsFocused()) return;
    }
}

void InputField::HandleKey(Key key) {
    if (!IsInteractable()) return;
    if (caret_ > text_.size()) caret_ = text_.size();
    if (allSelected_) {
        if ((key == Key::Backspace || key == Key::Delete) && ClearSelected()) return;
        // Paste has to keep the selection so that Insert can replace it. Other keys drop it and
        // then still do their usual work from the unchanged caret.
        if (key != Key::Copy && key != Key::Paste && key != Key::SelectAll) Select(false);
    }
    switch (key) {
        case Key::SelectAll: Select(true); break;
        case Key::Backspace:
            if (caret_ > 0) {
                // Removes a whole code point: in "aé" with the caret at 3, start is 1 and two
                // bytes go.
                size_t start = utf8::Previous(text_, caret_);
                text_.erase(start, caret_ - start);
                caret_ = start;
                Refresh();
                Changed();
            }
            break;
        case Key::Delete:
            if (caret_ < text_.size()) {
                size_t end = caret_;
                char32_t c;
                utf8::Next(text_, end, c);
                text_.erase(caret_, end - caret_);
                Refresh();
                Changed();
            }
            break;
        case Key::Left: caret_ = utf8::Previous(text_, caret_); break;
        case Key::Right: {
            char32_t c;
            // Called for its effect on caret_, which it moves past one character; c is not used.
            utf8::Next(text_, caret_, c);
            break;
        }
        case Key::Home: caret_ = 0; break;
        case Key::End: caret_ = text_.size(); break;
        case Key::Copy:
            // A password never leaves the field.
            if (inputType != InputType::Password)
                if (Clipboard* clipboard = engine().services().clipboard) clipboard->SetText(text_);
            break;
        case Key::Paste:
            // Pasted text takes the same path as typing, so the content type and the limit apply
            // to it.
            if (Clipboard* clipboard = engine().services().clipboard) Insert(clipboard->GetText());
            break;
        default: break;
    }
}

void InputField::Refresh() {
    if (Text* t = textComponent.Get()) t->text = DisplayText();
    if (Graphic* p = placeholder.Get()) p->SetEnabled(text_.empty());
}

void InputField::Changed() {
    // Listeners get a copy: one of them may change the field's text.
    const std::string value = text_;
    onValueChanged.Invoke(value);
}

} // namespace platform
