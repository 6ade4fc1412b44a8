// The round clocks read "HH:mm:ss" from the server. Whatever arrives, the
// parse is exact: a text it takes is printed back to the same text, and
// every field is in range.
#include "platform/std/TimeText.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto time = platform::ParseHms(text);
    if (!time) return 0;
    if (time->hours < 0 || time->hours > 23 || time->minutes < 0 || time->minutes > 59 || time->seconds < 0 ||
        time->seconds > 59)
        std::abort();
    if (platform::FormatHms(time->TotalSeconds()) != text) std::abort();
    return 0;
}
