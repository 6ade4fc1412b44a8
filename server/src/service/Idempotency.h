#pragma once

/*
 * Idempotency: a request that moves money or state is acted on once.
 *
 * The client sends each player action to a state-changing endpoint (see
 * EndpointTable::ChangesState) with an `Idempotency-Key` header, a fresh
 * random id, and sends it again with the same key when no answer came. The
 * first request with a given key runs its handler and its reply is kept for a
 * day; a repeat gets that reply without acting again. A key belongs to the
 * session's player, or for the requests made without a session (code, sign-up,
 * login, reset) to the form's phone.
 *
 * For an endpoint whose work is all in the database the key, the work and the
 * reply are one transaction (see RequestTransaction): a crash leaves either
 * nothing, and the repeat acts, or the finished reply. A repeat that arrives
 * while the first still runs in this server waits for that reply, held without
 * a thread, up to kHoldLimit; one that reaches another instance at that moment
 * waits on the key's row in the database. A reply of the server-trouble kind
 * means nothing was done and is not kept, so the action may be tried again.
 * Requests without the header or to other endpoints run as they are.
 */

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "http/HeldReply.h"
#include "http/Reply.h"
#include "service/EndpointTable.h"

namespace gameserver {

class Database;
class Form;
struct ServerContext;

class Idempotency {
public:
    static constexpr std::int64_t kKeepSeconds = 24 * 3600;
    static constexpr std::size_t kMaxKeyLength = 128;
    static constexpr std::chrono::seconds kHoldLimit{10};

    // The reply to answer now, or nothing when the request waits for the
    // reply of the same key that runs already: it is answered later through
    // the HeldReply that `hold` makes.
    static std::optional<Reply> Run(const ServerContext& server, Database& database, std::string_view path,
                                    const Form& form, EndpointHandler handler, const std::function<HeldReply()>& hold);

    // The size of the store: replies kept (by every instance), and keyed
    // requests this process runs now.
    static std::optional<std::int64_t> StoredReplies(Database& database);
    static std::size_t InFlight();
};

}  // namespace gameserver
