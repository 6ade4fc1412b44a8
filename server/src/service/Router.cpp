/*
 * Connects the HTTP library's server to the endpoint table. Install registers the fixed routes
 * first and the catch-all ones last; the latter hand each request to Dispatch, which finds the
 * handler, checks the method, builds the Form and runs it through Idempotency on a pooled database
 * connection. Refusals, endpoint replies and faults all leave through Send, so they share the
 * shape of a Reply.
 */
#include "service/Router.h"

#include <httplib.h>

#include <string_view>

#include "db/ConnectionPool.h"
#include "service/EndpointTable.h"
#include "service/Idempotency.h"
#include "http/Form.h"
#include "lobby/PictureSet.h"
#include "http/Reply.h"
#include "base/ServerContext.h"

namespace gameserver {

namespace {

void Send(httplib::Response& response, const Reply& reply)
{
    response.status = reply.HttpStatus();
    response.set_content(reply.Text(), reply.ContentType());
}

// A POST's fields come from its body only: credentials in an address end up
// in logs and histories, so fields in the query of a POST are ignored.
Form FormOf(const httplib::Request& request, bool isPost)
{
    // emplace keeps the first value of a name: a text part wins over a query field of a GET, and
    // in "a=1&a=2" the 1 stays.
    std::map<std::string, std::string, std::less<>> fields;
    // Text parts of a multipart form count as fields; file parts do not.
    for (const auto& [name, part] : request.files)
        if (part.filename.empty())
            fields.emplace(name, part.content);
    httplib::Params bodyFields;
    // Matched as a prefix, so a trailing "; charset=UTF-8" is accepted. A POST of another type,
    // such as JSON, yields no fields from its body.
    if (isPost && request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
        httplib::detail::parse_query_text(request.body, bodyFields);
    for (const auto& [name, value] : isPost ? bodyFields : request.params)
        fields.emplace(name, value);
    Form form(std::move(fields), request.get_header_value("Authorization"));
    for (const auto& [name, part] : request.files)
        if (!part.filename.empty())
            form.WithFile(name, {part.filename, part.content_type, part.content});
    form.WithPeer(request.remote_addr);
    // Passed on only when sent, because Idempotency takes an empty key as invalid, not as absent.
    // The name is stored in the lower case in which Idempotency::Run looks it up.
    if (request.has_header("Idempotency-Key"))
        form.WithHeader("idempotency-key", request.get_header_value("Idempotency-Key"));
    return form;
}

void Dispatch(ServerContext& server, ConnectionPool& pool, const httplib::Request& request, httplib::Response& response,
              bool isPost)
{
    std::string_view path = request.path;
    // Table names have no leading slash: "/login" is looked up as "login". The shortened path is
    // also what Idempotency stores with a key.
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    EndpointHandler handler = EndpointTable::Find(path);
    if (!handler) {
        if (EndpointTable::ComesLater(path))
            Send(response, Reply::Refusal("This feature is not available yet"));
        else
            Send(response, Reply::Refusal("Unknown endpoint", 404));
        return;
    }
    // Checked before the form is built and a connection is taken, so a refused request costs
    // neither.
    if (!isPost && !EndpointTable::AcceptsGet(path)) {
        Send(response, Reply::Refusal("Send this request as a form POST", 405));
        return;
    }
    Form form = FormOf(request, isPost);
    Database& database = pool.Acquire();
    Reply reply = Idempotency::Run(server, database, path, form, handler);
    // The database's own error text goes to the console; the client gets just the reply.
    if (reply.HttpStatus() >= 500)
        server.console.Error(std::string(path) + ": database step failed: " + database.LastError());
    Send(response, reply);
}

// Texts for errors that reach the error handler without a body. Statuses not listed fall into two
// groups: 503 gives "Internal server error", 403 "Request refused".
const char* ErrorMessageFor(int status)
{
    switch (status) {
    case 400:
        return "Bad request";
    case 404:
        return "Unknown endpoint";
    case 405:
        return "Method not allowed";
    case 413:
        return "The request is too large";
    case 414:
        return "The address is too long";
    default:
        return status >= 500 ? "Internal server error" : "Request refused";
    }
}

}  // namespace

// The handlers keep references to `server`, `pool` and `pictures` and run long after this returns,
// so all three must outlive `http`. The library tries routes in the order they were added, so the
// ".*" routes must stay last or they would swallow /health and /images.
void Router::Install(httplib::Server& http, ServerContext& server, ConnectionPool& pool, const PictureSet& pictures)
{
    // Touches neither the pool nor the endpoint table: "ok" means that the process answers, not
    // that the database does.
    auto health = [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); };
    http.Get("/health", health);
    http.Post("/health", health);

    // The pattern takes exactly one path segment. "/images/a/b.png" does not match and goes on to
    // Dispatch, as does a POST to an image path.
    http.Get(R"(/images/([^/]+))", [&pictures](const httplib::Request& request, httplib::Response& response) {
        auto picture = pictures.Load(request.matches[1].str());
        if (!picture) {
            Send(response, Reply::Refusal("No such picture", 404));
            return;
        }
        // Set only once the picture is found, so the 404 above carries no hour-long cache
        // lifetime.
        response.set_header("Cache-Control", "public, max-age=3600");
        response.set_content(std::move(picture->bytes), picture->contentType);
    });

    http.Post(".*", [&server, &pool](const httplib::Request& request, httplib::Response& response) {
        Dispatch(server, pool, request, response, true);
    });
    http.Get(".*", [&server, &pool](const httplib::Request& request, httplib::Response& response) {
        Dispatch(server, pool, request, response, false);
    });

    http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        // The library also calls this for error statuses set by the handlers. The test keeps their
        // replies, such as "No such picture", and fills in only the bodies left empty.
        if (response.body.empty())
            Send(response, Reply::Refusal(ErrorMessageFor(response.status), response.status));
    });
    http.set_exception_handler([&server](const httplib::Request& request, httplib::Response& response, std::exception_ptr fault) {
        std::string what = "unknown fault";
        // Rethrowing is the way to read the text of an exception_ptr. Anything not derived from
        // std::exception keeps "unknown fault", and the details go to the console while the client
        // gets a fixed message.
        try {
            if (fault)
                std::rethrow_exception(fault);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        server.console.Error(request.path + ": " + what);
        Send(response, Reply::Refusal("Internal server error", 500));
    });
}

}  // namespace gameserver
