#pragma once
// ProcessDeepLinkMngr: the return from a payment page. Every deep-link
// activation (and a launch link at start) sends the check of the current
// transaction id and closes the shop's panels. Where this run opened no
// gateway page (a cold start by the link, the id still all zero), the link's
// own `transaction_id` is checked instead. The
// reply shows as a toast, except when the return came from the colour-game
// site: then the lobby's flag is cleared and nothing is shown.
//
// A single instance that survives scene changes; later copies remove
// themselves.

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Task.h"
#include "platform/json/JsonRecord.h"

#include <string>

class ProcessDeepLinkMngr : public platform::Behaviour {
public:
    struct ShopData {
        std::string status, message;
        JSON_FIELDS(ShopData, status, message)
    };

    static inline platform::Handle<ProcessDeepLinkMngr> Instance;

    void PurchaseCallback();
    void OnDeepLinkActivated(const std::string& url);
    // The `transaction_id` query value of a link, when it is a transaction
    // id (36 characters of hex digits and dashes); else empty.
    static std::string LinkTransactionId(const std::string& url);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static platform::Task<> CheckTask(ProcessDeepLinkMngr* self, std::string transactionId);
    platform::SubscriptionId linkSubscription_ = 0;
    bool subscribed_ = false;
};
