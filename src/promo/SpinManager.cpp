/*
 * Connects the bonus wheel to the server. Awake hands the wheel two callbacks, one to ask for a
 * draw and one to report a won prize, and each activation asks for the free spin state. Every
 * request runs as a task that suspends until its reply, so the wheel is checked again before the
 * reply is applied to it.
 */
#include "promo/SpinManager.h"

#include "net/ClientSeed.h"
#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "promo/BonusWheel.h"
#include "shell/ToastManager.h"

#include <charconv>

namespace {

// The whole text must be one number in range: "250" gives 250, while "250 ", "2.5", an empty text
// or an overflow gives nothing.
std::optional<int32_t> ParseInt32(const std::string& text) {
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Zero is accepted and means due now; a negative wait is refused.
std::optional<int64_t> ParseSeconds(const std::string& text) {
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

} // namespace

void SpinManager::Awake() {
    if (!wheel) return;
    // The callbacks are kept by the wheel, so they hold a handle and do nothing once this manager
    // is gone.
    const platform::Handle<SpinManager> self(this);
    wheel->SpinManager.requestSpin = [self] {
        if (self) self->RequestSpin();
    };
    wheel->SpinManager.onFreeSpinWon = [self] {
        if (self) self->SpinWin();
    };
}

void SpinManager::OnEnable() {
    // Until the prizes have arrived once (each load attaches one more award
    // action to every sector, so they are applied only once).
    if (!wheel || !wheel->RewardsSet()) LoadSpinData();
    LoadSpinState();
}

void SpinManager::LoadSpinData() { StartTask(LoadTask(this)); }
void SpinManager::LoadSpinState() { StartTask(StateTask(this)); }
void SpinManager::RequestSpin() { StartTask(SpinTask(this)); }

void SpinManager::SpinWin() {
    if (!wheel) return;
    // The amount is read now and passed by value, so a later award cannot change this report.
    StartTask(ReportTask(this, wheel->currentAwardCoins));
}

platform::Task<> SpinManager::LoadTask(SpinManager* self) {
    Form form;
    auto body = co_await ServerRequest::Post(*self, GameAPIs::getSpinValuesAPi, std::move(form));
    // A failed load leaves RewardsSet false, so the next activation tries again.
    if (!body) co_return;
    auto reply = platform::FromJson<SpinData>(*body);
    if (!reply || !self->wheel) co_return;
    auto& sectors = self->wheel->Sectors;
    // Prizes are matched to sectors by position, not by id, and the shorter list sets the limit.
    for (size_t k = 0; k < reply->data.size() && k < sectors.size(); ++k) {
        auto amount = ParseInt32(reply->data[k].amount);
        // A prize that is not an integer ends the list: the sectors before it
        // keep their new prizes, the rest their own.
        if (!amount) break;
        sectors[k].RewardValue = *amount;
    }
    // Comes after the loop because the wheel copies each RewardValue into its callback here.
    self->wheel->SetSpinRewards();
}

platform::Task<> SpinManager::ReportTask(SpinManager* self, int32_t amount) {
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    form.AddField("amount", std::to_string(amount));
    co_await ServerRequest::Post(*self, GameAPIs::spinWinAPi, std::move(form));
}

// A failed or unsuccessful reply changes nothing on the wheel. A due of "1" wins over
// seconds_left, and if neither is usable the earlier state stays.
platform::Task<> SpinManager::StateTask(SpinManager* self) {
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    auto body = co_await ServerRequest::Post(*self, GameAPIs::baseUrl + kStatePath, std::move(form));
    if (!body || !self->wheel) co_return;
    auto reply = platform::FromJson<SpinState>(*body);
    if (!reply || reply->status != "success") co_return;
    auto left = ParseSeconds(reply->seconds_left);
    if (reply->due == "1") self->wheel->SetFreeSpinDue(0);
    else if (left) self->wheel->SetFreeSpinDue(*left);
}

platform::Task<> SpinManager::SpinTask(SpinManager* self) {
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    // Mixed into the draw the server committed to before.
    if (std::string seed = ClientSeed::Current(); !seed.empty()) form.AddField("client_seed", seed);
    auto body = co_await ServerRequest::Post(*self, GameAPIs::baseUrl + kSpinPath, std::move(form));
    if (!self->wheel) co_return;
    auto reply = body ? platform::FromJson<SpinDraw>(*body) : std::nullopt;
    if (!reply) {
        // Unanswered: the server may still have drawn, so ask again what is due.
        self->wheel->SpinRefused();
        self->LoadSpinState();
        co_return;
    }
    auto sector = ParseInt32(reply->sector);
    auto prize = ParseInt32(reply->amount);
    // TurnToSector stands last in the condition because it starts the turn, so both numbers must
    // have been read before it runs.
    if (reply->status == "success" && sector && prize && self->wheel->TurnToSector(*sector, *prize)) {
        // Must follow TurnToSector, whose Spin sets a deadline from the local interval; this
        // replaces it with the server's, such as 3600 seconds instead of the default 10.
        if (auto left = ParseSeconds(reply->seconds_left)) self->wheel->SetFreeSpinDue(*left);
        co_return;
    }
    ToastManager::Error(reply->status == "success" ? std::string("The wheel could not turn, please try again")
                                                   : reply->message);
    self->wheel->SpinRefused();
    // The wait is taken from the refusal only when it says "0" for due and gives a readable time;
    // otherwise the state is asked for again.
    if (auto left = ParseSeconds(reply->seconds_left); left && reply->due == "0") self->wheel->SetFreeSpinDue(*left);
    else self->LoadSpinState();
}
