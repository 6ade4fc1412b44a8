#pragma once
// DeepLinkChannel: hands a link from a second start of the program to the
// one already running. The running app listens on a Unix socket that only
// its user can reach: the socket file is 0600 in a folder of that user
// ($XDG_RUNTIME_DIR, else the data folder), the sender checks the file's
// owner and mode before connecting, and both ends check the other's uid with
// SO_PEERCRED. The listener never blocks: Poll, called once per frame,
// accepts and reads what has arrived and returns the complete, valid links.
//
// On the wire: the sender writes the link and shuts down its side; the
// listener answers one byte, '1' when the link was taken and '0' when it was
// refused (too long, not one of our links).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

class DeepLinkChannel {
public:
    static constexpr const char* Scheme = "tablestakes";
    static constexpr size_t MaxLinkLength = 2048;
    static constexpr const char* SocketName = "tablestakes-links.sock";

    // True for "tablestakes:..." links (scheme case-insensitive) of at most
    // MaxLinkLength bytes without control characters.
    static bool IsAcceptableLink(std::string_view link);
    // The socket's path: in runtimeDir when set, else in dataDir.
    static std::string SocketPath(std::string_view runtimeDir, std::string_view dataDir);

    enum class SendResult { Delivered, Refused, NoListener, Unsafe };
    // Hands link to the running app, waiting at most timeoutMs for its
    // answer. Unsafe: the socket is not a socket of ours with mode 0600, or
    // the peer runs as another user; nothing is sent then.
    static SendResult Send(const std::string& socketPath, std::string_view link, int timeoutMs,
                           std::string& error);

    // Starts listening. nullptr when another instance already listens there
    // (error says so) or the socket cannot be made. A stale socket file of
    // ours is replaced.
    static std::unique_ptr<DeepLinkChannel> Listen(const std::string& socketPath, std::string& error);
    ~DeepLinkChannel();
    DeepLinkChannel(const DeepLinkChannel&) = delete;
    DeepLinkChannel& operator=(const DeepLinkChannel&) = delete;

    std::vector<std::string> Poll();
    const std::string& Path() const { return path_; }

private:
    struct Pending {
        int fd;
        std::string data;
        int polls = 0;
    };

    DeepLinkChannel(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    static void Answer(int fd, bool taken);

    int fd_;
    std::string path_;
    std::vector<Pending> pending_;
};

} // namespace desktop
