#include "rooms/RoomSocketService.h"

#include "accounts/Sessions.h"
#include "base/ServerContext.h"
#include "db/Database.h"
#include "http/WebSocketHandler.h"
#include "rooms/RoomHub.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace gameserver {

class RoomSocketService::Handler : public WebSocketHandler {
public:
    Handler(ServerContext& server, std::unique_ptr<Database> database)
        : server(server), database(std::move(database)),
          hub(Limits(server.config), [&server] { return server.NowMilliseconds(); })
    {
        worker = std::thread([this] { Run(); });
        ticker = std::thread([this] { Tick(); });
    }

    ~Handler() override { Stop(); }

    void Stop()
    {
        {
            std::lock_guard lock(mutex);
            if (stopping)
                return;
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
        if (const std::string* header = upgrade.Header("authorization"); header && header->rfind("Bearer ", 0) == 0)
            token = header->substr(7);
        {
            std::lock_guard lock(mutex);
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
        limits.matchWaitMs = std::int64_t{config.roomMatchWaitSeconds} * 1000;
        limits.turnMs = std::int64_t{config.roomTurnSeconds} * 1000;
        limits.graceMs = std::int64_t{config.roomGraceSeconds} * 1000;
        if (config.developmentMode)
            limits.fixedDeck = config.developmentRummyDeck;
        return limits;
    }

    // The card tables' clocks: queue waits, turns, computer seats, grace.
    void Tick()
    {
        std::unique_lock lock(mutex);
        while (!tickWake.wait_for(lock, std::chrono::milliseconds(kTickMs), [&] { return stopping; })) {
            lock.unlock();
            hub.Tick();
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
            std::weak_ptr<WebSocketPeer> weak = next.peer;
            std::string name = NameOf(player);
            std::lock_guard lock(mutex);
            auto it = peers.find(next.peer.get());
            if (it == peers.end())
                continue;  // gone while it was checked
            it->second = hub.Open(player, [weak](std::string text) {
                if (auto peer = weak.lock())
                    peer->Send(std::move(text));
            }, std::move(name));
        }
    }

    ServerContext& server;
    std::unique_ptr<Database> database;
    RoomHub hub;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable tickWake;  // the ticker's own, so it takes no wake-up meant for the worker
    bool stopping = false;
    std::deque<Pending> pending;
    std::map<const WebSocketPeer*, std::uint64_t> peers;  // 0 until authenticated
    std::thread worker;
    std::thread ticker;
    static constexpr int kTickMs = 50;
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
    if (handler)
        handler->Stop();
}

}  // namespace gameserver
