/*
 * Turns a return from a payment page into a status check and a toast. Awake keeps the first
 * instance across scenes, listens for links and handles the one the app was launched with. Each
 * link leads to one id, its own or the shop's, which CheckTask posts. The shop's panels close
 * without waiting for the answer.
 */
#include "wallet/ProcessDeepLinkMngr.h"

#include "lobby/GameManager.h"
#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/host/Host.h"
#include "shell/ToastManager.h"
#include "wallet/ShopManager.h"

#include <cctype>
#include <string_view>

void ProcessDeepLinkMngr::Awake() {
    // A later copy leaves before subscribing, so its OnDestroy neither unsubscribes nor resets
    // Instance.
    if (Instance && Instance.Get() != this) {
        engine().Destroy(&node());
        return;
    }
    Instance = this;
    engine().DontDestroyOnLoad(&node());
    platform::Host* host = engine().services().host;
    if (!host) return;
    platform::Handle<ProcessDeepLinkMngr> self(this);
    linkSubscription_ = host->deepLinkActivated.Subscribe([self](std::string url) {
        if (self) self->OnDeepLinkActivated(url);
    });
    subscribed_ = true;
    if (auto launch = host->LaunchLink(); launch && !launch->empty()) OnDeepLinkActivated(*launch);
}

void ProcessDeepLinkMngr::OnDestroy() {
    if (subscribed_)
        if (platform::Host* host = engine().services().host) host->deepLinkActivated.Unsubscribe(linkSubscription_);
    if (Instance.Get() == this) Instance.Reset();
}

void ProcessDeepLinkMngr::OnDeepLinkActivated(const std::string& url) {
    std::string linked = LinkTransactionId(url);
    // The link's id counts only while the shop has none of its own; once this run has opened a
    // gateway page, the shop's id is checked whatever the link carries.
    if (ShopManager::g.IsEmpty() && !linked.empty()) StartTask(CheckTask(this, linked));
    else PurchaseCallback();
    if (ShopManager::current) ShopManager::current->HidePanels();
}

// Walks the query pair by pair and judges the first transaction_id it meets; a misshapen value
// gives an empty result without looking further. For "?a=1&transaction_id=X" the first pass drops
// "a=1&" and the second tests X.
std::string ProcessDeepLinkMngr::LinkTransactionId(const std::string& url) {
    auto query = url.find('?');
    if (query == std::string::npos) return {};
    std::string_view rest = std::string_view(url).substr(query + 1);
    while (!rest.empty()) {
        auto end = rest.find('&');
        std::string_view pair = rest.substr(0, end);
        if (pair.starts_with("transaction_id=")) {
            std::string_view id = pair.substr(15);
            bool shaped = id.size() == 36;
            for (size_t i = 0; shaped && i < id.size(); ++i) {
                char c = id[i];
                // Groups of 8, 4, 4, 4 and 12 digits put the dashes at 8, 13, 18 and 23: 32 digits
                // and 4 dashes make 36.
                bool dash = i == 8 || i == 13 || i == 18 || i == 23;
                shaped = dash ? c == '-' : std::isxdigit(static_cast<unsigned char>(c)) != 0;
            }
            return shaped ? std::string(id) : std::string();
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return {};
}

void ProcessDeepLinkMngr::PurchaseCallback() { StartTask(CheckTask(this, ShopManager::GetID())); }

platform::Task<> ProcessDeepLinkMngr::CheckTask(ProcessDeepLinkMngr* self, std::string transactionId) {
    Form form;
    form.AddField("transaction_id", transactionId);
    auto body = co_await ServerRequest::Post(*self, GameAPIs::transectionAPi, std::move(form));
    if (!body) co_return;
    // Tested only after a body arrived, so a failed request leaves the flag set for the next
    // return.
    if (GameManager::isColorGameOpen) {
        GameManager::isColorGameOpen = false;
        co_return;
    }
    auto reply = platform::FromJson<ShopData>(*body);
    if (!reply) co_return;
    ToastManager::Error(reply->message, reply->status == "success");
}
