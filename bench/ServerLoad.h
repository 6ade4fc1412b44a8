#pragma once

// Load for the game server's benchmarks: one request or form POST over a
// fresh connection, the login token of a reply, and wrk runs (4 threads, 64
// connections) that post a form with an Authorization header.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace bench {

inline constexpr int kThreads = 4;
inline constexpr int kConnections = 64;

inline std::string Base64(const std::string& text)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 3) {
        std::uint32_t n = static_cast<unsigned char>(text[i]) << 16;
        if (i + 1 < text.size())
            n |= static_cast<unsigned char>(text[i + 1]) << 8;
        if (i + 2 < text.size())
            n |= static_cast<unsigned char>(text[i + 2]);
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(i + 1 < text.size() ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < text.size() ? kAlphabet[n & 63] : '=');
    }
    return out;
}

// One whole HTTP request over a fresh loopback connection, waiting at most
// `seconds` for each read; the whole reply, or empty.
inline std::string Exchange(std::uint16_t port, const std::string& request, int seconds)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval limit{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string raw;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            raw.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return raw;
}

// One form POST over a fresh connection; the reply body, or empty.
inline std::string Post(std::uint16_t port, const std::string& path, const std::string& body, const std::string& authorization)
{
    std::string raw = Exchange(port,
                               "POST /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                   + "Content-Type: application/x-www-form-urlencoded\r\nAuthorization: " + authorization
                                   + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
                               10);
    auto headerEnd = raw.find("\r\n\r\n");
    return headerEnd == std::string::npos ? std::string() : raw.substr(headerEnd + 4);
}

inline std::string TokenOf(const std::string& loginReply)
{
    auto key = loginReply.find("\"token\":\"");
    if (key == std::string::npos)
        return {};
    auto start = key + 9;
    return loginReply.substr(start, loginReply.find('"', start) - start);
}

// Runs wrk on `url` with a Lua script (written to the folder as `tag`.lua),
// `threads` threads and `connections` connections; returns the requests per
// second, or nothing when wrk fails or (unless `tolerant`) saw errors; with
// `cpus` (a taskset list) wrk runs on those cores only.
inline std::optional<double> RunWrkScript(const std::filesystem::path& folder, const std::string& url,
                                          const std::string& lua, int seconds, const std::string& tag, int threads,
                                          int connections, bool tolerant = false, const std::string& cpus = "")
{
    auto script = folder / (tag + ".lua");
    std::ofstream(script) << lua;
    std::string command = (cpus.empty() ? std::string() : "taskset -c " + cpus + " ") + "wrk -t" + std::to_string(threads) + " -c" + std::to_string(connections) + " -d"
                        + std::to_string(seconds) + "s -s '" + script.string() + "' '" + url + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string output;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    int status = ::pclose(pipe);
    std::fputs(output.c_str(), stdout);
    auto rate = output.find("Requests/sec:");
    if (status != 0 || rate == std::string::npos)
        return std::nullopt;
    if (!tolerant &&
        (output.find("Non-2xx or 3xx responses") != std::string::npos || output.find("Socket errors") != std::string::npos)) {
        std::fprintf(stderr, "wrk reported failed requests\n");
        return std::nullopt;
    }
    return std::strtod(output.c_str() + rate + 13, nullptr);
}

// Runs wrk with a script that posts `body` with `authorization`; returns the
// requests per second, or nothing when wrk fails or (unless `tolerant`) saw
// errors. `tag` names the script, so runs at the same time do not share one.
inline std::optional<double> RunWrk(const std::filesystem::path& folder, const std::string& url, const std::string& body,
                                    const std::string& authorization, int seconds, const std::string& tag = "post",
                                    bool tolerant = false)
{
    std::string lua = "wrk.method = \"POST\"\n"
                      "wrk.body = \"" + body + "\"\n"
                      "wrk.headers[\"Content-Type\"] = \"application/x-www-form-urlencoded\"\n"
                      "wrk.headers[\"Authorization\"] = \"" + authorization + "\"\n";
    return RunWrkScript(folder, url, lua, seconds, tag, kThreads, kConnections, tolerant);
}

}  // namespace bench
