#pragma once
// TableLog: diagnostics of the rummy table (input from the room that was
// ignored, lookups that found no card). One line per call; tests swap the
// sink to read what was logged.

#include <functional>
#include <string_view>

namespace TableLog {

using Sink = std::function<void(std::string_view)>;

void Write(std::string_view line);
// Replaces the sink (the default writes to standard error); returns the old one.
Sink SetSink(Sink sink);

} // namespace TableLog
