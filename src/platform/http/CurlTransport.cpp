#include "platform/http/CurlTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <strings.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Large enough that one perform step moves a sizeable piece of an upload;
// curl's default of 64 KB made a 2 MB upload take dozens of frames.
constexpr long uploadBufferBytes = 512 * 1024;

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Transfers run with NOSIGNAL, so a peer that closes a TLS socket would
        // otherwise kill the process with SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buffer[16384];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return n == 0;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

std::string_view TrimLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        line.remove_prefix(1);
    }
    return line;
}

} // namespace

struct CurlTransfer {
    RequestId id = 0;
    HttpCallback callback;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    curl_mime* mime = nullptr;
    bool allowFile = false;
    size_t maxReplyBytes = 0;
    bool tooLarge = false;
    curl_off_t uploaded = 0;
    uint64_t* progress = nullptr;
    std::string reason;
    HttpResponse response;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Called by curl for every piece of the body; refusing a piece aborts the
    // transfer, which is how an oversized reply fails instead of being cut.
    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<CurlTransfer*>(user);
        size_t bytes = size * count;
        if (t->response.body.size() + bytes > t->maxReplyBytes) {
            t->tooLarge = true;
            return 0;
        }
        t->response.body.append(data, bytes);
        *t->progress += bytes;
        return bytes;
    }

    // Header lines of every reply, interim ones included; a status line
    // starts a new reply, so only the final reply's headers remain.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<CurlTransfer*>(user);
        size_t bytes = size * count;
        std::string_view line = TrimLine(std::string_view(data, bytes));
        if (line.substr(0, 5) == "HTTP/") {
            t->response.headers.clear();
            t->reason.clear();
            size_t code = line.find(' ');
            size_t reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
            if (reason != std::string_view::npos) {
                t->reason = TrimLine(line.substr(reason + 1));
            }
        } else if (size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
            t->response.headers.push_back(
                {std::string(TrimLine(line.substr(0, colon))), std::string(TrimLine(line.substr(colon + 1)))});
        }
        return bytes;
    }

    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploadedNow) {
        auto* t = static_cast<CurlTransfer*>(user);
        if (uploadedNow > t->uploaded) {
            *t->progress += static_cast<uint64_t>(uploadedNow - t->uploaded);
            t->uploaded = uploadedNow;
        }
        return 0;
    }
};

struct CurlTransport::Impl {
    HttpSettings settings;
    CURLM* multi = nullptr;
    std::string caFile;      // CAINFO for every request; empty: curl's default
    std::string tempBundle;  // the joined bundle we wrote, removed at the end
    std::string setupError;
    std::unordered_map<RequestId, std::unique_ptr<CurlTransfer>> transfers;
    // Finished transfers waiting for delivery, and the scratch lists of one
    // Poll, kept so that polling allocates nothing once warmed up.
    std::vector<RequestId> ready;
    std::vector<RequestId> delivering;
    std::vector<std::pair<CURL*, CURLcode>> finished;
    RequestId lastId = 0;
    uint64_t progress = 0;
    bool polling = false;

    explicit Impl(HttpSettings s) : settings(std::move(s)) {
        GlobalInit();
        multi = curl_multi_init();
        if (multi) {
            curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(settings.maxHostConnections));
        }
        PrepareCertificates();
    }

    ~Impl() {
        for (auto& [id, transfer] : transfers) {
            Release(*transfer);
        }
        transfers.clear();
        if (multi) {
            curl_multi_cleanup(multi);
        }
        if (!tempBundle.empty()) {
            unlink(tempBundle.c_str());
        }
    }

    void PrepareCertificates() {
        caFile = settings.baseCaFile;
        if (settings.extraCaFile.empty()) {
            return;
        }
        std::string extra;
        if (!ReadWholeFile(settings.extraCaFile, extra)) {
            setupError = "cannot read the extra CA file " + settings.extraCaFile;
            return;
        }
        if (extra.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
            setupError = "the extra CA file " + settings.extraCaFile + " holds no PEM certificate";
            return;
        }
        std::string base = settings.baseCaFile;
        if (base.empty()) {
            CURL* probe = curl_easy_init();
            char* path = nullptr;
            if (probe && curl_easy_getinfo(probe, CURLINFO_CAINFO, &path) == CURLE_OK && path) {
                base = path;
            }
            curl_easy_cleanup(probe);
        }
        std::string bundle;
        if (!base.empty() && !ReadWholeFile(base, bundle)) {
            setupError = "cannot read the CA bundle " + base + "; trusting the extra CA file only";
            bundle.clear();
        }
        bundle += "\n";
        bundle += extra;
        const char* folder = std::getenv("TMPDIR");
        std::string path = std::string(folder && *folder ? folder : "/tmp") + "/ca-bundle-XXXXXX";
        int fd = mkstemp(path.data());  // created 0600
        if (fd < 0) {
            setupError = "cannot write the joined CA bundle in " + path;
            return;
        }
        bool written = WriteAll(fd, bundle);
        close(fd);
        if (!written) {
            unlink(path.c_str());
            setupError = "cannot write the joined CA bundle " + path;
            return;
        }
        tempBundle = path;
        caFile = path;
    }

    // Creates the easy handle with every option; false leaves whatever was
    // made for Release.
    bool Setup(CurlTransfer& t, const HttpRequest& request, std::string& error) {
        if (!multi) {
            error = "the HTTP client could not be initialised";
            return false;
        }
        CURL* easy = curl_easy_init();
        if (!easy) {
            error = "out of memory";
            return false;
        }
        t.easy = easy;
        t.allowFile = request.allowFile;
        t.maxReplyBytes = request.maxReplyBytes;
        t.progress = &progress;

        curl_easy_setopt(easy, CURLOPT_PRIVATE, static_cast<void*>(&t));
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
        if (!settings.userAgent.empty()) {
            curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.userAgent.c_str());
        }
        // gzip only: small JSON replies compress well with it, while asking
        // for brotli as well makes servers that default to its slowest level
        // spend about half a millisecond on every reply.
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
        curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
        int connectMs = std::max(request.connectTimeoutMs, 0);
        int timeoutMs = std::max(request.timeoutMs, 0);
        if (int cap = settings.requestTimeoutCapMs; cap > 0) {
            connectMs = connectMs == 0 ? cap : std::min(connectMs, cap);
            timeoutMs = timeoutMs == 0 ? cap : std::min(timeoutMs, cap);
        }
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectMs));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 20L);
        // A POST carries credentials and actions: a redirect could hand them to
        // another host, so only GETs (pictures) follow one. POSTs ride reused
        // connections: libcurl sends a request again when a reused connection
        // dies before any reply, and the requests that move money carry an
        // Idempotency-Key, so the server acts on such a repeat once.
        bool isPost = request.method == HttpMethod::Post;
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, isPost ? 0L : 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, static_cast<long>(settings.maxConnectionAgeSeconds));
        curl_easy_setopt(easy, CURLOPT_MAXLIFETIME_CONN, static_cast<long>(settings.maxConnectionAgeSeconds));
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, request.allowFile ? "https,http,file" : "https,http");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https,http");
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxReplyBytes));
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile.empty()) {
            curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, uploadBufferBytes);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<void*>(&t));
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, static_cast<void*>(&t));
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, static_cast<void*>(&t));

        // Without an empty Expect, curl asks large POSTs to wait for
        // "100 Continue" and stalls up to a second when the server is silent.
        std::vector<std::string> lines;
        for (const HttpHeader& header : request.headers) {
            if (header.name.empty() || HasLineBreak(header.name) || HasLineBreak(header.value)) {
                error = "a request header holds a line break or has no name";
                return false;
            }
            // "Name;" is curl's way of sending a header with an empty value.
            lines.push_back(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
        }
        lines.push_back("Expect:");
        for (const std::string& line : lines) {
            curl_slist* next = curl_slist_append(t.headerList, line.c_str());
            if (!next) {
                error = "out of memory";
                return false;
            }
            t.headerList = next;
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headerList);

        if (request.method == HttpMethod::Get) {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (request.IsMultipart()) {
            if (!BuildMime(t, request)) {
                error = "out of memory";
                return false;
            }
            curl_easy_setopt(easy, CURLOPT_MIMEPOST, t.mime);
        } else {
            std::string body = request.EncodedFields();
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            // Copied, because the body string dies at the end of this call.
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
        }

        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            error = "the request could not be queued";
            return false;
        }
        return true;
    }

    static bool AddData(curl_mimepart* part, const void* data, size_t size) {
        // curl copies the data; an empty part still needs a non-null pointer.
        return curl_mime_data(part, size ? static_cast<const char*>(data) : "", size) == CURLE_OK;
    }

    bool BuildMime(CurlTransfer& t, const HttpRequest& request) {
        t.mime = curl_mime_init(t.easy);
        if (!t.mime) {
            return false;
        }
        for (const HttpFormField& field : request.fields) {
            curl_mimepart* part = curl_mime_addpart(t.mime);
            if (!part || curl_mime_name(part, field.name.c_str()) != CURLE_OK ||
                !AddData(part, field.value.data(), field.value.size())) {
                return false;
            }
        }
        for (const HttpPart& source : request.parts) {
            curl_mimepart* part = curl_mime_addpart(t.mime);
            if (!part || curl_mime_name(part, source.name.c_str()) != CURLE_OK) {
                return false;
            }
            if (!source.isFile) {
                if (!AddData(part, source.text.data(), source.text.size())) {
                    return false;
                }
                continue;
            }
            if (!AddData(part, source.bytes.data(), source.bytes.size()) ||
                curl_mime_filename(part, source.filename.c_str()) != CURLE_OK ||
                (!source.contentType.empty() && curl_mime_type(part, source.contentType.c_str()) != CURLE_OK)) {
                return false;
            }
        }
        return true;
    }

    // The teardown order matters: the handle leaves the multi before it is
    // cleaned up (the reverse double-frees in some curl versions), and the
    // mime and header list outlive the handle that points at them.
    void Release(CurlTransfer& t) {
        if (t.easy) {
            if (multi) {
                curl_multi_remove_handle(multi, t.easy);
            }
            curl_easy_cleanup(t.easy);
            t.easy = nullptr;
        }
        curl_mime_free(t.mime);
        t.mime = nullptr;
        curl_slist_free_all(t.headerList);
        t.headerList = nullptr;
    }

    void Finish(CurlTransfer& t, CURLcode code) {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        const char* scheme = nullptr;
        curl_easy_getinfo(t.easy, CURLINFO_SCHEME, &scheme);
        // A file:// read has no status code; success is the transfer's own.
        bool isFile = scheme && strcasecmp(scheme, "file") == 0;
        HttpResponse& r = t.response;
        r.statusCode = static_cast<int>(status);

        if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            r.outcome = HttpOutcome::DataProcessingError;
            r.error = "the reply is larger than " + std::to_string(t.maxReplyBytes) + " bytes";
        } else if (code == CURLE_OK && isFile) {
            r.outcome = t.allowFile ? HttpOutcome::Success : HttpOutcome::ConnectionError;
            if (!t.allowFile) {
                r.error = "file addresses are allowed for pictures only";
            }
        } else if (code == CURLE_OK && status >= 200 && status < 300) {
            r.outcome = HttpOutcome::Success;
        } else if (code == CURLE_OK) {
            r.outcome = HttpOutcome::ProtocolError;
            r.error = "HTTP error " + std::to_string(status);
            if (!t.reason.empty()) {
                r.error += " " + t.reason;
            }
        } else if (code == CURLE_BAD_CONTENT_ENCODING || code == CURLE_WRITE_ERROR ||
                   code == CURLE_ABORTED_BY_CALLBACK || code == CURLE_OUT_OF_MEMORY) {
            r.outcome = HttpOutcome::DataProcessingError;
            r.error = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code);
        } else {
            r.outcome = HttpOutcome::ConnectionError;
            r.error = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code);
        }
        if (r.outcome != HttpOutcome::Success && r.outcome != HttpOutcome::ProtocolError) {
            r.body.clear();
        }
        Release(t);
        ready.push_back(t.id);
    }

    // Collects finished transfers first: a message dies when its handle is
    // removed, so none is read after the first teardown.
    void Drain() {
        finished.clear();
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE) {
                finished.emplace_back(message->easy_handle, message->data.result);
            }
        }
        for (auto [easy, code] : finished) {
            char* owner = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
            if (owner) {
                Finish(*reinterpret_cast<CurlTransfer*>(owner), code);
            }
        }
    }
};

CurlTransport::CurlTransport(HttpSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}

CurlTransport::~CurlTransport() = default;

RequestId CurlTransport::Start(HttpRequest request, HttpCallback onComplete) {
    Impl& m = *impl_;
    auto transfer = std::make_unique<CurlTransfer>();
    RequestId id = ++m.lastId;
    transfer->id = id;
    transfer->callback = std::move(onComplete);
    std::string error;
    if (!m.Setup(*transfer, request, error)) {
        m.Release(*transfer);
        transfer->response = HttpResponse::Failure(HttpOutcome::ConnectionError, "cannot start the request: " + error);
        m.ready.push_back(id);
    }
    m.transfers.emplace(id, std::move(transfer));
    return id;
}

void CurlTransport::Cancel(RequestId id) {
    Impl& m = *impl_;
    auto it = m.transfers.find(id);
    if (it == m.transfers.end()) {
        return;
    }
    m.Release(*it->second);
    m.transfers.erase(it);
    // A request that failed at Start waits in ready; Poll compares the two
    // counts to see whether curl has work, so drop it there too.
    std::erase(m.ready, id);
}

void CurlTransport::Poll() {
    Impl& m = *impl_;
    // A callback that polls again would deliver out of order; it waits for
    // the next frame instead.
    if (m.polling) {
        return;
    }
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{m.polling};
    m.polling = true;

    if (m.multi && m.transfers.size() > m.ready.size()) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(m.settings.pollBudgetMicros);
        for (;;) {
            uint64_t before = m.progress;
            int running = 0;
            curl_multi_perform(m.multi, &running);
            m.Drain();
            if (running == 0 || m.progress == before || std::chrono::steady_clock::now() >= deadline) {
                break;
            }
        }
    }

    m.delivering.swap(m.ready);
    for (RequestId id : m.delivering) {
        auto it = m.transfers.find(id);
        if (it == m.transfers.end()) {
            continue;  // cancelled by an earlier callback of this Poll
        }
        std::unique_ptr<CurlTransfer> transfer = std::move(it->second);
        m.transfers.erase(it);
        HttpCallback callback = std::move(transfer->callback);
        HttpResponse response = std::move(transfer->response);
        transfer.reset();
        if (callback) {
            callback(std::move(response));
        }
    }
    m.delivering.clear();
}

size_t CurlTransport::InFlight() const {
    return impl_->transfers.size();
}

const std::string& CurlTransport::SetupError() const {
    return impl_->setupError;
}

} // namespace platform
