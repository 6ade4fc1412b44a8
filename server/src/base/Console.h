#pragma once

/*
 * Console: the server's own log on standard error.
 *
 * One line per message, written whole under a lock so that lines from worker
 * threads never interleave. Quiet mode keeps only warnings and errors. Nothing
 * that reaches it may carry a password or a token; the only secrets it ever
 * prints are the development-mode code and demo password, which exist for
 * that purpose.
 */

#include <initializer_list>
#include <mutex>
#include <string_view>
#include <utility>

namespace gameserver {

class Console {
public:
    explicit Console(bool quiet) : quiet(quiet) {}

    void Info(std::string_view line) const;
    void Warn(std::string_view line) const;
    void Error(std::string_view line) const;

    // One structured line, `level=... event=... key=value ...`, for events
    // that log collectors read (a request's failure, a round runner's): a
    // value with spaces, quotes or '=' is quoted, and control characters
    // are escaped, so an entry is always one line.
    enum class Level { Info, Warning, Error };
    using Fields = std::initializer_list<std::pair<std::string_view, std::string_view>>;
    void Event(Level level, std::string_view event, Fields fields) const;
    static std::string EventLine(Level level, std::string_view event, Fields fields);

private:
    void Write(std::string_view prefix, std::string_view line) const;

    bool quiet;
    mutable std::mutex mutex;
};

}  // namespace gameserver
