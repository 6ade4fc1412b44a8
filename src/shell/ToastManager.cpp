/*
 * Both kinds of toast take the same path: write the text, activate the node, then schedule the
 * matching hide. Awake decides which manager the static calls reach, and OnDestroy gives that
 * place up.
 */
#include "shell/ToastManager.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

void ToastManager::Awake() {
    if (instance && instance.Get() != this) {
        engine().Destroy(&node());
        // Returning here keeps the copy from replacing the live instance.
        return;
    }
    instance = this;
    engine().DontDestroyOnLoad(&node());
}

void ToastManager::OnDestroy() {
    if (instance.Get() == this) instance.Reset();
}

void ToastManager::ShowError(std::string_view msg, bool isSuccess) {
    // The coloured background is expected as an Image on the first child; if it is missing, the
    // message still appears, just without a colour change.
    if (errorMessage && errorMessage->ChildCount() > 0) {
        if (auto* background = errorMessage->GetChild(0)->GetComponent<platform::Image>())
            background->sprite = isSuccess ? green : red;
    }
    if (errorTxt) errorTxt->text = std::string(msg);
    if (errorMessage) errorMessage->SetActive(true);
    Invoke("HideError", 2.0, [this] { HideError(); });
}

void ToastManager::ShowShort(std::string_view message) {
    if (shorterrorTxt) shorterrorTxt->text = std::string(message);
    if (shortmessagePanel) shortmessagePanel->SetActive(true);
    Invoke("HideShortError", 1.5, [this] { HideShortError(); });
}

void ToastManager::HideError() {
    if (errorMessage) errorMessage->SetActive(false);
}

void ToastManager::HideShortError() {
    if (shortmessagePanel) shortmessagePanel->SetActive(false);
}
