#include "service/Idempotency.h"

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

}  // namespace

Reply Idempotency::Run(const ServerContext& server, Database& database, std::string_view path, const Form& request,
                       EndpointHandler handler)
{
    Form form(request);
    form.WithPath(std::string(path));
    const std::string* key = form.Header("idempotency-key");
    if (!key || !EndpointTable::ChangesState(path))
        return handler(server, database, form);
    if (!IsValidKey(*key))
        return Reply::Refusal("The request's Idempotency-Key is not valid", 400);
    auto token = form.Credential("Bearer");
    std::int64_t player = 0;
    std::int64_t now = server.Now();
    if (!token)
        return handler(server, database, form);
    auto resolved = Sessions::Resolve(database, *token, now, player);
    if (resolved == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (resolved == Statement::Result::Done)
        return handler(server, database, form);

    Statement sweep = database.Prepare("DELETE FROM idempotent_replies WHERE created_at <= ?1");
    sweep.Bind(1, now - kKeepSeconds);
    Statement reserve = database.Prepare(
        "INSERT INTO idempotent_replies(user_id, request_key, path, created_at) VALUES(?1, ?2, ?3, ?4) "
        "ON CONFLICT DO NOTHING");
    reserve.Bind(1, player).Bind(2, *key).Bind(3, path).Bind(4, now);
    if (!sweep.Run() || !reserve.Run())
        return Reply::ServerTrouble();
    if (database.Changes() == 0) {
        Statement earlier = database.Prepare(
            "SELECT path, http_status, reply FROM idempotent_replies WHERE user_id = ?1 AND request_key = ?2");
        earlier.Bind(1, player).Bind(2, *key);
        if (earlier.Step() != Statement::Result::Row)
            return Reply::ServerTrouble();
        if (earlier.Text(0) != path)
            return Reply::Refusal("This Idempotency-Key was already used for another request", 422);
        if (earlier.Int(1) == 0)
            return Reply::Refusal("This request is still being processed, please wait");
        return Reply::Replayed(static_cast<int>(earlier.Int(1)), earlier.Text(2));
    }

    Reply reply = handler(server, database, form);
    bool keep = reply.HttpStatus() < 500;
    Statement settle = database.Prepare(
        keep ? "UPDATE idempotent_replies SET http_status = ?3, reply = ?4 WHERE user_id = ?1 AND request_key = ?2"
             : "DELETE FROM idempotent_replies WHERE user_id = ?1 AND request_key = ?2");
    settle.Bind(1, player).Bind(2, *key);
    if (keep)
        settle.Bind(3, reply.HttpStatus()).Bind(4, reply.Text());
    if (!settle.Run())
        server.console.Error(std::string(path) + ": cannot keep the reply of a keyed request: " + database.LastError());
    return reply;
}

}  // namespace gameserver
