/*
 * Builds an avatar set by asking a lookup function for numbered names, and returns pictures by id;
 * without a function the set still has count entries, all null.
 */
#include "profile/Profile.h"

#include <string>

std::shared_ptr<const Profile> Profile::FromPictures(
    const std::function<platform::PictureRef(std::string_view)>& pictures, int count) {
    auto set = std::make_shared<Profile>();
    for (int i = 0; i < count; ++i)
        set->sprites.push_back(pictures ? pictures("avatar_" + std::to_string(i)) : nullptr);
    return set;
}

platform::PictureRef Profile::At(int id) const {
    if (id < 0 || static_cast<size_t>(id) >= sprites.size()) return nullptr;
    return sprites[static_cast<size_t>(id)];
}
