/*
 * Start hands a request to JavaScript and records its callback in pending_. When the fetch ends,
 * web_fetch_done passes the reply to Finished, which turns it into a response and queues it in
 * done_. Poll then matches the queue against pending_ and runs the callbacks. An id stays in
 * pending_ until it is delivered or cancelled, and that entry alone decides whether a callback may
 * still run.
 */
#include "backend/web/FetchTransport.h"

#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

#include <emscripten.h>

#include <algorithm>

namespace web {

namespace {

// The transport that receives replies, since the exported C function has no object of its own. The
// last one constructed takes the place.
FetchTransport* current = nullptr;

bool IsHttp(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

} // namespace

// headers: "name\nvalue\n" pairs. The reply comes back through web_fetch_done.
EM_JS(void, web_fetch_start, (double id, const char* method, const char* url, const char* headers, const char* body,
                               int bodyLength, int timeoutMs), {
    const names = UTF8ToString(headers).split("\n");
    const h = new Headers();
    for (let i = 0; i + 1 < names.length; i += 2) h.append(names[i], names[i + 1]);
    const init = { method: UTF8ToString(method), headers: h, credentials: "omit", redirect: "follow" };
    if (bodyLength > 0) init.body = HEAPU8.slice(body, body + bodyLength);
    const abort = new AbortController();
    init.signal = abort.signal;
    const timer = setTimeout(() => abort.abort(), timeoutMs);
    Module.webFetches = Module.webFetches || new Map();
    Module.webFetches.set(id, abort);
    const finish = (status, bytes, error, replyHeaders) => {
        clearTimeout(timer);
        if (!Module.webFetches.delete(id)) return;
        const n = bytes ? bytes.length : 0;
        const ptr = _malloc(n + 1);
        if (n) HEAPU8.set(bytes, ptr);
        const errorPtr = webNewString(error);
        const headerPtr = webNewString(replyHeaders);
        _web_fetch_done(id, status, ptr, n, errorPtr, headerPtr);
        _free(ptr);
        _free(errorPtr);
        _free(headerPtr);
    };
    fetch(UTF8ToString(url), init)
        .then(async (reply) => {
            const bytes = new Uint8Array(await reply.arrayBuffer());
            let text = "";
            reply.headers.forEach((value, name) => { text += name + "\n" + value + "\n"; });
            finish(reply.status, bytes, "", text);
        })
        .catch((e) => finish(0, null, e && e.name === "AbortError" ? "Timeout was reached" : "Could not connect to server", ""));
});

EM_JS(void, web_fetch_cancel, (double id), {
    const abort = Module.webFetches && Module.webFetches.get(id);
    if (abort) {
        // The abort makes the fetch reject, which leads to finish; finding the id gone, it returns
        // there without reporting a reply.
        Module.webFetches.delete(id);
        abort.abort();
    }
});

// The page's notice that the game server cannot be reached: shown by a
// request that got no answer, taken away by the next one that did.
EM_JS(void, web_connection_notice, (int lost), {
    const notice = document.getElementById("connection");
    if (notice) notice.hidden = !lost;
});

// Called from JavaScript, which frees the three buffers on return, so everything is copied here.
// The body goes by its length and may contain zero bytes. Ids travel as doubles, which are exact
// up to 2^53.
extern "C" EMSCRIPTEN_KEEPALIVE void web_fetch_done(double id, int status, const char* body, int length, const char* error,
                                                    const char* headers) {
    if (current)
        current->Finished(platform::RequestId(id), status, std::string(body, size_t(length)), error ? error : "",
                          headers ? headers : "");
}

FetchTransport::FetchTransport() { current = this; }

FetchTransport::~FetchTransport() {
    // Outstanding fetches are aborted and their callbacks dropped without being called.
    for (auto& [id, _] : pending_) web_fetch_cancel(double(id));
    // A newer transport may have taken the place already and must keep it.
    if (current == this) current = nullptr;
}

// Writes the plain fields first, then the parts, each opened by a "--boundary" line; the closing
// line has two more dashes at its end. Only file parts carry a filename and a content type.
std::string FetchTransport::MultipartBody(const platform::HttpRequest& request, const std::string& boundary) {
    std::string body;
    // A quote or line break would end the quoted name or its header line early, so each becomes an
    // underscore: a"b is sent as a_b.
    auto quoted = [](const std::string& s) {
        std::string out;
        for (char c : s) {
            if (c == '"' || c == '\r' || c == '\n') out += '_';
            else out += c;
        }
        return out;
    };
    for (const auto& field : request.fields)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + quoted(field.name) + "\"\r\n\r\n" +
                field.value + "\r\n";
    for (const auto& part : request.parts) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + quoted(part.name) + "\"";
        if (part.isFile) {
            body += "; filename=\"" + quoted(part.filename) + "\"\r\nContent-Type: " +
                    (part.contentType.empty() ? std::string("application/octet-stream") : part.contentType) + "\r\n\r\n";
            body.append(part.bytes.begin(), part.bytes.end());
        } else {
            body += "\r\n\r\n" + part.text;
        }
        body += "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

platform::RequestId FetchTransport::Start(platform::HttpRequest request, platform::HttpCallback onComplete) {
    platform::RequestId id = next_++;
    if (!IsHttp(request.url)) {
        // The failure is queued rather than reported at once, as callbacks must not run inside
        // Start. The pending_ entry is needed too, because Poll skips ids it cannot find there.
        done_.emplace_back(id, platform::HttpResponse::Failure(platform::HttpOutcome::ConnectionError,
                                                               "Protocol not supported in the browser"));
        pending_[id] = {std::move(onComplete), request.maxReplyBytes};
        return id;
    }
    std::string headers;
    for (const auto& h : request.headers) headers += h.name + "\n" + h.value + "\n";
    std::string body;
    bool post = request.method == platform::HttpMethod::Post;
    if (post && request.IsMultipart()) {
        // The id and the clock in microseconds make the boundary differ between requests; it must
        // not occur in the data.
        std::string boundary = "----tablestakes" + std::to_string(id) + "x" + std::to_string(uint64_t(emscripten_get_now() * 1000));
        body = MultipartBody(request, boundary);
        headers += "Content-Type\nmultipart/form-data; boundary=" + boundary + "\n";
    } else if (post) {
        body = request.EncodedFields();
        headers += "Content-Type\napplication/x-www-form-urlencoded\n";
    }
    pending_[id] = {std::move(onComplete), request.maxReplyBytes};
    // The JavaScript side copies the strings and the body before it returns, so these locals may
    // go out of scope while the fetch runs. The time limit is at least one second.
    web_fetch_start(double(id), post ? "POST" : "GET", request.url.c_str(), headers.c_str(), body.data(),
                    int(body.size()), std::max(1000, request.timeoutMs));
    return id;
}

void FetchTransport::Cancel(platform::RequestId id) {
    if (pending_.erase(id)) web_fetch_cancel(double(id));
    // A reply that has arrived but not been delivered is dropped as well.
    done_.erase(std::remove_if(done_.begin(), done_.end(), [id](const auto& d) { return d.first == id; }), done_.end());
}

void FetchTransport::Finished(platform::RequestId id, int status, std::string body, std::string error, std::string headers) {
    auto it = pending_.find(id);
    // Cancelled in the meantime.
    if (it == pending_.end()) return;
    platform::HttpResponse response;
    // Any status at all, even a 500, counts as an answer and hides the notice.
    web_connection_notice(status == 0 ? 1 : 0);
    if (status == 0) {
        response = platform::HttpResponse::Failure(platform::HttpOutcome::ConnectionError, error);
    } else if (body.size() > it->second.maxReplyBytes) {
        response = platform::HttpResponse::Failure(platform::HttpOutcome::DataProcessingError, "The reply is too large");
    } else if (status >= 400) {
        response = platform::HttpResponse::HttpError(status, std::move(body));
    } else {
        response = platform::HttpResponse::Success(std::move(body), status);
    }
    // Reads pairs of lines: for "a\n1\nb\n2\n" the first pass finds breaks at 1 and 3, stores a =
    // 1 and goes on from 4. An incomplete pair at the end is ignored.
    for (size_t start = 0; start < headers.size();) {
        size_t a = headers.find('\n', start);
        if (a == std::string::npos) break;
        size_t b = headers.find('\n', a + 1);
        if (b == std::string::npos) break;
        response.headers.push_back({headers.substr(start, a - start), headers.substr(a + 1, b - a - 1)});
        start = b + 1;
    }
    done_.emplace_back(id, std::move(response));
}

void FetchTransport::Poll() {
    // Taken out of the member first: a callback may call Start or Cancel, which change done_ while
    // this loop runs. Replies queued meanwhile wait for the next Poll.
    auto batch = std::move(done_);
    done_.clear();
    for (auto& [id, response] : batch) {
        auto it = pending_.find(id);
        // An earlier callback in this batch may have cancelled this request.
        if (it == pending_.end()) continue;
        auto callback = std::move(it->second.callback);
        // Removed before the call, so that the callback finds its request finished and InFlight no
        // longer counts it.
        pending_.erase(it);
        if (callback) callback(std::move(response));
    }
}

} // namespace web
