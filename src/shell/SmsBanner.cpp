/*
 * Builds the notification's nodes in code and feeds them from the inbox. Each frame Update empties
 * the inbox and passes the messages to Show in order, which writes the text, reveals the banner
 * and schedules its hiding. The component sits on the root and switches only the banner child on
 * and off, so its own node stays active while nothing is shown.
 */
#include "shell/SmsBanner.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/SmsInbox.h"

namespace {

platform::Text* Line(platform::Node* parent, std::string name, platform::Vec2 position, platform::Vec2 size,
                     int fontSize, platform::Color color, bool bold) {
    platform::Node* node = parent->CreateChild(std::move(name));
    node->rect.anchoredPosition = position;
    node->rect.sizeDelta = size;
    auto* text = node->AddComponent<platform::Text>();
    text->fontSize = fontSize;
    text->color = color;
    text->bold = bold;
    text->alignment = platform::TextAnchor::MiddleLeft;
    // Text, badge and background all ignore the pointer, so the banner never blocks the screen
    // under it.
    text->raycastTarget = false;
    return text;
}

} // namespace

SmsBanner* SmsBanner::Build(platform::Engine& engine, std::shared_ptr<SmsInbox> inbox) {
    platform::Node* root = engine.CreateRoot("SmsBanner");
    root->rect.anchorMin = {0, 0};
    root->rect.anchorMax = {1, 1};
    root->rect.sizeDelta = {0, 0};
    root->AddComponent<platform::Canvas>()->sortingOrder = 1000;
    engine.DontDestroyOnLoad(root);

    platform::Node* banner = root->CreateChild("Banner");
    // With the centre at 430 and a height of 150 the top edge lies at 505, which is 35 below the
    // top (540) of a 1080-high screen.
    banner->rect.anchoredPosition = {0, 430};
    banner->rect.sizeDelta = {1000, 150};
    auto* background = banner->AddComponent<platform::Image>();
    background->color = platform::Color::Rgb(0xf4f1e8, 0.97f);
    background->raycastTarget = false;
    platform::Node* badge = banner->CreateChild("Badge");
    badge->rect.anchoredPosition = {-430, 0};
    badge->rect.sizeDelta = {90, 90};
    auto* badgeImage = badge->AddComponent<platform::Image>();
    badgeImage->color = platform::Color::Rgb(0x14532d);
    badgeImage->raycastTarget = false;
    Line(banner, "Title", {60, 38}, {820, 44}, 28, platform::Color::Rgb(0x5b6470), true)->text = "MESSAGES  ·  now";
    platform::Text* text = Line(banner, "Text", {60, -22}, {820, 60}, 38, platform::Color::Rgb(0x15171c), false);
    banner->SetActive(false);

    auto* behaviour = root->AddComponent<SmsBanner>();
    behaviour->inbox = std::move(inbox);
    behaviour->banner = banner;
    behaviour->text = text;
    return behaviour;
}

void SmsBanner::Show(const std::string& message) {
    if (text) text->text = message;
    if (banner) banner->SetActive(true);
    // The pending hide has to go first: with messages at 0 s and 3 s, the first one's hide would
    // otherwise close the second at 5 s instead of 8 s.
    CancelInvoke("Hide");
    Invoke("Hide", kShownSeconds, [this] {
        if (banner) banner->SetActive(false);
    });
}

void SmsBanner::Update() {
    if (!inbox) return;
    // When several messages arrive within one frame, each overwrites the one before and the last
    // stays visible.
    for (std::string& message : inbox->Take()) Show(message);
}
