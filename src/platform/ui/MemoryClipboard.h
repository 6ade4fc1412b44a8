#pragma once
// MemoryClipboard: a clipboard that keeps its text in memory, for headless
// runs and tests.

#include "platform/ui/Clipboard.h"

#include <string>
#include <utility>

namespace platform {

class MemoryClipboard : public Clipboard {
public:
    std::string GetText() const override { return text_; }
    void SetText(std::string text) override { text_ = std::move(text); }

private:
    std::string text_;
};

} // namespace platform
