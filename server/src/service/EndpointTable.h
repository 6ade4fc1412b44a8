#pragma once

/*
 * EndpointTable: every endpoint path the server answers, with its handler.
 *
 * A handler is `(ServerContext, Database, Form) -> Reply` whatever carries the
 * bytes; only the router knows the transport. Each area keeps its handlers in
 * its own folder and adds its paths to the table in EndpointTable.cpp. Paths
 * of the client's catalogue that no area answers yet are "coming later": they
 * get a refusal envelope instead of a 404.
 */

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "http/Reply.h"

namespace gameserver {

class Database;
class Form;
class HeldReply;
struct ServerContext;

using EndpointHandler = Reply (*)(const ServerContext&, Database&, const Form&);
// An endpoint that answers later through the HeldReply (see http/HeldReply.h).
using HeldEndpointHandler = void (*)(const ServerContext&, Database&, const Form&, HeldReply);

class EndpointTable {
public:
    // The handler of an exact path (no leading "/"), or null.
    static EndpointHandler Find(std::string_view path);
    static HeldEndpointHandler FindHeld(std::string_view path);
    // Every path with a handler, and the one a request's path counts under
    // in the metrics (the path itself, "tournament/details" for one with an
    // id, or "other" for a path without a handler).
    static std::vector<std::string> Paths();
    static std::string_view MetricName(std::string_view path);
    // Endpoints the client may also reach with a GET (no form, or fields in
    // the query); every other endpoint takes a form POST only.
    static bool AcceptsGet(std::string_view path);
    // Endpoints that never write: answered on the I/O thread that read the
    // request, from its read-only connection.
    static bool ReadsOnly(std::string_view path);
    static std::span<const std::string_view> ReadOnlyPaths();
    // Endpoints that move money or change a player's state: a repeat of one
    // with the same Idempotency-Key gets the first reply (see Idempotency).
    static bool ChangesState(std::string_view path);
    // How a keyed request to a state-changing path keeps its reply.
    enum class Keeping {
        // One transaction holds the key, all the endpoint's work and the reply.
        InTransaction,
        // The same, but the transaction begins with the endpoint's first
        // Transaction: what it does before (password hashing, picture
        // decoding) runs without holding the write lock.
        FromFirstTransaction,
        // Work that leaves the server (an SMS): the reply is kept after it.
        AfterWork,
        // A reply that carries a secret (a session token) is never stored;
        // only identical requests at the same moment share it.
        InMemory,
    };
    static Keeping KeepsReply(std::string_view path);
    // Paths a player calls without a session: their keys belong to the
    // request's phone.
    static bool KeyedByPhone(std::string_view path);
    // Endpoints that take a file upload, with the larger body limit.
    static bool TakesUpload(std::string_view path);
    // Endpoints that check a signature over the body as it arrived.
    static bool ChecksSignature(std::string_view path);
    // A catalogue path (or "<path>/<id>" of the two that take an id) that
    // no handler answers yet.
    static bool ComesLater(std::string_view path);
};

}  // namespace gameserver
