#pragma once
// RoadBoard: the Dragon Tiger table's road boards for the last 72 rounds, from
// the server's road endpoint (results oldest first, with round ids, and the
// Dragon, Tiger and Tie counts). The bead plate fills its six rows column by
// column, one cell per round; the big road starts a column at every change
// of winner between Dragon and Tiger, runs down, and turns right along the
// bottom (or under an earlier column) when a column is full; a tie marks the
// cell before it. Every cell is made once, so a full board draws without
// making anything. The board reloads when shown and at every new round.

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Picture.h"
#include "platform/Task.h"
#include "platform/json/JsonRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class Image;
class Node;
class Text;
}

class RoadBoard : public platform::Behaviour {
public:
    static constexpr int kRows = 6;
    static constexpr int kBeadColumns = 12;  // 72 rounds
    static constexpr int kBigColumns = 24;   // the newest ones shown
    static constexpr const char* kRoadPath = "dragon_tiger/road";

    // 0 Dragon, 1 Tie, 2 Tiger, as across the table.
    enum Winner { Dragon = 0, Tie = 1, Tiger = 2 };

    struct Result {
        std::string id, win_card;
        JSON_FIELDS(Result, id, win_card)
    };
    struct Road {
        std::string status;
        std::vector<Result> results;
        int64_t dragon = 0, tiger = 0, tie = 0;
        JSON_FIELDS(Road, status, results, dragon, tiger, tie)
    };
    // A big road cell: where it is and how many ties followed it.
    struct BigCell {
        int column = 0, row = 0;
        Winner winner = Dragon;
        int ties = 0;
        bool operator==(const BigCell&) const = default;
    };

    // The big road of results oldest first. Ties before the first Dragon or
    // Tiger mark the first cell.
    static std::vector<BigCell> BigRoad(const std::vector<Winner>& results);
    // "Dragon", "Tiger", "Tie" (as the server names them); nothing else.
    static bool WinnerOf(const std::string& name, Winner& winner);

    // Supplied by the scene: the two grids (cells laid from their top left),
    // the cell size of each, the pictures and the count labels.
    platform::Handle<platform::Node> beadPlate, bigRoad;
    float beadCell = 48, bigCell = 32;
    platform::PictureRef dot, ring;
    platform::Handle<platform::Text> dragonCount, tigerCount, tieCount;

    void Load();
    void OnRoad(const std::string& reply);
    // Draws the boards from results oldest first (the last 72 count).
    void Show(const std::vector<Winner>& results, int64_t dragon, int64_t tiger, int64_t tie);

    // The bead plate cell of round i (0 the oldest shown) and big road cell
    // (column, row) of the visible window, for tests and the screenshot.
    platform::Node* BeadCell(int index) const;
    platform::Node* BigRoadCell(int column, int row) const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Build();
    platform::Task<> Fetch();

    std::vector<platform::Handle<platform::Image>> beads_;
    std::vector<platform::Handle<platform::Text>> beadLetters_;
    std::vector<platform::Handle<platform::Image>> bigs_;
    std::vector<platform::Handle<platform::Text>> tieMarks_;
    platform::SubscriptionId roundSubscription_ = 0;
    bool loading_ = false;
};
