#pragma once

/*
 * Metrics: this instance's counters in the Prometheus text format, for the
 * `metrics` endpoint (answered on the I/O thread, to loopback peers only
 * unless `server.metrics_from_anywhere`).
 *
 * Per endpoint the requests answered and a histogram of the time from the
 * request's arrival to its answer; the time requests wait for a worker and for
 * a database connection; held replies waiting. The gauges that the rest of
 * the server publishes (base/Gauges) follow them. Requests to
 * paths without an endpoint count under "other", so the label set stays
 * bounded whatever clients send.
 */

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace gameserver {

class Metrics {
public:
    using Clock = std::chrono::steady_clock;

    // Upper bounds of the histogram buckets, in seconds.
    static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                        0.05,   0.1,   0.25,   0.5,   1.0,  2.5};

    class Histogram {
    public:
        void Add(double seconds);
        void Write(std::string& out, std::string_view name, std::string_view labels) const;
        std::uint64_t Count() const { return count.load(std::memory_order_relaxed); }

    private:
        std::array<std::atomic<std::uint64_t>, kBuckets.size()> buckets{};
        std::atomic<std::uint64_t> count{0};
        std::atomic<std::uint64_t> sumMicros{0};
    };

    // The endpoints named here count without taking a lock.
    explicit Metrics(const std::vector<std::string>& known = {});

    void Answered(std::string_view endpoint, Clock::time_point arrived);
    void WorkerWait(Clock::duration waited) { workerWait.Add(Seconds(waited)); }
    void PoolWait(Clock::duration waited) { poolWait.Add(Seconds(waited)); }
    void HeldStarted() { held.fetch_add(1, std::memory_order_relaxed); }
    void HeldEnded() { held.fetch_sub(1, std::memory_order_relaxed); }

    std::string Text() const;

    // Loopback addresses (127.0.0.0/8, ::1, and IPv4 mapped into IPv6).
    static bool IsLoopback(std::string_view address);

private:
    static double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

    mutable std::mutex mutex;
    // Node-based: a histogram stays where it is once made. The known ones
    // are made at construction and never change, so they are read unlocked.
    std::map<std::string, Histogram, std::less<>> known;
    std::map<std::string, Histogram, std::less<>> endpoints;
    Histogram workerWait, poolWait;
    std::atomic<std::int64_t> held{0};
};

}  // namespace gameserver
