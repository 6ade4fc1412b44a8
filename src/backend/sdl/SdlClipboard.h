#pragma once
// SdlClipboard: the system clipboard through SDL. Needs SDL's video
// subsystem; with a driver that has no clipboard SDL keeps the text itself.

#include "platform/ui/Clipboard.h"

namespace backend {

class SdlClipboard : public platform::Clipboard {
public:
    std::string GetText() const override;
    void SetText(std::string text) override;
};

} // namespace backend
