#pragma once
// WalletManager: the single long-lived loader of the player's balances. It
// posts the stored phone to the wallet endpoint and, on a valid reply, stores
// chips, winning chips, bonus, UPI id and safe chips through the session
// accessors; it never adds to a balance itself. Every login and every visible
// balance label (four times a second each) asks it for a load.
//
// Two rules keep a slow connection from piling up requests or showing old
// figures: at most kMaxInFlight loads run at once (a request for a further
// one starts nothing), and a reply is applied only when its load started
// after the load whose reply was applied last, so an older reply that
// arrives late is dropped.
//
// The first manager created becomes `instance` and survives scene changes; a
// later copy removes its own node. Activation sets the game's time scale
// back to 1 (a finished card match stops it).

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Task.h"
#include "platform/json/JsonRecord.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class WalletManager : public platform::Behaviour {
public:
    static inline platform::Handle<WalletManager> instance;
    static constexpr int kMaxInFlight = 2;

    // Every value is decimal text.
    struct UserData {
        std::string status;
        std::string wallet;
        std::string chips;
        std::string winning_wallet;
        std::string freeze_wallet;
        std::string upi_id;
        std::string bonus;
        JSON_FIELDS(UserData, status, wallet, chips, winning_wallet, freeze_wallet, upi_id, bonus)
    };

    // Starts one load and returns at once; starts nothing while kMaxInFlight
    // loads are unanswered.
    void LoadChipsFromServer();
    int LoadsInFlight() const { return *inFlight_; }

    // The whole text as a finite 32-bit float; surrounding blanks allowed.
    static std::optional<float> ParseBalance(std::string_view text);
    // Steps 3 to 5 of a load: stores the figures of a valid reply. False when
    // the reply is refused or malformed, and then nothing is stored.
    static bool StoreReply(const UserData& reply);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // Counts a load as in flight for as long as its task frame lives, also
    // when the task is cancelled or never started.
    class LoadTicket {
    public:
        explicit LoadTicket(std::shared_ptr<int> counter);
        LoadTicket(LoadTicket&& other) noexcept : counter_(std::move(other.counter_)) {}
        LoadTicket(const LoadTicket&) = delete;
        LoadTicket& operator=(const LoadTicket&) = delete;
        LoadTicket& operator=(LoadTicket&&) = delete;
        ~LoadTicket();

    private:
        std::shared_ptr<int> counter_;
    };

    static platform::Task<> LoadChipsData(WalletManager* self, uint64_t started, LoadTicket ticket);

    std::shared_ptr<int> inFlight_ = std::make_shared<int>(0);
    uint64_t lastStarted_ = 0;
    uint64_t lastApplied_ = 0;
    platform::SubscriptionId loginSubscription_ = 0;
};
