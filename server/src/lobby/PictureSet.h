#pragma once

/*
 * PictureSet: the folder of lobby pictures that the server serves under its
 * base address.
 *
 * Prepare creates the folder and draws every picture of the seed list that is
 * missing (chips, banners, icons and a placeholder payment code), so a fresh
 * server has something to show and an operator can replace any file. Load
 * answers only plain file names of picture types that resolve to a regular
 * file inside the folder: no separators, no dot-dot, no symbolic link out.
 */

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace gameserver {

class PictureSet {
public:
    static constexpr std::size_t kMaxPictureBytes = 4 * 1024 * 1024;

    struct Picture {
        std::string bytes;
        const char* contentType;
    };

    static std::optional<PictureSet> Prepare(const std::filesystem::path& folder, std::string& error);

    std::optional<Picture> Load(std::string_view name) const;

private:
    explicit PictureSet(std::filesystem::path folder) : folder(std::move(folder)) {}

    std::filesystem::path folder;
};

}  // namespace gameserver
