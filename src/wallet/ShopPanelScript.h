#pragma once
// ShopPanelScript: on the shop panel; every time it is shown it clears the
// shop's selection, so the shop always opens with no pack chosen.

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"

class ShopManager;

class ShopPanelScript : public platform::Behaviour {
public:
    platform::Handle<ShopManager> shopManager;
    platform::Event<> onHidden;

protected:
    void OnEnable() override;
    void OnDisable() override { onHidden.Invoke(); }
};
