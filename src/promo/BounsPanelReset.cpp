/*
 * Copies a choice's text into the main label and closes the list; the default comes from the first
 * child's own text or, failing that, one below it, and unset parts are skipped.
 */
#include "promo/BounsPanelReset.h"

#include "platform/Node.h"
#include "platform/ui/Text.h"

void BounsPanelReset::OnEnable() {
    if (dropDown) {
        if (platform::Node* first = dropDown->GetChild(0)) {
            auto* label = first->GetComponent<platform::Text>();
            if (!label) label = first->GetComponentInChildren<platform::Text>(true);
            if (label && mainTxt) mainTxt->text = label->text;
        }
        dropDown->SetActive(false);
    }
}

void BounsPanelReset::UpdateMainText(const platform::Text& text) {
    if (mainTxt) mainTxt->text = text.text;
    if (dropDown) dropDown->SetActive(false);
}
