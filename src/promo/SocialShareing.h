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
// Scene-supplied: GameURL; preview (optional) shows the current text.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/json/JsonRecord.h"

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
    void Start() override;
};
