#pragma once
// ClientSeedPanel: the settings' client seed popup. It shows this device's
// client seed (ClientSeed), takes one the player types (64 hex digits) or
// makes a new random one. BuildClientSeedPanel (ProtectionPanels.h) places
// it; paths below the parent:
//
//   ClientSeed                      the popup (ClientSeedScreen), hidden:
//     Panel/{Explain,Seed,Status,Save,New,Close}

#include "platform/Behaviour.h"
#include "platform/Handle.h"

namespace platform {
class InputField;
class Node;
class Text;
}

namespace protection {

class ClientSeedScreen : public platform::Behaviour {
public:
    platform::Handle<platform::InputField> seed;
    platform::Handle<platform::Text> status;

    void Save();
    void New();

protected:
    void OnEnable() override;
};

} // namespace protection
