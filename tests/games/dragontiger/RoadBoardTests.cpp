/*
 * Checks how the Dragon Tiger result roads are laid out and drawn. The first test calls
 * RoadBoard::BigRoad on plain lists of winners and compares the cells it returns, with no scene at
 * all. The second opens the table in a TableFixture, queues a scripted reply, presses the header
 * button and reads the drawn cells back through LetterOf and the node tree. A reply has to be
 * queued before the step that sends its request, here the button press and later the round start.
 */
#include "TableFixture.h"

#include "games/dragontiger/RoadBoard.h"
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

namespace dttest {
namespace {

using W = RoadBoard::Winner;
using Cell = RoadBoard::BigCell;
constexpr W D = RoadBoard::Dragon, T = RoadBoard::Tiger, X = RoadBoard::Tie;

TEST(RoadBoard, TheBigRoadRunsDownTurnsRightAndMarksTies) {
    struct Case {
        const char* what;
        std::vector<W> results;
        // Written as {column, row, winner, ties}, in the order the cells are placed; the whole
        // vector is compared, so order counts. In the full column case the Dragon tail reaches
        // column 2, yet the Tiger starts in column 1, one past where the Dragon streak began.
        std::vector<Cell> cells;
    };
    const Case cases[] = {
        {"a change of winner starts a column", {D, D, T, D}, {{0, 0, D, 0}, {0, 1, D, 0}, {1, 0, T, 0}, {2, 0, D, 0}}},
        {"ties mark the cell before them", {D, X, X, T, X}, {{0, 0, D, 2}, {1, 0, T, 1}}},
        {"ties before any winner mark the first cell", {X, T}, {{0, 0, T, 1}}},
        {"only ties", {X, X}, {{0, 0, X, 2}}},
        {"a full column turns right along the bottom",
         {D, D, D, D, D, D, D, D, T},
         {{0, 0, D, 0}, {0, 1, D, 0}, {0, 2, D, 0}, {0, 3, D, 0}, {0, 4, D, 0}, {0, 5, D, 0}, {1, 5, D, 0},
          {2, 5, D, 0}, {1, 0, T, 0}}},
        // The Tiger streak in column 1 meets the Dragon tail at row 5 and turns
        // right above it.
        {"a streak turns right above an earlier tail",
         {D, D, D, D, D, D, D, T, T, T, T, T, T},
         {{0, 0, D, 0}, {0, 1, D, 0}, {0, 2, D, 0}, {0, 3, D, 0}, {0, 4, D, 0}, {0, 5, D, 0}, {1, 5, D, 0},
          {1, 0, T, 0}, {1, 1, T, 0}, {1, 2, T, 0}, {1, 3, T, 0}, {1, 4, T, 0}, {2, 4, T, 0}}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(RoadBoard::BigRoad(c.results), c.cells) << c.what;
}

std::string LetterOf(Node* cell) {
    Node* text = cell ? cell->Find("Text") : nullptr;
    auto* label = text ? text->GetComponent<platform::Text>() : nullptr;
    return label ? label->text : "<none>";
}

TEST(RoadBoard, TheTableDrawsBothRoadsFromTheServersResults) {
    TableFixture f;
    f.Open("12:00:06");
    RoadBoard* board = f.At("Roads")->GetComponent<RoadBoard>();
    ASSERT_NE(board, nullptr);
    EXPECT_FALSE(f.Shown("Roads")) << "opened from the header";
    const std::string url = GameAPIs::baseUrl + RoadBoard::kRoadPath;
    EXPECT_TRUE(f.SentTo(url).empty()) << "nothing asked while closed";

    // 80 results oldest first: D D T X, repeated; the last 72 are drawn.
    std::string results;
    const char* names[] = {"Dragon", "Dragon", "Tiger", "Tie"};
    // Dropping the oldest 8 removes two whole groups of four, so bead i still follows the pattern
    // at i % 4.
    for (int i = 0; i < 80; ++i)
        results += std::string(i ? "," : "") + R"({"id":")" + std::to_string(100 + i) + R"(","win_card":")" +
                   names[i % 4] + R"("})";
    // The counts fit the 72 drawn results, not the 80 sent: 18 groups of four hold 36 Dragons, 18
    // Tigers and 18 ties.
    f.transport->QueueReplyFor(url, HttpResponse::Success(R"({"status":"success","results":[)" + results +
                                                          R"(],"dragon":36,"tiger":18,"tie":18})"));
    f.At("RoadsButton")->GetComponent<platform::Button>()->onClick.Invoke();
    f.Settle();
    ASSERT_TRUE(f.Shown("Roads"));
    ASSERT_EQ(f.SentTo(url).size(), 1u);
    EXPECT_EQ(f.Text("Roads/Dragon"), "DRAGON 36");
    EXPECT_EQ(f.Text("Roads/Tiger"), "TIGER 18");
    EXPECT_EQ(f.Text("Roads/Tie"), "TIE 18");

    // Bead plate: the 72 newest (results 8 to 79), column by column.
    for (int i = 0; i < 72; ++i) {
        Node* cell = board->BeadCell(i);
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->ActiveSelf()) << i;
        const char* letter[] = {"D", "D", "T", "TIE"};
        EXPECT_EQ(LetterOf(cell), letter[i % 4]) << i;
    }
    // Six beads fill a column, so bead 6 tops the second one. Cells are 48 apart and placed by
    // their centres: x = 72, y = -24, with y falling downwards.
    EXPECT_EQ(board->BeadCell(6)->rect.anchoredPosition, (platform::Vec2{48 * 1.5f, -48 * 0.5f})) << "row 0, column 1";
    EXPECT_EQ(board->BeadCell(0)->GetComponent<platform::Image>()->color, platform::Color::Rgb(0xd7263d));
    EXPECT_EQ(board->BeadCell(3)->GetComponent<platform::Image>()->color, platform::Color::Rgb(0x1f9d55));

    // Big road: 18 repeats of (D D) then (T with a tie): 36 columns, the
    // newest 24 shown, each Dragon column two deep.
    for (int column = 0; column < RoadBoard::kBigColumns; ++column) {
        // Of 36 columns the first 12 are cut. That is an even number, so even visible columns are
        // still Dragon ones.
        bool dragon = column % 2 == 0;
        EXPECT_TRUE(board->BigRoadCell(column, 0)->ActiveSelf()) << column;
        EXPECT_EQ(board->BigRoadCell(column, 1)->ActiveSelf(), dragon) << column;
        EXPECT_FALSE(board->BigRoadCell(column, 2)->ActiveSelf()) << column;
        EXPECT_EQ(LetterOf(board->BigRoadCell(column, 0)), dragon ? "" : "/") << column;
    }

    // A round later the board asks again.
    f.transport->QueueReplyFor(url, HttpResponse::Success(R"({"status":"success","results":[],"dragon":0,"tiger":0,"tie":0})"));
    DTcontroller::starCall.Invoke();
    f.Settle();
    EXPECT_EQ(f.SentTo(url).size(), 2u);
    EXPECT_FALSE(board->BeadCell(0)->ActiveSelf()) << "an empty road clears the board";
    EXPECT_FALSE(board->BigRoadCell(0, 0)->ActiveSelf());
}

} // namespace
} // namespace dttest
