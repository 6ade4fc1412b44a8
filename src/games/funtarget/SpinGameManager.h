#pragma once
// SpinGameManager: the player's side of a Fun Target round. It keeps the
// chosen chip value, sends bets while betting is open, keeps one label per
// number with the chips the player put on it this round, fills the strip of
// last results, and closes the screen.
//
// A number button calls PlaceBet and BetShowTextFUN. The label rises on the
// tap, before the server answers, and goes back down by that bet if the
// server refuses it; the refusal's message shows in a red toast so the
// player learns why. Every answered bet refreshes the totals labels,
// whatever the server said. After each spin the win banner shows what the
// server paid the player for that round, or stays hidden.
//
// Scene-supplied: betShowText (ten labels, index = number),
// LastTenresulttexts (newest first), betOutline (one per chip button),
// targetCounter, closeGame (the lobby's way of discarding the screen). The
// round's clock sets bettingOpen.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/json/JsonRecord.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Node;
class Text;
}
class FunTargetCounter;
class ServerRequestHelper;

class SpinGameManager : public platform::Behaviour {
public:
    // Bets below this chip value are not sent.
    static constexpr int kMinimumBet = 10;

    struct Results {
        std::string win_number;
        JSON_FIELDS(Results, win_number)
    };
    struct LastResult {
        std::string status;
        std::vector<Results> results;
        JSON_FIELDS(LastResult, status, results)
    };
    struct BetReply {
        std::string status, message, hash;
        int64_t round_id = 0;
        JSON_FIELDS(BetReply, status, message, hash, round_id)
    };
    struct WinReply {
        std::string status, win_bets;
        int64_t round_id = 0;
        JSON_FIELDS(WinReply, status, win_bets, round_id)
    };
    static constexpr double kWinShownSeconds = 2.5;

    int Selectedbet = 0;

    // Supplied by the scene.
    std::vector<platform::Handle<platform::Text>> betShowText;
    std::vector<platform::Handle<platform::Text>> LastTenresulttexts;
    std::vector<platform::Handle<platform::Node>> betOutline;
    std::vector<platform::Handle<FunTargetCounter>> targetCounter;
    std::function<void()> closeGame;
    // The banner over the wheel: "YOU WON 90" after a winning round.
    platform::Handle<platform::Text> winBanner;
    // Called whenever the last results are asked for again.
    std::function<void()> onResultsReload;
    // Whether the round takes bets now; without it nothing closes betting.
    std::function<bool()> bettingOpen;

    void SelectedBetFun(int bet);
    void ShowOutlineBet(int j);
    void PlaceBet(int number);
    void BetShowTextFUN(int i);
    void ResetBetTxt();
    void ShowLastResultsFromServer();
    void Home();
    // The round the wheel is turning to; then the banner for it.
    void SpinningFor(int64_t roundId) { spunRound_ = roundId; }
    void ShowRoundWin();
    void HideRoundWin();

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    void OnBetReply(int number, int amount, const std::string& reply);
    void OnLastResults(const std::string& reply);
    void OnWinReply(const std::string& reply);

    std::shared_ptr<ServerRequestHelper> resultsRequest_, winRequest_;
    int64_t spunRound_ = 0;
};
