// Links reach the app from other programs (a second start, the desktop's
// URL handler). A link the app accepts is short, of its own scheme and free
// of control characters; nothing crashes on any input.
#include "backend/desktop/DeepLinkChannel.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view link(reinterpret_cast<const char*>(data), size);
    if (!desktop::DeepLinkChannel::IsAcceptableLink(link)) return 0;
    // Schemes compare without regard to case.
    std::string scheme(link.substr(0, 12));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (link.size() > 2048 || scheme != "tablestakes:") std::abort();
    for (unsigned char c : link)
        if (c < 0x20 || c == 0x7f) std::abort();
    return 0;
}
