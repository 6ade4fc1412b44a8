/*
 * Takes a parsed HTTP request to its answer. Serve sorts it by path and method, FormOf collects
 * its fields, and a handler from EndpointTable runs on a connection from the pool that Run or
 * RunRead chose. Health, metrics, the web client and pictures are answered before that step.
 * Ordinary handlers go through Answer, which wraps them in Idempotency::Run and may pass a read on
 * to a worker; held handlers get a HeldReply instead. The responder is moved along this path, so
 * code that has given it away can no longer answer.
 */
#include "service/Dispatch.h"

#include <cctype>
#include <exception>

#include "base/ServerContext.h"
#include "db/ConnectionPool.h"
#include "db/DatabaseClock.h"
#include "http/Form.h"
#include "http/FormBody.h"
#include "http/HeldReply.h"
#include "http/StaticFiles.h"
#include "http/Reply.h"
#include "lobby/PictureSet.h"
#include "service/EndpointTable.h"
#include "service/Idempotency.h"

namespace gameserver {

namespace {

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
    case 431:
        return "The request header is too large";
    case 503:
        return "The server is busy, please try again";
    default:
        // Another 5xx is reported as a server error, and the rest, 403 for one, as a refusal.
        return status >= 500 ? "Internal server error" : "Request refused";
    }
}

std::string HeaderOr(const HttpRequest& request, std::string_view name)
{
    const std::string* value = request.Header(name);
    return value ? *value : std::string();
}

// The form of a request: a POST's fields come from its body only, a GET's
// from its query. Nothing for a multipart body that cannot be read.
std::optional<Form> FormOf(const HttpRequest& request, std::string_view path, bool isPost)
{
    FormBody::Fields fields;
    FormBody::Files files;
    if (isPost) {
        if (!FormBody::Read(HeaderOr(request, "content-type"), request.body, fields, &files))
            return std::nullopt;
    } else {
        FormBody::ReadUrlEncoded(request.query, fields);
    }
    Form form(std::move(fields), HeaderOr(request, "authorization"));
    for (auto& file : files)
        form.WithFile(std::move(file.name), {std::move(file.filename), std::move(file.contentType), std::move(file.content)});
    form.WithPeer(request.peer);
    form.WithMethod(request.method);
    // Handlers see just these headers besides the authorization value given to the form above; one
    // that needs another header has to have it added here.
    for (const char* name : {"idempotency-key", "cookie", "x-gateway-signature"})
        if (const std::string* value = request.Header(name))
            form.WithHeader(name, *value);
    // The bytes are kept as received for endpoints that check a signature, since a signature is
    // made over the exact body and parsed fields would not reproduce it.
    if (isPost && EndpointTable::ChecksSignature(path))
        form.WithRawBody(request.body);
    return form;
}

// The request id a balancer put on the request, for log lines ("-" when it
// has none, or one not made of the characters such ids are made of).
std::string_view RequestId(const HttpRequest& request)
{
    const std::string* id = request.Header("x-request-id");
    // An id over 128 characters, or one with a character such as a space or line break, is
    // replaced as a whole, not trimmed.
    if (!id || id->empty() || id->size() > 128)
        return "-";
    for (char c : *id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != ':' && c != '.' && c != '_' && c != '-')
            return "-";
    return *id;
}

// A request that failed on the server, as one structured line. Only the first
// line of a database's message is kept: the details after it may quote the
// row's values.
void LogFailure(const Console& console, const HttpRequest& request, std::string_view status, std::string_view error)
{
    std::string_view summary = error.substr(0, error.find('\n'));
    console.Event(Console::Level::Error, "request_failed",
                  {{"path", request.path}, {"request_id", RequestId(request)}, {"status", status}, {"error", summary}});
}

// "ok", and a second line while this instance's clock is off the database
// server's by more than ServerClock::kLargestSkewMs.
HttpAnswer PlainOk(const ServerClock& clock)
{
    HttpAnswer answer;
    answer.contentType = "text/plain";
    answer.body = "ok";
    // Reading the skew relies on Skewed() being true only when a value has been measured.
    if (clock.Skewed())
        answer.body += "\nclock: " + DatabaseClock::SkewText(*clock.DatabaseSkew());
    return answer;
}

}  // namespace

std::size_t Dispatch::BodyLimit(std::string_view path) const
{
    const ServerConfig& config = server.config;
    // Taking the larger limit keeps an upload path from allowing less than an ordinary one when
    // the upload setting is the smaller of the two.
    return EndpointTable::TakesUpload(path) ? std::max(config.maxUploadBodyBytes, config.maxBodyBytes) : config.maxBodyBytes;
}

HttpAnswer Dispatch::Refusal(int status) { return HttpAnswer::Of(Reply::Refusal(ErrorMessageFor(status), status)); }

void Dispatch::Run(const HttpRequest& request, Responder respond, Metrics::Clock::time_point arrived) const
{
    // `arrived` comes from the caller, so time spent waiting before this call can be part of the
    // measured time; RunRead starts its clock on entry.
    Serve(request, std::move(respond), arrived, pool);
}

void Dispatch::RunRead(const HttpRequest& request, Responder respond) const
{
    Serve(request, std::move(respond), Metrics::Clock::now(), readers);
}

void Dispatch::Serve(const HttpRequest& request, Responder respond, Metrics::Clock::time_point arrived,
                     ConnectionPool& connections) const
{
    std::string_view path = request.path;
    bool isPost = request.method == "POST";
    bool isGet = request.method == "GET" || request.method == "HEAD";
    // Answered before the counting wrapper is in place and without acquiring a connection, so a
    // health check does not wait for the pool and is not recorded by Answered.
    if (path == "health" && (isPost || isGet)) {
        respond(PlainOk(*server.clock));
        return;
    }
    // The slash is part of the prefix test, so a path that merely begins with the same letters
    // goes on to the endpoints.
    if (isGet && (path == kWebClientPath || path.starts_with(std::string(kWebClientPath) + "/"))) {
        ServeWebClient(path, request, respond);
        return;
    }
    // When the peer is not allowed, the path falls through and is looked up like an ordinary
    // endpoint name.
    if (path == "metrics" && isGet && (server.config.metricsFromAnywhere || Metrics::IsLoopback(request.peer))) {
        HttpAnswer answer;
        answer.contentType = "text/plain; version=0.0.4";
        answer.body = metrics.Text();
        server.gauges.Write(answer.body);
        // Asked for on the I/O thread, which reads with its own connection.
        if (auto stored = Idempotency::StoredReplies(readers.Acquire()))
            answer.body += "# HELP gameserver_idempotency_replies Replies kept for repeated keys (all instances).\n"
                           "# TYPE gameserver_idempotency_replies gauge\ngameserver_idempotency_replies "
                         + std::to_string(*stored) + "\n";
        answer.body += "# HELP gameserver_idempotency_in_flight Keyed requests running now.\n"
                       "# TYPE gameserver_idempotency_in_flight gauge\ngameserver_idempotency_in_flight "
                     + std::to_string(Idempotency::InFlight()) + "\n";
        respond(std::move(answer));
        return;
    }
    EndpointHandler handler = EndpointTable::Find(path);
    // A path is looked up as held only when it has no ordinary handler, so at most one of the two
    // is set.
    HeldEndpointHandler held = handler ? nullptr : EndpointTable::FindHeld(path);
    // Counted by endpoint when answered, whenever and from wherever that is.
    respond = [&metrics = metrics, endpoint = EndpointTable::MetricName(path), arrived,
               held = held != nullptr, respond = std::move(respond)](HttpAnswer answer) {
        // Wrapping the responder once lets the later exits, including answers sent from another
        // thread, record their time without code of their own.
        metrics.Answered(endpoint, arrived);
        if (held)
            metrics.HeldEnded();
        respond(std::move(answer));
    };
    // 7 is the length of `images/`: a file name directly below it matches, while `images/a/b` goes
    // on to the endpoint lookup.
    if (isGet && path.starts_with("images/") && path.find('/', 7) == std::string_view::npos) {
        auto picture = pictures.Load(path.substr(7));
        if (!picture) {
            respond(HttpAnswer::Of(Reply::Refusal("No such picture", 404)));
            return;
        }
        HttpAnswer answer;
        answer.contentType = picture->contentType;
        answer.body = std::move(picture->bytes);
        answer.headers.emplace_back("Cache-Control", "public, max-age=3600");
        respond(std::move(answer));
        return;
    }

    if (!handler && !held) {
        if (EndpointTable::ComesLater(path))
            respond(HttpAnswer::Of(Reply::Refusal("This feature is not available yet")));
        else
            respond(HttpAnswer::Of(Reply::Refusal("Unknown endpoint", 404)));
        return;
    }
    if (!isPost && !EndpointTable::AcceptsGet(path)) {
        respond(HttpAnswer::Of(Reply::Refusal("Send this request as a form POST", 405)));
        return;
    }
    // The form is read before a connection is acquired, so an unreadable body does not take one
    // from the pool.
    std::optional<Form> form = FormOf(request, path, isPost);
    if (!form) {
        respond(Refusal(400));
        return;
    }
    auto asked = Metrics::Clock::now();
    Database& database = connections.Acquire();
    metrics.PoolWait(Metrics::Clock::now() - asked);
    if (held) {
        try {
            metrics.HeldStarted();
            // HeldReply takes the responder, so the catch blocks below can log a fault but have
            // nothing left to answer with.
            held(server, database, *form, HeldReply(std::move(respond), host));
        } catch (const std::exception& fault) {
            LogFailure(server.console, request, "500", fault.what());
        } catch (...) {
            LogFailure(server.console, request, "500", "unknown fault");
        }
        return;
    }
    Answer(request, *form, handler, database, std::move(respond));
}

void Dispatch::Answer(const HttpRequest& request, const Form& form, EndpointHandler handler, Database& database,
                      Responder respond) const
{
    try {
        // The lambda moves `respond` out only if Idempotency::Run calls it. After that, or after
        // the hand-over to a worker, `respond` may be empty, which is why the catch blocks test it
        // before answering.
        auto answer = Idempotency::Run(server, database, request.path, form, handler,
                                       [&] { return HeldReply(std::move(respond), host); });
        if (!answer)
            return;  // a repeat: answered with the reply of the request it repeats
        // Checked before the reply is used: the reply of such a read is discarded, and the worker
        // starts the request again.
        if (database.TakeNeedsWriter()) {
            // A read that found something to write first (a round to settle)
            // is answered by a worker, which writes it.
            if (auto live = host.lock())
                live->RunOnWorker([this, request, form, handler, respond = std::move(respond)](Database& writer) mutable {
                    // Request and form are captured by copy, as the caller's objects may be gone
                    // when the worker runs. This second pass goes through Idempotency::Run again,
                    // now with the writer's connection.
                    Answer(request, form, handler, writer, std::move(respond));
                });
            return;
        }
        const Reply& reply = *answer;
        if (reply.HttpStatus() >= 500)
            LogFailure(server.console, request, std::to_string(reply.HttpStatus()),
                       "database step failed: " + database.LastError());
        respond(HttpAnswer::Of(reply));
    } catch (const std::exception& fault) {
        LogFailure(server.console, request, "500", fault.what());
        if (respond)
            respond(Refusal(500));
    } catch (...) {
        LogFailure(server.console, request, "500", "unknown fault");
        if (respond)
            respond(Refusal(500));
    }
}

void Dispatch::ServeWebClient(std::string_view path, const HttpRequest& request, const Responder& respond) const
{
    StaticFiles files(server.config.webClientDir);
    if (!files.Enabled()) {
        respond(HttpAnswer::Of(Reply::Refusal("The browser client is not served here", 404)));
        return;
    }
    // "play" alone: relative names in the page need the folder's slash.
    if (path == kWebClientPath) {
        HttpAnswer answer;
        answer.status = 301;
        answer.contentType = "text/plain";
        answer.headers.emplace_back("Location", "/" + std::string(kWebClientPath) + "/");
        respond(std::move(answer));
        return;
    }
    // Serve lets a longer path in only with a slash after the prefix, so skipping one more
    // character stays in range; `play/` gives an empty name.
    auto answer = files.Serve(path.substr(kWebClientPath.size() + 1), request.Header("accept-encoding"));
    if (!answer) {
        respond(HttpAnswer::Of(Reply::Refusal("No such file", 404)));
        return;
    }
    respond(std::move(*answer));
}

}  // namespace gameserver
