/*
 * Writes a rank and its reward, skipping a label not set.
 */
#include "promo/TornamentDeatilsRank.h"

#include "platform/ui/Text.h"

void TornamentDeatilsRank::SetValues(const std::string& Rank_, const std::string& reward_) {
    if (Rank) Rank->text = Rank_;
    if (reward) reward->text = reward_;
}
