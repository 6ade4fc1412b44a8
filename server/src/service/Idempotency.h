#pragma once

/*
 * Idempotency: a request that moves money or state is acted on once.
 *
 * The client sends each player action to a state-changing endpoint (see
 * EndpointTable::ChangesState) with an `Idempotency-Key` header, a fresh
 * random id. The first request with a given (player, key) runs its handler
 * and its reply is kept for a day; a repeat gets that reply without acting
 * again, and a repeat that arrives while the first still runs is refused.
 * Requests without the header, without a live session or to other endpoints
 * run as they are. A reply of the server-trouble kind is not kept, so the
 * action may be tried again.
 */

#include <string_view>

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

    static Reply Run(const ServerContext& server, Database& database, std::string_view path, const Form& form,
                     EndpointHandler handler);
};

}  // namespace gameserver
