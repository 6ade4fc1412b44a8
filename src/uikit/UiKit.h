#pragma once
// UiKit: the few building blocks every screen of the client is made of, so
// that all of them share one look: a dark room, felt green, gold accents and
// high-contrast text on rounded panels and buttons from the art library.
// Positions are anchored positions in the parent (y grows upwards, the
// centre is 0,0) in reference pixels of the 1920x1080 screen.

#include "platform/Math.h"
#include "platform/Picture.h"
#include "platform/ui/InputField.h"

#include <functional>
#include <string>
#include <string_view>

namespace platform {
class Button;
class Image;
class Node;
class Text;
class Toggle;
}

class UiKit {
public:
    using PictureSource = std::function<platform::PictureRef(std::string_view)>;

    static constexpr platform::Color kNight = platform::Color::Rgb(0x0e1116);
    static constexpr platform::Color kSlate = platform::Color::Rgb(0x1c222b);
    static constexpr platform::Color kFelt = platform::Color::Rgb(0x14532d);
    static constexpr platform::Color kGold = platform::Color::Rgb(0xf2c14e);
    static constexpr platform::Color kPale = platform::Color::Rgb(0xf4f1e8);
    static constexpr platform::Color kMuted = platform::Color::Rgb(0xa9b2bd);
    static constexpr platform::Color kInk = platform::Color::Rgb(0x15171c);

    // Pictures may be missing (tests without the art library): then plain
    // colour blocks stand in.
    explicit UiKit(PictureSource pictures) : pictures_(std::move(pictures)) {}

    platform::PictureRef Picture(std::string_view name) const;

    // A plain node placed in its parent.
    static platform::Node* Place(platform::Node* parent, std::string name, platform::Vec2 position,
                                 platform::Vec2 size);
    // A node filling its parent.
    static platform::Node* Fill(platform::Node* parent, std::string name);

    platform::Image* Picture(platform::Node* node, std::string_view picture, platform::Color fallback) const;
    platform::Node* Panel(platform::Node* parent, std::string name, platform::Vec2 position, platform::Vec2 size,
                          std::string_view picture = "panel_dark") const;
    // A screen-filling dark veil that catches the pointer, with a panel on it.
    platform::Node* Popup(platform::Node* parent, std::string name, platform::Vec2 size, std::string_view title) const;
    static platform::Text* Label(platform::Node* parent, std::string name, std::string text, platform::Vec2 position,
                                 platform::Vec2 size, int fontSize, platform::Color color = kPale,
                                 bool bold = false);
    // A button with its label as the first child ("Label").
    platform::Button* Button(platform::Node* parent, std::string name, std::string label, platform::Vec2 position,
                             platform::Vec2 size = {360, 96}, std::string_view picture = "button_gold") const;
    // A caption above an input field ("<name>" holds the field, with
    // "<name>/Text" and "<name>/Placeholder").
    platform::InputField* Field(platform::Node* parent, std::string name, std::string caption,
                                std::string placeholder, platform::Vec2 position, float width = 620,
                                platform::InputField::ContentType type = platform::InputField::ContentType::Standard,
                                bool password = false) const;
    // A switch with a caption on its left; its check mark is "<name>/Check".
    platform::Toggle* Toggle(platform::Node* parent, std::string name, std::string caption,
                             platform::Vec2 position) const;
    // "Nothing here yet" over `view` while `rows` (inside it) holds no row;
    // the note is "<view>/Empty".
    static void AddEmptyNote(platform::Node* view, platform::Node* rows);
    platform::Image* Icon(platform::Node* parent, std::string name, std::string_view picture, platform::Vec2 position,
                          platform::Vec2 size) const;

private:
    PictureSource pictures_;
};
