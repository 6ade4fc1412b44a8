/*
 * Fills two button lists from the server's support list, one coroutine and one request per list.
 * Each coroutine waits for the reply, checks its status and then adds the entries in reply order,
 * while each picture arrives later through a task of its own.
 */
#include "notices/GameSupport.h"

#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "notices/NoticePopupManager.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/host/Host.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

void GameSupport::Start() {
    LoadSupportMethods(content, btn);
    LoadSupportMethods(contentshop, btn);
}

void GameSupport::LoadSupportMethods(platform::Handle<platform::Node> ctn, ButtonTemplate button) {
    StartTask(LoadSupportFromServer(this, std::move(ctn), std::move(button)));
}

platform::Task<> GameSupport::LoadSupportFromServer(GameSupport* self, platform::Handle<platform::Node> ctn,
                                                    ButtonTemplate button) {
    Form form;
    // The raw self pointer may be used after the wait because the task belongs to this behaviour
    // and never resumes once that is disabled or destroyed.
    auto body = co_await ServerRequest::Post(*self, GameAPIs::gameSupportAPi, std::move(form));
    if (!body) co_return;
    auto reply = platform::FromJson<SupportData>(*body);
    if (!reply || reply->status != "success") co_return;
    for (const auto& entry : reply->data) {
        // The list node has a life of its own and may be gone after the wait. An unset shop list
        // also ends here, after its request was sent.
        if (!ctn || !button) co_return;
        self->AddEntry(*ctn, button, entry, reply->img_path);
    }
}

void GameSupport::AddEntry(platform::Node& ctn, const ButtonTemplate& button, const Data& entry,
                           const std::string& imgPath) {
    platform::Node* copy = engine().Build([&] { return button(ctn); });
    if (!copy) return;
    StartTask(NoticePopupManager::DownloadImage(this, imgPath + entry.img, copy->GetComponent<platform::Image>()));
    if (copy->ChildCount() > 0)
        if (auto* label = copy->GetChild(0)->GetComponent<platform::Text>()) label->text = entry.name;
    if (entry.link.empty()) return;
    if (auto* pressed = copy->GetComponent<platform::Button>()) {
        platform::Handle<GameSupport> self(this);
        // The link is copied because the parsed reply is gone by the time of a press.
        pressed->onClick.Subscribe([self, link = entry.link] {
            if (!self) return;
            if (platform::Host* host = self->engine().services().host) host->OpenUrl(link);
        });
    }
}
