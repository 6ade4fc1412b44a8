#pragma once
// CardView: shows one card in the hand row, on a pile or in flight, and
// carries its rank and suit, the raised flag and the open-pile flag.

#include "games/rummy/CardData.h"
#include "platform/Behaviour.h"
#include "platform/Handle.h"

#include <cstdint>
#include <string>

namespace platform {
class ContentSizeFitter;
class HorizontalLayoutGroup;
class Image;
class Node;
}

class CardView : public platform::Behaviour {
public:
    platform::Handle<platform::Image> img;
    int32_t childIndex = 0;
    bool isCardUp = false;
    bool isCardanim = false;
    CardData::Rank cardRank = CardData::Rank::Ace;
    CardData::Suit cardSuit = CardData::Suit::Hearts;
    platform::PictureRef cardImage;
    bool IscardOnOpenDeck = false;

    int32_t ChildIndex() const { return childIndex; }
    void SetChildIndex(int32_t index) { childIndex = index; }

    void SetCardImgData(const CardData& cardData);
    void SetFromRaiseEvent(platform::PictureRef picture, CardData::Rank rank, CardData::Suit suit);
    void SetCardImg(platform::PictureRef picture);

    static constexpr float kRaise = 10;
    // Raises or lowers the card, then lays the row out again only when no
    // card of it is raised.
    void ToggleCardPosition(platform::HorizontalLayoutGroup* layoutGroup, platform::ContentSizeFitter* sizeFitter);
    bool CheckForIsCardUp(const platform::Node& parent) const;

    // "Card-7H", "Card-AS": the node name that tells a driver which card it is.
    static std::string FaceName(CardData::Rank rank, CardData::Suit suit);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    platform::Image* Picture();
};
