#pragma once

/*
 * Router: maps the endpoint paths under the base address to their handlers
 * and turns their Replies into HTTP responses.
 *
 * One catch-all route per method looks the path up in a table, so routing
 * costs one hash lookup however many endpoints there are. Paths are matched
 * exactly, with their mixed capitalisation. Endpoints of the catalogue that
 * this server does not offer yet answer a refusal envelope; unknown paths,
 * oversized bodies and handler faults answer an envelope with an HTTP error
 * status. Pictures are served under "images/"; "health" answers plain "ok".
 */

namespace httplib {
class Server;
}

namespace gameserver {

class ConnectionPool;
class PictureSet;
struct ServerContext;

class Router {
public:
    static void Install(httplib::Server& http, ServerContext& server, ConnectionPool& pool, const PictureSet& pictures);
};

}  // namespace gameserver
