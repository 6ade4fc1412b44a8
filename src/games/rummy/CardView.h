#pragma once
// CardView: shows one card in the hand row, on a pile or in flight, and
// carries its rank and suit, the raised flag and the open-pile flag.

#include "games/rummy/CardData.h"
#include "platform/Behaviour.h"
#include "platform/Handle.h"

#include <cstdint>

namespace platform {
class Image;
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

protected:
    void Awake() override;

private:
    platform::Image* Picture();
};
