#include "art/ArtLibrary.h"

#include "art/ArtGenerators.h"

namespace art {

ArtLibrary::ArtLibrary() {
    Pictures all;
    all.reserve(128);
    AddCards(all);
    AddChips(all);
    AddAvatars(all);
    AddSurfaces(all);
    AddIcons(all);
    AddAviatorArt(all);
    for (auto& p : all) Put(std::move(p));
    Alias("button_primary", "button_gold");
}

platform::PictureRef ArtLibrary::Get(std::string_view name) const {
    auto it = pictures_.find(name);
    return it == pictures_.end() ? nullptr : it->second;
}

std::vector<std::string> ArtLibrary::Names() const {
    std::vector<std::string> names;
    names.reserve(pictures_.size());
    for (const auto& [name, _] : pictures_) names.push_back(name);
    return names;
}

std::string ArtLibrary::CardName(int rank, char suit) {
    static const char* const kRanks[] = {"", "A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
    if (rank < 1 || rank > 13) return {};
    return std::string("card_") + kRanks[rank] + suit;
}

void ArtLibrary::Put(platform::PictureRef picture) {
    std::string name = picture->Name();
    pictures_[name] = std::move(picture);
}

void ArtLibrary::Alias(const std::string& alias, const std::string& name) {
    if (auto p = Get(name)) pictures_[alias] = p;
}

} // namespace art
