/*
 * Formats log lines and writes them to standard error. Every public logging call ends in Write,
 * which alone takes the lock; EventLine only builds text, so it can be used without a console.
 */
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

namespace {

void AppendValue(std::string& out, std::string_view value)
{
    // An empty value is written as "" so that the key does not appear to have lost its value.
    bool quoted = value.empty();
    // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
    // control characters. UTF-8 text passes unchanged.
    for (char c : value)
        if (c == ' ' || c == '"' || c == '=' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            quoted = true;
    if (!quoted) {
        out.append(value);
        return;
    }
    out.push_back('"');
    for (char c : value) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\n') {
            out.append("\\n");
        } else if (byte < 0x20 || byte == 0x7f) {
            // Room for the backslash, the x, two hex digits and the terminating zero, as in \x1b.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out.append(escaped);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

}  // namespace

std::string Console::EventLine(Level level, std::string_view event, Fields fields)
{
    // Indexed by the enum's value, so the order must follow Level.
    static constexpr const char* kLevels[] = {"info", "warning", "error"};
    std::string line = "level=";
    line += kLevels[static_cast<int>(level)];
    line += " event=";
    AppendValue(line, event);
    for (const auto& [key, value] : fields) {
        line.push_back(' ');
        line.append(key);
        line.push_back('=');
        AppendValue(line, value);
    }
    return line;
}

void Console::Event(Level level, std::string_view event, Fields fields) const
{
    if (level == Level::Info && quiet)
        return;
    Write("gameserver: ", EventLine(level, event, fields));
}

void Console::Write(std::string_view prefix, std::string_view line) const
{
    // The line is assembled before locking, so threads wait only for the output itself.
    std::string text;
    text.reserve(prefix.size() + line.size() + 1);
    text.append(prefix).append(line).push_back('\n');
    std::lock_guard lock(mutex);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace gameserver
