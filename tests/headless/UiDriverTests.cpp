/*
 * Drives a small login screen by node path, as a player would, and checks both the result that
 * comes back and the effect on the widgets. Each driver test builds its own LoginScreen, whose
 * constructor creates the node tree and connects the button and the drop slot to the logins
 * counter and the dropped list. An action goes through UiDriver to the node that receives it, and
 * the test then reads those records, the widget state or the UiResult. The last test leaves the
 * screen aside and checks how HeadlessPlatform cuts a span of time into frames.
 */
#include "backend/headless/HeadlessPlatform.h"
#include "backend/headless/UiDriver.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

#include <gtest/gtest.h>

#include <functional>

namespace platform {
namespace {

// Both anchors sit at the parent's zero corner, so sizeDelta is the node's full size and `at` is
// measured from that corner. The optional image gives pointer raycasts something to hit; nodes
// that hold just a text are placed without one.
Node* Place(Node* parent, const std::string& name, Vec2 size, Vec2 at, bool image = true) {
    Node* n = parent->CreateChild(name);
    n->rect.anchorMin = n->rect.anchorMax = {0, 0};
    n->rect.sizeDelta = size;
    n->rect.anchoredPosition = at;
    if (image) n->AddComponent<Image>();
    return n;
}

// A login panel: phone and password fields, a login button with a label, a
// remember-me toggle, a blocking overlay (hidden), and two drag slots.
struct LoginScreen {
    HeadlessPlatform platform;
    // Declared after platform because it is built from a reference to it, and members are
    // constructed in declaration order.
    UiDriver ui{platform};
    int logins = 0;
    std::vector<std::string> dropped;

    LoginScreen() {
        platform.engine().Build([&] {
            Node* canvas = platform.engine().CreateRoot("Canvas");
            canvas->StretchToParent();
            Node* panel = Place(canvas, "LoginPanel", {800, 800}, {960, 540});
            for (const char* name : {"Phone", "Password"}) {
                Node* f = Place(panel, name, {400, 60}, {400, std::string(name) == "Phone" ? 600.f : 500.f});
                Node* t = Place(f, "Text", {380, 50}, {200, 30}, false);
                auto* field = f->AddComponent<InputField>();
                // The text node is created first because the field needs a handle to the component
                // that displays what is typed.
                field->textComponent = Handle<Text>(t->AddComponent<Text>());
            }
            // Makes the phone field drop characters that are not digits, which the typing test
            // relies on; the password field keeps its default content type.
            panel->Find("Phone")->GetComponent<InputField>()->contentType = InputField::ContentType::IntegerNumber;
            Node* login = Place(panel, "Login", {300, 80}, {400, 350});
            login->AddComponent<Button>()->onClick.Subscribe([this] { ++logins; });
            Place(login, "Label", {200, 40}, {150, 40}, false)->AddComponent<Text>()->text = "Log in";
            Node* remember = Place(panel, "Remember", {60, 60}, {400, 250});
            auto* toggle = remember->AddComponent<Toggle>();
            toggle->graphic = Handle<Graphic>(Place(remember, "Check", {40, 40}, {30, 30})->GetComponent<Image>());
            // Created after the panel, so it lies above the login controls and takes their presses
            // once a test activates it. At 1920 by 1080, centred on {960, 540}, it covers the
            // whole panel.
            Place(canvas, "Overlay", {1920, 1080}, {960, 540})->SetActive(false);
            Node* from = Place(canvas, "SlotA", {100, 100}, {200, 100});
            Node* to = Place(canvas, "SlotB", {100, 100}, {1700, 100});
            // DropTarget is defined further down; that works because member function bodies are
            // compiled as if the class were already complete.
            to->AddComponent<DropTarget>(dropped);
            Place(from, "Chip", {50, 50}, {50, 50})->AddComponent<Draggable>();
        });
    }

    // Records the name of each node dropped on it. The log is held by reference, so the entries
    // land in the screen's own list, where the test reads them.
    class DropTarget : public Behaviour, public IDropHandler {
    public:
        explicit DropTarget(std::vector<std::string>& log) : log_(log) {}
        void OnDrop(const PointerEventData& d) override { log_.push_back(d.pointerDrag->Name()); }

    private:
        std::vector<std::string>& log_;
    };
    class Draggable : public Behaviour, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
    public:
        // While the drag lasts, this group takes the node out of pointer raycasts, so that the
        // drop can go to what lies under the pointer instead of to the dragged node itself.
        void OnBeginDrag(const PointerEventData&) override { node().AddComponent<CanvasGroup>()->blocksRaycasts = false; }
        // The node follows the pointer, so after the drag its centre is at the last pointer
        // position, here the centre of the drop slot.
        void OnDrag(const PointerEventData& d) override { node().SetPosition(Vec3{d.position}); }
        // Takes away the group added at the start of the drag, so the node can be hit again.
        void OnEndDrag(const PointerEventData&) override { engine().Destroy(node().GetComponent<CanvasGroup>()); }
    };
};

// The label has no button of its own, so a press on it has to travel up to the parent. The
// receiver names the node that handled the press, not the one that was asked for, and both presses
// count as logins.
TEST(HeadlessDriver, PressReachesTheButtonThroughItsLabel) {
    LoginScreen s;
    EXPECT_TRUE(s.ui.Press("Canvas/LoginPanel/Login").ok);
    UiResult viaLabel = s.ui.Press("Canvas/LoginPanel/Login/Label");
    EXPECT_TRUE(viaLabel.ok) << viaLabel.error;
    EXPECT_EQ(viaLabel.receiver, "Canvas/LoginPanel/Login");
    EXPECT_EQ(s.logins, 2);
}

TEST(HeadlessDriver, OverlayReallyBlocksAndTheResultSaysBy) {
    LoginScreen s;
    s.ui.Find("Canvas/Overlay")->SetActive(true);
    UiResult r = s.ui.Press("Canvas/LoginPanel/Login");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.receiver, "Canvas/Overlay");
    EXPECT_NE(r.error.find("blocked by \"Canvas/Overlay\""), std::string::npos) << r.error;
    EXPECT_EQ(s.logins, 0);
    // Typing has to reach the field through the pointer as well, so the overlay stops it and the
    // field stays empty.
    EXPECT_FALSE(s.ui.Type("Canvas/LoginPanel/Phone", "98").ok);
    EXPECT_EQ(s.ui.TextOf("Canvas/LoginPanel/Phone").value, "");

    // The overlay stays active here; with raycastTarget off its image no longer catches the
    // pointer.
    s.ui.Find("Canvas/Overlay")->GetComponent<Image>()->raycastTarget = false;
    EXPECT_TRUE(s.ui.Press("Canvas/LoginPanel/Login").ok) << "a see-through overlay lets the press through";
    EXPECT_EQ(s.logins, 1);
}

TEST(HeadlessDriver, ReportsUnknownInactiveAndNonInteractableTargets) {
    LoginScreen s;
    struct Case {
        const char* what;
        std::function<UiResult()> act;
        const char* error;
    };
    // The states are set up before the table runs: the disabled button serves both the direct
    // press and the press through its label, and the hidden toggle serves the inactive case.
    s.ui.Find("Canvas/LoginPanel/Login")->GetComponent<Button>()->interactable = false;
    s.ui.Find("Canvas/LoginPanel/Remember")->SetActive(false);
    const Case cases[] = {
        {"unknown", [&] { return s.ui.Press("Canvas/LoginPanel/Nope"); }, "no node at \"Canvas/LoginPanel/Nope\""},
        {"inactive", [&] { return s.ui.SetToggle("Canvas/LoginPanel/Remember", true); },
         "\"Canvas/LoginPanel/Remember\" is not active"},
        {"not interactable", [&] { return s.ui.Press("Canvas/LoginPanel/Login"); },
         "\"Canvas/LoginPanel/Login\" is not interactable"},
        {"no toggle", [&] { return s.ui.SetToggle("Canvas/LoginPanel", true); }, "no toggle at \"Canvas/LoginPanel\""},
        {"no field", [&] { return s.ui.Type("Canvas/SlotB", "x"); }, "no input field at \"Canvas/SlotB\""},
        {"refused through a label", [&] { return s.ui.Press("Canvas/LoginPanel/Login/Label"); },
         "\"Canvas/LoginPanel/Login\" is not interactable"},
        {"drag from nowhere", [&] { return s.ui.Drag("Canvas/Missing", "Canvas/SlotB"); },
         "no node at \"Canvas/Missing\""},
    };
    // Errors are compared as whole strings, so the wording and the quoted path are part of what is
    // tested. For the label case the path is that of the button that refused, not of the label.
    for (const Case& c : cases) {
        UiResult r = c.act();
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
    }
    EXPECT_EQ(s.logins, 0);
    EXPECT_FALSE(s.ui.TextOf("Canvas/Nope").ok);
    EXPECT_FALSE(s.ui.IsActive("Canvas/Nope").ok);
    // For queries, ok says whether the question could be answered and value holds the answer. The
    // panel has nothing interactable, so the query fails, while the disabled login button gives ok
    // with a false value.
    EXPECT_FALSE(s.ui.IsInteractable("Canvas/LoginPanel").ok);
    auto interactable = s.ui.IsInteractable("Canvas/LoginPanel/Login");
    EXPECT_TRUE(interactable.ok);
    EXPECT_FALSE(interactable.value);
    // Check was not switched off itself; the query takes the ancestors into account.
    auto active = s.ui.IsActive("Canvas/LoginPanel/Remember/Check");
    EXPECT_TRUE(active.ok);
    EXPECT_FALSE(active.value) << "the parent is inactive";
}

TEST(HeadlessDriver, TypesThroughTheFieldsRules) {
    LoginScreen s;
    // The field filters the input while it is typed: x and - are dropped from "98x76-5", leaving
    // "98765".
    EXPECT_TRUE(s.ui.Type("Canvas/LoginPanel/Phone", "98x76-5").ok);
    EXPECT_EQ(s.ui.TextOf("Canvas/LoginPanel/Phone").value, "98765");
    EXPECT_TRUE(s.ui.Type("Canvas/LoginPanel/Password", "pa ss").ok);
    EXPECT_EQ(s.ui.TextOf("Canvas/LoginPanel/Password").value, "pa ss");
    EXPECT_TRUE(s.ui.Type("Canvas/LoginPanel/Phone", "4").ok) << "typing again appends";
    EXPECT_EQ(s.ui.TextOf("Canvas/LoginPanel/Phone").value, "987654");
    // SendKey takes no path, so the key goes to the field typed into last. That is Phone because
    // of the call just before; straight after the password was typed, the key would have gone
    // there.
    s.ui.SendKey(Key::Backspace);
    EXPECT_EQ(s.ui.TextOf("Canvas/LoginPanel/Phone").value, "98765");
    EXPECT_EQ(s.ui.TextOf("Canvas/LoginPanel/Login").value, "Log in") << "a button's label";
    EXPECT_EQ(s.ui.TextOf("Canvas/LoginPanel/Phone/Text").value, "98765") << "what the field shows";
}

TEST(HeadlessDriver, SetsTogglesAndDragsOntoDropTargets) {
    LoginScreen s;
    auto* toggle = s.ui.Find("Canvas/LoginPanel/Remember")->GetComponent<Toggle>();
    EXPECT_TRUE(s.ui.SetToggle("Canvas/LoginPanel/Remember", true).ok);
    EXPECT_TRUE(toggle->IsOn());
    // Setting a state differs from pressing: a second press would switch the toggle off again.
    EXPECT_TRUE(s.ui.SetToggle("Canvas/LoginPanel/Remember", true).ok) << "already on: nothing to do";
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_TRUE(s.ui.SetToggle("Canvas/LoginPanel/Remember", false).ok);
    EXPECT_FALSE(toggle->IsOn());
    // Switching the toggle off leaves its graphic's node active, so IsActive cannot be used to
    // read the toggle's state.
    EXPECT_TRUE(s.ui.IsActive("Canvas/LoginPanel/Remember/Check").value);

    UiResult r = s.ui.Drag("Canvas/SlotA/Chip", "Canvas/SlotB", 8);
    EXPECT_TRUE(r.ok) << r.error;
    // Comparing the whole list also proves that the drop was delivered exactly once.
    EXPECT_EQ(s.dropped, std::vector<std::string>{"Chip"});
    Vec2 chip = UiDriver::CentreOf(*s.ui.Find("Canvas/SlotA/Chip"));
    EXPECT_NEAR(chip.x, 1700, 1e-3);
    EXPECT_NEAR(chip.y, 100, 1e-3);
}

// Takes 0.05 s at 0.02 s a frame as two full frames and a last one of 0.01 s. A frame length of 0
// gives a single frame for the whole span, and a span of 0 runs no frame. Sixty steps of 1/60 must
// not leave a rounding remainder that becomes a 61st frame.
TEST(HeadlessPlatform, AdvanceRunsWholeFramesWithAShorterLastOne) {
    struct Case {
        double seconds, frameDt;
        int frames;
        double lastDelta;
    };
    const Case cases[] = {
        {1.0, 1.0 / 60, 60, 1.0 / 60},
        {0.05, 0.02, 3, 0.01},
        {0.5, 0, 1, 0.5},
        {0, 0.02, 0, 0},
    };
    for (const Case& c : cases) {
        HeadlessPlatform platform;
        int frames = platform.Advance(c.seconds, c.frameDt);
        EXPECT_EQ(frames, c.frames) << c.seconds << "/" << c.frameDt;
        EXPECT_NEAR(platform.engine().Time().time, c.seconds, 1e-9);
        EXPECT_EQ(platform.engine().Time().frameCount, static_cast<uint64_t>(c.frames));
        // With no frame run there is no last delta to compare.
        if (c.frames > 0) {
            EXPECT_NEAR(platform.engine().DeltaTime(), c.lastDelta, 1e-6);
        }
    }
    HeadlessPlatform platform;
    EXPECT_EQ(platform.engine().services().clipboard, &platform.clipboard());
}

} // namespace
} // namespace platform
