/*
 * Answers a click by setting the linked text, if any.
 */
#include "shell/ButtonClick.h"

#include "platform/ui/Text.h"

void ButtonClick::OnPointerClick(const platform::PointerEventData&) {
    if (text) text->text = "Click";
}
