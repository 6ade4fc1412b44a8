// The room service over the server's own listener: WebSocket on loopback,
// the session token in the upgrade, the hub's messages as JSON.

#include "ServerHarness.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace servertest {
namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using nlohmann::json;

class RoomSocket : public ServerHarness {
public:
    struct Client {
        // Declared before ws so that it is destroyed after it; the socket inside the stream refers
        // to this context.
        asio::io_context context;
        std::unique_ptr<websocket::stream<asio::ip::tcp::socket>> ws;
        boost::beast::flat_buffer buffer;

        Client(std::uint16_t port, const std::string& token) {
            asio::ip::tcp::socket socket(context);
            socket.connect({asio::ip::make_address("127.0.0.1"), port});
            ws = std::make_unique<websocket::stream<asio::ip::tcp::socket>>(std::move(socket));
            ws->set_option(websocket::stream_base::decorator([token](websocket::request_type& request) {
                if (!token.empty()) request.set(boost::beast::http::field::authorization, "Bearer " + token);
            }));
            ws->handshake("127.0.0.1", "/socket");
        }
        void Send(const json& m) { ws->write(asio::buffer(m.dump())); }
        // The next message; {"closed": true} when the connection closed.
        json Next() {
            buffer.clear();
            // A read that waits more than a few seconds fails rather than hanging the suite.
            boost::beast::error_code ec;
            bool done = false;
            ws->async_read(buffer, [&](boost::beast::error_code e, std::size_t) {
                ec = e;
                done = true;
            });
            context.restart();
            context.run_for(std::chrono::seconds(5));
            if (!done) {
                ws->next_layer().cancel();
                context.restart();
                context.run();
            }
            if (!done || ec) return json{{"closed", true}};
            return json::parse(boost::beast::buffers_to_string(buffer.data()));
        }
        // Skips to the next message with that op.
        json NextOf(const std::string& op) {
            for (int i = 0; i < 20; ++i) {
                json m = Next();
                if (m.contains("closed") || m.value("op", "") == op) return m;
            }
            return json{{"closed", true}};
        }
    };

    std::string Token() { return Login(kDemoPhone, kDemoPassword).json.value("token", ""); }
};

TEST_F(RoomSocket, TwoPlayersMeetInARoomAndExchangeEvents) {
    // Two players: one player holds one seat of a room.
    Client a(port, Token()), b(port, NewPlayer("9822200031", "Secret-one-1").second);
    for (Client* c : {&a, &b}) {
        EXPECT_EQ(c->Next()["op"], "connected");
        c->Send({{"op", "lobby"}});
        EXPECT_EQ(c->Next()["op"], "lobby");
        c->Send({{"op", "join"}, {"room", "Room_3"}, {"max", 2}});
        EXPECT_EQ(c->NextOf("joined")["room"], "Room_3");
    }
    EXPECT_EQ(a.Next()["op"], "entered");
    b.Send({{"op", "event"}, {"code", 53}, {"data", {2}}, {"to", "others"}});
    json e = a.Next();
    EXPECT_EQ(e, (json{{"op", "event"}, {"code", 53}, {"data", {2}}, {"sender", 2}}));

    // b vanishes: a hears it and becomes the master.
    b.ws->next_layer().close();
    json left = a.NextOf("left");
    EXPECT_EQ(left["actor"], 2);
    EXPECT_EQ(left["master"], 1);
}

TEST_F(RoomSocket, AWrongTokenInTheUpgradeIsTurnedAway) {
    Client c(port, "not-a-token");
    EXPECT_EQ(c.Next()["reason"], "not authenticated");
    EXPECT_TRUE(c.Next().contains("closed"));
}

// Without a header (a browser's WebSocket) the token is the first message.
TEST_F(RoomSocket, WithoutAHeaderTheFirstMessageMustBeTheToken) {
    Restart([](gameserver::ServerConfig& c) { c.roomAuthSeconds = 1; });
    const std::string token = Token();

    // The token first: the messages after it are kept until it is checked.
    {
        Client c(port, "");
        c.Send({{"op", "auth"}, {"token", token}});
        c.Send({{"op", "lobby"}});
        EXPECT_EQ(c.Next().value("op", ""), "connected");
        EXPECT_EQ(c.Next().value("op", ""), "lobby");
        c.Send({{"op", "auth"}, {"token", token}});
        EXPECT_EQ(c.Next().value("op", ""), "error") << "a second token is only an unknown op";
        c.Send({{"op", "lobby"}});
        EXPECT_EQ(c.Next().value("op", ""), "lobby") << "and the connection stays";
    }

    struct Case {
        const char* what;
        std::string first;  // empty: nothing is sent
    };
    const Case cases[] = {
        {"an unknown token", json{{"op", "auth"}, {"token", "not-a-token"}}.dump()},
        {"an empty token", json{{"op", "auth"}, {"token", ""}}.dump()},
        {"a token that is not text", json{{"op", "auth"}, {"token", 7}}.dump()},
        {"a message before the token", json{{"op", "lobby"}}.dump()},
        {"a join before the token", json{{"op", "join"}, {"room", "Room_1"}, {"max", 2}}.dump()},
        {"not JSON", "auth " + token},
        {"nothing within the time", ""},
    };
    for (const Case& c : cases) {
        Client client(port, "");
        if (!c.first.empty()) client.ws->write(asio::buffer(c.first));
        json m = client.Next();
        EXPECT_EQ(m.value("reason", ""), "not authenticated") << c.what << ": " << m.dump();
        EXPECT_TRUE(client.Next().contains("closed")) << c.what << ": closed";
    }
}

TEST_F(RoomSocket, EndingASessionClosesItsRoomConnections) {
    const std::string otherToken = NewPlayer("9822200044", "Secret-two-2").second;
    for (const std::string ending : {"logout", "reset"}) {
        const std::string token = Token();
        // a and b share a room; c is a's player on another session, in the lobby
        // (a player holds one seat of a room).
        Client a(port, token), b(port, otherToken), c(port, Token());
        for (Client* client : {&a, &b}) {
            ASSERT_EQ(client->Next()["op"], "connected") << ending;
            client->Send({{"op", "lobby"}});
            client->Send({{"op", "join"}, {"room", "Room_" + ending}, {"max", 2}});
            ASSERT_EQ(client->NextOf("joined")["room"], "Room_" + ending);
        }
        ASSERT_EQ(c.Next()["op"], "connected") << ending;
        ASSERT_EQ(a.NextOf("entered").value("op", ""), "entered");

        HttpReply ended = ending == "logout"
                              ? Post("user/logout", {{"phone", kDemoPhone}}, token)
                              : Post("user/forgot_pass", {{"phone", kDemoPhone}, {"password", "New-pass-9x"},
                                                          {"otp", RequestCode(kDemoPhone)}});
        ASSERT_EQ(ended.json.value("status", ""), "success") << ended.body;

        EXPECT_EQ(a.NextOf("error").value("reason", ""), "session ended") << ending;
        EXPECT_TRUE(a.Next().contains("closed")) << ending << ": closed";
        EXPECT_EQ(b.NextOf("left").value("actor", 0), 1) << ending << ": the other seat hears the player leave";
        if (ending == "reset") {
            // The reset ended every session of the player, the one in the lobby as well.
            json m = c.NextOf("error");
            EXPECT_EQ(m.value("reason", ""), "session ended") << m.dump();
        }
    }
}

TEST_F(RoomSocket, MessagesSentBeforeConnectedAreKeptInOrder) {
    Client c(port, Token());
    c.Send({{"op", "lobby"}});
    c.Send({{"op", "join"}, {"room", "Room_early"}, {"max", 2}});
    EXPECT_EQ(c.Next().value("op", ""), "connected");
    EXPECT_EQ(c.Next().value("op", ""), "lobby");
    EXPECT_EQ(c.NextOf("joined").value("room", ""), "Room_early");
}

}  // namespace
}  // namespace servertest
