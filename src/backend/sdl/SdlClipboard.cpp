/*
 * Reads and writes the system clipboard through SDL; GetText frees SDL's buffer and treats null as
 * empty.
 */
#include "backend/sdl/SdlClipboard.h"

#include <SDL.h>

namespace backend {

std::string SdlClipboard::GetText() const {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

void SdlClipboard::SetText(std::string text) { SDL_SetClipboardText(text.c_str()); }

} // namespace backend
