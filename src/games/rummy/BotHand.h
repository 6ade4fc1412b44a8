#pragma once
// BotHand: the cards of one computer seat.

#include "games/rummy/CardData.h"

#include <vector>

struct BotHand {
    std::vector<CardRef> cards;
};
