/*
 * Tests queue replies on the transport, call into the manager or a panel, then run engine frames
 * until the answers have been handled. Everything is built inside engine.Build, and the labels and
 * the popup share one Menu root, created by whichever is asked for first. The balances sit behind
 * static GameAPIs calls and the manager behind a static instance, so state can outlast a fixture
 * and the destructor lets go of that instance.
 */
#pragma once
// The wallet on a scripted transport: toasts, the wallet manager under a
// persistent root, and the menu's two balance labels and the safe popup,
// built by the same builders the main scene uses.

#include "net/NetFixture.h"
#include "wallet/ToastStrip.h"

#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "uikit/UiKit.h"
#include "wallet/Counter.h"
#include "wallet/SafePopup.h"
#include "wallet/WalletManager.h"
#include "wallet/WalletPanels.h"

#include <string>
#include <vector>

namespace wallettest {

using platform::HttpResponse;
using platform::Node;

struct WalletFixture : nettest::NetFixture {
    ToastStrip toasts{engine};
    const UiKit kit{UiKit::PictureSource{}};
    WalletManager* manager = nullptr;
    Node* menu = nullptr;

    // Balance labels load only for a logged-in player.
    WalletFixture() { prefs.SetInt(GameAPIs::login_Done, 1); }

    // Runs before the engine in the base is destroyed, so the static instance is cleared while its
    // manager's engine still stands.
    ~WalletFixture() { WalletManager::instance.Reset(); }

    void BuildManager() {
        engine.Build([&] { manager = wallet::BuildWalletManager(*engine.CreateRoot("Services")); });
    }

    Counter* AddLabel(const std::string& name, wallet::Balance balance) {
        return engine.Build([&] {
            if (!menu) menu = engine.CreateRoot("Menu");
            return wallet::BuildBalanceLabel(*menu, kit, name, name, balance, {0, 0});
        });
    }

    SafePopup* AddSafe() {
        return engine.Build([&] {
            if (!menu) menu = engine.CreateRoot("Menu");
            return wallet::BuildSafePopup(*menu, kit);
        });
    }

    // Rounds to whole frames: 0.5 s gives 30 + 0.5, cut to 30. Less than half a frame runs none.
    void RunFor(double seconds) {
        int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) engine.Frame(1.0 / 60);
    }

    // Points at the transport's own entries, not copies, so fetch a new list after sending more.
    std::vector<const platform::HttpRequest*> SentTo(const std::string& url) const {
        std::vector<const platform::HttpRequest*> out;
        for (const auto& s : transport->Requests())
            if (s.request.url == url) out.push_back(&s.request);
        return out;
    }

    // One argument fills both wallet and chips. Nothing is escaped, so arguments must hold no
    // quotes or backslashes.
    static HttpResponse WalletReply(const std::string& wallet, const std::string& winning, const std::string& bonus,
                                    const std::string& freeze, const std::string& upi = "asha@upi",
                                    const std::string& status = "success") {
        return HttpResponse::Success(R"({"status":")" + status + R"(","wallet":")" + wallet + R"(","chips":")" +
                                     wallet + R"(","winning_wallet":")" + winning + R"(","freeze_wallet":")" + freeze +
                                     R"(","upi_id":")" + upi + R"(","bonus":")" + bonus + R"("})");
    }

    // Distinct values, so a reply that stores anything shows.
    void StoreSentinels() {
        GameAPIs::AddUserChips(1.5f);
        GameAPIs::AddUserWinningChips(2);
        GameAPIs::AddUserbouns(3);
        GameAPIs::AddUserFreezChips(4);
        GameAPIs::SetUserUPId("old@upi");
    }
};

} // namespace wallettest
