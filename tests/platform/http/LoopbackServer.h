#pragma once
// A cpp-httplib server on 127.0.0.1 at a port the system picks, running on
// its own thread for the length of one test. Plain HTTP, or HTTPS with a
// certificate and key file.

#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace testing_support {

class LoopbackServer {
public:
    LoopbackServer() : server_(std::make_unique<httplib::Server>()) {}
    LoopbackServer(const std::string& certFile, const std::string& keyFile)
        : server_(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())), tls_(true) {}
    ~LoopbackServer() { Stop(); }

    httplib::Server& Routes() { return *server_; }

    // Call after the routes are set.
    bool Run() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) {
            return false;
        }
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // stop() is ignored until the accept loop runs, so wait for it (a
        // bounded wait) lest Stop hang on a server that starts late.
        for (int i = 0; i < 5000 && !server_->is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return server_->is_running();
    }

    void Stop() {
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    bool tls_ = false;
    int port_ = -1;
    std::thread thread_;
};

} // namespace testing_support
