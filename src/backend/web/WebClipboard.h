#pragma once
// WebClipboard: the page's clipboard. Writes go to the system clipboard
// (asynchronously, as browsers allow); reads answer with the last text this
// page copied or was pasted, since the browser hands clipboard contents only
// to a paste event.

#include "platform/ui/Clipboard.h"

#include <string>

namespace web {

class WebClipboard final : public platform::Clipboard {
public:
    std::string GetText() const override { return text_; }
    void SetText(std::string text) override;
    // A paste event brought this text.
    void Pasted(std::string text) { text_ = std::move(text); }

private:
    std::string text_;
};

} // namespace web
