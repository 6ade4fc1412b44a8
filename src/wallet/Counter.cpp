#include "wallet/Counter.h"

#include "net/GameAPIs.h"
#include "platform/Node.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/std/Format.h"
#include "platform/ui/Text.h"
#include "wallet/WalletManager.h"

namespace {
constexpr const char* kRefresh = "Refresh";
}

void Counter::Awake() { text = node().GetComponent<platform::Text>(); }

// Game time, not accumulated frame times: summed float frame steps drift
// below the period and would stretch every fourth refresh by a frame.
// A label shown again writes the stored balance at once: until the first
// refresh it would still show whatever it held when it was hidden.
void Counter::OnEnable() {
    if (text) text->text = BalanceText();
    InvokeRepeating(kRefresh, interval, interval, [this] { Refresh(); });
}

// Scheduled calls outlive deactivation; a hidden label must not load.
void Counter::OnDisable() { CancelInvoke(kRefresh); }

void Counter::Refresh() {
    // The menu stays up behind the gate after a logout; its labels then ask
    // for nothing, since there is no player to load balances for.
    bool loggedIn = GameAPIs::Store() && GameAPIs::Store()->GetInt(GameAPIs::login_Done) == 1;
    if (loggedIn && WalletManager::instance) WalletManager::instance->LoadChipsFromServer();
    if (text) text->text = BalanceText();
}

std::string Counter::BalanceText() const {
    if (showbounsBalanece) return std::to_string(GameAPIs::GetUserBouns());
    if (showfreeChipalanece) return std::to_string(GameAPIs::GetUserFreezChips());
    if (showWinningBalanece) return std::to_string(GameAPIs::GetUserWinChips());
    if (showPlayableBalance) return platform::Format::FloatText(GameAPIs::GetUserPlayChips());
    return platform::Format::FloatText(GameAPIs::GetUserChips());
}
