#pragma once

/*
 * Dispatch: what the server answers to a request, whatever carried it.
 *
 * Looks the path up in the EndpointTable (exact, with its mixed
 * capitalisation), builds the Form (fields of a POST from its body only, of a
 * GET endpoint from the query), runs the handler on the calling worker with
 * its database connection (a read-only endpoint on the I/O thread with its
 * read connection) and turns the Reply into an answer. Catalogue paths
 * without a handler answer "not available yet"; unknown paths 404, a GET to a
 * POST endpoint 405, a handler fault 500, each with an envelope. Pictures are
 * served under "images/", the browser client under "play/"; "health"
 * answers plain "ok".
 */

#include <cstddef>
#include <memory>
#include <string_view>

#include "http/Exchange.h"
#include "service/EndpointTable.h"
#include "service/Metrics.h"

namespace gameserver {

class ConnectionPool;
class Database;
class Form;
class HeldReplyHost;
class PictureSet;
struct ServerContext;

class Dispatch {
public:
    // The path of WebSocket upgrades (see http/WebSocketHandler.h).
    static constexpr std::string_view kWebSocketPath = "socket";
    // The browser client's files (ServerConfig::webClientDir) live below it.
    static constexpr std::string_view kWebClientPath = "play";

    // `readers` are the read-only connections of the I/O threads, one each.
    Dispatch(ServerContext& server, ConnectionPool& pool, ConnectionPool& readers, const PictureSet& pictures,
             std::weak_ptr<HeldReplyHost> host)
        : metrics(EndpointTable::Paths()), server(server), pool(pool), readers(readers), pictures(pictures),
          host(std::move(host))
    {
    }

    // Paths whose answer needs no database and never blocks ("health"), so
    // that the transport may answer them on its own thread.
    static bool AnswersOnIoThread(std::string_view path) { return path == "health" || path == "metrics"; }

    // The largest body a request to `path` may carry.
    std::size_t BodyLimit(std::string_view path) const;

    // Runs on a worker thread. Answers through `respond`, at once or, for a
    // held endpoint, later.
    // `arrived` is when the request was read, for the answer's latency.
    void Run(const HttpRequest& request, Responder respond,
             Metrics::Clock::time_point arrived = Metrics::Clock::now()) const;
    // The same on an I/O thread for a read-only endpoint (see
    // EndpointTable::ReadsOnly), with that thread's read connection.
    void RunRead(const HttpRequest& request, Responder respond) const;

    Metrics& Counters() const { return metrics; }

    // The envelope of a request the transport refused (400, 413, 431, 503).
    static HttpAnswer Refusal(int status);

private:
    void Serve(const HttpRequest& request, Responder respond, Metrics::Clock::time_point arrived,
               ConnectionPool& connections) const;
    void Answer(const HttpRequest& request, const Form& form, EndpointHandler handler, Database& database,
                Responder respond) const;
    void ServeWebClient(std::string_view path, const HttpRequest& request, const Responder& respond) const;

    mutable Metrics metrics;
    ServerContext& server;
    ConnectionPool& pool;
    ConnectionPool& readers;
    const PictureSet& pictures;
    std::weak_ptr<HeldReplyHost> host;
};

}  // namespace gameserver
