/*
 * Turns the server's list of past rounds into two grids of cells that are made once and then only
 * switched on, coloured and lettered. Load starts Fetch, whose reply goes through OnRoad, which
 * parses it, to Show, which redraws both grids. Show works on the newest results that fit the bead
 * plate and lets BigRoad lay out the same results as columns. The cell vectors are filled column
 * by column, and the drawing code relies on that index order. Enabling subscribes to the round
 * event and loads at once, and disabling undoes the subscription.
 */
#include "games/dragontiger/RoadBoard.h"

#include "games/dragontiger/DTcontroller.h"
#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <set>
#include <utility>

using platform::Color;
using platform::Handle;
using platform::Node;

namespace {

constexpr Color kDragon = Color::Rgb(0xd7263d);
constexpr Color kTiger = Color::Rgb(0x2f6fdf);
constexpr Color kTie = Color::Rgb(0x1f9d55);

Color ColorOf(RoadBoard::Winner winner) {
    return winner == RoadBoard::Dragon ? kDragon : winner == RoadBoard::Tiger ? kTiger : kTie;
}

// A cell of `size` whose centre sits at (column, row) counted from the
// grid's top left corner.
Node* Cell(Node& grid, const std::string& name, int column, int row, float size) {
    // The anchor is the grid's top left corner, so y is negative going down: with size 48, column
    // 2, row 1 has its centre at (120, -72). Taking 4 off the size leaves a gap of 4 between
    // neighbours.
    Node* cell = grid.CreateChild(name);
    cell->rect.anchorMin = cell->rect.anchorMax = {0, 1};
    cell->rect.pivot = {0.5f, 0.5f};
    cell->rect.sizeDelta = {size - 4, size - 4};
    cell->rect.anchoredPosition = {size * (static_cast<float>(column) + 0.5f),
                                   -size * (static_cast<float>(row) + 0.5f)};
    return cell;
}

platform::Text* Letter(Node& cell, float size, float fontSize) {
    Node* node = cell.CreateChild("Text");
    node->rect.sizeDelta = {size, size};
    auto* text = node->AddComponent<platform::Text>();
    text->fontSize = fontSize;
    text->alignment = platform::TextAnchor::MiddleCenter;
    text->color = Color::Rgb(0xffffff);
    text->raycastTarget = false;
    return text;
}

} // namespace

// Leaves `winner` untouched when it returns false, so a caller may read it only after true.
bool RoadBoard::WinnerOf(const std::string& name, Winner& winner) {
    if (name == "Dragon") winner = Dragon;
    else if (name == "Tiger") winner = Tiger;
    else if (name == "Tie") winner = Tie;
    else return false;
    return true;
}

// Each result is placed relative to the cell before it, so the results must come oldest first.
// `taken` holds the occupied positions, and streakColumn the column where the latest streak began,
// which a tail running right does not move.
std::vector<RoadBoard::BigCell> RoadBoard::BigRoad(const std::vector<Winner>& results) {
    std::vector<BigCell> cells;
    std::set<std::pair<int, int>> taken;
    int leadingTies = 0;
    int streakColumn = -1;
    for (Winner result : results) {
        if (result == Tie) {
            if (cells.empty())
                ++leadingTies;
            else
                ++cells.back().ties;
            continue;
        }
        BigCell cell{0, 0, result, 0};
        if (cells.empty() || cells.back().winner != result) {
            // A new streak: the column after the last streak's first one.
            cell.column = ++streakColumn;
            cell.row = 0;
        } else {
            const BigCell& last = cells.back();
            // Seven Dragons fill rows 0 to 5 of column 0, and the seventh goes to column 1, row 5.
            // A Tiger streak after them starts at column 1, row 0, finds row 5 taken after five
            // cells and puts its sixth at column 2, row 4.
            bool down = last.row + 1 < kRows && !taken.count({last.column, last.row + 1});
            cell.column = down ? last.column : last.column + 1;
            cell.row = down ? last.row + 1 : last.row;
        }
        if (cells.empty()) cell.ties = leadingTies;
        taken.insert({cell.column, cell.row});
        cells.push_back(cell);
    }
    // With nothing but ties there is no cell to mark, so one Tie cell at the top left carries
    // their count.
    if (cells.empty() && leadingTies > 0) cells.push_back({0, 0, Tie, leadingTies});
    return cells;
}

void RoadBoard::Awake() { Build(); }

void RoadBoard::Build() {
    // Show calls this as well as Awake, and filled beads make the second call do nothing. Until
    // both grids are set nothing is built, and a later call tries again.
    if (!beads_.empty() || !beadPlate || !bigRoad) return;
    engine().Build([&] {
        for (int i = 0; i < kRows * kBeadColumns; ++i) {
            // Six to a column: bead 13 lands in column 2, row 1.
            Node* cell = Cell(*beadPlate, "Bead" + std::to_string(i), i / kRows, i % kRows, beadCell);
            auto* image = cell->AddComponent<platform::Image>();
            image->sprite = dot;
            image->raycastTarget = false;
            beads_.emplace_back(image);
            beadLetters_.emplace_back(Letter(*cell, beadCell, beadCell * 0.42f));
            cell->SetActive(false);
        }
        // Columns are the outer loop so that a cell's index is column * kRows + row, as
        // BigRoadCell and Show compute it: column 2, row 3 is 15.
        for (int column = 0; column < kBigColumns; ++column)
            for (int row = 0; row < kRows; ++row) {
                Node* cell = Cell(*bigRoad, "Big" + std::to_string(column) + "_" + std::to_string(row), column, row,
                                  bigCell);
                auto* image = cell->AddComponent<platform::Image>();
                image->sprite = ring;
                image->raycastTarget = false;
                bigs_.emplace_back(image);
                platform::Text* mark = Letter(*cell, bigCell, bigCell * 0.55f);
                mark->color = kTie;
                tieMarks_.emplace_back(mark);
                cell->SetActive(false);
            }
    });
}

Node* RoadBoard::BeadCell(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= beads_.size() || !beads_[index]) return nullptr;
    return &beads_[index]->node();
}

Node* RoadBoard::BigRoadCell(int column, int row) const {
    // A negative column gives a meaningless index here, but the test below rejects it before the
    // index is used.
    size_t at = static_cast<size_t>(column * kRows + row);
    if (column < 0 || row < 0 || row >= kRows || at >= bigs_.size() || !bigs_[at]) return nullptr;
    return &bigs_[at]->node();
}

void RoadBoard::Show(const std::vector<Winner>& all, int64_t dragon, int64_t tiger, int64_t tie) {
    Build();
    // Without built cells this is 0: the boards stay empty and only the count labels are written.
    const size_t shown = std::min(all.size(), beads_.size());
    const std::vector<Winner> results(all.end() - static_cast<std::ptrdiff_t>(shown), all.end());
    for (size_t i = 0; i < beads_.size(); ++i) {
        if (!beads_[i]) continue;
        bool used = i < results.size();
        beads_[i]->node().SetActive(used);
        if (!used) continue;
        beads_[i]->color = ColorOf(results[i]);
        if (beadLetters_[i])
            beadLetters_[i]->text = results[i] == Dragon ? "D" : results[i] == Tiger ? "T" : "TIE";
    }

    std::vector<BigCell> road = BigRoad(results);
    // The rightmost column may belong to an earlier streak's tail rather than to the newest cell,
    // so every cell is compared.
    int last = 0;
    for (const BigCell& cell : road) last = std::max(last, cell.column);
    // If the rightmost column is 30, the window starts at 7 and shows columns 7 to 30.
    const int first = std::max(0, last + 1 - kBigColumns);
    for (auto& image : bigs_)
        if (image) image->node().SetActive(false);
    for (const BigCell& cell : road) {
        // Cells left of the window get a negative column, for which BigRoadCell returns null, so
        // they are skipped.
        Node* node = BigRoadCell(cell.column - first, cell.row);
        if (!node) continue;
        size_t at = static_cast<size_t>((cell.column - first) * kRows + cell.row);
        node->SetActive(true);
        bigs_[at]->color = ColorOf(cell.winner);
        if (tieMarks_[at]) tieMarks_[at]->text = cell.ties == 0 ? "" : cell.ties == 1 ? "/" : std::to_string(cell.ties);
    }
    if (dragonCount) dragonCount->text = "DRAGON " + std::to_string(dragon);
    if (tigerCount) tigerCount->text = "TIGER " + std::to_string(tiger);
    if (tieCount) tieCount->text = "TIE " + std::to_string(tie);
}

void RoadBoard::OnRoad(const std::string& reply) {
    auto road = platform::FromJson<Road>(reply);
    if (!road || road->status != "success") return;
    std::vector<Winner> results;
    // Rounds with an unknown winner name are left out, while the three counts are passed on as the
    // server sent them.
    for (const Result& result : road->results) {
        Winner winner;
        if (WinnerOf(result.win_card, winner)) results.push_back(winner);
    }
    Show(results, road->dragon, road->tiger, road->tie);
}

void RoadBoard::Load() {
    if (loading_ || !IsActiveAndEnabled()) return;
    loading_ = true;
    StartTask(Fetch());
}

platform::Task<> RoadBoard::Fetch() {
    auto body = co_await ServerRequest::Post(*this, GameAPIs::baseUrl + kRoadPath, Form());
    // Cleared before the body is tested, so a failed request does not block later loads.
    loading_ = false;
    if (body) OnRoad(*body);
}

void RoadBoard::OnEnable() {
    roundSubscription_ = DTcontroller::starCall.Subscribe([self = Handle<RoadBoard>(this)] {
        if (self) self->Load();
    });
    Load();
}

void RoadBoard::OnDisable() {
    DTcontroller::starCall.Unsubscribe(roundSubscription_);
    // Without this, a flag still set by an unanswered request would make the Load in the next
    // OnEnable return at once.
    loading_ = false;
}
