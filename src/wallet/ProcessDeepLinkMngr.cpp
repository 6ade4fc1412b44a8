/*
 * Turns a deep link into a server check of the transaction id held by ShopManager. Awake claims
 * the single instance, subscribes to the host's event and then handles a launch link through the
 * same OnDeepLinkActivated. OnDestroy gives up the subscription and the claim.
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

void ProcessDeepLinkMngr::Awake() {
    if (Instance && Instance.Get() != this) {
        engine().Destroy(&node());
        // A duplicate leaves before subscribing, so subscribed_ stays false and its OnDestroy
        // touches neither the first instance's subscription nor its claim.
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

void ProcessDeepLinkMngr::OnDeepLinkActivated(const std::string&) {
    PurchaseCallback();
    if (ShopManager::current) ShopManager::current->HidePanels();
}

// The id is copied into the task here, so a gateway opened while the check runs does not change
// what is asked.
void ProcessDeepLinkMngr::PurchaseCallback() { StartTask(CheckTask(this, ShopManager::GetID())); }

platform::Task<> ProcessDeepLinkMngr::CheckTask(ProcessDeepLinkMngr* self, std::string transactionId) {
    Form form;
    form.AddField("transaction_id", transactionId);
    auto body = co_await ServerRequest::Post(*self, GameAPIs::transectionAPi, std::move(form));
    if (!body) co_return;
    // The flag silences one reply: clearing it lets the next check show its toast again.
    if (GameManager::isColorGameOpen) {
        GameManager::isColorGameOpen = false;
        co_return;
    }
    auto reply = platform::FromJson<ShopData>(*body);
    if (!reply) co_return;
    ToastManager::Error(reply->message, reply->status == "success");
}
