#pragma once
// FunTargetCounter: one label with a server total of the player's Fun Target
// play. The flags choose which: the chips bet this round (showtotalBet), the
// winnings of the last settled round (showWinningBet), or the bet count with
// the amount, "Bet 3 (60)" (showtotalBetANdAMount). It refreshes once when
// first activated and whenever SpinGameManager has a bet answered; it has no
// timer of its own. Texts are shown as the server sends them.
//
// Scene-supplied: the flags; a Text on the same node.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/json/JsonRecord.h"

#include <memory>
#include <string>

namespace platform {
class Text;
}
class ServerRequestHelper;

class FunTargetCounter : public platform::Behaviour {
public:
    struct DBStatus {
        std::string status, total_bet_amount, total_bet_count, win_bets;
        JSON_FIELDS(DBStatus, status, total_bet_amount, total_bet_count, win_bets)
    };

    bool showtotalBet = false;
    bool showWinningBet = false;
    bool showtotalBetANdAMount = false;

    platform::Handle<platform::Text> text;

    void Refresh() { GetResultTotalBet(); }
    void GetResultTotalBet();
    // What the label shows for a reply, by the flags.
    std::string TextFor(const DBStatus& reply) const;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnReply(const std::string& reply);

    std::shared_ptr<ServerRequestHelper> request_;
};
