/*
 * Drives the request layer end to end against a scripted transport. A test queues replies, starts
 * a request owned by the fixture's screen, runs frames with Settle, then inspects both what was
 * sent and what came back. The callback channel delivers a body or an error text together with a
 * tag, while the coroutine calls yield an optional body or place a picture on an image. Replies
 * have to be queued before the frames run, and the owner's active state decides whether a request
 * starts and whether it survives.
 */
#include "NetFixture.h"

#include "net/ServerRequest.h"
#include "net/ServerRequestHelper.h"
#include "platform/json/JsonRecord.h"
#include "platform/picture/PictureCodec.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

namespace nettest {
namespace {

using platform::HttpResponse;

// Records what a channel's handler received. The two vectors grow together, so index i in both
// belongs to the same call.
struct Seen {
    std::vector<std::string> responses;
    std::vector<platform::Node*> tags;
};

// Makes a channel whose handler appends to the given record. The handler holds a reference, so the
// record must outlive any reply that can still arrive.
std::shared_ptr<ServerRequestHelper> Channel(Seen& seen) {
    auto channel = ServerRequestHelper::Create();
    channel->OnRequestComplete.Subscribe([&seen](std::string response, ServerRequestHelper::Tag tag) {
        seen.responses.push_back(std::move(response));
        seen.tags.push_back(tag.Get());
    });
    return channel;
}

TEST(ServerRequestHelper, PostsTheFormAndHandsTheBodyWithTheTagUnchanged) {
    NetFixture f;
    Seen seen;
    platform::Node* button = f.engine.CreateRoot("Button");
    f.transport->QueueReply(HttpResponse::Success(R"({"status":"success"})"));
    Form form;
    // The note holds characters that are special in an encoded form, so it shows that field values
    // are kept raw in the request.
    form.AddField("userid", 42).AddField("note", "a&b=c d");
    // The channel returned here is a temporary and the test keeps no handle to it. The reply can
    // reach the handler only if the pending request keeps the channel alive.
    Channel(seen)->SendRequestToServer(std::move(form), GameAPIs::dailyBounsAPi, f.screen, button);
    f.Settle();
    ASSERT_EQ(f.transport->Requests().size(), 1u);
    const auto& sent = f.transport->Requests()[0].request;
    EXPECT_EQ(sent.url, "https://api.test/Daily_bonus");
    EXPECT_EQ(sent.method, platform::HttpMethod::Post);
    ASSERT_NE(sent.FindField("userid"), nullptr);
    EXPECT_EQ(*sent.FindField("userid"), "42");
    EXPECT_EQ(*sent.FindField("note"), "a&b=c d");
    EXPECT_EQ(seen.responses, (std::vector<std::string>{R"({"status":"success"})"}));
    EXPECT_EQ(seen.tags, (std::vector<platform::Node*>{button}));
}

TEST(ServerRequestHelper, FailuresArriveAsErrorTextNeverAsTheErrorBody) {
    struct Case {
        const char* what;
        HttpResponse reply;
    };
    // The first body claims success on purpose: with a 500 status its content must not reach the
    // handler.
    const Case cases[] = {
        {"500 with JSON", HttpResponse::HttpError(500, R"({"status":"success","message":"hidden"})")},
        {"refused", HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "Couldn't connect to server")},
        {"too large", HttpResponse::Failure(platform::HttpOutcome::DataProcessingError, "reply too large")},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps queued replies and the request log from mixing.
        NetFixture f;
        Seen seen;
        f.transport->QueueReply(c.reply);
        Channel(seen)->SendRequestToServer(Form(), GameAPIs::walatandchipsAPi, f.screen);
        f.Settle();
        ASSERT_EQ(seen.responses.size(), 1u) << c.what;
        // Calling rfind with position 0 is a starts-with test. The prefix is 7 characters long, so
        // the size check below demands some text after it.
        EXPECT_EQ(seen.responses[0].rfind("Error: ", 0), 0u) << c.what << ": " << seen.responses[0];
        EXPECT_EQ(seen.responses[0].find("hidden"), std::string::npos) << c.what;
        EXPECT_GT(seen.responses[0].size(), 7u) << c.what;
        EXPECT_EQ(seen.tags[0], nullptr) << c.what;
    }
}

TEST(ServerRequestHelper, InactiveOrMissingOwnerSendsNothing) {
    NetFixture f;
    Seen seen;
    f.screen->node().SetActive(false);
    Channel(seen)->SendRequestToServer(Form(), GameAPIs::walatandchipsAPi, f.screen);
    Channel(seen)->SendRequestToServer(Form(), GameAPIs::walatandchipsAPi, nullptr);
    // The node is made active again so that the disabled component is the one remaining reason to
    // refuse the next request.
    f.screen->node().SetActive(true);
    f.screen->SetEnabled(false);
    Channel(seen)->SendRequestToServer(Form(), GameAPIs::walatandchipsAPi, f.screen);
    f.Settle();
    EXPECT_TRUE(f.transport->Requests().empty());
    EXPECT_TRUE(seen.responses.empty());
}

TEST(ServerRequestHelper, OwnerDeactivatedWhileWaitingCancelsAndCallsNothing) {
    NetFixture f;
    Seen seen;
    // The delay of 3 keeps the reply pending past the single frame below, so the owner is switched
    // off while the request is in flight.
    f.transport->QueueReply(HttpResponse::Success("{}"), 3);
    Channel(seen)->SendRequestToServer(Form(), GameAPIs::walatandchipsAPi, f.screen);
    f.engine.Frame(1.0 / 60);
    f.screen->node().SetActive(false);
    f.Settle();
    // The request was really sent and stays in the log; cancelling marks it there and does not
    // remove it.
    ASSERT_EQ(f.transport->Requests().size(), 1u);
    EXPECT_TRUE(f.transport->Requests()[0].cancelled);
    EXPECT_TRUE(seen.responses.empty());
}

TEST(ServerRequestHelper, ChannelsCallOnlyTheirOwnHandlersAndRemoveAllListenersSilencesOne) {
    NetFixture f;
    Seen first, second, removed;
    // Replies are tied to addresses, so the result does not depend on the order in which the
    // transport serves the three requests.
    f.transport->QueueReplyFor(GameAPIs::walatandchipsAPi, HttpResponse::Success("wallet"));
    f.transport->QueueReplyFor(GameAPIs::showGamesAPi, HttpResponse::Success("games"));
    f.transport->QueueReplyFor(GameAPIs::gameSupportAPi, HttpResponse::Success("support"));
    Channel(first)->SendRequestToServer(Form(), GameAPIs::walatandchipsAPi, f.screen);
    Channel(second)->SendRequestToServer(Form(), GameAPIs::showGamesAPi, f.screen);
    auto silenced = Channel(removed);
    silenced->SendRequestToServer(Form(), GameAPIs::gameSupportAPi, f.screen);
    // Listeners are removed after sending but before a frame runs, so a request already under way
    // must respect the removal.
    silenced->RemoveAllListeners();
    f.Settle();
    EXPECT_EQ(first.responses, (std::vector<std::string>{"wallet"}));
    EXPECT_EQ(second.responses, (std::vector<std::string>{"games"}));
    EXPECT_TRUE(removed.responses.empty());
}

TEST(ServerRequest, SessionTokenGoesOnEveryRequestButTheLogin) {
    NetFixture f;
    // No token has been stored yet, so the header must be absent and not an empty bearer value.
    platform::HttpRequest before = ServerRequest::MakePost(GameAPIs::walatandchipsAPi, Form());
    EXPECT_EQ(before.FindHeader("Authorization"), nullptr);
    GameAPIs::SetSessionToken("t0k3n");
    platform::HttpRequest wallet = ServerRequest::MakePost(GameAPIs::walatandchipsAPi, Form());
    ASSERT_NE(wallet.FindHeader("Authorization"), nullptr);
    // The lower-case name finds the same header, as header names are matched without regard to
    // case.
    EXPECT_EQ(*wallet.FindHeader("authorization"), "Bearer t0k3n");
    // The token is still stored at this point, so its absence comes from the login address and not
    // from a missing session.
    EXPECT_EQ(ServerRequest::MakePost(GameAPIs::loginAPi, Form()).FindHeader("Authorization"), nullptr);
}

// A file part turns the whole form into multipart. The text field then moves into the parts, in
// the order it was added, and the plain field list stays empty.
TEST(ServerRequest, FormWithAFileGoesMultipart) {
    Form form;
    form.AddField("utr", "123").AddBinaryData("img", {1, 2, 3}, "image.png", "image/png");
    platform::HttpRequest r = ServerRequest::MakePost("https://api.test/Wallet/deposit", form);
    ASSERT_TRUE(r.IsMultipart());
    ASSERT_EQ(r.parts.size(), 2u);
    EXPECT_EQ(r.parts[0].name, "utr");
    EXPECT_EQ(r.parts[0].text, "123");
    EXPECT_TRUE(r.parts[1].isFile);
    EXPECT_EQ(r.parts[1].filename, "image.png");
    EXPECT_TRUE(r.fields.empty());
}

// The defaults differ from what an empty string or a zero would give, so a key missing from the
// reply can be told apart from one that was parsed as empty.
struct Envelope {
    std::string status;
    std::string message = "unset";
    int count = -1;
    JSON_FIELDS(Envelope, status, message, count)
};

// Awaits one POST and stores the parsed reply. Both pointers refer to locals of the test, which
// must stay in scope until the task has finished.
platform::Task<> DirectRequest(Screen* self, std::optional<Envelope>* out, bool* ended) {
    Form form;
    auto body = co_await ServerRequest::Post(*self, GameAPIs::walatandchipsAPi, std::move(form));
    *ended = true;
    // The flag above is set before this check, so a test can tell a request that ended without a
    // body from a coroutine that never resumed.
    if (!body) co_return;
    *out = platform::FromJson<Envelope>(*body);
}

TEST(ServerRequest, DirectRequestKeepsDefaultsForMissingKeysAndEndsSilentlyOnFailure) {
    {
        NetFixture f;
        std::optional<Envelope> reply;
        bool ended = false;
        // This reply has an unknown key and lacks two known ones: the first is ignored, the others
        // keep "unset" and -1.
        f.transport->QueueReply(HttpResponse::Success(R"({"status":"Success","extra":1})"));
        f.screen->StartTask(DirectRequest(f.screen, &reply, &ended));
        f.Settle();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, "Success");
        EXPECT_NE(reply->status, "success");  // case matters
        EXPECT_EQ(reply->message, "unset");
        EXPECT_EQ(reply->count, -1);
    }
    {
        NetFixture f;
        std::optional<Envelope> reply;
        bool ended = false;
        // The body would parse into a valid Envelope, so an empty result shows that the error
        // status discarded it.
        f.transport->QueueReply(HttpResponse::HttpError(500, R"({"status":"success"})"));
        f.screen->StartTask(DirectRequest(f.screen, &reply, &ended));
        f.Settle();
        EXPECT_TRUE(ended);
        EXPECT_FALSE(reply);
    }
}

} // namespace
} // namespace nettest

namespace nettest {
namespace {

// Encodes a blank picture as a reply body. The string is built from an iterator range because PNG
// data contains zero bytes, which would cut off a C string.
std::string PngBytes(int w, int h) {
    platform::Picture p(w, h);
    auto png = platform::EncodePng(p);
    return std::string(png.begin(), png.end());
}

TEST(ServerRequest, RemoteImageFetchSetsThePictureAndAFailureKeepsTheOldOne) {
    NetFixture f;
    auto* image = f.engine.CreateRoot("Image")->AddComponent<platform::Image>();
    auto old = std::make_shared<platform::Picture>(1, 1, "old");
    image->sprite = old;
    f.transport->QueueReply(HttpResponse::HttpError(404));
    f.screen->StartTask(ServerRequest::DownloadImage(*f.screen, "https://api.test/images/a.png", image));
    f.Settle();
    EXPECT_EQ(image->sprite, old);
    // This download succeeds at the HTTP level but cannot be decoded, which must leave the old
    // picture just as the 404 does.
    f.transport->QueueReply(HttpResponse::Success("not a picture"));
    f.screen->StartTask(ServerRequest::DownloadImage(*f.screen, "https://api.test/images/a.png", image));
    f.Settle();
    EXPECT_EQ(image->sprite, old);
    f.transport->QueueReply(HttpResponse::Success(PngBytes(3, 2)));
    f.screen->StartTask(ServerRequest::DownloadImage(*f.screen, "https://api.test/images/a.png", image));
    f.Settle();
    // The comparison is by pointer, so a replaced picture counts as different whatever its
    // content.
    ASSERT_NE(image->sprite, old);
    EXPECT_EQ(image->sprite->Width(), 3);
    EXPECT_TRUE(f.transport->Requests().back().request.allowFile);
}

// The button has an image of its own and a label without one, and the icon sits two levels down.
// The picture must pass over the first two and land on the nested icon.
TEST(ServerRequest, ShopVariantPutsThePictureOnTheIconInsideTheButton) {
    NetFixture f;
    platform::Node* button = f.engine.CreateRoot("Method");
    auto* own = button->AddComponent<platform::Image>();
    button->CreateChild("Label");
    auto* icon = button->CreateChild("Holder")->CreateChild("Icon")->AddComponent<platform::Image>();
    f.transport->QueueReply(HttpResponse::Success(PngBytes(2, 2)));
    f.screen->StartTask(ServerRequest::DownloadShopImage(*f.screen, "https://api.test/images/upi.png", button));
    f.Settle();
    ASSERT_TRUE(icon->sprite);
    EXPECT_EQ(icon->sprite->Width(), 2);
    EXPECT_FALSE(own->sprite);
}

} // namespace
} // namespace nettest
