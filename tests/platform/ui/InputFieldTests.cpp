/*
 * Drives InputField with pointer, key and text events queued on the engine's EventSystem, and
 * checks the resulting text, caret, selection, focus and clipboard. A test builds a Form, adds
 * fields at known points and taps one first, because typed text goes only to the focused field.
 * Form runs one frame for each input, so a check placed after it sees the effect. Fields of one
 * Form write their callbacks to a shared log, which lets a test compare the order of events across
 * fields.
 */
#include "UiScene.h"

#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/MemoryClipboard.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <variant>

namespace platform {
namespace {

using test::Box;
using test::Panel;
using test::ScreenRoot;
using Type = InputField::ContentType;

// The engine is declared first because root and events are initialised from it. Listeners
// subscribed in Field keep this object's address, so a Form must stay where it was built.
struct Form {
    Engine engine;
    MemoryClipboard clipboard;
    Node* root = ScreenRoot(engine, "Canvas");
    EventSystem& events = engine.Events();
    std::vector<std::string> log;

    Form() { engine.services().clipboard = &clipboard; }

    // The field is centred on `at`, so a Tap on the same point hits the Image that Panel adds. It
    // is 60 high, so fields stacked in one column need centres further apart than that.
    InputField* Field(const std::string& name, Vec2 at, Type type = Type::Standard) {
        InputField* field = engine.Build([&] {
            Node* n = Panel(root, name, {300, 60}, at);
            Node* label = Box(n, "Text", {280, 50}, {150, 30});
            Node* hint = Box(n, "Placeholder", {280, 50}, {150, 30});
            auto* f = n->AddComponent<InputField>();
            f->contentType = type;
            f->textComponent = Handle<Text>(label->AddComponent<Text>());
            auto* placeholder = hint->AddComponent<Text>();
            placeholder->text = "Enter...";
            f->placeholder = Handle<Graphic>(placeholder);
            return f;
        });
        // The name is captured by value since the listener outlives this call. An empty text
        // leaves a trailing space in the entry, as in "Code end ".
        field->onValueChanged.Subscribe([this, name](const std::string& v) { log.push_back(name + " changed " + v); });
        field->onEndEdit.Subscribe([this, name](const std::string& v) { log.push_back(name + " end " + v); });
        field->onSubmit.Subscribe([this, name](const std::string& v) { log.push_back(name + " submit " + v); });
        return field;
    }
    void Frame() { engine.Frame(0.016); }
    void Tap(Vec2 p) {
        events.QueuePointerDown(p);
        events.QueuePointerUp(p);
        Frame();
    }
    void Type(const std::string& s) {
        events.QueueText(s);
        Frame();
    }
    void Press(Key k) {
        events.QueueKey(k);
        Frame();
    }
};

TEST(InputField, TypedCharactersThatDoNotFitAreRefused) {
    struct Case {
        Type type;
        int limit;
        const char* typed;
        const char* expected;
    };
    // A limit of 0 means no limit. A refused character is skipped and the rest still goes in, so
    // "12a3" loses only its letter. The limit counts characters, not bytes: with a limit of 2, two
    // accented letters of two bytes each remain. A minus sign uses up one place, so "-12345" cut
    // at 4 is "-123".
    const Case cases[] = {
        {Type::IntegerNumber, 0, "12a3", "123"},
        {Type::IntegerNumber, 0, "-5-", "-5"},
        {Type::IntegerNumber, 0, "5-", "5"},
        {Type::IntegerNumber, 0, "--1", "-1"},
        {Type::IntegerNumber, 0, "1.5", "15"},
        {Type::IntegerNumber, 0, "+9 876", "9876"},
        {Type::DecimalNumber, 0, "1.2.3", "1.23"},
        {Type::DecimalNumber, 0, "-.5", "-.5"},
        {Type::DecimalNumber, 0, "a-b", "-"},
        {Type::DecimalNumber, 0, "3,14", "314"},
        {Type::Standard, 0, "h\xC3\xA9llo\tworld\n", "h\xC3\xA9lloworld"},
        {Type::Standard, 3, "12345", "123"},
        {Type::IntegerNumber, 4, "-12345", "-123"},
        {Type::Standard, 2, "\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"},
    };
    for (const Case& c : cases) {
        Form form;
        InputField* field = form.Field("F", {500, 500}, c.type);
        field->characterLimit = c.limit;
        form.Tap({500, 500});
        ASSERT_TRUE(field->IsFocused());
        form.Type(c.typed);
        EXPECT_EQ(field->GetText(), c.expected) << c.typed;
        // Setting the text from code applies the same rules.
        field->SetText("");
        // The field was emptied first; otherwise the text left by typing would pass the check even
        // if this call did nothing.
        field->SetText(c.typed);
        EXPECT_EQ(field->GetText(), c.expected) << "SetText " << c.typed;
    }
}

TEST(InputField, EditingKeysMoveTheCaretByCharacters) {
    struct Step {
        std::variant<Key, const char*> input;
        const char* text;
        int caret;
    };
    // The steps build on one another, so inserting one shifts the expectations after it. Two Lefts
    // from the end of "1234" put the caret at 2, and Backspace takes the character before it,
    // giving "134" with the caret at 1. Delete takes the one after the caret and leaves the caret
    // in place. A refused character does not move the caret either.
    const Step steps[] = {
        {"1234", "1234", 4},
        {Key::Left, "1234", 3},
        {Key::Left, "1234", 2},
        {Key::Backspace, "134", 1},
        {Key::Home, "134", 0},
        {"-", "-134", 1},
        {Key::Home, "-134", 0},
        {"5", "-134", 0},  // nothing goes before the sign
        {Key::Delete, "134", 0},
        {Key::End, "134", 3},
        {Key::Delete, "134", 3},
        {Key::Right, "134", 3},
        {"-", "134", 3},  // the sign only leads
    };
    Form form;
    InputField* field = form.Field("F", {500, 500}, Type::IntegerNumber);
    form.Tap({500, 500});
    for (const Step& s : steps) {
        if (auto* k = std::get_if<Key>(&s.input)) form.Press(*k);
        else form.Type(std::get<const char*>(s.input));
        EXPECT_EQ(field->GetText(), s.text);
        EXPECT_EQ(field->CaretPosition(), s.caret) << field->GetText();
    }
}

TEST(InputField, ShowsItsTextOrThePlaceholderAndMasksPasswords) {
    Form form;
    InputField* field = form.Field("Pass", {500, 500});
    Node* label = form.engine.Find("Canvas/Pass/Text");
    Node* hint = form.engine.Find("Canvas/Pass/Placeholder");
    form.Frame();
    EXPECT_TRUE(hint->GetComponent<Text>()->Enabled());
    field->inputType = InputField::InputType::Password;
    // The literal is split because a hex escape takes in all hex digits that follow, and the c of
    // "cret" is one.
    field->SetText("s\xC3\xA9" "cret");
    // One star per character: the text has six characters but seven bytes.
    EXPECT_EQ(label->GetComponent<Text>()->text, "******");
    EXPECT_FALSE(hint->GetComponent<Text>()->Enabled());
    // A password is never copied out; pasting into it still works.
    form.clipboard.SetText("before");
    form.Tap({500, 500});
    form.Press(Key::Copy);
    EXPECT_EQ(form.clipboard.GetText(), "before");
    form.Press(Key::Paste);
    EXPECT_EQ(field->GetText(), "s\xC3\xA9" "cretbefore");
}

TEST(InputField, SelectAllIsReplacedByTypingClearedByDeletingAndDroppedByMoving) {
    Form form;
    InputField* field = form.Field("Pass", {500, 500});
    Node* mark = Box(form.root, "Mark", {10, 10}, {0, 0});
    auto* highlight = mark->AddComponent<Image>();
    // Starts disabled, so finding it enabled later proves that selecting did it.
    highlight->SetEnabled(false);
    field->selectionHighlight = Handle<Graphic>(highlight);
    field->inputType = InputField::InputType::Password;
    field->SetText("typed-by-mistake");
    form.Tap({500, 500});
    form.Press(Key::SelectAll);
    EXPECT_TRUE(field->AllSelected());
    EXPECT_TRUE(highlight->Enabled());
    form.Type("n");
    EXPECT_EQ(field->GetText(), "n") << "typing replaces the selection";
    EXPECT_FALSE(highlight->Enabled());
    form.Type("ew");
    EXPECT_EQ(field->GetText(), "new");

    form.Press(Key::SelectAll);
    // With everything selected, Backspace clears the whole text instead of one character.
    form.Press(Key::Backspace);
    EXPECT_EQ(field->GetText(), "");
    form.Press(Key::SelectAll);
    EXPECT_FALSE(field->AllSelected()) << "nothing to select";

    field->SetText("abc");
    form.Tap({500, 500});
    form.Press(Key::SelectAll);
    form.Press(Key::Left);
    EXPECT_FALSE(field->AllSelected());
    form.Type("x");
    // Left dropped the selection and moved the caret from 3 to 2, so x lands between b and c and
    // nothing is replaced.
    EXPECT_EQ(field->GetText(), "abxc");
    form.Press(Key::SelectAll);
    form.Press(Key::Escape);
    EXPECT_FALSE(highlight->Enabled()) << "the end of the edit drops the selection";

    // The password shown in clear and masked again.
    Node* label = form.engine.Find("Canvas/Pass/Text");
    field->SetPasswordShown(true);
    EXPECT_EQ(label->GetComponent<Text>()->text, "abxc");
    field->SetPasswordShown(false);
    EXPECT_EQ(label->GetComponent<Text>()->text, "****");
}

TEST(InputField, CopyAndPasteGoThroughTheClipboardAndTheContentType) {
    Form form;
    InputField* amount = form.Field("Amount", {500, 500}, Type::IntegerNumber);
    amount->SetText("250");
    form.Tap({500, 500});
    form.Press(Key::Copy);
    EXPECT_EQ(form.clipboard.GetText(), "250");
    form.clipboard.SetText("1,000 chips");
    form.Press(Key::Paste);
    // Pasted text is filtered like typed text: the comma, the space and the letters drop out, and
    // 1000 is added after 250.
    EXPECT_EQ(amount->GetText(), "2501000");
}

TEST(InputField, TabEnterEscapeAndPressingElsewhere) {
    Form form;
    InputField* phone = form.Field("Phone", {500, 700}, Type::IntegerNumber);
    InputField* pass = form.Field("Pass", {500, 600});
    InputField* locked = form.Field("Locked", {500, 500});
    InputField* code = form.Field("Code", {500, 400});
    locked->interactable = false;
    form.Tap({500, 700});
    form.Type("98");
    form.Press(Key::Tab);
    EXPECT_TRUE(pass->IsFocused());
    form.Type("pw");
    form.Press(Key::Tab);
    EXPECT_TRUE(code->IsFocused()) << "skips the field that is not interactable";
    form.Press(Key::Tab);
    EXPECT_TRUE(phone->IsFocused()) << "wraps around";
    EXPECT_EQ(phone->CaretPosition(), 2);
    form.Press(Key::Enter);
    EXPECT_EQ(form.events.Focused(), nullptr);
    form.Type("7");
    EXPECT_EQ(phone->GetText(), "98") << "typing without focus goes nowhere";

    form.Tap({500, 600});
    form.Press(Key::Escape);
    form.Tap({500, 400});
    form.Tap({1500, 900});  // empty screen
    // A change is logged per character, so "98" gives two entries. Leaving a field by Tab, Escape
    // or a press elsewhere logs only its end, while Enter logs the submit before the end. Phone,
    // Pass and Code each end twice because each was focused twice. The stray "7" leaves no entry.
    EXPECT_EQ(form.log, (std::vector<std::string>{
                            "Phone changed 9", "Phone changed 98", "Phone end 98", "Pass changed p", "Pass changed pw",
                            "Pass end pw", "Code end ", "Phone submit 98", "Phone end 98", "Pass end pw", "Code end "}));

    form.Tap({500, 500});
    EXPECT_FALSE(locked->IsFocused()) << "a field that is not interactable takes no focus";
}

TEST(InputField, FocusIsDroppedSilentlyWhenTheFieldGoes) {
    Form form;
    InputField* field = form.Field("F", {500, 500});
    form.Tap({500, 500});
    form.engine.Find("Canvas/F")->SetActive(false);
    EXPECT_EQ(form.events.Focused(), nullptr);
    form.Type("x");
    // Neither the lost focus nor the unfocused typing called a listener: deactivating the node
    // skips onEndEdit.
    EXPECT_TRUE(form.log.empty());
    form.engine.Find("Canvas/F")->SetActive(true);
    EXPECT_EQ(field->GetText(), "");

    // A listener that destroys the field while it is being typed into.
    form.Tap({500, 500});
    field->onValueChanged.Subscribe([&](const std::string&) { form.engine.DestroyImmediate(&field->node()); });
    form.Type("abc");
    EXPECT_EQ(form.engine.Find("Canvas/F"), nullptr);
    // The field goes during the callback for "a", so "b" and "c" of the same text event are
    // dropped and no end is reported.
    EXPECT_EQ(form.log, (std::vector<std::string>{"F changed a"}));
}

} // namespace
} // namespace platform
