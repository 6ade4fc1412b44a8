/*
 * Puts a card record's picture into the view's image.
 */
#include "games/rummy/CardDisplay.h"

#include "platform/ui/Image.h"

void CardDisplay::SetCardData(const CardData& cardData) {
    if (cardImage) cardImage->sprite = cardData.cardImage;
}
