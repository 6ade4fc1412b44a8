/*
 * Connects the app to the Linux desktop by starting helper programs and reading a few local files.
 * OpenUrl and PickPicture only start a helper and return; the outcome arrives later, through
 * openUrlFailed or the picker's callback, so Poll has to keep running. A running picker is held in
 * picker_ with its callback in pickDone_, and FinishPick takes both out together. ShareText goes
 * through OpenUrl for targets it knows and through the clipboard otherwise.
 */
#include "backend/desktop/DesktopHost.h"

#include "platform/host/RecordingHost.h"
#include "platform/http/UrlEncode.h"
#include "platform/prefs/PrivateFolder.h"
#include "platform/ui/Clipboard.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {

namespace {

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Accepts 1 to 128 letters, digits and hyphens. An inner space or line break fails, so a file
// holding more than a single bare id is passed over.
bool LooksLikeId(const std::string& id) {
    if (id.empty() || id.size() > 128) return false;
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    return true;
}

std::string RandomId() {
    unsigned char bytes[16] = {};
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ssize_t n = read(fd, bytes, sizeof bytes);
        (void)n;
        close(fd);
    }
    static const char* hex = "0123456789abcdef";
    std::string out;
    // Each byte gives two digits, high half first: 0xa7 becomes "a7", and 16 bytes make 32
    // characters.
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

void Log(std::string_view line) { std::cerr << "desktop host: " << line << '\n'; }

} // namespace

// Tries the machine file, then the stored id, then makes a new one; text that fails LooksLikeId
// counts as missing in both files. If the new id cannot be saved it is still returned, but the
// next start will make another.
std::string ReadDeviceId(const std::string& machineIdPath, const std::string& dataDir) {
    std::ifstream machine(machineIdPath);
    std::string id;
    if (machine) {
        std::string text((std::istreambuf_iterator<char>(machine)), {});
        id = Trim(text);
        if (LooksLikeId(id)) return id;
    }
    std::string path = dataDir + "/device-id";
    std::ifstream stored(path);
    if (stored) {
        std::string text((std::istreambuf_iterator<char>(stored)), {});
        id = Trim(text);
        if (LooksLikeId(id)) return id;
    }
    id = RandomId();
    std::string error;
    if (platform::CreatePrivateFolder(dataDir, error)) {
        // O_NOFOLLOW makes the open fail when device-id is a symbolic link, and O_TRUNC drops the
        // rejected contents of an existing file.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            std::string line = id + "\n";
            ssize_t n = write(fd, line.data(), line.size());
            (void)n;
            close(fd);
        }
    }
    return id;
}

std::vector<uint8_t> ReadPictureFile(const std::string& path, size_t maxBytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    std::vector<uint8_t> bytes;
    // Checks the open descriptor rather than the path, so the file measured is the one that is
    // read. Directories and devices fail S_ISREG; the size is tested before any memory is reserved
    // for it.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= maxBytes) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // Cuts the buffer to what really arrived, in case the file shrank after it was measured.
        bytes.resize(got);
    }
    close(fd);
    static const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    bool isPng = bytes.size() >= 8 && std::equal(png, png + 8, bytes.begin());
    bool isJpeg = bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
    if (!isPng && !isJpeg) return {};
    return bytes;
}

DesktopHost::DesktopHost(DesktopHostSettings settings, ProcessSpawner& spawner)
    : settings_(std::move(settings)), spawner_(spawner) {}

DesktopHost::~DesktopHost() = default;

bool DesktopHost::OpenUrl(std::string_view url) {
    // The address itself is not logged: some carry a player's credentials.
    if (!platform::IsBrowsableUrl(url)) {
        Log("refused to open an address that is not http or https");
        return false;
    }
    // xdg-open ends with a failure when no browser took the address or the
    // one it started gave up at once.
    std::string address(url);
    // May run after the host is gone, so it tests the weak pointer before touching any member
    // through this. It holds its own copy of the address because the caller's view may no longer
    // be valid by then.
    auto failed = [this, alive = std::weak_ptr<bool>(alive_), address](int code) {
        if (code == 0 || alive.expired()) return;
        Log("the browser could not open an address (xdg-open ended with " + std::to_string(code) + ")");
        openUrlFailed.Invoke(address);
    };
    if (!spawner_.Spawn({"xdg-open", address}, failed)) {
        Log("could not start xdg-open");
        return false;
    }
    // True means only that xdg-open was started; a later failure is reported through
    // openUrlFailed.
    return true;
}

std::string DesktopHost::DeviceId() {
    if (deviceId_.empty()) deviceId_ = ReadDeviceId(settings_.machineIdPath, settings_.dataDir);
    return deviceId_;
}

std::string DesktopHost::ShareAddress(std::string_view target, std::string_view text) {
    std::string name = Lower(target);
    // The text is escaped so that a space or an & in it stays inside the text parameter.
    if (name == "whatsapp") return "https://wa.me/?text=" + platform::UrlEncode(text);
    if (name == "telegram") return "https://t.me/share/url?url=&text=" + platform::UrlEncode(text);
    return {};
}

void DesktopHost::ShareText(std::string_view text, std::string_view /*title*/, std::string_view target) {
    if (!target.empty()) {
        std::string address = ShareAddress(target, text);
        if (!address.empty()) {
            // Once an address is found the clipboard is not used, even if OpenUrl fails.
            OpenUrl(address);
            return;
        }
        Log("unknown share target; copying to the clipboard instead");
    }
    if (!settings_.clipboard) {
        Log("no clipboard to share through");
        return;
    }
    settings_.clipboard->SetText(std::string(text));
    if (settings_.onCopiedForShare) settings_.onCopiedForShare();
}

void DesktopHost::PickPicture(std::string_view title, std::function<void(platform::PictureRef)> done) {
    if (picker_) {
        // One chooser at a time; the new request replaces the old one.
        picker_.reset();
        // The member is emptied before the call, so the replaced request is answered once, with
        // nullptr.
        if (pickDone_) std::exchange(pickDone_, nullptr)(nullptr);
    }
    if (!spawner_.OnPath("zenity")) {
        // Answers before PickPicture returns, so callers must be ready for done to run inside
        // their own call.
        if (done) done(nullptr);
        return;
    }
    // The title is joined to its option with =, so one that starts with a dash is not taken for
    // another option.
    picker_ = spawner_.SpawnWithOutput({"zenity", "--file-selection", "--title=" + std::string(title),
                                        "--file-filter=Pictures (PNG, JPEG) | *.png *.jpg *.jpeg"});
    if (!picker_) {
        Log("could not start zenity");
        if (done) done(nullptr);
        return;
    }
    pickDone_ = std::move(done);
}

void DesktopHost::Poll() {
    spawner_.Reap();
    if (picker_ && picker_->Poll()) FinishPick();
}

void DesktopHost::FinishPick() {
    // Both members move to locals first, so the callback can start a new pick without it being
    // mixed up with this one.
    auto child = std::move(picker_);
    auto done = std::move(pickDone_);
    // A moved-from std::function is left in an unspecified state, so it is cleared explicitly.
    pickDone_ = nullptr;
    platform::PictureRef picture;
    // Closing the chooser without a choice gives a non-zero status and a signal gives -1; either
    // way picture stays null and done still hears about it.
    if (child->ExitCode() == 0) {
        // Only the line end goes: a file name may end in a space.
        std::string path = child->Output();
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        auto bytes = ReadPictureFile(path, MaxPictureBytes);
        if (!bytes.empty() && settings_.decodePicture) picture = settings_.decodePicture(bytes, path);
    }
    if (done) done(picture);
}

} // namespace desktop
