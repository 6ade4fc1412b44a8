#pragma once
// SocialShareing: the invitation text and its sharing. At its first
// activation it asks the server for the player's invitation text (with their
// own invite code), which replaces the scene's GameURL on success; until
// then the scene's value is what gets shared.
//
// Sharing goes through the host: ShareOnWhatsApp to the messaging target
// "whatsapp" (on the desktop its web share page in the browser), ShareOnFb
// to the chooser with no particular target (on the desktop the text goes to
// the clipboard and a short toast says so), CopyGameLin straight to the
// clipboard with the toast "copied to clipboard".
//
// The text belongs to the player it was loaded for: shown again after another
// player has logged in, the scene's text comes back until the new player's
// arrives.
//
// Scene-supplied: GameURL; preview (optional) shows the current text.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/json/JsonRecord.h"

#include <cstdint>
#include <string>

namespace platform {
class Text;
}

class SocialShareing : public platform::Behaviour {
public:
    struct Data {
        std::string status;
        std::string message;
        JSON_FIELDS(Data, status, message)
    };

    static constexpr const char* kShareTitle = "Share via";

    std::string GameURL;
    platform::Handle<platform::Text> preview;

    void BounsRequest();
    void ShareOnWhatsApp();
    void ShareOnFb();
    void CopyGameLin();

    void OnTextResponse(const std::string& response);

protected:
    void OnEnable() override;
    void Start() override;

private:
    bool started = false;
    int32_t loadedFor = 0;
    std::string sceneURL;
};
