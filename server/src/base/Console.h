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

#include <mutex>
#include <string_view>

namespace gameserver {

class Console {
public:
    explicit Console(bool quiet) : quiet(quiet) {}

    void Info(std::string_view line) const;
    void Warn(std::string_view line) const;
    void Error(std::string_view line) const;

private:
    void Write(std::string_view prefix, std::string_view line) const;

    bool quiet;
    mutable std::mutex mutex;
};

}  // namespace gameserver
