/*
 * Sends the player's bets and turns the server's replies into labels, toasts and the win banner.
 * Each bet has a channel of its own, while the last results and the round's win each reuse one
 * made on first use. Replies come back through handles, so one that arrives after this component
 * is gone is ignored. For the banner, SpinningFor must name the round before ShowRoundWin asks
 * about it, because OnWinReply compares the two.
 */
#include "games/funtarget/SpinGameManager.h"

#include "games/funtarget/FunTargetCounter.h"
#include "net/CommitmentStore.h"
#include "net/GameAPIs.h"
#include "net/ServerRequestHelper.h"
#include "platform/Node.h"
#include "platform/ui/Text.h"
#include "shell/ToastManager.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace {

// Searching backwards from position 0 tests only the start of the text, so "Error:" further on in
// a reply does not count.
bool IsFailure(const std::string& reply) { return reply.rfind("Error:", 0) == 0; }

// The chips shown on a bet label; a label that holds no number counts as 0.
int64_t LabelValue(const std::string& text) {
    // from_chars leaves value alone when it finds no number, so this 0 stands.
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Makes a channel that passes its replies to one of the owner's methods for as long as the owner
// exists.
template <class Handler>
std::shared_ptr<ServerRequestHelper> Channel(SpinGameManager* owner, Handler handler) {
    auto channel = ServerRequestHelper::Create();
    channel->OnRequestComplete.Subscribe(
        [self = platform::Handle<SpinGameManager>(owner), handler](const std::string& reply, ServerRequestHelper::Tag) {
            if (self) (self.Get()->*handler)(reply);
        });
    return channel;
}

} // namespace

void SpinGameManager::OnEnable() { ShowLastResultsFromServer(); }

void SpinGameManager::OnDestroy() {
    // Only the two kept channels are detached here; a bet's channel is not stored, so its callback
    // relies on the handle check.
    if (resultsRequest_) resultsRequest_->RemoveAllListeners();
    if (winRequest_) winRequest_->RemoveAllListeners();
}

void SpinGameManager::SelectedBetFun(int bet) { Selectedbet = bet; }

void SpinGameManager::ShowOutlineBet(int j) {
    // All rings go off first, so at most one is lit; an index out of range leaves none.
    for (auto& outline : betOutline)
        if (outline) outline->SetActive(false);
    if (j >= 0 && static_cast<size_t>(j) < betOutline.size() && betOutline[j]) betOutline[j]->SetActive(true);
}

void SpinGameManager::PlaceBet(int number) {
    if ((bettingOpen && !bettingOpen()) || Selectedbet < kMinimumBet) return;
    // A channel per bet, so that its reply knows which chip to take back.
    auto channel = ServerRequestHelper::Create();
    // The amount is copied now because the player may choose another chip before the reply, and a
    // refusal must take back what was bet.
    channel->OnRequestComplete.Subscribe([self = platform::Handle<SpinGameManager>(this), number,
                                          amount = Selectedbet](const std::string& reply, ServerRequestHelper::Tag) {
        if (self) self->OnBetReply(number, amount, reply);
    });
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    form.AddField("amount", Selectedbet);
    form.AddField("number", number);
    channel->SendRequestToServer(std::move(form), GameAPIs::funTargetplaceBetApi, this);
}

void SpinGameManager::OnBetReply(int number, int amount, const std::string& reply) {
    if (IsFailure(reply)) return;
    // A reply that does not parse is neither a refusal nor a success: the label stays and only the
    // totals refresh.
    auto record = platform::FromJson<BetReply>(reply);
    if (record && record->status != "success") {
        if (!record->message.empty()) ToastManager::Error(record->message);
        // The chip the tap put on the number comes back off it.
        if (number >= 0 && static_cast<size_t>(number) < betShowText.size() && betShowText[number]) {
            // A label of 70 less a refused 50 leaves 20. The floor of 0 covers a label that
            // ResetBetTxt cleared before the reply came.
            platform::Text& label = *betShowText[number];
            label.text = std::to_string(std::max<int64_t>(0, LabelValue(label.text) - amount));
        }
    }
    if (record && record->status == "success") {
        // The reply names the round's commitment before its draw; VERIFY
        // checks the round's seed against it later.
        CommitmentStore::Shown("fun_target", record->round_id, record->hash);
        CommitmentStore::KeepShown("fun_target", record->round_id);
    }
    for (auto& counter : targetCounter)
        if (counter) counter->Refresh();
}

void SpinGameManager::BetShowTextFUN(int i) {
    if (i < 0 || static_cast<size_t>(i) >= betShowText.size() || !betShowText[i]) return;
    platform::Text& label = *betShowText[i];
    // The label's text is itself the running sum: "50" plus a chip of 20 becomes "70".
    label.text = std::to_string(LabelValue(label.text) + Selectedbet);
}

void SpinGameManager::ResetBetTxt() {
    for (auto& label : betShowText)
        if (label) label->text = "0";
}

void SpinGameManager::ShowLastResultsFromServer() {
    if (!resultsRequest_) resultsRequest_ = Channel(this, &SpinGameManager::OnLastResults);
    resultsRequest_->SendRequestToServer(Form(), GameAPIs::funTargetLastTenResultsApi, this);
    if (onResultsReload) onResultsReload();
}

void SpinGameManager::OnLastResults(const std::string& reply) {
    if (IsFailure(reply)) return;
    auto record = platform::FromJson<LastResult>(reply);
    if (!record) return;
    // More results than labels: the oldest ones have no place and are left out.
    size_t count = std::min(record->results.size(), LastTenresulttexts.size());
    // With fewer results than labels, the remaining labels keep their old text.
    for (size_t i = 0; i < count; ++i)
        if (LastTenresulttexts[i]) LastTenresulttexts[i]->text = record->results[i].win_number;
}

void SpinGameManager::ShowRoundWin() {
    // Takes down the earlier banner and its timer before asking, so an old win does not pass for
    // this round's.
    HideRoundWin();
    if (!winRequest_) winRequest_ = Channel(this, &SpinGameManager::OnWinReply);
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    winRequest_->SendRequestToServer(std::move(form), GameAPIs::funTargetWinBetApi, this);
}

// Shows the banner only if the reply is for the round given to SpinningFor. Both ids start at 0,
// so the test for a positive round keeps two unset ids from matching.
void SpinGameManager::OnWinReply(const std::string& reply) {
    if (IsFailure(reply)) return;
    auto record = platform::FromJson<WinReply>(reply);
    // Only the round just spun, and only a win: a loss shows nothing.
    if (!record || record->status != "success" || record->round_id != spunRound_ || spunRound_ <= 0) return;
    const std::string& won = record->win_bets;
    // "0", "0.00" and an empty text hold nothing but zeros and dots, so they are no win; "90" is
    // one, and a minus sign rules the text out.
    bool any = won.find_first_not_of("0.") != std::string::npos && won.find('-') == std::string::npos;
    if (!any || !winBanner) return;
    winBanner->text = "YOU WON " + won;
    winBanner->node().SetActive(true);
    Invoke("HideRoundWin", kWinShownSeconds, [this] { HideRoundWin(); });
}

void SpinGameManager::HideRoundWin() {
    // Cancels the pending timer by the name OnWinReply gave it, so a timer from an earlier banner
    // does not cut a newer one short.
    CancelInvoke("HideRoundWin");
    if (winBanner) winBanner->node().SetActive(false);
}

void SpinGameManager::Home() {
    // Nothing that touches this component may follow the call, since closeGame discards the screen
    // it belongs to.
    if (closeGame) closeGame();
}
