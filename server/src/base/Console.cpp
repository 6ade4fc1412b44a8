#include "base/Console.h"

#include <cstdio>
#include <string>

namespace gameserver {

void Console::Info(std::string_view line) const
{
    if (!quiet)
        Write("gameserver: ", line);
}

void Console::Warn(std::string_view line) const { Write("gameserver: warning: ", line); }

void Console::Error(std::string_view line) const { Write("gameserver: error: ", line); }

void Console::Write(std::string_view prefix, std::string_view line) const
{
    std::string text;
    text.reserve(prefix.size() + line.size() + 1);
    text.append(prefix).append(line).push_back('\n');
    std::lock_guard lock(mutex);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace gameserver
