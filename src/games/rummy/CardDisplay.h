#pragma once
// CardDisplay: a view that shows one card face.

#include "games/rummy/CardData.h"
#include "platform/Behaviour.h"
#include "platform/Handle.h"

namespace platform {
class Image;
}

class CardDisplay : public platform::Behaviour {
public:
    platform::Handle<platform::Image> cardImage;

    void SetCardData(const CardData& cardData);
};
