/*
 * Plays the button sounds through the shared SoundManager and switches nodes, skipping the call
 * when either is gone.
 */
#include "shell/ScreenWiring.h"

#include "shell/SoundManager.h"

namespace shell {

void Click() {
    if (SoundManager::instance) SoundManager::instance->PlayClickSound();
}

void CloseClick() {
    if (SoundManager::instance) SoundManager::instance->PlayClickCloseSound();
}

void Show(const platform::Handle<platform::Node>& node, bool active) {
    if (node) node->SetActive(active);
}

} // namespace shell
