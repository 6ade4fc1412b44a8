#pragma once
// Clipboard: the system clipboard as the engine's services offer it
// (Engine::services().clipboard). The desktop backend talks to the real one;
// tests use MemoryClipboard.

#include <string>

namespace platform {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual std::string GetText() const = 0;
    virtual void SetText(std::string text) = 0;
};

} // namespace platform
