#pragma once

/*
 * DepositImage: the screenshot of a manual deposit. Only a PNG or JPEG (told
 * by its content, never its name) of at most kMaxBytes and kMaxSide pixels a
 * side is accepted; its size is read from the header before anything is
 * decoded, so a small file that claims a huge picture costs nothing. The
 * picture is decoded and written again as a PNG of our own, so nothing of
 * the uploaded file but its pixels is kept.
 */

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace gameserver {

class DepositImage {
public:
    static constexpr std::size_t kMaxBytes = 5 * 1024 * 1024;
    static constexpr int kMaxSide = 4096;

    // The re-encoded PNG, or nothing with the refusal in `error`.
    static std::optional<std::string> Clean(std::string_view bytes, std::string& error);
};

}  // namespace gameserver
