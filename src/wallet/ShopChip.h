#pragma once
// ShopChip: one chip-pack button of the shop. SetValues keeps the pack id,
// writes the amount into its label, the price ("Pay ₹<amount>", the pack's
// amount is what it costs) into priceTxt, and keeps the other texts.
// ShowSelected shows or hides the chosen pack's frame.
//
// Scene-supplied: chipAmount (the amount label).

#include "platform/Behaviour.h"
#include "platform/Handle.h"

#include <string>

namespace platform {
class Node;
class Text;
}

class ShopChip : public platform::Behaviour {
public:
    std::string Id;
    platform::Handle<platform::Text> chipAmount;
    platform::Handle<platform::Text> priceTxt;
    platform::Handle<platform::Node> selectedMark;
    std::string principalValue, bounsAmount, bounsPercent;

    void SetValues(const std::string& id, const std::string& amount, const std::string& principal,
                   const std::string& bouns, const std::string& bounPrecent);
    void ShowSelected(bool selected);
};
