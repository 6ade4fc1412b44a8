/*
 * Checks how long toasts stay up, which picture they use and that a single manager survives scene
 * loads. The scene builds the strip and the short panel hidden and hands them to the manager, and
 * Run then moves time in steps of 0.01 s. Toasts are raised through static calls and the manager
 * is held in a shared instance, so one scene must be gone before the next is built.
 */
#include "shell/ToastManager.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

struct ToastScene {
    Engine engine;
    ToastManager* toasts = nullptr;
    Node* strip = nullptr;
    Node* shortPanel = nullptr;
    Image* background = nullptr;
    PictureRef red = std::make_shared<Picture>(1, 1, "red");
    PictureRef green = std::make_shared<Picture>(1, 1, "green");

    ToastScene() {
        engine.Build([&] {
            Node* root = engine.CreateRoot("Toasts");
            strip = root->CreateChild("ErrorMessage");
            background = strip->CreateChild("Background")->AddComponent<Image>();
            auto* text = strip->CreateChild("Text")->AddComponent<Text>();
            shortPanel = root->CreateChild("Short");
            auto* shortText = shortPanel->CreateChild("Text")->AddComponent<Text>();
            strip->SetActive(false);
            shortPanel->SetActive(false);
            toasts = root->AddComponent<ToastManager>();
            toasts->errorMessage = strip;
            toasts->errorTxt = text;
            toasts->shortmessagePanel = shortPanel;
            toasts->shorterrorTxt = shortText;
            toasts->red = red;
            toasts->green = green;
        });
    }
    // Clears the shared instance, since the next scene's manager would otherwise count as a later
    // copy and remove itself.
    ~ToastScene() { ToastManager::instance.Reset(); }

    void Run(double seconds) {
        // Adding 0.5 rounds to the nearest frame: 1.95 s gives 195 steps even if the product lands
        // just below 195.
        for (int i = 0, n = static_cast<int>(seconds * 100 + 0.5); i < n; ++i) engine.Frame(0.01);
    }
    std::string StripText() const { return strip->Find("Text")->GetComponent<Text>()->text; }
};

TEST(ToastManager, ErrorStripIsRedOrGreenAndHidesAfterTwoSeconds) {
    for (bool success : {false, true}) {
        ToastScene s;
        ToastManager::Error("x", success);
        EXPECT_TRUE(s.strip->ActiveSelf());
        EXPECT_EQ(s.StripText(), "x");
        EXPECT_EQ(s.background->sprite, success ? s.green : s.red);
        // Looks at 1.95 s and then at 2.05 s, either side of the 2 s limit, so the exact frame of
        // hiding doesn't matter.
        s.Run(1.95);
        EXPECT_TRUE(s.strip->ActiveSelf());
        s.Run(0.1);
        EXPECT_FALSE(s.strip->ActiveSelf());
    }
}

TEST(ToastManager, ShortMessageHidesAfterOneAndAHalfSeconds) {
    ToastScene s;
    ToastManager::Short("copied to clipboard");
    s.Run(1.45);
    EXPECT_TRUE(s.shortPanel->ActiveSelf());
    s.Run(0.1);
    EXPECT_FALSE(s.shortPanel->ActiveSelf());
}

TEST(ToastManager, ASecondToastGoesWhenTheFirstOnesHideComesDue) {
    ToastScene s;
    ToastManager::Error("first");
    s.Run(1.5);
    ToastManager::Error("second");
    EXPECT_EQ(s.StripText(), "second");
    // The first toast's timer keeps running: at 1.95 s the strip still shows, and by 2.05 s it is
    // hidden, although the second text has been up for just 0.55 s.
    s.Run(0.45);
    EXPECT_TRUE(s.strip->ActiveSelf());
    s.Run(0.1);
    EXPECT_FALSE(s.strip->ActiveSelf());
}

TEST(ToastManager, ALaterCopyRemovesItselfAndTheFirstSurvivesSceneLoads) {
    ToastScene s;
    // This copy has none of its panels assigned, yet must still remove itself within the five
    // frames run below.
    s.engine.RegisterScene("Main", [](Engine& e) { e.CreateRoot("Another")->AddComponent<ToastManager>(); });
    s.engine.LoadScene("Main");
    s.Run(0.05);
    EXPECT_EQ(ToastManager::instance.Get(), s.toasts);
    EXPECT_EQ(s.engine.Find("Another"), nullptr);
    EXPECT_NE(s.engine.Find("Toasts"), nullptr);
}

} // namespace
