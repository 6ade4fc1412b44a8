/*
 * Feeds one hot-and-cold reply through the fixture's scripted transport, opens the screen and
 * checks the marks on the ten numbers, then sends a refused reply and checks that a mark survives
 * it. A reply has to be queued before the request that takes it.
 */
#include "FunTargetFixture.h"

#include "games/funtarget/HotColdMarks.h"

#include <gtest/gtest.h>

namespace funtargettest {
namespace {

TEST(HotColdMarks, TheServersHotAndColdNumbersAreMarkedWithTheirCounts) {
    FunTargetFixture f;
    const std::string url = GameAPIs::baseUrl + HotColdMarks::kPath;
    // counts is indexed by number, so hot 8 shows counts[8] = 16 and cold 0 shows counts[0] = 3.
    // numbers holds one round, which matches the 1 in the caption.
    f.transport->QueueReplyFor(
        url, FunTargetFixture::Json(R"({"status":"success","numbers":[{"round_id":9,"number":"4"}],)"
                                    R"("counts":[3,12,9,10,14,5,11,8,16,12],"hot":["8","4"],"cold":["0","5"]})"));
    f.Open();
    f.Settle();
    ASSERT_EQ(f.SentTo(url).size(), 1u);
    for (int n = 0; n < 10; ++n) {
        std::string mark = "Numbers/Number" + std::to_string(n) + "/Mark";
        const char* shown = n == 8 ? "HOT 16" : n == 4 ? "HOT 14" : n == 0 ? "COLD 3" : n == 5 ? "COLD 5" : nullptr;
        EXPECT_EQ(f.screenRoot->Find(mark)->ActiveSelf(), shown != nullptr) << n;
        if (shown) {
            EXPECT_EQ(f.TextAt(mark + "/Text"), shown) << n;
        }
    }
    EXPECT_EQ(f.TextAt("LastResults/Caption"), "LAST RESULTS  -  HOT AND COLD OF 1");

    // Asked again with the last results; a refused or broken reply keeps the marks.
    f.transport->QueueReplyFor(url, FunTargetFixture::Json(R"({"status":"error"})"));
    f.game->ShowLastResultsFromServer();
    f.Settle();
    EXPECT_EQ(f.SentTo(url).size(), 2u);
    EXPECT_TRUE(f.screenRoot->Find("Numbers/Number8/Mark")->ActiveSelf());
}

} // namespace
} // namespace funtargettest
