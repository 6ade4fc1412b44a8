/*
 * Stands in for a real host by logging requests in memory and answering from preset values.
 * OpenUrl files an address under opened or refused according to IsBrowsableUrl, while shares and
 * picker titles are logged unchecked.
 */
#include "platform/host/RecordingHost.h"

#include <cctype>

namespace platform {

bool IsBrowsableUrl(std::string_view url) {
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    size_t rest = 0;
    if (startsWithNoCase("https://")) rest = 8;
    else if (startsWithNoCase("http://")) rest = 7;
    else return false;
    if (url.size() <= rest || url[rest] == '/') return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

bool RecordingHost::OpenUrl(std::string_view url) {
    if (!IsBrowsableUrl(url)) {
        refusedUrls.emplace_back(url);
        return false;
    }
    openedUrls.emplace_back(url);
    return true;
}

void RecordingHost::ShareText(std::string_view text, std::string_view title, std::string_view target) {
    shares.push_back({std::string(text), std::string(title), std::string(target)});
}

void RecordingHost::PickPicture(std::string_view title, std::function<void(PictureRef)> done) {
    pickerTitles.emplace_back(title);
    // Runs before PickPicture returns, so the caller must be ready for its answer by then.
    if (done) done(pickedPicture);
}

} // namespace platform
