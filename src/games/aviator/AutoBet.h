#pragma once
// AutoBet: one bet panel's automatic betting, held by the client. Once
// started it places the panel's stake at every period that opens, as an
// ordinary bet request, until the player stops it or a stop condition is
// met: a number of rounds played, the balance falling below or rising above
// a figure, or a single win above a figure. The balance is the one the
// server last reported; the server decides every bet and every payout.

#include <cstdint>
#include <optional>
#include <string>

class AutoBet {
public:
    struct Stops {
        int rounds = 0;                       // 0: no limit
        std::optional<double> balanceBelow;   // stop when the balance is under it
        std::optional<double> balanceAbove;   // stop when the balance is over it
        std::optional<double> winAbove;       // stop after a single win over it
    };

    void Start(int64_t stake, const Stops& stops);
    void Stop(std::string why);
    bool Running() const { return running_; }
    int64_t Stake() const { return stake_; }
    int RoundsPlayed() const { return played_; }
    // Why it stopped last ("" while running or never started).
    const std::string& StopReason() const { return reason_; }

    // A period opened for bets: whether to place the stake now, given the
    // balance the player has (a balance condition met stops it first).
    bool BetNow(double balance);
    // The bet of the period was placed (the server took it).
    void Placed() { ++played_; }
    // The period is over: the panel's win in it (0 for a loss) and the
    // balance after it.
    void RoundEnded(double win, double balance);

private:
    bool BalanceStops(double balance);

    bool running_ = false;
    int64_t stake_ = 0;
    Stops stops_;
    int played_ = 0;
    std::string reason_;
};
