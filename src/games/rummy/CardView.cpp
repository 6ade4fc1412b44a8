#include "games/rummy/CardView.h"

#include "platform/Node.h"
#include "platform/ui/Image.h"

void CardView::Awake() {
    if (!img) img = node().GetComponent<platform::Image>();
}

platform::Image* CardView::Picture() {
    if (!img) img = node().GetComponent<platform::Image>();
    return img.Get();
}

void CardView::SetCardImgData(const CardData& cardData) {
    SetFromRaiseEvent(cardData.cardImage, cardData.cardRank, cardData.cardSuit);
}

void CardView::SetFromRaiseEvent(platform::PictureRef picture, CardData::Rank rank, CardData::Suit suit) {
    SetCardImg(picture);
    cardImage = std::move(picture);
    cardRank = rank;
    cardSuit = suit;
}

void CardView::SetCardImg(platform::PictureRef picture) {
    if (auto* image = Picture()) image->sprite = std::move(picture);
}
