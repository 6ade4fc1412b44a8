#include "service/Idempotency.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "accounts/Sessions.h"
#include "base/ServerContext.h"
#include "db/Database.h"
#include "http/Form.h"

namespace gameserver {

namespace {

bool IsValidKey(const std::string& key)
{
    if (key.empty() || key.size() > Idempotency::kMaxKeyLength)
        return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'))
            return false;
    return true;
}

// Whose key it is: a player, or (player 0) a phone, whose number then leads
// the stored key.
struct KeyOwner {
    std::int64_t player = 0;
    std::string key;
};

// The requests of this process that run now, by server, owner and key, with
// the repeats that wait for their reply.
class Flights {
public:
    // True when the caller runs the request; false when it was added to the
    // waiters of the one that runs.
    bool Join(const std::string& id, const std::function<HeldReply()>& hold)
    {
        std::lock_guard lock(mutex);
        auto found = running.find(id);
        if (found == running.end()) {
            running.emplace(id, std::vector<HeldReply>());
            return true;
        }
        HeldReply waiter = hold();
        waiter.AnswerAfter(Idempotency::kHoldLimit,
                           [](Database&) { return Reply::Refusal("This request is still being processed, please wait"); });
        found->second.push_back(std::move(waiter));
        return false;
    }

    void Land(const std::string& id, const Reply& reply)
    {
        std::vector<HeldReply> waiters;
        {
            std::lock_guard lock(mutex);
            auto found = running.find(id);
            if (found == running.end())
                return;
            waiters = std::move(found->second);
            running.erase(found);
        }
        for (const HeldReply& waiter : waiters)
            waiter.Answer(reply);
    }

    std::size_t Size()
    {
        std::lock_guard lock(mutex);
        return running.size();
    }

private:
    std::mutex mutex;
    std::unordered_map<std::string, std::vector<HeldReply>> running;
};

Flights& RunningRequests()
{
    static Flights flights;
    return flights;
}

// The finished reply kept for the key, if any.
std::optional<Reply> Earlier(Database& database, const KeyOwner& owner, std::string_view path, std::int64_t now)
{
    Statement earlier = database.Prepare(
        "SELECT path, http_status, reply FROM idempotent_replies WHERE user_id = ?1 AND request_key = ?2 "
        "AND created_at > ?3");
    earlier.Bind(1, owner.player).Bind(2, owner.key).Bind(3, now - Idempotency::kKeepSeconds);
    if (earlier.Step() != Statement::Result::Row || earlier.Int(1) == 0)
        return std::nullopt;
    if (earlier.Text(0) != path)
        return Reply::Refusal("This Idempotency-Key was already used for another request", 422);
    return Reply::Replayed(static_cast<int>(earlier.Int(1)), earlier.Text(2));
}

// Claims the key inside the open transaction: false when a finished reply
// holds it (or on trouble). On PostgreSQL the insert waits for another
// instance's uncommitted claim of the same key. A row without a reply, left by
// servers that claimed keys in a commit of their own, is taken over, and so is
// an expired one the sweep has not reached yet.
bool Reserve(Database& database, const KeyOwner& owner, std::string_view path, std::int64_t now)
{
    Statement reserve = database.Prepare(
        "INSERT INTO idempotent_replies(user_id, request_key, path, created_at) VALUES(?1, ?2, ?3, ?4) "
        "ON CONFLICT(user_id, request_key) DO UPDATE SET path = excluded.path, created_at = excluded.created_at, "
        "http_status = 0, reply = '' "
        "WHERE idempotent_replies.http_status = 0 OR idempotent_replies.created_at <= ?5");
    reserve.Bind(1, owner.player).Bind(2, owner.key).Bind(3, path).Bind(4, now).Bind(5, now - Idempotency::kKeepSeconds);
    return reserve.Run() && database.Changes() == 1;
}

bool Keep(Database& database, const KeyOwner& owner, const Reply& reply)
{
    Statement keep = database.Prepare(
        "UPDATE idempotent_replies SET http_status = ?3, reply = ?4 WHERE user_id = ?1 AND request_key = ?2");
    keep.Bind(1, owner.player).Bind(2, owner.key).Bind(3, reply.HttpStatus()).Bind(4, reply.Text());
    return keep.Run() && database.Changes() == 1;
}

// Drops expired replies, once in each second of the clock per process, in a
// statement of its own: inside a request's transaction the rows it deletes
// would stay locked, holding up every other instance's sweep until the
// request ends. A failed sweep is left to the next.
void Sweep(Database& database, std::int64_t now)
{
    static std::atomic<std::int64_t> last{0};
    std::int64_t before = last.load(std::memory_order_relaxed);
    if (now == before || !last.compare_exchange_strong(before, now))
        return;
    Statement sweep = database.Prepare("DELETE FROM idempotent_replies WHERE created_at <= ?1");
    sweep.Bind(1, now - Idempotency::kKeepSeconds);
    sweep.Run();
}

Reply RunKeyed(const ServerContext& server, Database& database, std::string_view path, const Form& form,
               EndpointHandler handler, const KeyOwner& owner)
{
    auto keeping = EndpointTable::KeepsReply(path);
    if (keeping == EndpointTable::Keeping::InMemory)
        return handler(server, database, form);
    std::int64_t now = server.Now();
    if (auto earlier = Earlier(database, owner, path, now))
        return *earlier;
    Sweep(database, now);

    if (keeping == EndpointTable::Keeping::AfterWork) {
        Reply reply = handler(server, database, form);
        if (reply.HttpStatus() >= 500)
            return reply;
        Transaction transaction(database);
        if (!transaction.Began() || !Reserve(database, owner, path, now))
            return Earlier(database, owner, path, now).value_or(reply);
        if (!Keep(database, owner, reply) || !transaction.Commit())
            server.console.Error(std::string(path) + ": cannot keep the reply of a keyed request: " + database.LastError());
        return reply;
    }

    RequestTransaction unit(database, [&](Database& db) { return Reserve(db, owner, path, now); });
    if (keeping == EndpointTable::Keeping::InTransaction && !unit.Open()) {
        bool refused = unit.Refused();
        unit.Rollback();
        return refused ? Earlier(database, owner, path, now).value_or(Reply::ServerTrouble()) : Reply::ServerTrouble();
    }
    Reply reply = handler(server, database, form);
    if (!unit.Refused() && reply.HttpStatus() >= 500)
        return reply;  // rolled back: nothing was done
    if (unit.Refused() || !unit.Open()) {
        // Another instance finished the same key meanwhile.
        bool refused = unit.Refused();
        unit.Rollback();
        return refused ? Earlier(database, owner, path, now).value_or(Reply::ServerTrouble()) : Reply::ServerTrouble();
    }
    if (!Keep(database, owner, reply) || !unit.Commit())
        return Reply::ServerTrouble();
    return reply;
}

}  // namespace

std::size_t Idempotency::InFlight() { return RunningRequests().Size(); }

std::optional<std::int64_t> Idempotency::StoredReplies(Database& database)
{
    Statement count = database.Prepare("SELECT COUNT(*) FROM idempotent_replies");
    if (count.Step() != Statement::Result::Row)
        return std::nullopt;
    return count.Int(0);
}

std::optional<Reply> Idempotency::Run(const ServerContext& server, Database& database, std::string_view path,
                                      const Form& request, EndpointHandler handler,
                                      const std::function<HeldReply()>& hold)
{
    Form form(request);
    form.WithPath(std::string(path));
    const std::string* key = form.Header("idempotency-key");
    if (!key || !EndpointTable::ChangesState(path))
        return handler(server, database, form);
    if (!IsValidKey(*key))
        return Reply::Refusal("The request's Idempotency-Key is not valid", 400);

    KeyOwner owner;
    if (auto token = form.Credential("Bearer")) {
        auto resolved = Sessions::Resolve(database, *token, server.Now(), owner.player);
        if (resolved == Statement::Result::Error)
            return Reply::ServerTrouble();
        if (resolved == Statement::Result::Done)
            owner.player = 0;
    }
    if (owner.player != 0) {
        owner.key = *key;
    } else {
        std::string phone;
        if (!EndpointTable::KeyedByPhone(path) || form.Read("phone", FieldKind::Phone, phone) || phone.empty())
            return handler(server, database, form);
        owner.key = phone + ":" + *key;
    }

    std::string flight = std::to_string(reinterpret_cast<std::uintptr_t>(&server)) + "/" + std::to_string(owner.player)
                       + "/" + owner.key;
    if (!RunningRequests().Join(flight, hold))
        return std::nullopt;
    Reply reply = Reply::ServerTrouble();
    try {
        reply = RunKeyed(server, database, path, form, handler, owner);
    } catch (...) {
        RunningRequests().Land(flight, Reply::Refusal("Internal server error", 500));
        throw;
    }
    RunningRequests().Land(flight, reply);
    return reply;
}

}  // namespace gameserver
