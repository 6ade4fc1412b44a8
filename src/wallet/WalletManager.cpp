/*
 * Fetches the player's balances in a task and writes them through GameAPIs. LoadChipsFromServer
 * checks the limit, takes a ticket and a start number, and hands both to LoadChipsData, which
 * posts the phone, parses the answer and lets StoreReply write the figures. The counter is shared
 * between the manager and its tickets, so a ticket released after the manager is gone still has a
 * valid counter to lower.
 */
#include "wallet/WalletManager.h"

#include "account/LoginManager.h"
#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/std/FloatChars.h"
#include "platform/std/Rounding.h"

#include <charconv>
#include <cmath>

WalletManager::LoadTicket::LoadTicket(std::shared_ptr<int> counter) : counter_(std::move(counter)) { ++*counter_; }

WalletManager::LoadTicket::~LoadTicket() {
    // A moved-from ticket has no counter, so handing the ticket on to the task frame still lowers
    // the count just once.
    if (counter_) --*counter_;
}

void WalletManager::Awake() {
    if (instance && instance.Get() != this) {
        // The main scene is back (a finished card match stopped the time).
        engine().SetTimeScale(1);
        engine().Destroy(&node());
        return;
    }
    instance = this;
    engine().DontDestroyOnLoad(&node());
}

void WalletManager::OnEnable() {
    engine().SetTimeScale(1);
    platform::Handle<WalletManager> self(this);
    loginSubscription_ = LoginManager::loginSuccess.Subscribe([self] {
        if (self) self->LoadChipsFromServer();
    });
}

void WalletManager::OnDisable() {
    LoginManager::loginSuccess.Unsubscribe(loginSubscription_);
    loginSubscription_ = 0;
}

void WalletManager::OnDestroy() {
    // A duplicate removed by Awake also gets here and must not clear the handle of the manager
    // that stays.
    if (instance.Get() == this) instance.Reset();
}

void WalletManager::LoadChipsFromServer() {
    if (*inFlight_ >= kMaxInFlight) return;
    LoadTicket ticket(inFlight_);
    // Numbers start at 1, above the initial lastApplied_ of 0. If load 2 is applied first,
    // lastApplied_ becomes 2 and a late answer to load 1 is dropped.
    StartTask(LoadChipsData(this, ++lastStarted_, std::move(ticket)));
}

platform::Task<> WalletManager::LoadChipsData(WalletManager* self, uint64_t started, LoadTicket ticket) {
    // The ticket lives in the frame: the load counts until the frame ends.
    (void)ticket;
    Form form;
    form.AddField("phone", GameAPIs::GetUserPhone());
    auto body = co_await ServerRequest::Post(*self, GameAPIs::walatandchipsAPi, std::move(form));
    if (!body) co_return;
    auto reply = platform::FromJson<UserData>(*body);
    if (!reply) co_return;
    // An older load answering after a newer one was applied would put back
    // figures the server no longer holds.
    if (started <= self->lastApplied_) co_return;
    // A refused reply leaves lastApplied_ alone, so an older load still under way may be applied.
    if (StoreReply(*reply)) self->lastApplied_ = started;
}

std::optional<float> WalletManager::ParseBalance(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    float value = 0;
    auto [end, error] = platform::FromChars(text.data(), text.data() + text.size(), value);
    // Requiring the end of the text rejects partly numeric input such as "12abc".
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool WalletManager::StoreReply(const UserData& reply) {
    if (reply.status != "success") return false;
    auto winning = ParseBalance(reply.winning_wallet);
    auto bonus = ParseBalance(reply.bonus);
    auto freeze = ParseBalance(reply.freeze_wallet);
    auto wallet = ParseBalance(reply.wallet);
    if (!winning || !bonus || !freeze || !wallet) return false;
    GameAPIs::AddUserChips(*wallet);
    GameAPIs::AddUserPlayChips(*wallet + *winning);
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    GameAPIs::AddUserWinningChips(platform::RoundToEvenInt32(*winning));
    GameAPIs::AddUserbouns(platform::RoundToEvenInt32(*bonus));
    GameAPIs::SetUserUPId(reply.upi_id);
    GameAPIs::AddUserFreezChips(platform::RoundToEvenInt32(*freeze));
    return true;
}
