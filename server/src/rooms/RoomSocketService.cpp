/*
 * Puts WebSocket connections through authentication and then joins them to the room hub. Transport
 * callbacks only update the shared maps and queues or pass messages to the hub; a worker thread
 * does the database lookups, and a ticker thread runs the hub's clocks and ends connections that
 * bring no token in time. A connection moves from waiting for a token, through the pending queue,
 * to a hub id, and messages sent meanwhile are kept and replayed in order. One mutex guards the
 * shared state. It is taken before the hub's own lock, so the hub's send callbacks must not take
 * it.
 */
#include "rooms/RoomSocketService.h"

#include "accounts/Sessions.h"
#include "base/ServerContext.h"
#include "base/SessionListener.h"
#include "db/Database.h"
#include "http/WebSocketHandler.h"
#include "rooms/RoomHub.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace gameserver {

class RoomSocketService::Handler : public WebSocketHandler, public SessionListener {
public:
    // Both settings have a floor of 1, so a configured 0 still keeps one early message and waits
    // one second for the token.
    Handler(ServerContext& server, std::unique_ptr<Database> database)
        : server(server), database(std::move(database)),
          hub(Limits(server.config), [&server] { return server.NowMilliseconds(); }),
          earlyLimit(std::max(1, server.config.roomMessagesPerSecond)),
          authWait(std::chrono::seconds(std::max(1, server.config.roomAuthSeconds)))
    {
        // The threads start in the body, when every member they use has been constructed.
        worker = std::thread([this] { Run(); });
        ticker = std::thread([this] { Tick(); });
    }

    ~Handler() override { Stop(); }

    const RoomHub& Hub() const { return hub; }

    // Later calls return at once. The joins happen outside the lock because both threads need it
    // to see the flag and leave. Must not be called from either thread, which would then join
    // itself.
    void Stop()
    {
        {
            std::lock_guard lock(mutex);
            if (stopping)
                return;
            // Set under the mutex, so a thread between testing the flag and going to sleep cannot
            // miss the notification.
            stopping = true;
        }
        wake.notify_all();
        tickWake.notify_all();
        if (worker.joinable())
            worker.join();
        if (ticker.joinable())
            ticker.join();
    }

    void OnOpen(const std::shared_ptr<WebSocketPeer>& peer, const HttpRequest& upgrade) override
    {
        std::string token;
        // "Bearer " is seven characters, so substr(7) leaves the token. A header with nothing
        // after the prefix counts as none, and the token is awaited as a message.
        if (const std::string* header = upgrade.Header("authorization"); header && header->rfind("Bearer ", 0) == 0)
            token = header->substr(7);
        {
            std::lock_guard lock(mutex);
            Connection& connection = peers[peer.get()];
            connection.peer = peer;
            if (token.empty()) {
                // No header (a browser's WebSocket cannot set one): the token
                // must be the first message.
                connection.awaitingToken = true;
                connection.tokenDue = std::chrono::steady_clock::now() + authWait;
                return;
            }
            // The queued shared_ptr keeps the peer alive, so its address, the key in peers, cannot
            // be reused by another connection before the worker looks it up.
            pending.push_back({peer, std::move(token)});
        }
        wake.notify_one();
    }

    // The state is read and changed under the lock, but sending, closing and calling the hub wait
    // until it is released.
    void OnMessage(const std::shared_ptr<WebSocketPeer>& peer, std::string text) override
    {
        std::uint64_t id = 0;
        bool refused = false, tokenTaken = false;
        {
            std::lock_guard lock(mutex);
            auto it = peers.find(peer.get());
            if (it == peers.end() || it->second.ended)
                return;
            Connection& connection = it->second;
            id = connection.id;
            if (connection.awaitingToken) {
                // Cleared whatever the message holds: there is one try at the token, and the
                // timeout no longer applies. Later messages go to the early list until the hub id
                // is set.
                connection.awaitingToken = false;
                std::string token = TokenOf(text);
                if (token.empty()) {
                    connection.ended = true;
                    refused = true;
                } else {
                    pending.push_back({peer, std::move(token)});
                    tokenTaken = true;
                }
            } else if (id == 0) {
                // Kept until the token is checked, then handed on in order.
                if (static_cast<int>(connection.early.size()) < earlyLimit) {
                    connection.early.push_back(std::move(text));
                    return;
                }
            }
        }
        if (refused) {
            peer->Send(kNotAuthenticated);
            peer->Close();
        } else if (id != 0) {
            hub.Message(id, text);
        } else if (tokenTaken) {
            wake.notify_one();
        } else {
            peer->Send(R"({"op":"error","reason":"too many messages before connected"})");
        }
    }

    void OnClose(const std::shared_ptr<WebSocketPeer>& peer) override
    {
        std::uint64_t id = 0;
        {
            std::lock_guard lock(mutex);
            auto it = peers.find(peer.get());
            if (it == peers.end())
                return;
            // An id of 0 means the hub has nothing to close: either the connection was never
            // authenticated, or Recheck has already closed it there. Erasing the entry also makes
            // a check still under way end without opening anything.
            id = it->second.id;
            peers.erase(it);
        }
        if (id != 0)
            hub.Close(id);
    }

    // Only notes the user, leaving the database work to the worker. Being a set, it merges
    // repeated changes for one user into a single recheck.
    void SessionsChanged(std::int64_t userId) override
    {
        {
            std::lock_guard lock(mutex);
            if (stopping)
                return;
            rechecks.insert(userId);
        }
        wake.notify_one();
    }

private:
    struct Pending {
        std::shared_ptr<WebSocketPeer> peer;
        std::string token;
    };
    // Normally id goes from 0 to the hub's number once, and back to 0 when the session ends. While
    // ended is set, OnMessage ignores whatever still arrives.
    struct Connection {
        std::uint64_t id = 0;  // the hub's, 0 until authenticated
        std::int64_t player = 0;
        // Kept after authentication so that Recheck can look it up again.
        std::string token;
        // Weak, so an entry here does not keep a closed connection's peer alive.
        std::weak_ptr<WebSocketPeer> peer;
        std::vector<std::string> early;  // sent before the token was checked
        bool ended = false;              // its session ended; waiting for the close
        bool awaitingToken = false;      // no token in the upgrade: the first message brings it
        std::chrono::steady_clock::time_point tokenDue;
    };
    static constexpr const char* kNotAuthenticated = R"({"op":"error","reason":"not authenticated"})";

    // The token of a first message {"op":"auth","token":"..."}; empty for
    // anything else.
    std::string TokenOf(const std::string& text) const
    {
        // The size is checked before parsing, since this text has not passed the hub's own limit.
        // Malformed JSON parses to a discarded value, which is not an object.
        if (text.size() > server.config.roomMaxMessageBytes)
            return {};
        nlohmann::json m = nlohmann::json::parse(text, nullptr, false);
        if (!m.is_object() || m.value("op", "") != "auth")
            return {};
        auto token = m.find("token");
        return token != m.end() && token->is_string() ? token->get<std::string>() : std::string();
    }

    // Closes the connections whose first message did not come in time.
    void ExpireUnauthenticated()
    {
        // Peers are gathered as shared_ptrs under the lock and told after it is released. With
        // ended already set, a token arriving in between is ignored.
        std::vector<std::shared_ptr<WebSocketPeer>> late;
        {
            std::lock_guard lock(mutex);
            const auto now = std::chrono::steady_clock::now();
            for (auto& [key, connection] : peers)
                if (connection.awaitingToken && connection.tokenDue <= now) {
                    connection.awaitingToken = false;
                    connection.ended = true;
                    if (auto peer = connection.peer.lock())
                        late.push_back(std::move(peer));
                }
        }
        for (const auto& peer : late) {
            peer->Send(kNotAuthenticated);
            peer->Close();
        }
    }
    // Expired tokens and sessions ended on another instance are found by this sweep.
    static constexpr auto kSweepPeriod = std::chrono::seconds(15);

    // The room name, property count and event code limits are not set here and keep the defaults
    // of RoomLimits.
    static RoomLimits Limits(const ServerConfig& config)
    {
        RoomLimits limits;
        limits.maxMessageBytes = config.roomMaxMessageBytes;
        limits.maxMessagesPerSecond = config.roomMessagesPerSecond;
        limits.maxPayloadValues = config.roomMaxPayloadValues;
        limits.maxRoomPlayers = config.roomMaxPlayers;
        // Seconds are widened to 64 bits before the multiplication; 20 becomes 20000 ms.
        limits.matchWaitMs = std::int64_t{config.roomMatchWaitSeconds} * 1000;
        limits.turnMs = std::int64_t{config.roomTurnSeconds} * 1000;
        limits.graceMs = std::int64_t{config.roomGraceSeconds} * 1000;
        // Outside development mode the configured deck is ignored and fixedDeck stays empty.
        if (config.developmentMode)
            limits.fixedDeck = config.developmentRummyDeck;
        return limits;
    }

    // The card tables' clocks: queue waits, turns, computer seats, grace.
    void Tick()
    {
        std::unique_lock lock(mutex);
        // wait_for returns the value of the predicate: false after 50 ms without a stop, which
        // runs one pass, and true on stopping, which ends the loop. The wait starts after the
        // work, so passes are at least 50 ms apart.
        while (!tickWake.wait_for(lock, std::chrono::milliseconds(kTickMs), [&] { return stopping; })) {
            // Released for the work, because ExpireUnauthenticated takes the same mutex and would
            // deadlock, and callbacks need not wait for the hub.
            lock.unlock();
            hub.Tick();
            ExpireUnauthenticated();
            lock.lock();
        }
    }

    // The name other players see while waiting for a table.
    std::string NameOf(std::int64_t player)
    {
        Statement query = database->Prepare("SELECT name FROM users WHERE id = ?1");
        query.Bind(1, player);
        return query.Step() == Statement::Result::Row ? query.Text(0) : std::string();
    }

    bool Live(const std::string& token, std::int64_t& player)
    {
        // Anything but a found row counts as not live, a failed lookup included. Recheck is more
        // lenient with connections that are already open.
        return !token.empty() && Sessions::Resolve(*database, token, server.Now(), player) == Statement::Result::Row;
    }

    // Runs on the worker. The database lookups come before the lock, so slow queries do not hold
    // up the transport's callbacks.
    void Authenticate(Pending next)
    {
        std::int64_t player = 0;
        if (!Live(next.token, player)) {
            next.peer->Send(kNotAuthenticated);
            next.peer->Close();
            return;
        }
        std::weak_ptr<WebSocketPeer> weak = next.peer;
        std::string name = NameOf(player);
        std::lock_guard lock(mutex);
        auto it = peers.find(next.peer.get());
        if (it == peers.end())
            return;  // gone while it was checked
        Connection& connection = it->second;
        connection.player = player;
        connection.token = std::move(next.token);
        connection.peer = weak;
        // The lock is held from here until the early messages are replayed. A message arriving
        // meanwhile waits in OnMessage and then finds the id set, so it cannot overtake earlier
        // ones. The callback holds a weak_ptr, so the hub does not keep the peer alive, and text
        // for a vanished peer is dropped.
        connection.id = hub.Open(player, [weak](std::string text) {
            if (auto peer = weak.lock())
                peer->Send(std::move(text));
        }, std::move(name));
        for (const std::string& text : connection.early)
            hub.Message(connection.id, text);
        connection.early.clear();
    }

    // Looks again at the tokens of the connections of `players` (all when
    // empty) and ends those whose session is over.
    void Recheck(const std::set<std::int64_t>& players)
    {
        struct Held {
            std::uint64_t id;
            std::string token;
        };
        // Ids and tokens are copied so that the database can be asked without the lock.
        std::vector<Held> held;
        {
            std::lock_guard lock(mutex);
            for (const auto& [key, connection] : peers)
                if (connection.id != 0 && !connection.ended && (players.empty() || players.count(connection.player)))
                    held.push_back({connection.id, connection.token});
        }
        for (const Held& h : held) {
            // Only a token the database no longer has ends the connection; a
            // failed look (a busy database) leaves it for the next one.
            std::int64_t player = 0;
            if (Sessions::Resolve(*database, h.token, server.Now(), player) != Statement::Result::Done)
                continue;
            std::shared_ptr<WebSocketPeer> peer;
            {
                std::lock_guard lock(mutex);
                // Searched again by id, since the connection may have closed during the lookup;
                // then peer stays null and nothing is sent.
                for (auto& [key, connection] : peers)
                    if (connection.id == h.id) {
                        // With the id at 0, the later OnClose does not close the hub's connection
                        // a second time.
                        connection.id = 0;
                        connection.ended = true;
                        peer = connection.peer.lock();
                        break;
                    }
            }
            // The hub is told now instead of at the transport's close, so the player leaves the
            // room without waiting for it.
            hub.Close(h.id);
            if (peer) {
                peer->Send(R"({"op":"error","reason":"session ended"})");
                peer->Close();
            }
        }
    }

    void Run()
    {
        auto nextSweep = std::chrono::steady_clock::now() + kSweepPeriod;
        for (;;) {
            std::optional<Pending> next;
            std::set<std::int64_t> players;
            bool sweep = false;
            {
                std::unique_lock lock(mutex);
                // Wakes for a stop, for queued work or at the sweep time. A sweep needs both
                // queues empty, so it may come later than its time under load.
                wake.wait_until(lock, nextSweep, [&] { return stopping || !pending.empty() || !rechecks.empty(); });
                if (stopping)
                    return;
                // One piece of work per pass, with new connections before rechecks, so people
                // waiting to connect are served first.
                if (!pending.empty()) {
                    next = std::move(pending.front());
                    pending.pop_front();
                } else if (!rechecks.empty()) {
                    // The swap empties the shared set and leaves players non-empty, which matters
                    // because Recheck takes an empty set to mean everyone.
                    players.swap(rechecks);
                } else {
                    sweep = true;
                }
            }
            if (next)
                Authenticate(std::move(*next));
            else if (!players.empty())
                Recheck(players);
            else if (sweep) {
                Recheck({});
                // Counted from the end of the sweep, so a long one is not followed at once by
                // another.
                nextSweep = std::chrono::steady_clock::now() + kSweepPeriod;
            }
        }
    }

    ServerContext& server;
    // Used only on the worker thread once the threads run, so it needs no lock.
    std::unique_ptr<Database> database;
    RoomHub hub;
    const int earlyLimit;
    const std::chrono::steady_clock::duration authWait;
    // Guards stopping, pending, rechecks and peers. The hub has its own lock.
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable tickWake;  // the ticker's own, so it takes no wake-up meant for the worker
    bool stopping = false;
    std::deque<Pending> pending;
    std::set<std::int64_t> rechecks;
    std::map<const WebSocketPeer*, Connection> peers;
    std::thread worker;
    std::thread ticker;
    static constexpr int kTickMs = 50;
};

// If the database does not open, handler stays null and nothing is registered with the server; the
// caller has to look at error.
RoomSocketService::RoomSocketService(ServerContext& server, const std::string& databasePath, std::string& error)
{
    auto database = Database::Open(databasePath, error);
    if (!database)
        return;
    handler = std::make_shared<Handler>(server, std::move(database));
    server.webSocketHandler = handler;
    server.sessionListener = handler;
    // The gauges capture a plain pointer, so the lambdas themselves do not keep the handler alive.
    const Handler* hub = handler.get();
    server.gauges.Watch("gameserver_hub_rooms", "Rooms open in this instance's room hub.", handler,
                        [hub] { return static_cast<double>(hub->Hub().RoomCount()); });
    server.gauges.Watch("gameserver_hub_connections", "Room connections open to this instance's hub.", handler,
                        [hub] { return static_cast<double>(hub->Hub().Connections()); });
}

RoomSocketService::~RoomSocketService()
{
    // Stopped explicitly, so both threads end here even if another shared_ptr still holds the
    // handler. It is null when the database did not open.
    if (handler)
        handler->Stop();
}

}  // namespace gameserver
