#pragma once
// OpenManualPanel: on the manual deposit form; each time the form is shown
// it has the shop fill it (phone, amount, bank details, UPI id and QR).

#include "platform/Behaviour.h"
#include "platform/Handle.h"

class ShopManager;

class OpenManualPanel : public platform::Behaviour {
public:
    platform::Handle<ShopManager> shopManager;

protected:
    void OnEnable() override;
};
