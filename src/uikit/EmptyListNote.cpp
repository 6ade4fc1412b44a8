/*
 * Rechecks the rows every frame, counting inactive ones as absent too, and touches the note only
 * on a change.
 */
#include "uikit/EmptyListNote.h"

#include "platform/Node.h"

void EmptyListNote::Update() {
    if (!rows || !note) return;
    bool empty = true;
    for (const auto& row : rows->Children())
        if (!row->IsDestroyed() && row->ActiveSelf()) {
            empty = false;
            break;
        }
    if (note->ActiveSelf() != empty) note->SetActive(empty);
}
