/*
 * Keeps named metrics, with their series keyed by label text, and prints them as Prometheus
 * gauges. Set stores a number and Watch stores a callback with a weak pointer to its owner, both
 * under one mutex. Write copies the series out under that mutex, then releases it before it runs
 * callbacks and builds the text.
 */
#include "base/Gauges.h"

#include <cstdio>
#include <vector>

namespace gameserver {

std::string Gauges::Number(double value)
{
    char text[32];
    // Six significant digits are kept, so 1234567 is written as 1.23457e+06.
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

void Gauges::Set(std::string_view name, std::string_view labels, std::string_view help, double value)
{
    std::lock_guard lock(mutex);
    // The help text given by the first call for a name stays; a later call with another text does
    // not change it.
    auto found = metrics.find(name);
    if (found == metrics.end())
        found = metrics.emplace(std::string(name), Metric{std::string(help), {}}).first;
    auto series = found->second.series.find(labels);
    if (series == found->second.series.end())
        series = found->second.series.emplace(std::string(labels), Series()).first;
    series->second.value = value;
}

void Gauges::Watch(std::string_view name, std::string_view help, std::weak_ptr<const void> owner,
                   std::function<double()> read)
{
    std::lock_guard lock(mutex);
    auto found = metrics.find(name);
    if (found == metrics.end())
        found = metrics.emplace(std::string(name), Metric{std::string(help), {}}).first;
    // A watched series has the empty label set, so a second Watch of the same name replaces the
    // first.
    found->second.series[""] = Series{0, std::move(owner), std::move(read), true};
}

void Gauges::Write(std::string& out) const
{
    // Watched values are read outside the lock: their owners lock
    // themselves, and one of them may publish a value meanwhile.
    struct Line {
        std::string name, help, labels;
        double value;
        std::function<double()> read;
        std::shared_ptr<const void> owner;
    };
    std::vector<Line> lines;
    {
        std::lock_guard lock(mutex);
        for (const auto& [name, metric] : metrics)
            for (const auto& [labels, series] : metric.series) {
                // The locked pointer moves into `lines`, which keeps the owner alive until its
                // callback has run.
                auto owner = series.owner.lock();
                if (series.watched && !owner)
                    continue;
                lines.push_back({name, metric.help, labels, series.value, series.read, std::move(owner)});
            }
    }
    // The map is sorted by name, so series of one metric are adjacent and its HELP and TYPE appear
    // once.
    std::string_view previous;
    for (const Line& line : lines) {
        if (line.name != previous) {
            out += "# HELP " + line.name + " " + line.help + "\n# TYPE " + line.name + " gauge\n";
            previous = line.name;
        }
        out += line.name;
        if (!line.labels.empty())
            out += "{" + line.labels + "}";
        out += " " + Number(line.read ? line.read() : line.value) + "\n";
    }
}

}  // namespace gameserver
