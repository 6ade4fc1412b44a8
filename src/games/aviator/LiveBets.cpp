/*
 * Fills a fixed set of table rows from two server lists, the running period's bets and the day's
 * top wins. Watch and OnEnable start a Poll coroutine that posts the last version seen, stores the
 * reply in live_ and posts again, while FetchTop makes a single request. Raising generation_ is
 * what retires an older Poll: it stops at its next check. top_ decides which list may touch the
 * rows, so live_ stays current while the wins are on show.
 */
#include "games/aviator/LiveBets.h"

#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/Node.h"
#include "platform/TaskScheduler.h"
#include "platform/ui/Text.h"

#include <charconv>

namespace {

std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

} // namespace

void LiveBets::OnEnable() {
    if (period_ > 0) StartTask(Poll(++generation_));
}

// A request still held when the list goes away is dropped when it answers.
void LiveBets::OnDisable() { ++generation_; }

void LiveBets::Watch(int64_t periodId) {
    // Naming the same period again leaves the running request alone. For a new one version_ goes
    // to -1, which makes Poll leave the version out of its first request.
    if (periodId == period_) return;
    period_ = periodId;
    version_ = -1;
    live_.clear();
    if (!top_) Fill(live_);
    // The last period's held request is left to answer into nothing.
    if (IsActiveAndEnabled()) StartTask(Poll(++generation_));
}

void LiveBets::ShowLive() {
    top_ = false;
    if (title) title->text = "LIVE BETS";
    Fill(live_);
}

void LiveBets::ShowTopWins() {
    top_ = true;
    if (title) title->text = "TOP WINS TODAY";
    Fill({});
    StartTask(FetchTop());
}

platform::Task<> LiveBets::Poll(int generation) {
    while (generation == generation_ && period_ > 0) {
        Form form;
        form.AddField("period_id", period_);
        if (version_ >= 0) form.AddField("version", version_);
        auto body = co_await ServerRequest::Post(*this, GameAPIs::baseUrl + kLivePath, std::move(form));
        // The wait may have outlived the period or the enabled state, so a stale reply is dropped
        // before it can overwrite version_ or live_.
        if (generation != generation_) break;
        if (!body) {
            co_await platform::WaitSeconds(kRetrySeconds);
            continue;
        }
        auto list = platform::FromJson<List>(*body);
        if (!list || list->status != "success") {
            co_await platform::WaitSeconds(kRetrySeconds);
            continue;
        }
        version_ = list->version;
        live_ = std::move(list->bets);
        if (!top_) Fill(live_);
    }
}

platform::Task<> LiveBets::FetchTop() {
    auto body = co_await ServerRequest::Post(*this, GameAPIs::baseUrl + kTopPath, Form());
    if (body) OnTop(*body);
}

void LiveBets::OnLive(const std::string& reply) {
    auto list = platform::FromJson<List>(reply);
    if (!list || list->status != "success") return;
    version_ = list->version;
    live_ = std::move(list->bets);
    if (!top_) Fill(live_);
}

void LiveBets::OnTop(const std::string& reply) {
    auto list = platform::FromJson<List>(reply);
    // The rows may have gone back to the live list while the request was out; late wins are then
    // dropped.
    if (!list || list->status != "success" || !top_) return;
    Fill(list->wins);
}

void LiveBets::Fill(const std::vector<Bet>& bets) {
    // Runs over the rows, not the bets: bets beyond the last row are not shown, and rows beyond
    // the last bet are blanked, so Fill({}) clears the table.
    for (size_t i = 0; i < rows.size(); ++i) {
        const Bet* bet = i < bets.size() ? &bets[i] : nullptr;
        const std::string cells[4] = {bet ? bet->name : "", bet ? bet->stake : "",
                                      bet ? (bet->cash_out.empty() ? "-" : bet->cash_out + "x") : "",
                                      bet ? OrDash(bet->win) : ""};
        for (int c = 0; c < 4; ++c)
            if (rows[i][c]) rows[i][c]->text = cells[c];
    }
}
