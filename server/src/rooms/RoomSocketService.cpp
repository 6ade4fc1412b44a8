/*
 * Connects WebSocket peers to the room hub. A new peer is queued with its bearer token and a
 * worker thread looks the token up, so the transport's callbacks do not wait for the database. A
 * known player gets a hub connection, whose id the peer map keeps from then on; messages and the
 * close are passed to the hub under that id.
 */
#include "rooms/RoomSocketService.h"

#include "accounts/Sessions.h"
#include "base/ServerContext.h"
#include "db/Database.h"
#include "http/WebSocketHandler.h"
#include "rooms/RoomHub.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace gameserver {

// Run takes the hub's lock while holding this class's mutex, so the callbacks release the mutex
// before they call the hub.
class RoomSocketService::Handler : public WebSocketHandler {
public:
    Handler(ServerContext& server, std::unique_ptr<Database> database)
        : server(server), database(std::move(database)),
          hub(Limits(server.config), [&server] { return server.NowMilliseconds(); })
    {
        worker = std::thread([this] { Run(); });
    }

    ~Handler() override { Stop(); }

    void Stop()
    {
        {
            std::lock_guard lock(mutex);
            // Both destructors call this; the second call returns here.
            if (stopping)
                return;
            stopping = true;
        }
        // The mutex is released before the join, since the worker needs it to wake, see the flag
        // and end. Peers still queued get no answer.
        wake.notify_all();
        if (worker.joinable())
            worker.join();
    }

    void OnOpen(const std::shared_ptr<WebSocketPeer>& peer, const HttpRequest& upgrade) override
    {
        std::string token;
        if (const std::string* header = upgrade.Header("authorization"); header && header->rfind("Bearer ", 0) == 0)
            token = header->substr(7);
        {
            std::lock_guard lock(mutex);
            // 0 marks a peer that waits for its token check. Map entry and queue entry are made
            // under one lock, so the worker cannot meet one without the other.
            peers[peer.get()] = 0;
            pending.push_back({peer, std::move(token)});
        }
        wake.notify_one();
    }

    void OnMessage(const std::shared_ptr<WebSocketPeer>& peer, std::string text) override
    {
        std::uint64_t id = 0;
        {
            std::lock_guard lock(mutex);
            auto it = peers.find(peer.get());
            if (it != peers.end())
                id = it->second;
        }
        // Text that arrives before the check has passed is dropped without an answer.
        if (id != 0)
            hub.Message(id, text);
    }

    void OnClose(const std::shared_ptr<WebSocketPeer>& peer) override
    {
        std::uint64_t id = 0;
        {
            std::lock_guard lock(mutex);
            auto it = peers.find(peer.get());
            if (it == peers.end())
                return;
            id = it->second;
            peers.erase(it);
        }
        if (id != 0)
            hub.Close(id);
    }

private:
    struct Pending {
        std::shared_ptr<WebSocketPeer> peer;
        std::string token;
    };

    static RoomLimits Limits(const ServerConfig& config)
    {
        RoomLimits limits;
        limits.maxMessageBytes = config.roomMaxMessageBytes;
        limits.maxMessagesPerSecond = config.roomMessagesPerSecond;
        limits.maxPayloadValues = config.roomMaxPayloadValues;
        limits.maxRoomPlayers = config.roomMaxPlayers;
        return limits;
    }

    void Run()
    {
        for (;;) {
            Pending next;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !pending.empty(); });
                if (stopping)
                    return;
                next = std::move(pending.front());
                pending.pop_front();
            }
            std::int64_t player = 0;
            bool known = !next.token.empty() &&
                         Sessions::Resolve(*database, next.token, server.Now(), player) == Statement::Result::Row;
            if (!known) {
                next.peer->Send(R"({"op":"error","reason":"not authenticated"})");
                next.peer->Close();
                continue;
            }
            // The hub keeps the callback, so a shared pointer in it would hold the peer alive;
            // texts for a peer that is gone are dropped.
            std::weak_ptr<WebSocketPeer> weak = next.peer;
            // Held across hub.Open and the storing of the id: an OnClose between the two would
            // read 0 and leave the hub connection open.
            std::lock_guard lock(mutex);
            auto it = peers.find(next.peer.get());
            if (it == peers.end())
                continue;  // gone while it was checked
            it->second = hub.Open(player, [weak](std::string text) {
                if (auto peer = weak.lock())
                    peer->Send(std::move(text));
            });
        }
    }

    ServerContext& server;
    std::unique_ptr<Database> database;
    RoomHub hub;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::deque<Pending> pending;
    std::map<const WebSocketPeer*, std::uint64_t> peers;  // 0 until authenticated
    std::thread worker;
};

RoomSocketService::RoomSocketService(ServerContext& server, const std::string& databasePath, std::string& error)
{
    auto database = Database::Open(databasePath, error);
    if (!database)
        return;
    handler = std::make_shared<Handler>(server, std::move(database));
    server.webSocketHandler = handler;
}

RoomSocketService::~RoomSocketService()
{
    // The server was given the handler too, so the handler may outlive this object; stopping it
    // here ends the thread in either case.
    if (handler)
        handler->Stop();
}

}  // namespace gameserver
