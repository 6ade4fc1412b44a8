/*
 * Exercises the notice board and the support panel as their builders assemble them, with server
 * replies and picture downloads scripted by address. The board loads when its node becomes active:
 * entries fill slots by position, and each picture follows in a request of its own. Downloaded
 * pictures are told apart by their widths, so a test can see which one reached which slot. Replies
 * must be queued before the board is activated or the support panel is built, because that is when
 * the requests go out.
 */
#include "net/NetFixture.h"

#include "notices/GameSupport.h"
#include "notices/NoticePanels.h"
#include "notices/NoticePopupManager.h"
#include "notices/TopButtonNotice.h"
#include "platform/host/RecordingHost.h"
#include "platform/picture/PictureCodec.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "uikit/UiKit.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace noticetest {
namespace {

using platform::HttpResponse;
using platform::Node;

constexpr const char* kPictures = "https://cdn.test/img/";

// A PNG whose width tells which picture arrived.
HttpResponse Png(int width) {
    auto bytes = platform::EncodePng(platform::Picture(width, 1));
    return HttpResponse::Success(std::string(bytes.begin(), bytes.end()));
}

struct Entry {
    std::string title, category, img;
};

// Builds the board reply as JSON text. Strings are pasted in without escaping, so titles and names
// given here must not contain quotes or backslashes.
HttpResponse Board(const std::vector<Entry>& entries, const std::string& status = "success") {
    std::string data;
    for (const auto& e : entries) {
        if (!data.empty()) data += ",";
        data += R"({"title":")" + e.title + R"(","category":")" + e.category + R"(","img":")" + e.img + R"("})";
    }
    return HttpResponse::Success(R"({"status":")" + status + R"(","message":"","img_path":")" + kPictures +
                                 R"(","data":[)" + data + "]}");
}

// Hands out one picture per name and remembers it, so asking twice returns the same object and
// sprites can be compared by pointer. The transparent comparator lets find take a string_view
// without building a string.
struct NamedPictures {
    std::map<std::string, platform::PictureRef, std::less<>> byName;
    platform::PictureRef Get(std::string_view name) {
        auto it = byName.find(name);
        if (it == byName.end())
            it = byName.emplace(std::string(name), std::make_shared<platform::Picture>(1, 1, std::string(name))).first;
        return it->second;
    }
};

// Builds the board under a menu node inside engine.Build. The kit's picture source captures this
// fixture, whose pictures member is constructed before the constructor body runs.
struct BoardFixture : nettest::NetFixture {
    NamedPictures pictures;
    NoticePopupManager* board = nullptr;
    BoardFixture() {
        engine.Build([&] {
            const UiKit kit([this](std::string_view name) { return pictures.Get(name); });
            board = notices::BuildNoticeBoard(*engine.CreateRoot("Menu"), kit);
        });
    }
    // Loads the board with the given reply and pictures. Switching the node off first makes the
    // later activation a real change even when the board was already open, so the same fixture can
    // load twice. The replies are queued in between, before that activation triggers the request.
    void Open(const HttpResponse& reply, const std::map<std::string, HttpResponse>& images = {}) {
        board->node().SetActive(false);
        transport->QueueReplyFor(GameAPIs::noticeAndHotAPi, reply);
        for (const auto& [name, picture] : images) transport->QueueReplyFor(kPictures + name, picture);
        board->node().SetActive(true);
        Settle();
    }
    std::string HotTitle(int i) const { return board->hotsBtnText[i]->text; }
    std::string NoticeTitle(int i) const { return board->noticeBtnText[i]->text; }
    // Gives 0 for a slot without a sprite, 1 for the builder's placeholder, and the scripted width
    // once a download has arrived.
    int HotWidth(int i) const { return board->hotimgs[i]->sprite ? board->hotimgs[i]->sprite->Width() : 0; }
    int NoticeWidth(int i) const {
        return board->noticeimgs[i]->sprite ? board->noticeimgs[i]->sprite->Width() : 0;
    }
    // Counts board loads and leaves picture downloads out. Each comparison adds 0 or 1.
    size_t BoardRequests() const {
        size_t n = 0;
        for (const auto& s : transport->Requests()) n += s.request.url == GameAPIs::noticeAndHotAPi;
        return n;
    }
};

// The placeholder pictures the builder put in the slots are 1 pixel wide.
constexpr int kPlaceholder = 1;

// Position in the list picks the slot: entries 0 to 3 go to hot slots 0 to 3, and entries 6 and 7
// go to notice slots 6 - 6 = 0 and 7 - 6 = 1. The two blank entries are padding that keeps the
// notices at those positions.
TEST(NoticePopupManager, EntriesFillHotsSlotsByPositionAndNoticeSlotsFromSix) {
    BoardFixture f;
    f.Open(Board({{"H0", "Hots", "h0.png"}, {"H1", "Hots", "h1.png"}, {"H2", "Hots", "h2.png"},
                  {"H3", "Hots", "h3.png"}, {"", "", ""}, {"", "", ""}, {"N0", "Notice", "n0.png"},
                  {"N1", "Notice", "n1.png"}}),
           {{"h0.png", Png(10)}, {"h1.png", Png(11)}, {"h2.png", Png(12)}, {"h3.png", Png(13)},
            {"n0.png", Png(20)}, {"n1.png", Png(21)}});
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.HotTitle(i), "H" + std::to_string(i));
        EXPECT_EQ(f.HotWidth(i), 10 + i);
    }
    // Blank entries leave the title empty and start no visible change of picture, so the
    // placeholder stays.
    for (int i = 4; i < 6; ++i) {
        EXPECT_EQ(f.HotTitle(i), "");
        EXPECT_EQ(f.HotWidth(i), kPlaceholder);
    }
    EXPECT_EQ(f.NoticeTitle(0), "N0");
    EXPECT_EQ(f.NoticeWidth(0), 20);
    EXPECT_EQ(f.NoticeTitle(1), "N1");
    EXPECT_EQ(f.NoticeWidth(1), 21);
    for (int i = 2; i < 6; ++i) EXPECT_EQ(f.NoticeTitle(i), "");
}

// A filled slot opens its notice large; an empty one looks disabled and does
// nothing; back returns to the tab the notice came from.
TEST(NoticePopupManager, FilledSlotsOpenTheirNoticeAndBackReturnsToTheTab) {
    BoardFixture f;
    // Five blanks follow the single hot entry so that the notice lands at position 6, which is
    // notice slot 0.
    f.Open(Board({{"H0", "Hots", "h0.png"}, {"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""},
                  {"N0", "Notice", "n0.png"}}),
           {{"h0.png", Png(10)}, {"n0.png", Png(20)}});
    NoticePopupManager& board = *f.board;
    // Reads which pages are on, in the order hot tab, notice tab, enlarged notice. Exactly one
    // true value is expected after each step.
    auto shown = [&] {
        std::vector<bool> active;
        for (auto& page : board.popups) active.push_back(page->ActiveSelf());
        return active;
    };
    EXPECT_TRUE(board.hotButtons[0]->interactable);
    EXPECT_FALSE(board.hotButtons[1]->interactable) << "a slot without a notice cannot act";

    // Invokes the handler directly although the button is not interactable, so the handler itself
    // must ignore an empty slot.
    board.hotButtons[1]->onClick.Invoke();
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    board.hotButtons[0]->onClick.Invoke();
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(board.detailTitle->text, "H0");
    EXPECT_EQ(board.detailImage->sprite->Width(), 10);
    board.CloseNotice();
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));

    // Repeats the round trip from the second tab, since a return fixed to the first tab would have
    // passed the checks above.
    board.OpenPopup(1);
    board.noticeButtons[0]->onClick.Invoke();
    EXPECT_EQ(board.detailTitle->text, "N0");
    EXPECT_EQ(board.detailImage->sprite->Width(), 20);
    board.CloseNotice();
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
}

// Loads the same board twice. Slots the second reply leaves out keep their titles and pictures, so
// a load overwrites slot by slot and does not clear the board first.
TEST(NoticePopupManager, ARefilledBoardKeepsWhatTheReplyDoesNotMention) {
    BoardFixture f;
    f.Open(Board({{"H0", "Hots", "h0.png"}, {"H1", "Hots", "h1.png"}, {"", "", ""}, {"", "", ""}, {"", "", ""},
                  {"", "", ""}, {"N0", "Notice", "n0.png"}}),
           {{"h0.png", Png(10)}, {"h1.png", Png(11)}, {"n0.png", Png(20)}});
    // The second load renames slot 0, whose new picture fails to download.
    f.Open(Board({{"Fresh", "Hots", "fresh.png"}}), {{"fresh.png", HttpResponse::HttpError(404)}});
    EXPECT_EQ(f.BoardRequests(), 2u);
    EXPECT_EQ(f.HotTitle(0), "Fresh");
    // The title changes although the picture download fails, so for a while a slot can show a new
    // title over the earlier picture of width 10.
    EXPECT_EQ(f.HotWidth(0), 10);
    EXPECT_EQ(f.HotTitle(1), "H1");
    EXPECT_EQ(f.HotWidth(1), 11);
    EXPECT_EQ(f.NoticeTitle(0), "N0");
    EXPECT_EQ(f.NoticeWidth(0), 20);
}

TEST(NoticePopupManager, AnEntryWithoutASlotEndsTheFillingAndRefusalsChangeNothing) {
    struct Case {
        const char* label;
        HttpResponse reply;
        std::vector<std::string> hots, notices;
    };
    // Seven hot entries occupy positions 0 to 6, one more than there are hot slots. The notice
    // after them is at position 7 and would fit notice slot 1, so its absence shows that filling
    // had ended.
    std::vector<Entry> sevenHots;
    for (int i = 0; i < 7; ++i) sevenHots.push_back({"H" + std::to_string(i), "Hots", ""});
    sevenHots.push_back({"N", "Notice", ""});
    // In the second case the notice at position 1 has no slot, as 1 - 6 is negative, yet the hot
    // entry at position 2 is still filled. The stop therefore affects the notices and not the hot
    // entries after it. The last three cases must leave the titles empty.
    const Case cases[] = {
        {"a seventh hot entry stops before the notices", Board(sevenHots),
         {"H0", "H1", "H2", "H3", "H4", "H5"}, {"", ""}},
        {"a notice below position six stops there",
         Board({{"H0", "Hots", ""}, {"N", "Notice", ""}, {"H2", "Hots", ""}, {"N7", "Notice", ""}}),
         {"H0", "", "H2", "", "", ""}, {"", ""}},
        {"refusal", Board({{"H0", "Hots", ""}}, "error"), {"", "", "", "", "", ""}, {"", ""}},
        {"not a board", HttpResponse::Success("[]"), {"", "", "", "", "", ""}, {"", ""}},
        {"server error", HttpResponse::HttpError(500, ""), {"", "", "", "", "", ""}, {"", ""}},
    };
    for (const auto& c : cases) {
        BoardFixture f;
        // No pictures are passed because the entries that would be filled here have an empty img,
        // and the checks look at titles alone.
        f.Open(c.reply);
        for (size_t i = 0; i < c.hots.size(); ++i) EXPECT_EQ(f.HotTitle(static_cast<int>(i)), c.hots[i]) << c.label;
        for (size_t i = 0; i < c.notices.size(); ++i)
            EXPECT_EQ(f.NoticeTitle(static_cast<int>(i)), c.notices[i]) << c.label;
    }
}

TEST(TopButtonNotice, TabsShowTheirPageAndMarkTheBar) {
    BoardFixture f;
    f.Open(Board({}));
    // The tabs are found by node path, so renaming "Panel", "Tabs", "Notice" or "Hots" in the
    // builder breaks this test.
    Node* tabs = f.board->node().Find("Panel/Tabs");
    auto* marker = tabs->GetComponent<TopButtonNotice>();
    auto* bar = tabs->GetComponent<platform::Image>();
    tabs->Find("Notice")->GetComponent<platform::Button>()->onClick.Invoke();
    EXPECT_FALSE(f.board->popups[0]->ActiveSelf());
    EXPECT_TRUE(f.board->popups[1]->ActiveSelf());
    EXPECT_EQ(bar->sprite, marker->clickSprites[1]);
    tabs->Find("Hots")->GetComponent<platform::Button>()->onClick.Invoke();
    EXPECT_TRUE(f.board->popups[0]->ActiveSelf());
    EXPECT_FALSE(f.board->popups[1]->ActiveSelf());
    EXPECT_EQ(bar->sprite, marker->clickSprites[0]);
    // An index that belongs to neither tab must leave the bar as the last press set it.
    marker->ClickButton(5);
    EXPECT_EQ(bar->sprite, marker->clickSprites[0]);
}

// Holds the support panel, the shop's separate list and a host that records opened links. Building
// is a separate step, unlike in BoardFixture, because the lists are requested during it and a test
// must queue their replies first.
struct SupportFixture : nettest::NetFixture {
    platform::RecordingHost host;
    GameSupport* support = nullptr;
    Node* shopList = nullptr;
    void Build() {
        engine.services().host = &host;
        engine.Build([&] {
            // The picture source is empty, so the button template has no sprite. A button whose
            // download failed can then be recognised by its null sprite.
            const UiKit kit{UiKit::PictureSource{}};
            Node* menu = engine.CreateRoot("Menu");
            shopList = menu->CreateChild("ShopSupport");
            support = notices::BuildSupportPanel(*menu, kit, shopList);
        });
        Settle();
    }
    static void Press(Node* button) { button->GetComponent<platform::Button>()->onClick.Invoke(); }
    // Relies on the label being the first child of the button; putting another child before it
    // would break this lookup.
    static std::string LabelOf(Node* button) { return button->GetChild(0)->GetComponent<platform::Text>()->text; }
};

TEST(GameSupport, BothListsGetAButtonPerChannelAndAnEmptyLinkIsInert) {
    SupportFixture f;
    const char* list = R"({"status":"success","img_path":"https://cdn.test/img/","data":[)"
                       R"({"name":"Live Chat","link":"https://help.test/chat","img":"chat.png"},)"
                       R"({"name":"Call us","link":"","img":"call.png"}]})";
    // The panel and the shop list each send their own request, so the list and both pictures are
    // queued twice.
    for (int i = 0; i < 2; ++i) f.transport->QueueReplyFor(GameAPIs::gameSupportAPi, HttpResponse::Success(list));
    for (int i = 0; i < 2; ++i) {
        f.transport->QueueReplyFor(std::string(kPictures) + "chat.png", Png(30));
        f.transport->QueueReplyFor(std::string(kPictures) + "call.png", HttpResponse::HttpError(404));
    }
    f.Build();

    size_t requests = 0;
    for (const auto& s : f.transport->Requests()) requests += s.request.url == GameAPIs::gameSupportAPi;
    EXPECT_EQ(requests, 2u);
    // Both containers must end up the same, with buttons in the order of the reply's entries.
    for (Node* container : {f.support->content.Get(), f.shopList}) {
        ASSERT_EQ(container->ChildCount(), 2);
        Node* chat = container->GetChild(0);
        Node* call = container->GetChild(1);
        EXPECT_EQ(SupportFixture::LabelOf(chat), "Live Chat");
        EXPECT_EQ(SupportFixture::LabelOf(call), "Call us");
        ASSERT_TRUE(chat->GetComponent<platform::Image>()->sprite);
        EXPECT_EQ(chat->GetComponent<platform::Image>()->sprite->Width(), 30);
        // The failed download leaves the template's own picture.
        EXPECT_FALSE(call->GetComponent<platform::Image>()->sprite);

        // The recording is shared by both passes, so it is cleared to keep the link opened in the
        // first from counting in the second.
        f.host.openedUrls.clear();
        // The empty link is pressed first, while the record is still empty, so a link opened by
        // mistake cannot be confused with the chat one.
        SupportFixture::Press(call);
        EXPECT_TRUE(f.host.openedUrls.empty());
        SupportFixture::Press(chat);
        EXPECT_EQ(f.host.openedUrls, std::vector<std::string>{"https://help.test/chat"});
    }
}

TEST(GameSupport, RefusedOrFailedListsAddNothing) {
    // The refused reply still carries one entry, so a button would appear if the status were
    // ignored.
    for (auto reply : {HttpResponse::Success(R"({"status":"error","data":[{"name":"x","link":"","img":""}]})"),
                       HttpResponse::HttpError(500, "")}) {
        SupportFixture f;
        f.transport->QueueReplyFor(GameAPIs::gameSupportAPi, reply);
        f.transport->QueueReplyFor(GameAPIs::gameSupportAPi, reply);
        f.Build();
        EXPECT_EQ(f.support->content->ChildCount(), 0);
        EXPECT_EQ(f.shopList->ChildCount(), 0);
    }
}

} // namespace
} // namespace noticetest
