/*
 * Drives the lobby against a scripted HTTP transport, with time moved on by RunFor, Settle or
 * single engine frames, so a test decides both what the server answers and when. Replies are
 * queued before the lobby asks for them or, in one case, completed by hand while the request
 * waits. The tests then read the effects on banner, buttons, panels, canvas and opened addresses.
 * Each test or table case builds its own fixture, but GameManager::isColorGameOpen and
 * GameManager::gameManager are static, so their values are not part of the fixture object.
 */
#include "LobbyFixture.h"

#include "platform/Engine.h"

#include "platform/ui/Button.h"

#include <gtest/gtest.h>

namespace lobbytest {
namespace {

TEST(GameManager, UserNoteGoesOutAfterEightSecondsThenEveryTwenty) {
    LobbyFixture f;
    const std::string& url = GameAPIs::blinkAnimationUserNoteAPi;
    // One reply more than the three requests expected, so a surplus request would still be
    // answered and counted.
    for (int i = 0; i < 4; ++i) f.transport->QueueReplyFor(url, HttpResponse::Success(R"({"status":"refused"})"));
    struct Step {
        double until;
        int requests;
    };
    // The times are absolute. 7.9 and 8.2 bracket the first request at 8 s, 27.9 and 28.2 the
    // second at 8 + 20 s; the third, due at 48 s, is checked just after it.
    const Step steps[] = {{7.9, 0}, {8.2, 1}, {27.9, 1}, {28.2, 2}, {48.2, 3}};
    double now = 0;
    for (const Step& s : steps) {
        // RunFor takes a duration, so the second step runs 8.2 - 7.9 = 0.3 s.
        f.RunFor(s.until - now);
        now = s.until;
        EXPECT_EQ(f.Sent(url), s.requests) << "at " << s.until << " s";
    }
    EXPECT_FALSE(f.banner->ActiveSelf()) << "a refusal shows no banner";
}

TEST(GameManager, SameNoteTwiceShowsOnceAndStillSchedulesTheHide) {
    LobbyFixture f;
    const std::string& url = GameAPIs::blinkAnimationUserNoteAPi;
    // Replies are handed out in queue order, so the polls at 8, 28 and 48 s receive ids 7, 7 and
    // 8.
    f.transport->QueueReplyFor(url, LobbyFixture::Note("7", "Asha"));
    f.transport->QueueReplyFor(url, LobbyFixture::Note("7", "Asha"));
    f.transport->QueueReplyFor(url, LobbyFixture::Note("8", "Vikram"));

    f.RunFor(8.2);
    ASSERT_TRUE(f.banner->ActiveSelf());
    EXPECT_EQ(f.BannerName(), "Asha");
    EXPECT_EQ(f.lobby->userGame->text, "Aviator");
    EXPECT_EQ(f.lobby->userAmount->text, "120.00");
    EXPECT_EQ(f.lobby->lastuserId, 7);
    // The clock goes from 8.2 to 16.2 s here. The closing animation is then playing, so the banner
    // must still be active; one more second, to 17.2 s, hides it and clears the name.
    f.RunFor(8);  // 8 s shown, then the closing animation
    EXPECT_TRUE(f.banner->ActiveSelf());
    EXPECT_EQ(f.banner->GetComponent<platform::Animator>()->CurrentState(), "Stop");
    f.RunFor(1);
    EXPECT_FALSE(f.banner->ActiveSelf());
    EXPECT_EQ(f.BannerName(), "");

    // The same id at 28 s: not shown, yet a hide is due 8 + 1 s later.
    f.RunFor(28.2 - 17.2);
    EXPECT_EQ(f.Sent(url), 2);
    EXPECT_FALSE(f.banner->ActiveSelf());
    // Without this the banner would already be hidden, and the check after the wait would pass
    // even if the repeated note had scheduled no hide.
    f.lobby->userNoteAnim->SetActive(true);  // as if something else had shown it
    // 28.2 + 9.1 = 37.3 s, just past the hide due at 28 + 8 + 1 = 37 s.
    f.RunFor(9.1);
    EXPECT_FALSE(f.banner->ActiveSelf()) << "the repeated note still hides the banner";

    // From 37.3 to 48.2 s, past the third poll. Its id 8 differs from the remembered 7, so the
    // banner appears again.
    f.RunFor(48.2 - 37.3);
    EXPECT_TRUE(f.banner->ActiveSelf());
    EXPECT_EQ(f.BannerName(), "Vikram");
    EXPECT_EQ(f.lobby->lastuserId, 8);
}

TEST(GameManager, BrokenNoteRepliesShowNothing) {
    // The first reply has a well-formed success body under status 500, so the body alone must not
    // be enough. The last is valid JSON whose id is not a number.
    const HttpResponse replies[] = {
        HttpResponse::HttpError(500, R"({"status":"success","data":{"id":"3","name":"X"}})"),
        HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "refused"),
        HttpResponse::Success("not json"),
        HttpResponse::Success(R"({"status":"success","data":{"id":"three","name":"X"}})"),
    };
    for (const auto& reply : replies) {
        LobbyFixture f;
        f.transport->QueueReplyFor(GameAPIs::blinkAnimationUserNoteAPi, reply);
        f.RunFor(8.2);
        EXPECT_FALSE(f.banner->ActiveSelf()) << reply.body;
        // -1 is the value while no note has been accepted; a broken reply must not alter it.
        EXPECT_EQ(f.lobby->lastuserId, -1);
        EXPECT_FALSE(f.lobby->IsInvoking("StopuserNote")) << reply.body;
    }
}

TEST(GameManager, ColourGameButtonIsInertUntilTheLinkArrivesThenOpensTheEscapedAddress) {
    LobbyFixture f;
    f.prefs.SetString(GameAPIs::user_Phone, "9000000001");
    // Unescaped, the & would end the pass parameter and the # would start a fragment; the address
    // expected below has %26, %23 and %20 in their places.
    GameAPIs::SetUserPassword("a&b#c d");
    auto* headerButton = f.menu->CreateChild("ColourGame")->AddComponent<platform::Button>();
    // The button goes into one list and its node into the other: the first governs whether it can
    // be pressed, the second whether it is visible. ShowColorGameReady then applies the current
    // state, no link yet, to both.
    f.lobby->colorGameButtons.emplace_back(headerButton);
    f.lobby->shownWithColorGame.emplace_back(&headerButton->node());
    f.lobby->ShowColorGameReady();
    // The link reply waits until the test lets it through.
    f.engine.Frame(1.0 / 60);
    EXPECT_FALSE(headerButton->interactable) << "a button that cannot act looks disabled";
    EXPECT_FALSE(headerButton->node().ActiveSelf()) << "and the header does not show it";
    // No reply was queued for the link, so the request stays waiting and the state before the
    // answer can be examined.
    auto waiting = f.transport->Waiting();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(f.transport->Find(waiting[0])->request.url, GameAPIs::colorGameAPi);

    f.lobby->OpenColor();
    EXPECT_TRUE(f.host.openedUrls.empty());
    EXPECT_FALSE(GameManager::isColorGameOpen);

    f.transport->Complete(waiting[0],
                          HttpResponse::Success(R"({"status":"success","link":"https://colour.example/play"})"));
    f.Settle();
    EXPECT_TRUE(headerButton->interactable);
    EXPECT_TRUE(headerButton->node().ActiveSelf());
    f.lobby->OpenColor();
    ASSERT_EQ(f.host.openedUrls.size(), 1u);
    EXPECT_EQ(f.host.openedUrls[0], "https://colour.example/play?phone=9000000001&pass=a%26b%23c%20d");
    EXPECT_TRUE(GameManager::isColorGameOpen);

    f.lobby->ForgetColorGame();
    EXPECT_FALSE(headerButton->interactable);
    EXPECT_FALSE(headerButton->node().ActiveSelf());
    f.lobby->OpenColor();
    EXPECT_EQ(f.host.openedUrls.size(), 1u) << "after a logout the old player's address is gone";
}

TEST(GameManager, TheColourGameOpensOnlyOverHttpsOrLoopback) {
    struct Case {
        const char* link;
        bool opened;
    };
    // Two refused cases begin with the loopback address as text, but their host is another one:
    // before an @ it is user information, and followed by further labels it is part of a longer
    // host name. Comparing the start of the link would accept both.
    const Case cases[] = {
        {"https://colour.example/play", true},
        {"http://127.0.0.1:8080/play", true},
        {"http://localhost/play", true},
        {"http://[::1]:9000/play", true},
        {"http://colour.example/play", false},
        {"http://127.0.0.1@colour.example/play", false},
        {"http://127.0.0.1.colour.example/play", false},
        {"ftp://colour.example/play", false},
    };
    for (const Case& c : cases) {
        LobbyFixture f;
        f.transport->QueueReplyFor(GameAPIs::colorGameAPi,
                                   HttpResponse::Success(std::string(R"({"status":"success","link":")") + c.link + "\"}"));
        f.Settle();
        f.lobby->OpenColor();
        EXPECT_EQ(f.host.openedUrls.size(), c.opened ? 1u : 0u) << c.link;
        EXPECT_EQ(GameManager::isColorGameOpen, c.opened) << c.link;
        // The flag is static, so an opened case would otherwise leave it true for the refused case
        // after it.
        GameManager::isColorGameOpen = false;
    }
}

TEST(GameManager, RefusedColourGameLinkLeavesTheButtonInert) {
    // The first reply carries a usable link, so it is the status that must stop it.
    const HttpResponse replies[] = {
        HttpResponse::Success(R"({"status":"failed","link":"https://colour.example/play"})"),
        HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "refused"),
    };
    for (const auto& reply : replies) {
        LobbyFixture f;
        f.transport->QueueReplyFor(GameAPIs::colorGameAPi, reply);
        f.Settle();
        f.lobby->OpenColor();
        EXPECT_TRUE(f.host.openedUrls.empty()) << reply.body;
        EXPECT_FALSE(GameManager::isColorGameOpen);
    }
}

TEST(GameManager, OpenGameShowsOnePanelAndAnIndexOutsideTheListHidesThemAll) {
    LobbyFixture f;
    std::vector<Node*> panels;
    for (int i = 0; i < 3; ++i) {
        panels.push_back(f.menu->CreateChild("Panel" + std::to_string(i)));
        f.lobby->games.push_back(panels.back());
    }
    struct Case {
        int gameId;
        std::vector<bool> shown;
    };
    // The cases run in order on one lobby, so each also shows that the previous panel was hidden.
    // Index 3 equals the size of the list, the first value past its end.
    const Case cases[] = {{1, {false, true, false}}, {0, {true, false, false}}, {-1, {false, false, false}},
                          {2, {false, false, true}}, {3, {false, false, false}}};
    for (const Case& c : cases) {
        f.lobby->OpenGame(c.gameId);
        for (size_t i = 0; i < panels.size(); ++i)
            EXPECT_EQ(panels[i]->ActiveSelf(), c.shown[i]) << "OpenGame(" << c.gameId << ") panel " << i;
    }
}

TEST(GameManager, SpawnedGameIsAFreshCopyAndClosingItRestoresTheMenu) {
    LobbyFixture f;
    int built = 0;
    // The counter gives each build its own name, so the first screen can be looked up as Screen1
    // whatever is spawned later.
    f.lobby->gameTemplates.push_back([&built](Node& parent) {
        Node* screen = parent.CreateChild("Screen" + std::to_string(++built));
        screen->CreateChild("State");
        return screen;
    });
    auto* canvas = f.menu->GetComponent<platform::Canvas>();

    f.lobby->SpawnGame(0);
    ASSERT_TRUE(f.lobby->spawnGameRef);
    EXPECT_EQ(f.lobby->spawnGameRef->Path(), "Games/Screen1");
    EXPECT_FALSE(canvas->Enabled());
    Node* first = f.lobby->spawnGameRef.Get();
    // Renaming the child marks this copy. If the second visit reused it, looking up State would
    // find nothing.
    first->Find("State")->SetName("Changed");

    f.lobby->CloseSpwnGame();
    EXPECT_TRUE(canvas->Enabled());
    // The canvas is back at once, but the closed screen is looked for only after a frame has run.
    f.engine.Frame(1.0 / 60);
    EXPECT_EQ(f.engine.Find("Games/Screen1"), nullptr);

    f.lobby->SpawnGame(0);
    ASSERT_TRUE(f.lobby->spawnGameRef);
    EXPECT_NE(f.lobby->spawnGameRef->Find("State"), nullptr) << "every visit starts from the template";
    f.lobby->CloseSpwnGame();
    f.lobby->CloseSpwnGame();  // nothing left to close
    EXPECT_TRUE(canvas->Enabled());

    // The list holds one template, so index 5 is outside it: nothing is spawned and the menu
    // canvas stays enabled.
    f.lobby->SpawnGame(5);
    EXPECT_FALSE(f.lobby->spawnGameRef);
    EXPECT_TRUE(canvas->Enabled());
}

TEST(GameManager, SecondControllerRemovesItselfAndTheFirstStays) {
    LobbyFixture f;
    Node* other = f.engine.Build([&] {
        Node* n = f.engine.CreateRoot("Other");
        n->AddComponent<GameManager>();
        return n;
    });
    // Checked before any frame runs: building the second controller must not have taken over the
    // static reference.
    EXPECT_EQ(GameManager::gameManager.Get(), f.lobby);
    f.engine.Frame(1.0 / 60);
    EXPECT_EQ(f.engine.Find("Other"), nullptr);
    (void)other;
    EXPECT_EQ(f.Sent(GameAPIs::colorGameAPi), 1) << "only the live controller asks for the link";
}

} // namespace
} // namespace lobbytest
