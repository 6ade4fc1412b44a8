/*
 * Carries a link from one process to another of the same user over a Unix stream socket. Send
 * checks the socket file, connects, checks the peer, writes the link and closes its writing half;
 * that end of stream is what tells the listener the link is whole. On the other side Listen claims
 * the path, and each Poll accepts new senders into pending_, reads what has arrived and settles
 * the finished ones through Answer. Send blocks while it waits for the answer byte, whereas Poll
 * works on non-blocking sockets.
 */
#include "backend/desktop/DeepLinkChannel.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace desktop {

namespace {

// A sender that connects and then says nothing is dropped after this many
// frames, so it cannot hold a slot forever.
constexpr int MaxPendingPolls = 600;
// Further senders stay in the kernel's listen queue until a slot in pending_ is free.
constexpr size_t MaxPending = 8;

bool MakeAddress(const std::string& path, sockaddr_un& addr, std::string& error) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The terminating zero must fit too, hence >=. With Linux's 108-byte sun_path, a path of 107
    // bytes is the longest accepted.
    if (path.size() >= sizeof addr.sun_path) {
        error = "socket path too long: " + path;
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The kernel supplies these credentials, so the peer cannot choose them. A failed query counts as
// a stranger.
bool PeerIsUs(int fd) {
    ucred cred {};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == geteuid();
}

// The socket file must be a socket owned by us that nobody else may open.
bool SocketFileIsOurs(const std::string& path, std::string& error) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link placed at this path fails the socket test
    // below, even if it points to a socket. When lstat itself fails, error is left as it was.
    if (lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISSOCK(st.st_mode)) {
        error = path + " is not a socket";
        return false;
    }
    if (st.st_uid != geteuid()) {
        error = path + " belongs to another user";
        return false;
    }
    // The mask picks out the group and other bits: 0600 gives 0 and passes, 0660 gives 060 and is
    // refused.
    if ((st.st_mode & 077) != 0) {
        error = path + " is open to other users";
        return false;
    }
    return true;
}

} // namespace

bool DeepLinkChannel::IsAcceptableLink(std::string_view link) {
    std::string_view scheme = Scheme;
    // The scheme has 11 characters, so a bare "tablestakes:" of 12 is refused and 13 bytes is the
    // minimum. This also keeps the indexing below within the link.
    if (link.size() > MaxLinkLength || link.size() <= scheme.size() + 1) return false;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(link[i])) != scheme[i]) return false;
    if (link[scheme.size()] != ':') return false;
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would otherwise
    // be negative and count as control characters.
    for (char c : link)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

std::string DeepLinkChannel::SocketPath(std::string_view runtimeDir, std::string_view dataDir) {
    std::string dir(runtimeDir.empty() ? dataDir : runtimeDir);
    // "/run/user/1000" and "/run/user/1000/" thus give the same path. When both folders are empty,
    // the bare socket name remains, relative to the working directory.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + SocketName;
}

DeepLinkChannel::SendResult DeepLinkChannel::Send(const std::string& socketPath, std::string_view link,
                                                  int timeoutMs, std::string& error) {
    struct stat st {};
    // No file simply means that no app is listening, so error is left alone. This test comes first
    // because SocketFileIsOurs would turn a missing file into Unsafe.
    if (lstat(socketPath.c_str(), &st) != 0) return SendResult::NoListener;
    if (!SocketFileIsOurs(socketPath, error)) return SendResult::Unsafe;
    sockaddr_un addr {};
    if (!MakeAddress(socketPath, addr, error)) return SendResult::NoListener;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return SendResult::NoListener;
    }
    // Every early exit after the socket exists goes through here, so fd is closed once. Callers
    // build the message before the call, which reads errno before close can change it.
    auto fail = [&](SendResult r, std::string why) {
        close(fd);
        error = std::move(why);
        return r;
    };
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return fail(SendResult::NoListener, std::string("connect: ") + std::strerror(errno));
    // This must precede the first send, so that a process of another user never sees the link.
    if (!PeerIsUs(fd)) return fail(SendResult::Unsafe, "the listening process runs as another user");

    size_t sent = 0;
    while (sent < link.size()) {
        // send may take only part of the link, so sent tracks the progress. Without MSG_NOSIGNAL,
        // a listener that has gone away would end this process with SIGPIPE.
        ssize_t n = send(fd, link.data() + sent, link.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(SendResult::NoListener, std::string("send: ") + std::strerror(errno));
        sent += static_cast<size_t>(n);
    }
    // Only the writing half closes; the answer still comes back on the same socket. Without this,
    // the listener would keep waiting for more of the link.
    shutdown(fd, SHUT_WR);

    pollfd p {fd, POLLIN, 0};
    int ready;
    do ready = poll(&p, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) return fail(SendResult::NoListener, "the running app did not answer");
    char answer = 0;
    if (recv(fd, &answer, 1, 0) != 1) return fail(SendResult::NoListener, "the running app closed the connection");
    close(fd);
    if (answer != '1') {
        error = "the running app refused the link";
        return SendResult::Refused;
    }
    return SendResult::Delivered;
}

std::unique_ptr<DeepLinkChannel> DeepLinkChannel::Listen(const std::string& socketPath, std::string& error) {
    sockaddr_un addr {};
    if (!MakeAddress(socketPath, addr, error)) return nullptr;

    struct stat st {};
    if (lstat(socketPath.c_str(), &st) == 0) {
        if (!SocketFileIsOurs(socketPath, error)) return nullptr;
        int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A socket file outlives its process, so only a successful connect proves that a listener
        // is there. That listener sees the probe as an empty link and refuses it, which does no
        // harm.
        bool live = probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (probe >= 0) close(probe);
        if (live) {
            error = "another instance is already running";
            return nullptr;
        }
        // bind fails when the path exists, even if nobody listens on it.
        unlink(socketPath.c_str());  // left behind by an instance that crashed
    }

    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return nullptr;
    }
    // The file is created 0600 at once, never briefly open to others.
    mode_t old = umask(0177);
    int rc = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // The umask belongs to the whole process, so it is put back right after bind. During bind it
    // turns 0777 into 0600.
    umask(old);
    if (rc != 0 || listen(fd, 8) != 0) {
        error = "cannot listen on " + socketPath + ": " + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<DeepLinkChannel>(new DeepLinkChannel(fd, socketPath));
}

// Senders still pending get no answer byte; their Send sees the connection close and returns
// NoListener.
DeepLinkChannel::~DeepLinkChannel() {
    for (auto& p : pending_) close(p.fd);
    close(fd_);
    // Only remove the file if it is still the one we bound.
    struct stat st {};
    if (lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == geteuid()) unlink(path_.c_str());
}

// Takes over fd and closes it, so the caller must drop its entry without closing it again.
// MSG_DONTWAIT keeps a sender that does not read from stalling the frame.
void DeepLinkChannel::Answer(int fd, bool taken) {
    char c = taken ? '1' : '0';
    (void)send(fd, &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    close(fd);
}

std::vector<std::string> DeepLinkChannel::Poll() {
    std::vector<std::string> links;
    while (pending_.size() < MaxPending) {
        int client = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // Usually this means that nobody else is waiting; any other accept error also ends the
        // round until the next Poll.
        if (client < 0) break;
        if (!PeerIsUs(client)) {
            close(client);
            continue;
        }
        pending_.push_back({client, {}, 0});
    }
    for (size_t i = 0; i < pending_.size();) {
        Pending& p = pending_[i];
        bool done = false, tooLong = false;
        while (true) {
            char buffer[1024];
            ssize_t n = recv(p.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                p.data.append(buffer, static_cast<size_t>(n));
                // Checked after each chunk, so a sender cannot grow the buffer without limit: at
                // most 2048 + 1024 bytes are ever held. Exactly 2048 bytes may still be a valid
                // link.
                if (p.data.size() > MaxLinkLength) {
                    tooLong = done = true;
                    break;
                }
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            done = true;  // the sender shut down its side (or failed)
            break;
        }
        // Counts the polls an entry stays unfinished, whether or not data arrived in them, so a
        // slow trickle does not extend the time. The 601st such poll closes the connection without
        // an answer.
        if (!done && ++p.polls > MaxPendingPolls) {
            close(p.fd);
            pending_.erase(pending_.begin() + static_cast<long>(i));
            // erase moved the next entry to index i, so i must not advance. The reference p is no
            // longer valid here either.
            continue;
        }
        if (!done) {
            ++i;
            continue;
        }
        bool ok = !tooLong && IsAcceptableLink(p.data);
        if (ok) links.push_back(std::move(p.data));
        Answer(p.fd, ok);
        pending_.erase(pending_.begin() + static_cast<long>(i));
    }
    return links;
}

} // namespace desktop
