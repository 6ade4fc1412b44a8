#pragma once

/*
 * DepositImage: the screenshot of a manual deposit. Only a PNG or JPEG (told
 * by its content, never its name) of at most kMaxBytes, kMaxSide pixels a
 * side and kMaxPixels in all is accepted. The size is read from the header
 * before anything is decoded. The picture is then decoded row by row and
 * written, row by row, as a PNG of our own straight into its file, so
 * nothing of the uploaded file but its pixels is kept (no text chunks, no
 * data appended after the picture) and memory stays near a few rows. Only
 * progressive JPEGs and interlaced PNGs need the whole picture in memory;
 * libjpeg's own allowance bounds them.
 *
 * At most kConcurrentDecodes pictures are decoded at once; up to kQueueLength
 * more wait their turn (at most kQueueWaitMilliseconds), and beyond that a
 * picture is refused with the advice to send it again shortly.
 */

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace gameserver {

// Turns at decoding: at most `concurrent` at once and, together, within
// `allowanceBytes` of estimated memory (a picture that needs more runs alone).
// Up to `queueLength` callers wait, each at most `wait`; beyond that Enter
// refuses at once.
class DecodeGate {
public:
    static constexpr std::int64_t kAllowanceBytes = 96LL * 1024 * 1024;

    DecodeGate(int concurrent, int queueLength, std::chrono::milliseconds wait, std::int64_t allowanceBytes);
    // The one the deposit endpoint uses.
    static DecodeGate& Shared();

    bool Enter(std::int64_t weight);
    void Leave(std::int64_t weight);
    int Waiting() const;

private:
    const int concurrent, queueLength;
    const std::chrono::milliseconds wait;
    const std::int64_t allowanceBytes;
    mutable std::mutex mutex;
    std::condition_variable changed;
    int running = 0, waiting = 0;
    std::int64_t used = 0;
};

class DepositImage {
public:
    static constexpr std::size_t kMaxBytes = 5 * 1024 * 1024;
    static constexpr int kMaxSide = 4096;
    static constexpr std::int64_t kMaxPixels = 12'000'000;
    static constexpr int kConcurrentDecodes = 2;
    static constexpr int kQueueLength = 8;
    static constexpr int kQueueWaitMilliseconds = 10'000;
    // What libjpeg may hold for one picture (a progressive 12-megapixel one
    // with full-resolution colour needs about 72 MB of coefficients).
    static constexpr long kJpegMemoryBytes = 80L * 1024 * 1024;

    static constexpr const char* kTooLarge = "The picture is too large";
    static constexpr const char* kBusy = "The server is busy checking other pictures, please send it again in a moment";

    enum class Outcome { Stored, Refused, Busy, Trouble };

    // Checks `bytes` and writes the re-encoded PNG to `file`; on a refusal
    // `error` says why and no file is left behind.
    static Outcome Store(std::string_view bytes, const std::filesystem::path& file, std::string& error);
};

}  // namespace gameserver
