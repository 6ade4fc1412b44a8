/*
 * Counts request times and waits in histograms and renders them as Prometheus text. Answered picks
 * the endpoint's histogram, either from the map fixed at construction or from one that grows under
 * the mutex, and adds the elapsed time to it. Text takes the same mutex, merges both maps by name
 * and lets each histogram write its own lines. The counters are relaxed atomics, so adding to a
 * histogram takes no lock; only finding an endpoint not named at construction does.
 */
#include "service/Metrics.h"

#include "base/Gauges.h"

namespace gameserver {

namespace {

std::string Number(double value) { return Gauges::Number(value); }

}  // namespace

void Metrics::Histogram::Add(double seconds)
{
    // A time goes into the first bucket whose bound it fits: 0.003 s raises only the 0.005 bucket.
    // One above 2.5 s fits none and shows only in the count and the sum, which Write turns into
    // the +Inf line.
    for (std::size_t i = 0; i < kBuckets.size(); ++i)
        if (seconds <= kBuckets[i]) {
            buckets[i].fetch_add(1, std::memory_order_relaxed);
            break;
        }
    count.fetch_add(1, std::memory_order_relaxed);
    sumMicros.fetch_add(static_cast<std::uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

void Metrics::Histogram::Write(std::string& out, std::string_view name, std::string_view labels) const
{
    // With no labels the bucket lines still need braces for `le`, while _sum and _count then carry
    // none; hence both `prefix` and `braces`.
    std::string prefix = std::string(labels);
    if (!prefix.empty())
        prefix += ",";
    // Add raises a single bucket, but the format wants running totals: stored 2, 0, 1 is written
    // as 2, 2, 3.
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        cumulative += buckets[i].load(std::memory_order_relaxed);
        out += std::string(name) + "_bucket{" + prefix + "le=\"" + Number(kBuckets[i]) + "\"} "
             + std::to_string(cumulative) + "\n";
    }
    std::uint64_t total = count.load(std::memory_order_relaxed);
    std::string braces = labels.empty() ? "" : "{" + std::string(labels) + "}";
    out += std::string(name) + "_bucket{" + prefix + "le=\"+Inf\"} " + std::to_string(total) + "\n";
    out += std::string(name) + "_sum" + braces + " " + Number(sumMicros.load(std::memory_order_relaxed) / 1e6) + "\n";
    out += std::string(name) + "_count" + braces + " " + std::to_string(total) + "\n";
}

Metrics::Metrics(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        known.try_emplace(name);
}

void Metrics::Answered(std::string_view endpoint, Clock::time_point arrived)
{
    double seconds = Seconds(Clock::now() - arrived);
    if (auto fixed = known.find(endpoint); fixed != known.end()) {
        fixed->second.Add(seconds);
        return;
    }
    Histogram* histogram = nullptr;
    {
        std::lock_guard lock(mutex);
        auto found = endpoints.find(endpoint);
        if (found == endpoints.end())
            found = endpoints.try_emplace(std::string(endpoint)).first;
        histogram = &found->second;
    }
    // Safe to use after unlocking, since entries are never erased and the counters are atomic.
    histogram->Add(seconds);
}

std::string Metrics::Text() const
{
    std::string out;
    out += "# HELP gameserver_request_seconds Time from a request's arrival to its answer, by endpoint.\n"
           "# TYPE gameserver_request_seconds histogram\n";
    {
        // In name order across both maps; the known ones only once answered.
        std::lock_guard lock(mutex);
        // The keys are views of the names held by the two maps, so nothing is copied; the lock
        // keeps Answered from inserting while `endpoints` is walked.
        std::map<std::string_view, const Histogram*> all;
        for (const auto& [endpoint, histogram] : known)
            if (histogram.Count() > 0)
                all.emplace(endpoint, &histogram);
        for (const auto& [endpoint, histogram] : endpoints)
            all.emplace(endpoint, &histogram);
        for (const auto& [endpoint, histogram] : all)
            histogram->Write(out, "gameserver_request_seconds", "endpoint=\"" + std::string(endpoint) + "\"");
    }
    out += "# HELP gameserver_worker_wait_seconds Time a request waited for a worker.\n"
           "# TYPE gameserver_worker_wait_seconds histogram\n";
    workerWait.Write(out, "gameserver_worker_wait_seconds", "");
    out += "# HELP gameserver_pool_wait_seconds Time a worker waited for a database connection.\n"
           "# TYPE gameserver_pool_wait_seconds histogram\n";
    poolWait.Write(out, "gameserver_pool_wait_seconds", "");
    out += "# HELP gameserver_held_replies Held replies waiting to be answered.\n"
           "# TYPE gameserver_held_replies gauge\n"
           "gameserver_held_replies " + std::to_string(held.load(std::memory_order_relaxed)) + "\n";
    return out;
}

bool Metrics::IsLoopback(std::string_view address)
{
    if (address.starts_with("::ffff:"))
        address.remove_prefix(7);
    return address == "::1" || address.starts_with("127.");
}

}  // namespace gameserver
