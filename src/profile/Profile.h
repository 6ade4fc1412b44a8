#pragma once
// Profile: the avatar picture set. The avatar id the player chooses is an
// index into `sprites`; the set is the art library's round portraits, in
// order, so id 0 is the picture every fresh install shows.

#include "platform/Picture.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class Profile {
public:
    static constexpr int kAvatarCount = 10;

    std::vector<platform::PictureRef> sprites;

    // avatar_0 .. avatar_<count-1> from the source; a missing picture keeps
    // its place as an empty entry so that ids stay aligned.
    static std::shared_ptr<const Profile> FromPictures(
        const std::function<platform::PictureRef(std::string_view)>& pictures, int count = kAvatarCount);

    // The picture for an id; nullptr outside the set.
    platform::PictureRef At(int id) const;
};
