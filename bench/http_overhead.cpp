// Cost of the engine's HTTP client next to a plain blocking libcurl loop with
// connection reuse, against the same loopback server in the same run: 2,000
// sequential form POSTs each. Then 50 requests in flight at once, polled once
// per frame, to find the longest a frame is held by the client.

#include "Figures.h"

#include "platform/http/CurlTransport.h"
#include "platform/http/HttpClient.h"

#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPosts = 2000;

// A server on its own thread that echoes the phone field, so both clients make it parse the same
// form and send the same reply.
struct LoopbackServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    LoopbackServer() {
        server.Post("/wallet", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(R"({"status":"success","data":{"wallet":")" + req.get_param_value("phone") + R"("}})",
                            "application/json");
        });
        server.set_tcp_nodelay(true);
        // Binding comes before the thread starts, so the port is known to Url(). The constructor
        // then waits until the server is running, so no request can arrive too early.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        // listen_after_bind blocks its thread until stop is called, so join has to come second.
        server.stop();
        thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/wallet"; }
};

// Started by the first call and kept until the program exits, so both benchmarks and the
// worst-frame check use the same server.
LoopbackServer& Server() {
    static LoopbackServer server;
    return server;
}

platform::HttpRequest Form(const std::string& url) {
    platform::HttpRequest request = platform::HttpRequest::Post(url);
    request.AddField("phone", "9876543210").AddField("userid", "42");
    return request;
}

void BM_EngineClient(benchmark::State& state) {
    // The client outlives the iterations, as the curl handle does in the plain loop, so its setup
    // is not repeated per request.
    platform::HttpClient client(std::make_unique<platform::CurlTransport>(platform::HttpSettings{}));
    const std::string url = Server().Url();
    for (auto _ : state) {
        bool done = false;
        client.Start(Form(url), [&](platform::HttpResponse r) {
            done = true;
            benchmark::DoNotOptimize(r.body.data());
        });
        while (!done) client.Poll();
    }
}
BENCHMARK(BM_EngineClient)->Iterations(kPosts)->Unit(benchmark::kMicrosecond);

// libcurl treats a count other than the bytes offered as a write error and would abort the
// transfer. Without a callback it would print the replies to stdout, among the figures.
size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

void BM_PlainCurl(benchmark::State& state) {
    // One handle serves all posts because libcurl keeps the open connection with it.
    CURL* easy = curl_easy_init();
    const std::string url = Server().Url();
    for (auto _ : state) {
        // A length of 0 makes libcurl measure the string itself; the result is its own allocation
        // and goes back through curl_free.
        char* phone = curl_easy_escape(easy, "9876543210", 0);
        std::string body = std::string("phone=") + phone + "&userid=42";
        curl_free(phone);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        // Copies the body, which is rebuilt each time, and turns the request into a POST.
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");  // as the engine's client asks
        benchmark::DoNotOptimize(curl_easy_perform(easy));
    }
    curl_easy_cleanup(easy);
}
BENCHMARK(BM_PlainCurl)->Iterations(kPosts)->Unit(benchmark::kMicrosecond);

// 50 requests at once; each "frame" is one Poll followed by a short sleep,
// as a game loop would leave between frames. Returns the longest Poll in ms.
double WorstFrameMs() {
    platform::HttpClient client(std::make_unique<platform::CurlTransport>(platform::HttpSettings{}));
    const std::string url = Server().Url();
    int done = 0;
    for (int i = 0; i < 50; ++i) client.Start(Form(url), [&](platform::HttpResponse) { ++done; });
    double worst = 0;
    // The frame limit ends the wait after 10,000 sleeps of at least 0.5 ms, so 5 s or more. Only
    // Poll is timed, not Start or the sleep.
    for (int frame = 0; frame < 10000 && done < 50; ++frame) {
        auto start = Clock::now();
        client.Poll();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // -1 marks a run in which some request never completed, and is printed as the figure.
    return done == 50 ? worst : -1;
}

} // namespace

int main(int argc, char** argv) {
    // Global setup precedes the server thread and the first handle. The cleanup waits for
    // RunAndReport, whose figures callback still sends requests through WorstFrameMs.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Server();
    int rc = bench::RunAndReport(argc, argv, [](const bench::FigureReporter& r) {
        double ours = 0, plain = 0;
        for (const auto& [name, ms] : r.msPerIteration) {
            // Matching by prefix ignores the iteration suffix the library adds to the name.
            if (name.rfind("BM_EngineClient", 0) == 0) ours = ms;
            if (name.rfind("BM_PlainCurl", 0) == 0) plain = ms;
        }
        // A command-line filter can leave either benchmark out, so the ratio needs both: 0.30 ms
        // against 0.24 ms gives 1.25.
        if (ours > 0 && plain > 0) {
            bench::PrintFigure("http_request_ms", ours, "ms");
            bench::PrintFigure("http_plain_request_ms", plain, "ms");
            bench::PrintFigure("http_overhead_ratio", ours / plain, "ratio");
        }
        bench::PrintFigure("http_worst_frame_ms", WorstFrameMs(), "ms");
    });
    curl_global_cleanup();
    return rc;
}
