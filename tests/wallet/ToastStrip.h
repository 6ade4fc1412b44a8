/*
 * Puts a toast manager and a small node tree for it on the given engine, then reports what that
 * tree shows. The nodes live in the engine, so the engine must outlive any query on the strip.
 */
#pragma once
// A toast manager with its strip, for suites that assert what the player was
// told: the text, whether it shows, and whether it is green.

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/Picture.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/ToastManager.h"

#include <memory>
#include <string>

namespace wallettest {

struct ToastStrip {
    // Two separate objects of equal size: IsSuccess compares the reference, not the pixels.
    platform::PictureRef red = std::make_shared<platform::Picture>(1, 1, "red");
    platform::PictureRef green = std::make_shared<platform::Picture>(1, 1, "green");
    platform::Node* strip = nullptr;
    platform::Image* background = nullptr;
    platform::Text* text = nullptr;

    explicit ToastStrip(platform::Engine& engine) {
        engine.Build([&] {
            platform::Node* root = engine.CreateRoot("Toasts");
            strip = root->CreateChild("ErrorMessage");
            background = strip->CreateChild("Background")->AddComponent<platform::Image>();
            text = strip->CreateChild("Text")->AddComponent<platform::Text>();
            // Hidden at the start, so Shown turns true only once a toast has appeared.
            strip->SetActive(false);
            auto* toasts = root->AddComponent<ToastManager>();
            toasts->errorMessage = strip;
            toasts->errorTxt = text;
            toasts->red = red;
            toasts->green = green;
        });
    }
    // The shared instance would otherwise still refer to this strip's manager when the next test
    // starts.
    ~ToastStrip() { ToastManager::instance.Reset(); }

    bool Shown() const { return strip->ActiveSelf(); }
    std::string Text() const { return text->text; }
    bool IsSuccess() const { return background->sprite == green; }
};

} // namespace wallettest
