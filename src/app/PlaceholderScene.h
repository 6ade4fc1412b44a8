#pragma once
// PlaceholderScene: the "Placeholder" scene (--scene Placeholder), a sampler
// of the front end kept beside the real screens. It shows what the front end can do in the client's look (a
// dark table, gold accents): the generated pictures (cards, chips, an
// avatar), texts, and a button that plays the click sound and shows a short
// toast. The drive mode and the screenshot run against it too.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Picture.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
struct AudioClip;
class Engine;
class Node;
class Text;
}

class PlaceholderScene : public platform::Behaviour {
public:
    using PictureSource = std::function<platform::PictureRef(std::string_view)>;
    struct Assets {
        // May be empty: plain colour blocks then.
        PictureSource pictures;
        std::shared_ptr<const platform::AudioClip> click;
        std::string baseUrl;
    };

    static constexpr const char* Name = "Placeholder";
    static constexpr float ToastSeconds = 1.5f;

    static void Register(platform::Engine& engine, Assets assets);
    // A short soft click, for when the backend brings no clips.
    static std::shared_ptr<const platform::AudioClip> SynthesiseClick();
    // Shows text in the toast of the live scene, if there is one.
    static void ShowToast(std::string_view text);

    static inline platform::Handle<PlaceholderScene> instance;

    platform::Handle<platform::Node> toast;
    platform::Handle<platform::Text> toastText;
    platform::Handle<platform::Text> counterText;
    int presses = 0;
    std::shared_ptr<const platform::AudioClip> clickSound;

    void Press();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    float toastLeft_ = 0;
};
