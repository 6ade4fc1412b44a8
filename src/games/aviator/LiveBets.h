#pragma once
// LiveBets: the Aviator screen's list of the period's bets as they happen
// (masked names, stakes, cash-outs, wins) and the day's top wins. The live
// list is one held request at a time: the server answers when the list has
// changed past the version the screen has, and the screen asks again at
// once with the new version. A new period starts over; a failed request is
// tried again 2 s later. Only what the server sends is shown.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Task.h"
#include "platform/json/JsonRecord.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class Text;
}

class LiveBets : public platform::Behaviour {
public:
    static constexpr const char* kLivePath = "Aviator/live_bets";
    static constexpr const char* kTopPath = "Aviator/top_wins";
    static constexpr double kRetrySeconds = 2;

    struct Bet {
        std::string name, stake, cash_out, win;
        JSON_FIELDS(Bet, name, stake, cash_out, win)
    };
    struct List {
        std::string status, period_id;
        int64_t version = -1;
        std::vector<Bet> bets, wins;
        JSON_FIELDS(List, status, period_id, version, bets, wins)
    };
    // One row: name, stake, cash-out, win.
    using Row = std::array<platform::Handle<platform::Text>, 4>;

    // Supplied by the scene.
    std::vector<Row> rows;
    platform::Handle<platform::Text> title;

    // The period to follow (the screen's clock names it).
    void Watch(int64_t periodId);
    // Which list the rows show.
    void ShowLive();
    void ShowTopWins();
    bool ShowingTop() const { return top_; }
    int64_t Version() const { return version_; }

    void OnLive(const std::string& reply);
    void OnTop(const std::string& reply);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    platform::Task<> Poll(int generation);
    platform::Task<> FetchTop();
    void Fill(const std::vector<Bet>& bets);

    int64_t period_ = 0;
    int64_t version_ = -1;
    int generation_ = 0;
    bool top_ = false;
    std::vector<Bet> live_;
};
