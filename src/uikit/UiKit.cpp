/*
 * Builds the screens' widgets by creating nodes under a given parent and adding components to
 * them. Place and Fill make bare nodes, the two Picture overloads look art up and put it on a
 * node, and the larger builders combine these with Label. Later children draw over earlier ones,
 * so the order of calls inside a builder matters, and child names such as "Label" are used for
 * lookups. The kit's only state is its picture source; it keeps no reference to what it builds.
 */
#include "uikit/UiKit.h"

#include "uikit/EmptyListNote.h"

#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

using platform::Color;
using platform::Node;
using platform::Vec2;

// Null when no source was given; the overload below then falls back to a plain colour.
platform::PictureRef UiKit::Picture(std::string_view name) const {
    return pictures_ ? pictures_(name) : nullptr;
}

Node* UiKit::Place(Node* parent, std::string name, Vec2 position, Vec2 size) {
    Node* n = parent->CreateChild(std::move(name));
    n->rect.anchoredPosition = position;
    n->rect.sizeDelta = size;
    return n;
}

// The anchors span the whole parent, so a zero sizeDelta means exactly the parent's size, even
// after a resize.
Node* UiKit::Fill(Node* parent, std::string name) {
    Node* n = parent->CreateChild(std::move(name));
    n->rect.anchorMin = {0, 0};
    n->rect.anchorMax = {1, 1};
    n->rect.sizeDelta = {0, 0};
    return n;
}

platform::Image* UiKit::Picture(Node* node, std::string_view picture, Color fallback) const {
    auto* image = node->AddComponent<platform::Image>();
    image->sprite = Picture(picture);
    // Tinted only without a sprite, so real art keeps its own colours.
    if (!image->sprite) image->color = fallback;
    return image;
}

Node* UiKit::Panel(Node* parent, std::string name, Vec2 position, Vec2 size, std::string_view picture) const {
    Node* n = Place(parent, std::move(name), position, size);
    Picture(n, picture, kSlate);
    return n;
}

// Returns the veil, not the panel: toggling it hides the whole popup, while content belongs under
// its "Panel" child. For a height of 800 the title sits at y 340, 60 below the top edge.
Node* UiKit::Popup(Node* parent, std::string name, Vec2 size, std::string_view title) const {
    Node* veil = Fill(parent, std::move(name));
    veil->AddComponent<platform::Image>()->color = Color::Rgb(0x05070a, 0.78f);
    Node* panel = Panel(veil, "Panel", {0, 0}, size);
    Label(panel, "Title", std::string(title), {0, size.y / 2 - 60}, {size.x - 80, 70}, 46, kGold, true);
    return veil;
}

platform::Text* UiKit::Label(Node* parent, std::string name, std::string text, Vec2 position, Vec2 size,
                             int fontSize, Color color, bool bold) {
    auto* t = Place(parent, std::move(name), position, size)->AddComponent<platform::Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->color = color;
    t->bold = bold;
    t->alignment = platform::TextAnchor::MiddleCenter;
    // Keeps the text from taking clicks meant for the button or field under it.
    t->raycastTarget = false;
    return t;
}

platform::Button* UiKit::Button(Node* parent, std::string name, std::string label, Vec2 position, Vec2 size,
                                std::string_view picture) const {
    Node* n = Place(parent, std::move(name), position, size);
    Picture(n, picture, picture == "button_gold" ? kGold : kSlate);
    bool dark = picture == "button_gold";
    auto* text = Label(n, "Label", std::move(label), {0, 2}, {size.x - 24, size.y - 12}, 36, dark ? kInk : kPale, true);
    // Long labels shrink from 36 down to 18 to fit the box, which is 336x84 for the default size.
    text->autoSize = true;
    text->fontSizeMin = 18;
    text->fontSizeMax = 36;
    return n->AddComponent<platform::Button>();
}

platform::InputField* UiKit::Field(Node* parent, std::string name, std::string caption, std::string placeholder,
                                   Vec2 position, float width, platform::InputField::ContentType type,
                                   bool password) const {
    // The caption's name is derived before `name` is moved into the field's node below.
    Label(parent, name + "Caption", std::move(caption), {position.x, position.y + 58}, {width, 36}, 26, kMuted)
        ->alignment = platform::TextAnchor::MiddleLeft;
    Node* n = Place(parent, std::move(name), position, {width, 78});
    Picture(n, "input_field", kInk);
    // A password field keeps room on its right for its SHOW switch.
    const float textWidth = password ? width - 170 : width - 40;
    // At width 620 a password text is 450 wide and spans -290 to 160, clear of the SHOW button at
    // 180 to 300; a plain one spans -290 to 290.
    const float textX = password ? -65 : 0;
    // Created before both texts so the highlight lies behind them.
    Node* selection = Place(n, "Selection", {textX, 0}, {textWidth + 12, 56});
    auto* highlight = selection->AddComponent<platform::Image>();
    highlight->color = Color::Rgb(0x2f7de1, 0.45f);
    highlight->raycastTarget = false;
    highlight->SetEnabled(false);
    auto* hint = Label(n, "Placeholder", std::move(placeholder), {textX, 0}, {textWidth, 64}, 30,
                       Color::Rgb(0x6b7480));
    hint->alignment = platform::TextAnchor::MiddleLeft;
    auto* text = Label(n, "Text", "", {textX, 0}, {textWidth, 64}, 32, kPale);
    text->alignment = platform::TextAnchor::MiddleLeft;
    auto* field = n->AddComponent<platform::InputField>();
    field->contentType = type;
    field->inputType = password ? platform::InputField::InputType::Password : platform::InputField::InputType::Standard;
    field->textComponent = text;
    field->placeholder = hint;
    field->selectionHighlight = highlight;
    field->characterLimit = 40;
    if (password) {
        platform::Button* show = Button(n, "Show", "SHOW", {width / 2 - 70, 0}, {120, 58}, "button_dark");
        // Relies on the child name that Button() gives its label.
        platform::Text* caption = show->node().Find("Label")->GetComponent<platform::Text>();
        caption->fontSize = 22;
        // The click handler outlives this call, so it holds handles and checks them instead of
        // keeping raw pointers.
        platform::Handle<platform::InputField> fieldH(field);
        platform::Handle<platform::Text> captionH(caption);
        show->onClick.Subscribe([fieldH, captionH] {
            if (!fieldH) return;
            fieldH->SetPasswordShown(!fieldH->PasswordShown());
            if (captionH) captionH->text = fieldH->PasswordShown() ? "HIDE" : "SHOW";
        });
    }
    return field;
}

// At x 0 the caption spans -390 to -50 and the switch 45 to 195, so `position` is a point between
// them, not the switch's centre.
platform::Toggle* UiKit::Toggle(Node* parent, std::string name, std::string caption, Vec2 position) const {
    auto* text = Label(parent, name + "Caption", std::move(caption), {position.x - 220, position.y}, {340, 60}, 34,
                       kPale);
    text->alignment = platform::TextAnchor::MiddleLeft;
    Node* n = Place(parent, std::move(name), {position.x + 120, position.y}, {150, 70});
    Picture(n, "button_dark", kSlate);
    Node* check = Place(n, "Check", {0, 0}, {138, 58});
    // The check covers most of the switch and must let clicks through to it.
    Picture(check, "button_green", kFelt)->raycastTarget = false;
    // The state is written on the switch, over the check, whichever it is.
    auto* state = Label(n, "Label", "OFF", {0, 1}, {130, 52}, 24, kPale, true);
    auto* toggle = n->AddComponent<platform::Toggle>();
    toggle->graphic = check->GetComponent<platform::Image>();
    toggle->stateText = state;
    toggle->onText = "ON";
    toggle->offText = "OFF";
    return toggle;
}

platform::Image* UiKit::Icon(Node* parent, std::string name, std::string_view picture, Vec2 position,
                             Vec2 size) const {
    Node* n = Place(parent, std::move(name), position, size);
    auto* image = Picture(n, picture, kGold);
    // Makes `size` a box the picture fits into without being stretched.
    image->preserveAspect = true;
    return image;
}

void UiKit::AddEmptyNote(platform::Node* view, platform::Node* rows) {
    platform::Text* note = Label(view, "Empty", EmptyListNote::kText, {0, 0}, {700, 60}, 30, kMuted);
    // The watcher sits on the view because a hidden note would stop its own updates and never
    // return. The note must also stay outside `rows`, or it would count as a row and hide itself.
    auto* watch = view->AddComponent<EmptyListNote>();
    watch->rows = rows;
    watch->note = &note->node();
}
