/*
 * Puts the sprite at the given index on the background image.
 */
#include "notices/TopButtonNotice.h"

#include "platform/ui/Image.h"

void TopButtonNotice::ClickButton(int id) {
    if (!bg || id < 0 || static_cast<size_t>(id) >= clickSprites.size()) return;
    bg->sprite = clickSprites[static_cast<size_t>(id)];
}
