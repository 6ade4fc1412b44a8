/*
 * Copies a ranking row's three strings into its labels, skipping labels not set.
 */
#include "promo/TornamentData.h"

#include "platform/ui/Text.h"

void TornamentData::SetValues(const std::string& num_, const std::string& tname_, const std::string& awards_) {
    if (num) num->text = num_;
    if (tname) tname->text = tname_;
    if (awards) awards->text = awards_;
}
