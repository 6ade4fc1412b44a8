#include "promo/SpinManager.h"

#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "promo/BonusWheel.h"

#include <charconv>

namespace {

std::optional<int32_t> ParseInt32(const std::string& text) {
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

void SpinManager::OnEnable() {
    // Until the prizes have arrived once (each load attaches one more award
    // action to every sector, so they are applied only once).
    if (!wheel || !wheel->RewardsSet()) LoadSpinData();
}

void SpinManager::LoadSpinData() { StartTask(LoadTask(this)); }

void SpinManager::SpinWin() {
    if (!wheel) return;
    StartTask(ReportTask(this, wheel->currentAwardCoins));
}

platform::Task<> SpinManager::LoadTask(SpinManager* self) {
    Form form;
    auto body = co_await ServerRequest::Post(*self, GameAPIs::getSpinValuesAPi, std::move(form));
    if (!body) co_return;
    auto reply = platform::FromJson<SpinData>(*body);
    if (!reply || !self->wheel) co_return;
    auto& sectors = self->wheel->Sectors;
    for (size_t k = 0; k < reply->data.size() && k < sectors.size(); ++k) {
        auto amount = ParseInt32(reply->data[k].amount);
        // A prize that is not an integer ends the list: the sectors before it
        // keep their new prizes, the rest their own.
        if (!amount) break;
        sectors[k].RewardValue = *amount;
    }
    self->wheel->SetSpinRewards();
}

platform::Task<> SpinManager::ReportTask(SpinManager* self, int32_t amount) {
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    form.AddField("amount", std::to_string(amount));
    co_await ServerRequest::Post(*self, GameAPIs::spinWinAPi, std::move(form));
}
