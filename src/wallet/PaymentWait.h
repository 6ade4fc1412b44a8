#pragma once
// PaymentWait: the shop's "waiting for your payment" state after a gateway
// page was opened. The gateway tells the server itself, so the app need not
// be handed back by the page's link: while waiting it checks the transaction
// (and loads the wallet) every kPeriodSeconds for kWindowSeconds, and
// whenever the window comes to the front again. A check that answers "success" ends the wait with the
// server's message as a green toast and a wallet load; any other answer is
// shown on the panel and the wait goes on. When no browser could show the
// page (OpenUrl refused it, or the host reports that the browser failed),
// the panel shows the address with a button that copies it. A logout ends
// the wait.
//
// Scene-supplied: the panel, its status and address labels, the address box
// (hidden until needed).

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Task.h"
#include "platform/json/JsonRecord.h"

#include <string>

namespace platform {
class Node;
class Text;
}

class PaymentWait : public platform::Behaviour {
public:
    struct CheckData {
        std::string status, message;
        JSON_FIELDS(CheckData, status, message)
    };

    static constexpr double kPeriodSeconds = 5;
    static constexpr double kWindowSeconds = 120;
    static constexpr const char* kWaitingText = "We are waiting for your payment";
    static constexpr const char* kStillWaitingText = "Still waiting: press CHECK AGAIN once you have paid";

    platform::Handle<platform::Node> panel, addressBox;
    platform::Handle<platform::Text> statusTxt, addressTxt;

    // Starts waiting for `transactionId`; `opened` is false when the
    // browser refused the address at once.
    void Begin(std::string transactionId, std::string address, bool opened);
    // Checks now and waits another window.
    void CheckAgain();
    void CopyAddress();
    // Ends the wait and hides the panel.
    void Stop();
    bool Waiting() const { return !transactionId_.empty(); }
    const std::string& TransactionId() const { return transactionId_; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void ShowAddress();
    // Checks every kPeriodSeconds for the next kWindowSeconds.
    void Schedule();
    void Check();
    static platform::Task<> CheckTask(PaymentWait* self, std::string transactionId);

    std::string transactionId_, address_;
    int checksLeft_ = 0;
    bool inFlight_ = false;
    platform::SubscriptionId failedSubscription_ = 0, focusSubscription_ = 0, logoutSubscription_ = 0;
    bool subscribed_ = false;
};
