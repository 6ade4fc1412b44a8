/*
 * Keeps the text to be shared in GameURL and hands it to the host or the clipboard on request.
 * BounsRequest asks for the player's own text, and OnTextResponse puts it into GameURL, which the
 * share and copy methods read at the moment they are called.
 */
#include "promo/SocialShareing.h"

#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequestHelper.h"
#include "platform/Engine.h"
#include "platform/host/Host.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Text.h"
#include "shell/ToastManager.h"

void SocialShareing::Start() {
    started = true;
    // Saved before any reply can overwrite GameURL, so that OnEnable can restore it.
    sceneURL = GameURL;
    if (preview) preview->text = GameURL;
    BounsRequest();
}

void SocialShareing::OnEnable() {
    if (!started || loadedFor == GameAPIs::GetUserID()) return;
    // Restored before the request, so the former player's invite text is not shared while the new
    // one is loading.
    GameURL = sceneURL;
    if (preview) preview->text = GameURL;
    BounsRequest();
}

void SocialShareing::BounsRequest() {
    loadedFor = GameAPIs::GetUserID();
    auto channel = ServerRequestHelper::Create();
    platform::Handle<SocialShareing> self(this);
    channel->OnRequestComplete.Subscribe([self](std::string response, ServerRequestHelper::Tag) {
        if (self) self->OnTextResponse(response);
    });
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    channel->SendRequestToServer(std::move(form), GameAPIs::gameLinkAPi, this);
}

void SocialShareing::OnTextResponse(const std::string& response) {
    if (response.rfind("Error:", 0) == 0) return;
    auto reply = platform::FromJson<Data>(response);
    // A refusal carries its own message, which must not become the shared text.
    if (!reply || reply->status != "success") return;
    GameURL = reply->message;
    if (preview) preview->text = GameURL;
}

void SocialShareing::ShareOnWhatsApp() {
    if (platform::Host* host = engine().services().host) host->ShareText(GameURL, kShareTitle, "whatsapp");
}

void SocialShareing::ShareOnFb() {
    if (platform::Host* host = engine().services().host) host->ShareText(GameURL, kShareTitle, "");
}

void SocialShareing::CopyGameLin() {
    if (platform::Clipboard* clipboard = engine().services().clipboard) clipboard->SetText(GameURL);
    ToastManager::Short("copied to clipboard");
}
