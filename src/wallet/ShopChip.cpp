/*
 * Fills one pack button and toggles its selection mark, skipping any label or mark that is not
 * set; an amount of "500" gives the price text "Pay ₹500".
 */
#include "wallet/ShopChip.h"

#include "platform/Node.h"
#include "platform/ui/Text.h"

void ShopChip::SetValues(const std::string& id, const std::string& amount, const std::string& principal,
                         const std::string& bouns, const std::string& bounPrecent) {
    Id = id;
    if (chipAmount) chipAmount->text = amount;
    if (priceTxt) priceTxt->text = "Pay \u20b9" + amount;
    principalValue = principal;
    bounsAmount = bouns;
    bounsPercent = bounPrecent;
}

void ShopChip::ShowSelected(bool selected) {
    if (selectedMark) selectedMark->SetActive(selected);
}
