/*
 * Runs the shop from its lists to a payment. Each activation starts two independent loads that add
 * the pack and method buttons. A pack press stores chipId and the amounts; a method press either
 * shows the manual form or opens a gateway address built from chipId and a new transaction id. The
 * manual path checks the UTR and the photo, shrinks the photo in the background and posts the
 * form. Label texts double as state: newAmount is read back both to allow the popup and as the
 * amount to send.
 */
#include "wallet/ShopManager.h"

#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/std/Background.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/host/Host.h"
#include "platform/http/UrlEncode.h"
#include "platform/picture/PictureCodec.h"
#include "platform/ui/Button.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "shell/ToastManager.h"
#include "wallet/PaymentWait.h"
#include "wallet/ShopChip.h"

#include <charconv>

namespace {
// Accepts a text only when all of it is one number in the int32 range: "12" gives 12, while "",
// "12.5", "+5", " 7" and "3000000000" give nothing.
std::optional<int32_t> ParseInt32(const std::string& text) {
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

void SetText(const platform::Handle<platform::Text>& label, std::string text) {
    if (label) label->text = std::move(text);
}
}

void ShopManager::Awake() { current = this; }

void ShopManager::OnDestroy() {
    // Another manager may have taken over current in its own Awake; only the one still registered
    // clears it.
    if (current.Get() == this) current.Reset();
}

void ShopManager::OnEnable() {
    encoding_ = false;  // a task cut off by the last deactivation sent nothing
    if (UtrId) UtrId->contentType = platform::InputField::ContentType::IntegerNumber;
    LoadShop();
    LoadPaymentMethods();
}

void ShopManager::LoadShop() { StartTask(LoadShopTask(this)); }
void ShopManager::LoadPaymentMethods() { StartTask(LoadMethodsTask(this)); }

// Sends no request: it puts the selection back to none. The "0" in chipId stands for no chosen
// pack, and the "0" in newAmount is what AddChipPopup tests.
void ShopManager::LoadFromServer() {
    chipId = "0";
    ShowChosenPack();
    SetText(principal, "0");
    SetText(newAmount, "0");
    SetText(bouns, "0");
}

platform::Task<> ShopManager::LoadShopTask(ShopManager* self) {
    Form form;
    auto body = co_await ServerRequest::Post(*self, GameAPIs::showShopChipsAPi, std::move(form));
    if (!body) co_return;
    auto reply = platform::FromJson<ShopData>(*body);
    if (!reply) co_return;
    for (const Data& entry : reply->data) {
        if (!self->ChipParent || !self->chipTemplate) co_return;
        platform::Node* button = self->engine().Build([&] { return self->chipTemplate(*self->ChipParent); });
        if (!button) continue;
        if (auto* chip = button->GetComponent<ShopChip>()) chip->SetValues(entry.id, entry.amount, entry.principle, "0", "0");
        if (auto* pressed = button->GetComponent<platform::Button>()) {
            platform::Handle<ShopManager> target(self);
            // The handler keeps copies of the entry's texts, since the reply is gone once this
            // task ends, and a handle that it tests in case the shop is gone by the time of the
            // press.
            pressed->onClick.Subscribe([target, amount = entry.amount, principle = entry.principle, id = entry.id] {
                if (target) target->UpdateAMount(amount, principle, id);
            });
        }
    }
}

// The chosen pack (chipId) shows its frame; the others do not.
void ShopManager::ShowChosenPack() {
    if (!ChipParent) return;
    for (const auto& child : ChipParent->Children())
        if (auto* chip = child->GetComponent<ShopChip>()) chip->ShowSelected(chipId != "0" && chip->Id == chipId);
}

// Takes over a pressed pack. The principal label receives the amount, the bouns label receives
// principalval, and newAmount receives their sum: "100" and "10" give "110".
void ShopManager::UpdateAMount(const std::string& amount, const std::string& principalval, const std::string& amountid) {
    chipId = amountid;
    ShowChosenPack();
    SetText(principal, amount);
    SetText(bouns, principalval);
    auto a = ParseInt32(amount);
    auto b = ParseInt32(principalval);
    if (!a || !b) return;
    // Added in 64 bits, so two values near the int32 limit cannot overflow: 2147483647 and 1 give
    // 2147483648.
    SetText(newAmount, std::to_string(static_cast<int64_t>(*a) + *b));
}

// Opens the popup only when there is a total to pay; a missing label counts as none.
void ShopManager::AddChipPopup(platform::Handle<platform::Node> Popop) {
    if (!newAmount || newAmount->text == "0") return;
    if (Popop) Popop->SetActive(true);
}

platform::Task<> ShopManager::LoadMethodsTask(ShopManager* self) {
    Form form;
    auto body = co_await ServerRequest::Post(*self, GameAPIs::paymentMethodsAPi, std::move(form));
    if (!body) co_return;
    auto reply = platform::FromJson<ShopData>(*body);
    if (!reply) co_return;
    for (const Data& entry : reply->data) {
        if (!self->content || !self->methodTemplate) co_return;
        platform::Node* button = self->engine().Build([&] { return self->methodTemplate(*self->content); });
        if (!button) continue;
        // Each icon loads in a task of its own, so the loop goes on building buttons without
        // waiting for pictures.
        self->StartTask(ServerRequest::DownloadShopImage(*self, reply->img_path + entry.img, platform::Handle<platform::Node>(button)));
        if (button->ChildCount() > 0)
            if (auto* caption = button->GetChild(0)->GetComponent<platform::Text>()) caption->text = entry.name;
        auto* pressed = button->GetComponent<platform::Button>();
        if (!pressed) continue;
        platform::Handle<ShopManager> target(self);
        // An empty link marks a method without a payment page, which leads to the manual form.
        if (entry.webview_link.empty()) {
            pressed->onClick.Subscribe([target] {
                if (target && target->manualFormPanel) target->manualFormPanel->SetActive(true);
            });
        } else {
            pressed->onClick.Subscribe([target, link = entry.webview_link] {
                if (target) target->OpenGateway(link);
            });
        }
    }
}

// Link "pay", user 7 and pack "3" give the base address followed by
// "pay?userid=7&chip_id=3&transaction_id=" and the id. The link goes in unencoded and must not
// bring a query of its own, as the "?" is added here.
std::string ShopManager::GatewayAddress(const std::string& webviewLink, const std::string& chipId,
                                        const std::string& transactionId) {
    return GameAPIs::baseUrl + webviewLink + "?userid=" + platform::UrlEncode(std::to_string(GameAPIs::GetUserID())) +
           "&chip_id=" + platform::UrlEncode(chipId) + "&transaction_id=" + platform::UrlEncode(transactionId);
}

void ShopManager::OpenGateway(const std::string& webviewLink) {
    // Must come before the address is built: GetID reads g, and the page, the wait and the return
    // by deep link all have to name the same transaction.
    g = platform::Guid::NewGuid(engine().Rng());
    std::string address = GatewayAddress(webviewLink, chipId, GetID());
    platform::Host* host = engine().services().host;
    // With no host nothing is opened either, and the wait then shows the address for copying.
    bool opened = host && host->OpenUrl(address);
    if (paymentWait) {
        if (paymenmtGatewayPanel) paymenmtGatewayPanel->SetActive(false);
        paymentWait->Begin(GetID(), address, opened);
    }
}

void ShopManager::UpdateFormData() {
    SetText(userPhoneTxt, GameAPIs::GetUserPhone());
    SetText(amountTxt, newAmount ? newAmount->text : std::string());
    SetText(upiIdTxt, "");
    if (UtrId) UtrId->SetText("");
    SetText(banckNameTxt, "");
    SetText(bankaccountTxt, "");
    SetText(IfscIdTxt, "");
    SetText(photoUploadtxt, "Choose Photo");
    // Comes last because it refills the bank labels emptied above; the UPI id stays blank until
    // the server's reply.
    LoadQRFromServer();
}

void ShopManager::LoadQRFromServer() {
    SetText(banckNameTxt, GameAPIs::bankName);
    SetText(bankaccountTxt, GameAPIs::bankAcountNumber);
    SetText(IfscIdTxt, GameAPIs::bankIFSEID);
    StartTask(LoadQrTask(this));
}

platform::Task<> ShopManager::LoadQrTask(ShopManager* self) {
    Form form;
    auto body = co_await ServerRequest::Post(*self, GameAPIs::getQrUpiAPi, std::move(form));
    if (!body) co_return;
    auto reply = platform::FromJson<QrData>(*body);
    // Anything but a "success" status leaves the UPI label and the QR picture as they were.
    if (!reply || reply->status != "success") co_return;
    for (const Data& entry : reply->data) {
        SetText(self->upiIdTxt, entry.upi_id);
        self->StartTask(ServerRequest::DownloadImage(*self, reply->img_path + entry.qr_img, self->QrImage));
    }
}

void ShopManager::CopyUPiID() {
    if (platform::Clipboard* clipboard = engine().services().clipboard)
        clipboard->SetText(upiIdTxt ? upiIdTxt->text : std::string());
    ToastManager::Short("copied to clipboard");
}

// Checks the form before any work starts: the UTR needs at least 10 characters, and a picture must
// be present. The first failing check shows its toast and ends the press.
void ShopManager::ManualPayemtRequest() {
    std::string utr = UtrId ? UtrId->GetText() : std::string();
    if (utr.size() < 10) {
        ToastManager::Error("Enter UTR ID", false);
        return;
    }
    if (!uploadedImg || !uploadedImg->sprite) {
        ToastManager::Error("Photo Not Added ", false);
        return;
    }
    if (encoding_) return;  // the photo of the last press is still being prepared
    StartTask(SendManualTask(this, uploadedImg->sprite));
}

platform::Task<> ShopManager::SendManualTask(ShopManager* self, platform::PictureRef picture) {
    // A phone photo is shrunk and sent as JPEG within the server's limits;
    // the encoding runs beside the frames.
    self->encoding_ = true;
    // Made apart from the co_await: g++ 12 destroys temporaries of a
    // co_await expression twice.
    std::function<std::vector<uint8_t>()> encode = [picture] {
        return platform::EncodeJpegToFit(*picture, kUploadMaxSide, kUploadMaxBytes);
    };
    platform::Task<std::vector<uint8_t>> encoding = platform::InBackground(std::move(encode));
    std::vector<uint8_t> jpeg = co_await std::move(encoding);
    // Reset before the result is looked at, so that after a photo that cannot be encoded the
    // player can choose another and press again.
    self->encoding_ = false;
    if (jpeg.empty()) {
        ToastManager::Error("This photo cannot be sent, please choose another", false);
        co_return;
    }
    Form form;
    // The fields are read after the encoding, so the request carries the UTR and amount as they
    // stand now.
    form.AddField("phone", GameAPIs::GetUserPhone());
    form.AddField("utr", self->UtrId ? self->UtrId->GetText() : std::string());
    form.AddField("amount", self->newAmount ? self->newAmount->text : std::string());
    form.AddBinaryData("img", std::move(jpeg), "image.jpg", "image/jpeg");
    platform::HttpRequest request = ServerRequest::MakePost(GameAPIs::manualPayAPi, form);
    platform::HttpResponse response = co_await ServerRequest::Send(*self, std::move(request));
    if (!response.Ok()) {
        // A refusal with the server's envelope (too large, say) is shown as it says.
        auto refusal = response.statusCode >= 400 && response.statusCode < 500 ? platform::FromJson<QrData>(response.body)
                                                                               : std::nullopt;
        if (refusal && !refusal->message.empty()) ToastManager::Error(refusal->message, false);
        co_return;
    }
    auto reply = platform::FromJson<QrData>(response.body);
    if (!reply) co_return;
    // Green only for the exact message "success", whatever the status says.
    ToastManager::Error(reply->message, reply->message == "success");
    // Reached for any reply that could be read, a refusal in a successful response included, so
    // the form closes once the toast is raised.
    self->HidePanels();
}

// Also called when a deep link arrives, so such a return stops the wait's own checks and leaves
// the answer to the link's check. Each panel is optional.
void ShopManager::HidePanels() {
    if (paymentWait) paymentWait->Stop();
    if (manualFormPanel) manualFormPanel->SetActive(false);
    if (shopPanel) shopPanel->SetActive(false);
    if (paymenmtGatewayPanel) paymenmtGatewayPanel->SetActive(false);
}
