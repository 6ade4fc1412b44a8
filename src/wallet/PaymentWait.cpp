/*
 * Keeps one payment pending and asks the server about it until a success answer or a logout ends
 * the wait. Begin stores the transaction id, and a non-empty id is what marks a wait as running.
 * The timer, the window-focus event and CheckAgain all go through Check, which lets a single
 * request run at a time. A reply is compared with the current id before it may touch the panel,
 * because the wait can be stopped or replaced while the request is out.
 */
#include "wallet/PaymentWait.h"

#include "account/LoginManager.h"
#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/host/Host.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Text.h"
#include "shell/ToastManager.h"
#include "wallet/WalletManager.h"

#include <cmath>

namespace {
constexpr const char* kCheck = "CheckPayment";
}

void PaymentWait::Awake() {
    // A logout ends the wait: the next player has no part in this payment.
    platform::Handle<PaymentWait> waiting(this);
    logoutSubscription_ = LoginManager::loginOut.Subscribe([waiting] {
        if (waiting) waiting->Stop();
    });
    platform::Host* host = engine().services().host;
    if (!host) return;
    platform::Handle<PaymentWait> self(this);
    // The failure is reported by address, so one about another page leaves this panel alone.
    failedSubscription_ = host->openUrlFailed.Subscribe([self](std::string url) {
        if (self && self->Waiting() && url == self->address_) self->ShowAddress();
    });
    focusSubscription_ = host->windowFocused.Subscribe([self] {
        if (self && self->Waiting()) self->Check();
    });
    subscribed_ = true;
}

void PaymentWait::OnDestroy() {
    LoginManager::loginOut.Unsubscribe(logoutSubscription_);
    if (!subscribed_) return;
    if (platform::Host* host = engine().services().host) {
        host->openUrlFailed.Unsubscribe(failedSubscription_);
        host->windowFocused.Unsubscribe(focusSubscription_);
    }
}

void PaymentWait::Begin(std::string transactionId, std::string address, bool opened) {
    transactionId_ = std::move(transactionId);
    address_ = std::move(address);
    if (statusTxt) statusTxt->text = kWaitingText;
    if (addressTxt) addressTxt->text = address_;
    if (addressBox) addressBox->SetActive(false);
    if (panel) panel->SetActive(true);
    if (!opened) ShowAddress();
    Schedule();
}

void PaymentWait::CheckAgain() {
    if (!Waiting()) return;
    if (statusTxt) statusTxt->text = kWaitingText;
    Check();
    Schedule();
}

void PaymentWait::Schedule() {
    // 120 s / 5 s gives 24 checks, at 5 s to 120 s. The 25th tick finds the counter at 0, stops
    // the timer and changes the label; the id stays, so window focus and CheckAgain still check.
    checksLeft_ = static_cast<int>(std::lround(kWindowSeconds / kPeriodSeconds));
    // Drops the running timer first, so a restart does not leave two timers counting down the same
    // checksLeft_.
    CancelInvoke(kCheck);
    InvokeRepeating(kCheck, kPeriodSeconds, kPeriodSeconds, [this] {
        if (checksLeft_-- <= 0) {
            CancelInvoke(kCheck);
            if (statusTxt) statusTxt->text = kStillWaitingText;
            return;
        }
        Check();
    });
}

void PaymentWait::CopyAddress() {
    if (platform::Clipboard* clipboard = engine().services().clipboard) clipboard->SetText(address_);
    ToastManager::Short("copied to clipboard");
}

void PaymentWait::Stop() {
    CancelInvoke(kCheck);
    // The empty id ends the wait and also makes a reply still under way fail the comparison in
    // CheckTask.
    transactionId_.clear();
    address_.clear();
    if (panel) panel->SetActive(false);
}

void PaymentWait::ShowAddress() {
    if (addressBox) addressBox->SetActive(true);
}

void PaymentWait::Check() {
    if (!Waiting()) return;
    // The balances too, so chips credited meanwhile show whatever the check says.
    if (WalletManager::instance) WalletManager::instance->LoadChipsFromServer();
    if (inFlight_) return;
    inFlight_ = true;
    StartTask(CheckTask(this, transactionId_));
}

platform::Task<> PaymentWait::CheckTask(PaymentWait* self, std::string transactionId) {
    Form form;
    form.AddField("transaction_id", transactionId);
    auto body = co_await ServerRequest::Post(*self, GameAPIs::transectionAPi, std::move(form));
    // Cleared before the early returns, so a failed or outdated reply does not block later checks.
    self->inFlight_ = false;
    // A newer wait (or none) has taken over meanwhile.
    if (!body || self->transactionId_ != transactionId) co_return;
    auto reply = platform::FromJson<CheckData>(*body);
    if (!reply) co_return;
    if (reply->status == "success") {
        self->Stop();
        ToastManager::Error(reply->message, true);
        if (WalletManager::instance) WalletManager::instance->LoadChipsFromServer();
        co_return;
    }
    if (self->statusTxt && !reply->message.empty()) self->statusTxt->text = reply->message;
}
