#pragma once

/*
 * Gauges: values that the parts of a running server publish for the
 * `metrics` endpoint (a round runner's lag, the room hub's rooms), in the
 * Prometheus text format.
 *
 * A value is either set by its owner whenever it changes (Set) or read when
 * the metrics are asked for (Watch), for as long as its owner lives. It locks
 * itself; publishers on any thread share it.
 */

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace gameserver {

class Gauges {
public:
    // `labels` is the label set without its braces (`game="aviator"`), or
    // empty; `help` describes the metric, the same for all its labels.
    void Set(std::string_view name, std::string_view labels, std::string_view help, double value);
    // Read at every Write while `owner` lives; dropped after.
    void Watch(std::string_view name, std::string_view help, std::weak_ptr<const void> owner,
               std::function<double()> read);
    void Write(std::string& out) const;
    // A value as the text format writes it.
    static std::string Number(double value);

private:
    struct Series {
        double value = 0;
        std::weak_ptr<const void> owner;
        std::function<double()> read;
        bool watched = false;
    };
    struct Metric {
        std::string help;
        std::map<std::string, Series, std::less<>> series;  // by labels
    };

    mutable std::mutex mutex;
    std::map<std::string, Metric, std::less<>> metrics;
};

}  // namespace gameserver
