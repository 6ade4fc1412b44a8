#pragma once
// ShopChip: one chip-pack button of the shop. SetValues keeps the pack id,
// writes the amount into its label and keeps the other texts.
//
// Scene-supplied: chipAmount (the amount label).

#include "platform/Behaviour.h"
#include "platform/Handle.h"

#include <string>

namespace platform {
class Text;
}

class ShopChip : public platform::Behaviour {
public:
    std::string Id;
    platform::Handle<platform::Text> chipAmount;
    std::string principalValue, bounsAmount, bounsPercent;

    void SetValues(const std::string& id, const std::string& amount, const std::string& principal,
                   const std::string& bouns, const std::string& bounPrecent);
};
