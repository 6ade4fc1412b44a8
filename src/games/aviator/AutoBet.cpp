/*
 * Decides when one panel's repeated betting goes on or ends. The caller asks BetNow before a
 * stake, reports an accepted one through Placed, and calls RoundEnded with the result. Stop
 * conditions are tested at both ends of a round, and the first one met sets the reason.
 */
#include "games/aviator/AutoBet.h"

#include "platform/std/Format.h"

#include <utility>

namespace {

std::string Figure(double value) { return platform::Format::FloatText(static_cast<float>(value)); }

} // namespace

void AutoBet::Start(int64_t stake, const Stops& stops) {
    running_ = stake > 0;
    stake_ = stake;
    stops_ = stops;
    played_ = 0;
    reason_ = running_ ? "" : "No stake";
}

// Does nothing once stopped, so a later call cannot replace the first reason.
void AutoBet::Stop(std::string why) {
    if (!running_) return;
    running_ = false;
    reason_ = std::move(why);
}

bool AutoBet::BalanceStops(double balance) {
    // The comparison is strict: with a limit of 100, a balance of exactly 100 goes on.
    if (stops_.balanceBelow && balance < *stops_.balanceBelow) {
        Stop("Balance below " + Figure(*stops_.balanceBelow));
        return true;
    }
    if (stops_.balanceAbove && balance > *stops_.balanceAbove) {
        Stop("Balance above " + Figure(*stops_.balanceAbove));
        return true;
    }
    return false;
}

bool AutoBet::BetNow(double balance) {
    if (!running_) return false;
    if (stops_.rounds > 0 && played_ >= stops_.rounds) {
        Stop(std::to_string(stops_.rounds) + " rounds played");
        return false;
    }
    return !BalanceStops(balance);
}

void AutoBet::RoundEnded(double win, double balance) {
    if (!running_) return;
    if (stops_.winAbove && win > *stops_.winAbove) {
        Stop("A win above " + Figure(*stops_.winAbove));
        return;
    }
    if (stops_.rounds > 0 && played_ >= stops_.rounds) {
        Stop(std::to_string(stops_.rounds) + " rounds played");
        return;
    }
    BalanceStops(balance);
}
