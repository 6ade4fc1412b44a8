/*
 * Reloads the shop from the server whenever its panel is enabled, falling back to
 * ShopManager::current.
 */
#include "wallet/ShopPanelScript.h"

#include "wallet/ShopManager.h"

void ShopPanelScript::OnEnable() {
    if (!shopManager) shopManager = ShopManager::current;
    if (shopManager) shopManager->LoadFromServer();
}
