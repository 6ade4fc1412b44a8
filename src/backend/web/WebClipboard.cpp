/*
 * Stores the text before handing it to the browser, so GetText answers at once even if the browser
 * refuses the write.
 */
#include "backend/web/WebClipboard.h"

#include <emscripten.h>

namespace web {

namespace {

EM_JS(void, web_copy_text, (const char* text), {
    const value = UTF8ToString(text);
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(value).catch(() => {});
});

} // namespace

void WebClipboard::SetText(std::string text) {
    text_ = std::move(text);
    web_copy_text(text_.c_str());
}

} // namespace web
