#pragma once
// ShopManager: the shop. It lists the server's chip packs and payment
// methods, keeps the chosen pack, opens a gateway's payment page in the
// browser with a fresh transaction id, and runs the manual deposit form (the
// receiving UPI id and QR picture, the player's bank details, the UTR and
// the screenshot). It never credits chips: a completed deposit shows through
// the balance labels' reloads. After a gateway page is opened the payment
// wait (PaymentWait) checks the transaction until the server confirms it.
//
// Lists are loaded each time the manager is activated and buttons are only
// added. The transaction id `g` is process-wide and all zero until the first
// gateway page is opened; its query values are percent-encoded.
//
// Scene-supplied: the labels and images listed below, ChipParent with
// chipTemplate (a button carrying a ShopChip), content with methodTemplate
// (a button whose first child holds the caption and whose second child's
// first child is the icon image), and the three panels.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Picture.h"
#include "platform/Task.h"
#include "platform/json/JsonRecord.h"
#include "platform/std/Guid.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {
class Image;
class InputField;
class Node;
class Text;
}

class PaymentWait;

class ShopManager : public platform::Behaviour {
public:
    struct Data {
        std::string id, amount, principle, name, webview_link, img, qr_img, upi_id;
        JSON_FIELDS(Data, id, amount, principle, name, webview_link, img, qr_img, upi_id)
    };
    struct ShopData {
        std::string status, message;
        std::vector<Data> data;
        std::string img_path;
        JSON_FIELDS(ShopData, status, message, data, img_path)
    };
    using QrData = ShopData;
    using Template = std::function<platform::Node*(platform::Node& parent)>;

    // The shop manager of the current scene, if any.
    static inline platform::Handle<ShopManager> current;
    // The transaction id of the last gateway page opened in this run.
    static inline platform::Guid g;

    platform::Handle<platform::Text> principal, bouns, newAmount;
    platform::Handle<platform::Node> ChipParent, content;
    Template chipTemplate, methodTemplate;
    platform::Handle<platform::Image> QrImage, uploadedImg;
    platform::Handle<platform::Text> userPhoneTxt, amountTxt, upiIdTxt, banckNameTxt, bankaccountTxt, IfscIdTxt,
        photoUploadtxt;
    platform::Handle<platform::InputField> UtrId;
    platform::Handle<platform::Node> manualFormPanel, shopPanel, paymenmtGatewayPanel;
    // Shown after a gateway page was opened (may be absent).
    platform::Handle<PaymentWait> paymentWait;
    std::string chipId = "0";

    void LoadShop();
    void LoadPaymentMethods();
    void LoadFromServer();
    void UpdateAMount(const std::string& amount, const std::string& principalval, const std::string& amountid);
    void AddChipPopup(platform::Handle<platform::Node> Popop);
    void UpdateFormData();
    void LoadQRFromServer();
    void CopyUPiID();
    void ManualPayemtRequest();
    // The gateway payment of a method with a payment page.
    void OpenGateway(const std::string& webviewLink);
    static std::string GetID() { return g.ToString(); }
    // The payment page address: base, link, then the three query values.
    static std::string GatewayAddress(const std::string& webviewLink, const std::string& chipId,
                                      const std::string& transactionId);
    void HidePanels();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    void ShowChosenPack();
    static platform::Task<> LoadShopTask(ShopManager* self);
    static platform::Task<> LoadMethodsTask(ShopManager* self);
    static platform::Task<> LoadQrTask(ShopManager* self);
    static platform::Task<> SendManualTask(ShopManager* self, platform::PictureRef picture);

    // What the server takes for the screenshot (its own limits are 4096
    // pixels a side and 5 MB).
    static constexpr int kUploadMaxSide = 2048;
    static constexpr size_t kUploadMaxBytes = 4 * 1024 * 1024;
    bool encoding_ = false;
};
