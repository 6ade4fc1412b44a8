/*
 * Passes each line to one replaceable sink, created on first use; an empty sink makes Write drop
 * the line silently.
 */
#include "games/rummy/TableLog.h"

#include <iostream>

namespace TableLog {

namespace {
Sink& Current() {
    static Sink sink = [](std::string_view line) { std::clog << "rummy: " << line << '\n'; };
    return sink;
}
} // namespace

void Write(std::string_view line) {
    if (Current()) Current()(line);
}

Sink SetSink(Sink sink) {
    Sink old = std::move(Current());
    Current() = std::move(sink);
    return old;
}

} // namespace TableLog
