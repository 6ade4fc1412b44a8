/*
 * Runs the shop's purchase flow against a recording host, an in-memory clipboard and queued HTTP
 * replies, and checks what is sent, opened and shown. A chosen pack feeds a total into either a
 * manual deposit form, which uploads a screenshot, or a gateway page opened in the browser. The
 * gateway route creates a transaction id that ShopManager keeps; the payment wait and the
 * deep-link manager later ask the server about that id. Because replies are matched to requests as
 * they go out, a test queues its reply before the press, link or timer that triggers the request.
 * Several of the values involved are static, so the fixture resets them around each test.
 */
#include "wallet/WalletFixture.h"

#include "account/LoginManager.h"
#include "lobby/GameManager.h"
#include "platform/host/RecordingHost.h"
#include "platform/ui/Image.h"
#include "platform/ui/MemoryClipboard.h"
#include "wallet/PickerController.h"
#include "wallet/ProcessDeepLinkMngr.h"
#include "wallet/ShopManager.h"
#include "wallet/ShopPanels.h"

#include "platform/picture/PictureCodec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace wallettest {
namespace {

using platform::Button;

// The id a check carries when the launch link names no transaction and no gateway was opened since
// the fixture reset ShopManager::g.
constexpr const char* kZeroId = "00000000-0000-0000-0000-000000000000";

// Node names count from 0 while ids count from 1: Packs/Pack1 is id "2", with 500 + 50 = 550 as
// its total. The third amount is deliberately not a number, so that the parts can change while the
// total cannot be computed.
const char* kPacks = R"({"status":"success","message":"","img_path":"https://img.test/","data":[
    {"id":"1","amount":"100","principle":"0"},{"id":"2","amount":"500","principle":"50"},
    {"id":"3","amount":"big","principle":"7"}]})";
// The webview_link decides the route: Method0 has one and opens the gateway, Method1 has an empty
// one and leads to the manual deposit form.
const char* kMethods = R"({"status":"success","img_path":"https://img.test/","data":[
    {"id":"1","name":"Gateway","webview_link":"pay/page","img":"g.png"},
    {"id":"2","name":"UPI","webview_link":"","img":"u.png"}]})";

// Adds the shop, a host and a clipboard to the wallet fixture. The engine holds plain pointers to
// the host and clipboard, which are members here and so are destroyed before the base class; the
// destructor has to clear those pointers first.
struct ShopFixture : WalletFixture {
    platform::RecordingHost host;
    platform::MemoryClipboard clipboard;
    // Both pointers stay null until Open() runs, and Panel() dereferences veil, so a test that
    // touches the shop must open it first. The deep-link tests that start cold never do.
    ShopManager* shop = nullptr;
    Node* veil = nullptr;

    ShopFixture() {
        engine.services().host = &host;
        engine.services().clipboard = &clipboard;
        // These two values reappear in the expectations: 42 as userid in the gateway address, the
        // phone number on the manual form and in its upload.
        prefs.SetInt(GameAPIs::user_id, 42);
        prefs.SetString(GameAPIs::user_Phone, "9876543210");
        // Statics outlive a test. Without this reset, a check could carry the transaction id that
        // an earlier test's gateway press left behind.
        ShopManager::g = platform::Guid();
        GameManager::isColorGameOpen = false;
    }
    ~ShopFixture() {
        // The host goes before the engine's nodes do.
        engine.services().host = nullptr;
        engine.services().clipboard = nullptr;
        // A manager that finds another one registered removes itself, so a leftover Instance would
        // keep the next test's manager from doing anything.
        ProcessDeepLinkMngr::Instance.Reset();
        GameManager::isColorGameOpen = false;
    }

    // Frames, with real waits, until the manual deposit's upload went out and
    // came back (its photo is encoded beside the frames).
    bool UntilUploaded(size_t count) {
        // Simulated frames take almost no real time, so the sleep gives the encoder time to
        // finish. 2000 rounds of at least 1 ms allow two seconds or more before giving up. The
        // count is the total since the fixture began, not new uploads: a second deposit in the
        // same test waits for 2.
        for (int i = 0; i < 2000; ++i) {
            if (SentTo(GameAPIs::manualPayAPi).size() >= count) {
                // The request being recorded does not mean its answer was handled; the extra
                // settling lets the reply reach the toast and the panels.
                Settle(5);
                return true;
            }
            engine.Frame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // The shop as the main scene builds it, with its two lists loaded.
    void Open(const char* packs = kPacks, const char* methods = kMethods) {
        // Queued before the build because the shop asks for its lists by itself once it exists.
        // Passing other JSON to Open() is how a test exercises odd or incomplete lists.
        transport->QueueReplyFor(GameAPIs::showShopChipsAPi, HttpResponse::Success(packs));
        transport->QueueReplyFor(GameAPIs::paymentMethodsAPi, HttpResponse::Success(methods));
        engine.Build([&] {
            menu = engine.CreateRoot("Menu");
            veil = kit.Popup(menu, "Shop", {1200, 900}, "SHOP");
            shop = wallet::BuildShop(*menu, *veil, *veil->Find("Panel"), kit);
        });
        Settle();
    }
    Node* Panel() const { return veil->Find("Panel"); }
    Node* Methods() const { return menu->Find("PayMethods"); }
    Node* Form() const { return menu->Find("ManualDeposit/Panel"); }
    // Invokes the click handler directly and does not look at whether the node is active, so tests
    // can press a method again after its panel has closed. The ASSERT leaves just this helper when
    // the path is wrong; the calling test goes on.
    void Press(Node* root, const std::string& path) {
        Node* node = root->Find(path);
        ASSERT_NE(node, nullptr) << path;
        node->GetComponent<Button>()->onClick.Invoke();
    }
    std::string Figure(const char* name) const {
        return Panel()->Find(std::string("Selection/") + name + "/Value")->GetComponent<platform::Text>()->text;
    }
    // Kept apart from Open() because the manager acts on the launch link when it starts: a
    // cold-start test must set host.launchLink and queue the reply before calling this.
    void BuildDeepLinks() {
        engine.Build([&] { wallet::BuildDeepLinkManager(*engine.CreateRoot("Services")); });
    }
    // Returns the transaction ids in the order the checks were sent, so its size doubles as the
    // number of checks. It relies on the id being the first form field; at() throws if a check had
    // no fields.
    std::vector<std::string> CheckedIds() const {
        std::vector<std::string> ids;
        for (const auto* sent : SentTo(GameAPIs::transectionAPi)) ids.push_back(sent->fields.at(0).value);
        return ids;
    }
};

// Follows the manual route from pack to upload. The 550 shown as the total must arrive unchanged
// on the form and in the multipart field, so the server is told the amount with the bonus
// included.
TEST(ShopManager, ChoosingAPackShowsItsPartsAndTotalAndTheManualDepositSendsTheTotal) {
    ShopFixture f;
    f.Open();
    ASSERT_EQ(f.Panel()->Find("Packs")->ChildCount(), 3);
    EXPECT_EQ(f.Panel()->Find("Packs/Pack1/Amount")->GetComponent<platform::Text>()->text, "500");
    f.Press(f.Panel(), "Packs/Pack1");
    EXPECT_EQ(f.shop->chipId, "2");
    EXPECT_EQ(f.Figure("Amount"), "500");
    EXPECT_EQ(f.Figure("Bonus"), "50");
    EXPECT_EQ(f.Figure("Total"), "550");
    // A pack whose amount is not an integer changes the id and the parts only.
    f.Press(f.Panel(), "Packs/Pack2");
    EXPECT_EQ(f.shop->chipId, "3");
    EXPECT_EQ(f.Figure("Amount"), "big");
    EXPECT_EQ(f.Figure("Total"), "550");
    // Returns to a pack with a numeric amount, so that the 550 on the form belongs to the current
    // choice and is not the figure left over from before Pack2.
    f.Press(f.Panel(), "Packs/Pack1");

    f.Press(f.Panel(), "Buy");
    ASSERT_TRUE(f.Methods()->ActiveSelf());
    // Showing the form requests the QR code and UPI id, so this reply must be waiting before
    // Method1 is pressed.
    f.transport->QueueReplyFor(GameAPIs::getQrUpiAPi, HttpResponse::Success(
        R"({"status":"success","img_path":"https://img.test/","data":[{"qr_img":"qr.png","upi_id":"pay@upi"}]})"));
    f.Press(f.Methods(), "Panel/Methods/Method1");  // no payment page: the manual form
    ASSERT_TRUE(f.Form()->ActiveInHierarchy());
    f.Settle();
    EXPECT_EQ(f.Form()->Find("Amount/Value")->GetComponent<platform::Text>()->text, "550");
    EXPECT_EQ(f.Form()->Find("Phone/Value")->GetComponent<platform::Text>()->text, "9876543210");
    EXPECT_EQ(f.Form()->Find("UpiId")->GetComponent<platform::Text>()->text, "pay@upi");
    EXPECT_EQ(f.Form()->Find("PhotoStatus")->GetComponent<platform::Text>()->text, "Choose Photo");
    EXPECT_TRUE(f.host.openedUrls.empty());

    f.Press(f.Form(), "CopyUpi");
    EXPECT_EQ(f.clipboard.GetText(), "pay@upi");

    // The UTR comes first, then the screenshot.
    f.shop->UtrId->SetText("123456789");
    f.Press(f.Form(), "Submit");
    EXPECT_EQ(f.toasts.Text(), "Enter UTR ID");
    EXPECT_FALSE(f.toasts.IsSuccess());
    f.shop->UtrId->SetText("1234567890");
    f.Press(f.Form(), "Submit");
    // The trailing space is part of the text the shop shows, so trimming it here would fail the
    // comparison.
    EXPECT_EQ(f.toasts.Text(), "Photo Not Added ");
    EXPECT_TRUE(f.SentTo(GameAPIs::manualPayAPi).empty());

    auto picture = std::make_shared<platform::Picture>(3, 2);
    // The host returns this picture when the picker opens, so it has to be set before the press.
    // The sprite is then compared by pointer: the form shows the picked object itself, not a copy.
    f.host.pickedPicture = picture;
    f.Press(f.Form(), "Screenshot");
    EXPECT_EQ(f.host.pickerTitles, std::vector<std::string>{"Select Image"});
    EXPECT_EQ(f.shop->uploadedImg->sprite, picture);
    EXPECT_EQ(f.Form()->Find("PhotoStatus")->GetComponent<platform::Text>()->text, "Photo uploaded Successfully!");

    // "success" as the status but another message: an error-styled toast, and the panels close.
    f.transport->QueueReplyFor(GameAPIs::manualPayAPi,
                               HttpResponse::Success(R"({"status":"success","message":"Deposit received"})"));
    f.Press(f.Form(), "Submit");
    ASSERT_TRUE(f.UntilUploaded(1));
    auto sent = f.SentTo(GameAPIs::manualPayAPi);
    ASSERT_EQ(sent.size(), 1u);
    // Multipart: the three fields as text parts, in order, then the screenshot.
    const auto& parts = sent[0]->parts;
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].name, "phone");
    EXPECT_EQ(parts[0].text, "9876543210");
    EXPECT_EQ(parts[1].name, "utr");
    EXPECT_EQ(parts[1].text, "1234567890");
    EXPECT_EQ(parts[2].name, "amount");
    EXPECT_EQ(parts[2].text, "550");
    EXPECT_EQ(parts[3].name, "img");
    EXPECT_TRUE(parts[3].isFile);
    EXPECT_EQ(parts[3].filename, "image.jpg");
    EXPECT_EQ(parts[3].contentType, "image/jpeg");
    // FF D8 FF is how a JPEG begins, which proves the bytes were really encoded and not just
    // labelled image/jpeg.
    EXPECT_EQ(std::string(parts[3].bytes.begin(), parts[3].bytes.begin() + 3), "\xFF\xD8\xFF");
    EXPECT_EQ(f.toasts.Text(), "Deposit received");
    EXPECT_FALSE(f.toasts.IsSuccess());
    EXPECT_FALSE(f.Form()->ActiveInHierarchy());
    EXPECT_FALSE(f.Methods()->ActiveSelf());
    EXPECT_FALSE(f.veil->ActiveSelf());

    // The exact message "success" is green.
    f.transport->QueueReplyFor(GameAPIs::manualPayAPi, HttpResponse::Success(R"({"status":"error","message":"success"})"));
    // The first answer closed the panels, so the request is made directly instead of through the
    // Submit button.
    f.shop->ManualPayemtRequest();
    ASSERT_TRUE(f.UntilUploaded(2));
    // The status in this reply is "error", yet the toast is green: its colour follows the message
    // text and not the status. The previous reply showed the reverse.
    EXPECT_TRUE(f.toasts.IsSuccess());
}

// Covers a photo too large to send as it is: it has to be scaled down and compressed, and a
// refusal by the server must leave the player on the form with the reason.
TEST(ShopManager, APhoneCameraPhotoGoesAsAJpegWithinTheServersLimitsAndARefusalIsShown) {
    ShopFixture f;
    f.Open();
    f.Press(f.Panel(), "Packs/Pack1");
    f.Press(f.Panel(), "Buy");
    f.transport->QueueReplyFor(GameAPIs::getQrUpiAPi, HttpResponse::Success(
        R"({"status":"success","img_path":"https://img.test/","data":[{"qr_img":"qr.png","upi_id":"pay@upi"}]})"));
    f.Press(f.Methods(), "Panel/Methods/Method1");
    f.Settle();
    f.shop->UtrId->SetText("1234567890");
    // 3000 x 2000 of noise, as a camera's photo compresses badly.
    auto photo = std::make_shared<platform::Picture>(3000, 2000);
    uint32_t x = 12345;
    // A linear congruential generator with a fixed seed, so the noise is the same on each run. The
    // byte comes from the top eight bits because the low bits of such a generator repeat after
    // short cycles. Overflow is intended and well defined for unsigned arithmetic.
    for (auto& byte : photo->MutablePixels()) byte = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    f.host.pickedPicture = photo;
    f.Press(f.Form(), "Screenshot");

    // Refusals that carry the server's envelope are shown; others are not.
    f.transport->QueueReplyFor(GameAPIs::manualPayAPi,
                               HttpResponse::HttpError(413, R"({"status":"error","message":"The screenshot is too large"})"));
    f.Press(f.Form(), "Submit");
    f.Press(f.Form(), "Submit");  // a second press while the photo is prepared sends nothing more
    ASSERT_TRUE(f.UntilUploaded(1));
    auto sent = f.SentTo(GameAPIs::manualPayAPi);
    ASSERT_EQ(sent.size(), 1u);
    const auto& image = sent[0]->parts.at(3);
    EXPECT_EQ(image.contentType, "image/jpeg");
    // The limit is 4 MiB, or 4,194,304 bytes, measured on the encoded file and not on the pixels.
    EXPECT_LE(image.bytes.size(), 4u * 1024 * 1024);
    auto decoded = platform::DecodePicture(image.bytes);
    ASSERT_TRUE(decoded);
    // The longer side is brought down to 2048 and the shape is kept: 2000 * 2048 / 3000 = 1365.33,
    // which becomes 1365.
    EXPECT_EQ(decoded->Width(), 2048);
    EXPECT_EQ(decoded->Height(), 1365);
    EXPECT_TRUE(f.toasts.Shown());
    EXPECT_EQ(f.toasts.Text(), "The screenshot is too large");
    EXPECT_FALSE(f.toasts.IsSuccess());
    EXPECT_TRUE(f.Form()->ActiveInHierarchy()) << "the form stays for another try";
}

// Selecting moves the highlight from one pack to another, and hiding and showing the popup drops
// the choice altogether.
TEST(ShopManager, ReopeningTheShopClearsTheSelection) {
    ShopFixture f;
    f.Open();
    f.Press(f.Panel(), "Packs/Pack1");
    EXPECT_TRUE(f.Panel()->Find("Packs/Pack1/Selected")->ActiveSelf()) << "the chosen pack stands out";
    // The price is the amount alone, 500; the bonus of 50 counts towards the total but not towards
    // what the button asks for.
    EXPECT_EQ(f.Panel()->Find("Packs/Pack1/Price")->GetComponent<platform::Text>()->text, "Pay \u20b9" "500");
    EXPECT_FALSE(f.Panel()->Find("Packs/Pack0/Selected")->ActiveSelf());
    f.Press(f.Panel(), "Packs/Pack0");
    EXPECT_FALSE(f.Panel()->Find("Packs/Pack1/Selected")->ActiveSelf());
    EXPECT_TRUE(f.Panel()->Find("Packs/Pack0/Selected")->ActiveSelf());
    f.Press(f.Panel(), "Packs/Pack1");
    // Switching the popup off and on is what triggers the reset; no method of the shop is called
    // for it.
    f.veil->SetActive(false);
    f.veil->SetActive(true);
    EXPECT_EQ(f.shop->chipId, "0");
    EXPECT_FALSE(f.Panel()->Find("Packs/Pack1/Selected")->ActiveSelf());
    for (const char* name : {"Amount", "Bonus", "Total"}) EXPECT_EQ(f.Figure(name), "0") << name;
    // With chipId back at "0" nothing is chosen, so Buy must not lead on to the payment methods.
    f.Press(f.Panel(), "Buy");
    EXPECT_FALSE(f.Methods()->ActiveSelf());
}

// A pack list marked "error" still adds its one entry, and a method list without "data" adds none.
// The QR reply is treated differently: there the status does count.
TEST(ShopManager, ListsIgnoreTheStatusAndMissingDataAddsNothing) {
    ShopFixture f;
    f.Open(R"({"status":"error","data":[{"id":"9","amount":"10","principle":"1"}]})", R"({"status":"success"})");
    EXPECT_EQ(f.Panel()->Find("Packs")->ChildCount(), 1);
    EXPECT_EQ(f.menu->Find("PayMethods/Panel/Methods")->ChildCount(), 0);
    // A refused QR reply leaves the UPI id empty.
    f.transport->QueueReplyFor(GameAPIs::getQrUpiAPi, HttpResponse::Success(
        R"({"status":"error","data":[{"qr_img":"qr.png","upi_id":"pay@upi"}]})"));
    // Activating the form is enough to request the QR data, so the test needs no pack or method
    // press to reach it.
    f.menu->Find("ManualDeposit")->SetActive(true);
    f.Settle();
    EXPECT_EQ(f.Form()->Find("UpiId")->GetComponent<platform::Text>()->text, "");
}

TEST(ShopManager, GatewayOpensTheAddressAndTheLinkChecksOnlyTheLatestId) {
    ShopFixture f;
    f.BuildDeepLinks();
    f.Open();
    f.Press(f.Panel(), "Packs/Pack1");
    f.Press(f.Panel(), "Buy");
    f.Press(f.Methods(), "Panel/Methods/Method0");
    // Each press creates a fresh transaction id and replaces the one ShopManager holds, so the
    // first address can no longer be the one checked.
    f.Press(f.Methods(), "Panel/Methods/Method0");
    ASSERT_EQ(f.host.openedUrls.size(), 2u);
    const std::string prefix = std::string(nettest::kBase) + "pay/page?userid=42&chip_id=2&transaction_id=";
    for (const auto& url : f.host.openedUrls) {
        // rfind with position 0 matches only at the start, so this is a prefix test. What remains
        // must be 36 characters: 32 hex digits and four hyphens.
        ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
        EXPECT_EQ(url.size(), prefix.size() + 36);
    }
    std::string second = f.host.openedUrls[1].substr(prefix.size());
    EXPECT_NE(f.host.openedUrls[0].substr(prefix.size()), second);
    EXPECT_EQ(ShopManager::GetID(), second);

    f.transport->QueueReplyFor(GameAPIs::transectionAPi,
                               HttpResponse::Success(R"({"status":"success","message":"Payment successful"})"));
    // The value in this link is not what gets sent; the check carries the id of the latest gateway
    // opening. The panels close while the link is handled, before any reply, which is why they are
    // checked ahead of Settle().
    f.host.deepLinkActivated.Invoke("tablestakes:payment?status=paid&transaction_id=ignored");
    EXPECT_FALSE(f.Methods()->ActiveSelf());
    EXPECT_FALSE(f.veil->ActiveSelf());
    f.Settle();
    EXPECT_EQ(f.CheckedIds(), std::vector<std::string>{second});
    EXPECT_EQ(f.toasts.Text(), "Payment successful");
    EXPECT_TRUE(f.toasts.IsSuccess());

    // A query value that needs escaping is percent-encoded.
    EXPECT_EQ(ShopManager::GatewayAddress("p", "a&b=c", "x"),
              std::string(nettest::kBase) + "p?userid=42&chip_id=a%26b%3Dc&transaction_id=x");
}

// After the gateway page opens the app waits for the server's word by itself:
// every 5 s and whenever the window comes back, until a check says success.
TEST(PaymentWait, ChecksEveryFiveSecondsAndOnFocusUntilThePaymentIsConfirmed) {
    ShopFixture f;
    f.BuildManager();
    f.Open();
    f.Press(f.Panel(), "Packs/Pack1");
    f.Press(f.Panel(), "Buy");
    f.Press(f.Methods(), "Panel/Methods/Method0");
    Node* wait = f.menu->Find("PaymentWait");
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->ActiveSelf());
    EXPECT_FALSE(f.Methods()->ActiveSelf());
    // Looks the text up anew on each call, because the status line changes as replies come in.
    auto status = [&] { return wait->Find("Panel/Status")->GetComponent<platform::Text>()->text; };
    EXPECT_EQ(status(), "We are waiting for your payment");
    EXPECT_FALSE(wait->Find("Panel/Address")->ActiveSelf()) << "the browser took the address";
    // Opening the page does not check at once; the first check waits for the five seconds or for
    // the window to regain focus.
    EXPECT_TRUE(f.CheckedIds().empty());

    f.transport->QueueReplyFor(GameAPIs::transectionAPi, HttpResponse::Success(
        R"({"status":"error","message":"The payment is not complete yet"})"));
    // Slightly more than five seconds makes the first check due without coming near the second at
    // ten, so exactly one id is expected.
    f.RunFor(5.05);
    f.Settle();
    EXPECT_EQ(f.CheckedIds(), std::vector<std::string>{ShopManager::GetID()});
    EXPECT_EQ(f.SentTo(GameAPIs::walatandchipsAPi).size(), 1u) << "the wallet is loaded with each check";
    EXPECT_EQ(status(), "The payment is not complete yet");
    EXPECT_TRUE(wait->ActiveSelf());
    // An unfinished payment is reported on the wait panel's own status line; a toast is kept for
    // the final result.
    EXPECT_FALSE(f.toasts.Shown());

    // One wallet load has already happened with the first check, so the later comparison is
    // against this count and not against zero.
    size_t loads = f.SentTo(GameAPIs::walatandchipsAPi).size();
    f.transport->QueueReplyFor(GameAPIs::transectionAPi, HttpResponse::Success(
        R"({"status":"success","message":"Payment received: 550 chips credited"})"));
    f.host.windowFocused.Invoke();
    f.Settle();
    EXPECT_EQ(f.CheckedIds().size(), 2u) << "checked at once on focus";
    EXPECT_FALSE(wait->ActiveSelf());
    EXPECT_EQ(f.toasts.Text(), "Payment received: 550 chips credited");
    EXPECT_TRUE(f.toasts.IsSuccess());
    EXPECT_GT(f.SentTo(GameAPIs::walatandchipsAPi).size(), loads);

    // Done waiting: neither time nor focus checks again.
    f.RunFor(11);
    f.host.windowFocused.Invoke();
    f.Settle();
    EXPECT_EQ(f.CheckedIds().size(), 2u);
}

TEST(PaymentWait, ShowsTheAddressWhenNoBrowserOpensItAndStopsAfterTwoMinutes) {
    ShopFixture f;
    f.Open();
    f.Press(f.Panel(), "Packs/Pack1");
    f.Press(f.Panel(), "Buy");
    f.Press(f.Methods(), "Panel/Methods/Method0");
    Node* wait = f.menu->Find("PaymentWait/Panel");
    ASSERT_EQ(f.host.openedUrls.size(), 1u);
    // The host reports a failed opening by address, so the wait has to compare it with its own: a
    // failure for some other page must not reveal the address box.
    const std::string address = f.host.openedUrls[0];
    // The opener gave up later (no browser, or it failed to start).
    f.host.openUrlFailed.Invoke("http://some.other/address");
    EXPECT_FALSE(wait->Find("Address")->ActiveSelf());
    f.host.openUrlFailed.Invoke(address);
    EXPECT_TRUE(wait->Find("Address")->ActiveSelf());
    EXPECT_EQ(wait->Find("Address/Field/Value")->GetComponent<platform::Text>()->text, address);
    f.Press(wait, "Address/Copy");
    EXPECT_EQ(f.clipboard.GetText(), address);

    // Checks for two minutes (24), then it waits for the player.
    for (int i = 0; i < 40; ++i)
        f.transport->QueueReplyFor(GameAPIs::transectionAPi, HttpResponse::Success(
            R"({"status":"error","message":"Unknown transaction"})"));
    f.RunFor(121);
    f.Settle();
    // One check per five seconds for 120 seconds gives 24. The further 30 seconds would add six if
    // the limit did not hold.
    EXPECT_EQ(f.CheckedIds().size(), 24u);
    f.RunFor(30);
    EXPECT_EQ(f.CheckedIds().size(), 24u);
    EXPECT_EQ(wait->Find("Status")->GetComponent<platform::Text>()->text,
              "Still waiting: press CHECK AGAIN once you have paid");
    // The button sends a check at once and starts the timer again, hence 25 right after the press
    // and 26 five seconds later.
    f.Press(wait, "CheckAgain");
    f.Settle();
    EXPECT_EQ(f.CheckedIds().size(), 25u);
    f.RunFor(5.05);
    f.Settle();
    EXPECT_EQ(f.CheckedIds().size(), 26u);
    f.Press(wait, "Close");
    EXPECT_FALSE(f.menu->Find("PaymentWait")->ActiveSelf());
    // Ten seconds span two intervals, so an unchanged 26 shows that closing the panel stopped the
    // timer as well as hiding it.
    f.RunFor(10);
    EXPECT_EQ(f.CheckedIds().size(), 26u);

    // A logout ends a wait too.
    f.Press(f.Methods(), "Panel/Methods/Method0");
    EXPECT_TRUE(f.menu->Find("PaymentWait")->ActiveSelf());
    // The event is raised with no login in place; the wait reacts to the event itself, hiding its
    // panel and ending its checks.
    LoginManager::loginOut.Invoke();
    EXPECT_FALSE(f.menu->Find("PaymentWait")->ActiveSelf());
    f.RunFor(10);
    EXPECT_EQ(f.CheckedIds().size(), 26u);
}

// A refused address (not http) is shown at once, with no browser involved.
TEST(PaymentWait, AnAddressTheHostRefusesIsShownAtOnce) {
    ShopFixture f;
    f.Open();
    // Set directly because no pack was pressed. The first opening, with the normal base address,
    // is the control: the address box stays hidden.
    ShopManager::current->chipId = "2";
    ShopManager::current->OpenGateway("pay/page");
    EXPECT_FALSE(f.menu->Find("PaymentWait/Panel/Address")->ActiveSelf());
    // baseUrl is shared by the whole test program. It is put back before the expectations, so
    // later tests get the normal address whatever the outcome here.
    std::string saved = GameAPIs::baseUrl;
    GameAPIs::baseUrl = "ftp://files.test/";
    ShopManager::current->OpenGateway("pay/page");
    GameAPIs::baseUrl = saved;
    // Nothing is settled and openUrlFailed is not raised: the refusal is known as soon as the host
    // is asked, and the box appears within the same call.
    EXPECT_EQ(f.host.refusedUrls.size(), 1u);
    EXPECT_TRUE(f.menu->Find("PaymentWait/Panel/Address")->ActiveSelf());
}

// Started by the return link, the app checks the link's own transaction.
TEST(ProcessDeepLinkMngr, ColdStartThroughTheLinkChecksTheLinksTransaction) {
    ShopFixture f;
    const std::string tid = "3f2a9c1e-7b4d-4e0a-9c6b-1d2e3f4a5b6c";
    // Must be set before the manager is built. No shop exists in this test, so the id can come
    // from nowhere but the link.
    f.host.launchLink = "tablestakes:payment?status=paid&transaction_id=" + tid;
    f.transport->QueueReplyFor(GameAPIs::transectionAPi, HttpResponse::Success(
        R"({"status":"success","message":"Payment received: 550 chips credited"})"));
    f.BuildDeepLinks();
    f.Settle();
    EXPECT_EQ(f.CheckedIds(), std::vector<std::string>{tid});
    EXPECT_EQ(f.toasts.Text(), "Payment received: 550 chips credited");
    // Ids of another shape are not sent.
    EXPECT_EQ(ProcessDeepLinkMngr::LinkTransactionId("tablestakes:payment?transaction_id=x%27%20OR"), "");
    // A missing id and a malformed one both give an empty string, so a caller cannot tell them
    // apart.
    EXPECT_EQ(ProcessDeepLinkMngr::LinkTransactionId("tablestakes:payment?status=paid"), "");
}

TEST(ProcessDeepLinkMngr, ColdStartThroughTheLinkChecksTheZeroId) {
    ShopFixture f;
    f.host.launchLink = "tablestakes:payment";
    f.transport->QueueReplyFor(GameAPIs::transectionAPi,
                               HttpResponse::Success(R"({"status":"error","message":"Unknown transaction"})"));
    f.BuildDeepLinks();
    f.Settle();
    // The link names no transaction, so the check falls back to the id ShopManager holds, which is
    // still the reset one.
    EXPECT_EQ(f.CheckedIds(), std::vector<std::string>{kZeroId});
    EXPECT_EQ(f.toasts.Text(), "Unknown transaction");
    EXPECT_FALSE(f.toasts.IsSuccess());

    // A second manager removes itself and checks nothing.
    ProcessDeepLinkMngr* first = ProcessDeepLinkMngr::Instance.Get();
    // The launch link is still set at this point. The count staying at 1 shows that the second
    // manager left before acting on it.
    f.BuildDeepLinks();
    f.Settle();
    EXPECT_EQ(ProcessDeepLinkMngr::Instance.Get(), first);
    EXPECT_EQ(f.CheckedIds().size(), 1u);
}

TEST(ProcessDeepLinkMngr, ReturnFromTheColourGameChecksButShowsNothing) {
    ShopFixture f;
    f.BuildDeepLinks();
    f.Settle();
    GameManager::isColorGameOpen = true;
    f.transport->QueueReplyFor(GameAPIs::transectionAPi,
                               HttpResponse::Success(R"({"status":"success","message":"Payment successful"})"));
    f.host.deepLinkActivated.Invoke("tablestakes:colour");
    f.Settle();
    // This counts from the start of the test, so it also shows that building the manager without a
    // launch link sent no check.
    EXPECT_EQ(f.CheckedIds().size(), 1u);
    EXPECT_FALSE(f.toasts.Shown());
    // Handling the link clears the flag, so the next link counts as an ordinary payment return and
    // its silence comes from the failed connection.
    EXPECT_FALSE(GameManager::isColorGameOpen);
    // A transport failure shows nothing either.
    f.transport->QueueReplyFor(GameAPIs::transectionAPi,
                               HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "refused"));
    f.host.deepLinkActivated.Invoke("tablestakes:payment");
    f.Settle();
    // One check from the colour game's link, then two for this link: the failed attempt and a
    // single repeat.
    EXPECT_EQ(f.CheckedIds().size(), 3u) << "the unanswered check goes once more with its key";
    EXPECT_FALSE(f.toasts.Shown());
}

// A transfer can succeed and still deliver something that does not decode. The picker must then
// report failure and leave the previous picture in place.
TEST(PickerController, AFileThatIsNotAPictureFailsAndKeepsTheImage) {
    ShopFixture f;
    f.Open();
    f.menu->Find("ManualDeposit")->SetActive(true);
    f.Settle();
    auto* picker = f.Form()->GetComponent<PickerController>();
    auto kept = std::make_shared<platform::Picture>(2, 2);
    picker->ShowPicture(kept);
    f.transport->QueueReplyFor("file:///tmp/not-a-picture.png", HttpResponse::Success("plain text"), 3);
    picker->LoadImage("/tmp/not-a-picture.png");
    // A single frame and not Settle(), because the progress text is visible only while the load is
    // still pending.
    f.engine.Frame(1.0 / 60);
    EXPECT_EQ(f.Form()->Find("PhotoStatus")->GetComponent<platform::Text>()->text, "Loading: 0%");
    f.Settle();
    EXPECT_EQ(f.Form()->Find("PhotoStatus")->GetComponent<platform::Text>()->text, "Failed To Upload!");
    EXPECT_EQ(f.shop->uploadedImg->sprite, kept);
    // A cancelled pick changes nothing.
    f.host.pickedPicture = nullptr;
    picker->OnPressShowPicker();
    EXPECT_EQ(f.shop->uploadedImg->sprite, kept);
    EXPECT_EQ(f.Form()->Find("PhotoStatus")->GetComponent<platform::Text>()->text, "Failed To Upload!");
}

} // namespace
} // namespace wallettest
