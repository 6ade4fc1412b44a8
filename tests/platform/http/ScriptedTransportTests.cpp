/*
 * Starts requests on a scripted transport whose replies are queued beforehand or completed by
 * hand, then checks which callbacks ran after each Poll. The fixture's callbacks append to one
 * shared log, so comparing the whole log checks order, content and absence together. Replies are
 * expected only from Poll, which is why several tests assert an empty log before calling it. The
 * remaining tests cover a client that owns such a transport, and the percent-encoding of request
 * fields.
 */
#include "platform/http/HttpClient.h"
#include "platform/http/ScriptedTransport.h"
#include "platform/http/UrlEncode.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class ScriptedTransportTest : public ::testing::Test {
protected:
    // Captures the name by value, since the callback runs long after this call has returned, and
    // the fixture by pointer. An entry reads name, colon, body, for example "a1:first".
    HttpCallback Log(std::string name) {
        return [this, name](HttpResponse response) { log.push_back(name + ":" + response.body); };
    }
    ScriptedTransport transport;
    // Declared after the transport and so destroyed before it: a callback run while the transport
    // is being destroyed would touch a dead vector.
    std::vector<std::string> log;
};

TEST_F(ScriptedTransportTest, RecordsEveryRequestWithItsFields) {
    HttpRequest request = HttpRequest::Post("https://h/api/auth/login");
    request.AddHeader("Authorization", "Basic dXNlcjpzZWNyZXQ=").AddField("phone", "98").AddField("password", "pw");
    RequestId id = transport.Start(request, Log("login"));
    // No reply is queued in this test, so both requests are still waiting when the last line
    // checks their ids.
    transport.Start(HttpRequest::Picture("https://h/img/a.png"), Log("picture"));

    ASSERT_EQ(transport.Requests().size(), 2u);
    const HttpRequest& sent = transport.Requests()[0].request;
    EXPECT_EQ(transport.Requests()[0].id, id);
    EXPECT_EQ(sent.method, HttpMethod::Post);
    EXPECT_EQ(sent.url, "https://h/api/auth/login");
    // Added as "Authorization" and looked up in lower case, so the lookup has to ignore case. The
    // null check is an ASSERT because the next line dereferences the result.
    ASSERT_NE(sent.FindHeader("authorization"), nullptr);
    EXPECT_EQ(*sent.FindHeader("authorization"), "Basic dXNlcjpzZWNyZXQ=");
    ASSERT_NE(sent.FindField("phone"), nullptr);
    EXPECT_EQ(*sent.FindField("phone"), "98");
    EXPECT_EQ(sent.FindField("token"), nullptr);
    const HttpRequest& picture = transport.Requests()[1].request;
    EXPECT_TRUE(picture.allowFile);
    EXPECT_EQ(picture.timeoutMs, HttpRequest::PictureTimeoutMs);
    // Ids are expected to count up from 1 in the order of the Start calls.
    EXPECT_EQ(transport.Waiting(), (std::vector<RequestId>{1, 2}));
}

TEST_F(ScriptedTransportTest, RepliesArriveOnTheirPollNeverInsideStart) {
    transport.QueueReply(HttpResponse::Success("first"));
    // The 3 makes this reply due on the third Poll after its request starts: the first Poll
    // delivers "first" and "for b", the second delivers nothing, the third delivers "second".
    transport.QueueReply(HttpResponse::Success("second"), 3);
    // Queued last but meant for one URL. Request b must take it without using up a general reply,
    // which leaves "second" for a2.
    transport.QueueReplyFor("https://h/b", HttpResponse::Success("for b"));
    transport.Start(HttpRequest::Post("https://h/a"), Log("a1"));
    transport.Start(HttpRequest::Post("https://h/b"), Log("b"));  // takes its own reply
    transport.Start(HttpRequest::Post("https://h/a"), Log("a2"));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(transport.InFlight(), 3u);

    transport.Poll();
    EXPECT_EQ(log, (std::vector<std::string>{"a1:first", "b:for b"}));
    transport.Poll();
    EXPECT_EQ(log.size(), 2u);
    transport.Poll();
    EXPECT_EQ(log.back(), "a2:second");
    EXPECT_EQ(transport.InFlight(), 0u);
    EXPECT_TRUE(transport.Requests()[2].delivered);
}

TEST_F(ScriptedTransportTest, ManualCompletionAndCancel) {
    RequestId waiting = transport.Start(HttpRequest::Post("https://h/wallet"), Log("wallet"));
    RequestId dropped = transport.Start(HttpRequest::Post("https://h/wallet"), Log("dropped"));
    // With nothing queued, a Poll must leave both requests waiting and not answer them with some
    // default.
    transport.Poll();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(transport.Waiting(), (std::vector<RequestId>{waiting, dropped}));

    EXPECT_TRUE(transport.Complete(waiting, HttpResponse::HttpError(500, R"({"status":"error"})")));
    // Accepted but not yet delivered, so the Cancel that follows must still be able to drop this
    // reply.
    EXPECT_TRUE(transport.Complete(dropped, HttpResponse::Success("x")));
    transport.Cancel(dropped);
    EXPECT_FALSE(transport.Complete(dropped, HttpResponse::Success("y")));
    EXPECT_TRUE(log.empty());  // Complete delivers from Poll
    transport.Poll();
    // A 500 status still reaches the callback with its body; only the cancelled request stays
    // silent.
    EXPECT_EQ(log, (std::vector<std::string>{R"(wallet:{"status":"error"})"}));
    // The record of a cancelled request can still be found, with cancelled set and delivered left
    // false.
    EXPECT_TRUE(transport.Find(dropped)->cancelled);
    EXPECT_FALSE(transport.Find(dropped)->delivered);
    // A request is answered at most once: completing it again after delivery is refused.
    EXPECT_FALSE(transport.Complete(waiting, HttpResponse::Success("again")));
}

TEST_F(ScriptedTransportTest, CallbacksMayCancelAndStartRequests) {
    transport.QueueReply(HttpResponse::Success("1"));
    transport.QueueReply(HttpResponse::Success("2"));
    transport.QueueReply(HttpResponse::Success("3"));
    // Declared ahead of the first request because its callback captures it by reference. The id is
    // assigned once the second Start returns, which is early enough only because callbacks wait
    // for Poll.
    RequestId second = 0;
    transport.Start(HttpRequest::Get("https://h/1"), [&](HttpResponse response) {
        log.push_back("first:" + response.body);
        transport.Cancel(second);  // its reply is due in this same Poll
        // Started from within a Poll, so its reply must wait for the next one. It gets "3", as the
        // cancelled request had already claimed "2".
        transport.Start(HttpRequest::Get("https://h/3"), Log("third"));
    });
    second = transport.Start(HttpRequest::Get("https://h/2"), Log("second"));
    transport.Poll();
    EXPECT_EQ(log, (std::vector<std::string>{"first:1"}));
    transport.Poll();
    EXPECT_EQ(log, (std::vector<std::string>{"first:1", "third:3"}));
}

TEST(HttpClient, PassesThroughToItsTransport) {
    auto owned = std::make_unique<ScriptedTransport>();
    // Taken before the move: moving the unique_ptr hands over ownership but leaves the object at
    // the same address, so the reference stays valid while the client lives.
    ScriptedTransport& script = *owned;
    HttpClient client(std::move(owned));
    script.QueueReply(HttpResponse::Failure(HttpOutcome::ConnectionError, "refused"));
    // Stays empty until the callback runs, which separates a missing callback from a delivered
    // failure.
    std::optional<HttpResponse> got;
    RequestId id = client.Start(HttpRequest::Post("https://h/x"), [&](HttpResponse r) { got = std::move(r); });
    EXPECT_NE(id, 0u);
    EXPECT_EQ(client.InFlight(), 1u);
    client.Poll();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->outcome, HttpOutcome::ConnectionError);
    EXPECT_EQ(got->error, "refused");
    EXPECT_EQ(&client.Transport(), &script);
}

TEST(UrlEncode, KeepsOnlyUnreservedCharacters) {
    struct Case {
        const char* text;
        const char* encoded;
    };
    // Letters, digits and - . _ ~ pass unchanged; other bytes become % and two upper-case hex
    // digits. Multi-byte UTF-8 is encoded byte by byte, so one three-byte character gives three
    // escapes.
    const Case cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"a+b&c=d", "a%2Bb%26c%3Dd"},
        {"100%", "100%25"},
        {"/?#[]@!$'()*,;", "%2F%3F%23%5B%5D%40%21%24%27%28%29%2A%2C%3B"},
        {"\xE2\x82\xB9", "%E2%82%B9"},
        {"\n\r", "%0A%0D"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UrlEncode(c.text), c.encoded) << c.text;
    }
    HttpRequest request = HttpRequest::Post("https://h/");
    request.AddField("user id", "4 2").AddField("k", "a&b=c");
    // The = and & that join the fields stay literal while those inside a value are escaped, so
    // "a&b=c" cannot be read as two fields.
    EXPECT_EQ(request.EncodedFields(), "user%20id=4%202&k=a%26b%3Dc");
}

} // namespace
