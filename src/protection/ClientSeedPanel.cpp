/*
 * Lets the player see, type or renew this device's client seed in a popup opened from the
 * settings. The seed itself is kept by ClientSeed; the screen holds just handles to the field and
 * the status line and moves text between them. The builder creates the widgets, hands those two to
 * the screen, wires the buttons and leaves the popup hidden, so opening it is what refreshes the
 * field.
 */
#include "protection/ClientSeedPanel.h"

#include "net/ClientSeed.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "protection/ProtectionPanels.h"

namespace protection {

// Each opening discards text that was typed but not saved and clears the last message.
void ClientSeedScreen::OnEnable() {
    if (seed) seed->SetTextWithoutNotify(ClientSeed::Current());
    if (status) status->text = "";
}

void ClientSeedScreen::Save() {
    if (!seed || !status) return;
    // Set decides whether the text is a seed. On refusal the player's text stays in the field to
    // be corrected; on success the field is read back, so it shows what ClientSeed now holds.
    if (ClientSeed::Set(seed->GetText())) {
        seed->SetTextWithoutNotify(ClientSeed::Current());
        status->text = "Your client seed is saved";
    } else {
        status->text = "A client seed is 64 hexadecimal digits (0-9, a-f)";
    }
}

void ClientSeedScreen::New() {
    if (seed) seed->SetTextWithoutNotify(ClientSeed::Renew());
    if (status) status->text = "A new client seed was made on this device";
}

ClientSeedScreen* BuildClientSeedPanel(platform::Node& parent, platform::Node& settings, const UiKit& kit) {
    platform::Node* popup = kit.Popup(&parent, "ClientSeed", {1100, 640}, "CLIENT SEED");
    platform::Node* panel = popup->Find("Panel");
    auto* screen = popup->AddComponent<ClientSeedScreen>();
    platform::Text* explain = UiKit::Label(panel, "Explain",
                                           "Mixed into every wheel spin, so the server cannot know the result when "
                                           "it commits to its own seed. Every game round you watch gets a fresh "
                                           "random seed of this device as well.",
                                           {0, 160}, {960, 80}, 26, UiKit::kMuted);
    explain->autoSize = true;
    explain->fontSizeMin = 22;
    explain->fontSizeMax = 26;
    platform::InputField* field = kit.Field(panel, "Seed", "Your client seed", "64 hexadecimal digits", {0, 40}, 1000);
    field->characterLimit = 64;
    // 64 digits on one line.
    if (platform::Node* text = field->node().Find("Text"))
        if (auto* shown = text->GetComponent<platform::Text>()) shown->fontSize = 22;
    screen->seed = field;
    screen->status = UiKit::Label(panel, "Status", "", {0, -70}, {960, 44}, 24, UiKit::kGold);
    platform::Button* save = kit.Button(panel, "Save", "SAVE", {-300, -190}, {260, 90});
    platform::Button* renew = kit.Button(panel, "New", "NEW SEED", {0, -190}, {260, 90}, "button_blue");
    platform::Button* close = kit.Button(panel, "Close", "CLOSE", {300, -190}, {260, 90}, "button_dark");
    // The callbacks outlive this function, and the opening button sits under settings, outside the
    // popup, so each one tests its handle on every click instead of holding a raw pointer.
    platform::Handle<ClientSeedScreen> handle(screen);
    platform::Handle<platform::Node> popupH(popup);
    save->onClick.Subscribe([handle] { if (handle) handle->Save(); });
    renew->onClick.Subscribe([handle] { if (handle) handle->New(); });
    close->onClick.Subscribe([popupH] { if (popupH) popupH->SetActive(false); });
    popup->SetActive(false);
    platform::Button* open = kit.Button(&settings, "ClientSeed", "CLIENT SEED", {0, 330}, {420, 76}, "button_dark");
    open->onClick.Subscribe([popupH] { if (popupH) popupH->SetActive(true); });
    return screen;
}

} // namespace protection
