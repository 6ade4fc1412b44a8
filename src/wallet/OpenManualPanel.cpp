/*
 * Asks the assigned shop, or else the current one, to refill the form.
 */
#include "wallet/OpenManualPanel.h"

#include "wallet/ShopManager.h"

void OpenManualPanel::OnEnable() {
    if (!shopManager) shopManager = ShopManager::current;
    if (shopManager) shopManager->UpdateFormData();
}
