/*
 * Taps toggles through the event system and checks their state, their checkmark and the order of
 * their change events, alone and in a ToggleGroup. Switches builds the toggles under one root and
 * appends each change to a shared log, so one comparison covers which events came, in what order,
 * and that no others did. Make leaves a toggle without a group; the group tests join it
 * afterwards.
 */
#include "UiScene.h"

#include "platform/ui/EventSystem.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using test::Panel;
using test::ScreenRoot;

struct Switches {
    Engine engine;
    Node* root = ScreenRoot(engine, "Canvas");
    std::vector<std::string> log;

    Toggle* Make(const std::string& name, Vec2 at) {
        Toggle* t = engine.Build([&] {
            // Spans 50 to the left and right of `at`, and 20 above and below; the checkmark's
            // centre lies 30 to the left, e.g. x 470 for a toggle at 500.
            Node* n = Panel(root, name, {100, 40}, at);
            Node* check = Panel(n, "Checkmark", {20, 20}, {20, 20});
            auto* toggle = n->AddComponent<Toggle>();
            toggle->graphic = Handle<Graphic>(check->GetComponent<Image>());
            return toggle;
        });
        // Captures this, so the fixture must stay where it is once a toggle exists.
        t->onValueChanged.Subscribe([this, name](bool on) { log.push_back(name + (on ? " on" : " off")); });
        return t;
    }
    void Tap(Vec2 p) {
        engine.Events().QueuePointerDown(p);
        engine.Events().QueuePointerUp(p);
        engine.Frame(0.016);
    }
};

TEST(UiToggle, ClickFlipsItAndShowsTheCheckmark) {
    Switches s;
    Toggle* music = s.Make("Music", {500, 500});
    Image* check = s.engine.Find("Canvas/Music/Checkmark")->GetComponent<Image>();
    EXPECT_FALSE(check->Enabled());
    s.Tap({500, 500});
    EXPECT_TRUE(music->IsOn());
    EXPECT_TRUE(check->Enabled());
    s.Tap({470, 500});  // on the checkmark itself
    EXPECT_FALSE(music->IsOn());
    music->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(check->Enabled());
    music->SetIsOn(true);  // no change, no call
    music->interactable = false;
    s.Tap({500, 500});
    EXPECT_TRUE(music->IsOn());
    // The setter without notify, the unchanged SetIsOn and the tap on a non-interactable toggle
    // leave no entry.
    EXPECT_EQ(s.log, (std::vector<std::string>{"Music on", "Music off"}));
}

TEST(UiToggle, GroupSwitchesTheOthersOffFirst) {
    struct Case {
        bool allowSwitchOff;
        std::vector<std::string> expected;
        bool depositOnAtEnd;
    };
    // Without allowSwitchOff the second tap on Deposit changes nothing and raises no event.
    const Case cases[] = {
        {false, {"Withdraw off", "Deposit on"}, true},
        {true, {"Withdraw off", "Deposit on", "Deposit off"}, false},
    };
    for (const Case& c : cases) {
        Switches s;
        auto* group = s.root->AddComponent<ToggleGroup>();
        group->allowSwitchOff = c.allowSwitchOff;
        Toggle* deposit = s.Make("Deposit", {300, 500});
        Toggle* withdraw = s.Make("Withdraw", {600, 500});
        // Switched on silently before it joins, so the log starts empty and the first tap finds a
        // member to switch off.
        withdraw->SetIsOnWithoutNotify(true);
        deposit->SetGroup(group);
        withdraw->SetGroup(group);
        s.Tap({300, 500});  // switch to deposit
        s.Tap({300, 500});  // and try to switch it off again
        EXPECT_EQ(s.log, c.expected) << c.allowSwitchOff;
        EXPECT_EQ(deposit->IsOn(), c.depositOnAtEnd);
        EXPECT_FALSE(withdraw->IsOn());
        EXPECT_EQ(group->FirstActiveToggle(), c.depositOnAtEnd ? deposit : nullptr);
    }
}

TEST(UiToggle, GroupSurvivesAMemberThatIsDestroyedByAListener) {
    Switches s;
    auto* group = s.root->AddComponent<ToggleGroup>();
    Toggle* a = s.Make("A", {300, 500});
    Toggle* b = s.Make("B", {600, 500});
    a->SetIsOnWithoutNotify(true);
    a->SetGroup(group);
    b->SetGroup(group);
    a->onValueChanged.Subscribe([&](bool on) {
        // Runs in the middle of B's own switch, when the group turns A off. B must then not report
        // itself on, and `b` dangles from here.
        if (!on) s.engine.DestroyImmediate(&b->node());
    });
    s.Tap({600, 500});
    EXPECT_EQ(s.log, (std::vector<std::string>{"A off"}));
    EXPECT_EQ(group->Toggles().size(), 1u);
    EXPECT_FALSE(group->AnyTogglesOn());
}

} // namespace
} // namespace platform
