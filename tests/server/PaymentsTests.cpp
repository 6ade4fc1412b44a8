#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <thread>

#include "ServerHarness.h"
#include "gameserver/Admin.h"

namespace servertest {
namespace {

void PutBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void Chunk(std::string& png, const char* type, const std::string& data)
{
    PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
    std::string typed = std::string(type) + data;
    png += typed;
    PutBigEndian(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                       static_cast<uInt>(typed.size()))));
}

// An RGBA PNG of the given size whose header may claim another size.
std::string MakePng(std::uint32_t width, std::uint32_t height, std::uint32_t claimedWidth = 0,
                    std::uint32_t claimedHeight = 0)
{
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutBigEndian(header, claimedWidth ? claimedWidth : width);
    PutBigEndian(header, claimedHeight ? claimedHeight : height);
    header += std::string("\x08\x06\x00\x00\x00", 5);
    Chunk(png, "IHDR", header);
    std::string raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back('\0');
        for (std::uint32_t x = 0; x < width; ++x)
            raw += std::string{char(x * 40), char(y * 40), '\x80', '\xFF'};
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    packed.resize(size);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    return png;
}

struct FilePart {
    std::string filename, contentType, content;
};

class Payments : public ServerHarness {
protected:
    void SetUp() override
    {
        ServerHarness::SetUp();
        HttpReply login = Login(kDemoPhone, kDemoPassword);
        token = login.json.value("token", "");
        userId = login.json["data"].value("id", "");
        ASSERT_FALSE(token.empty()) << login.body;
    }

    HttpReply Multipart(const Fields& fields, const std::optional<FilePart>& file, const std::string& as = "") const
    {
        const std::string boundary = "----shopboundary7d3";
        std::string body;
        for (const auto& [name, value] : fields)
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
        if (file)
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"img\"; filename=\"" + file->filename
                  + "\"\r\nContent-Type: " + file->contentType + "\r\n\r\n" + file->content + "\r\n";
        body += "--" + boundary + "--\r\n";
        std::string headers = "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n";
        headers += "Authorization: Bearer " + (as.empty() ? token : as) + "\r\n";
        return PostWithHeaders("Wallet/deposit", body, headers);
    }

    HttpReply Deposit(const std::string& utr, const std::string& amount, const std::optional<FilePart>& file) const
    {
        return Multipart({{"phone", kDemoPhone}, {"utr", utr}, {"amount", amount}}, file);
    }

    static FilePart Screenshot() { return {"image.png", "image/png", MakePng(4, 3)}; }

    std::string OpenGateway(const std::string& tid, const std::string& pack = "2") const
    {
        HttpReply page = Get("payments/sandbox?userid=" + userId + "&chip_id=" + pack + "&transaction_id=" + tid);
        EXPECT_EQ(page.status, 200) << page.body;
        return page.body;
    }

    HttpReply Check(const std::string& tid, const std::string& as = "") const
    {
        return Post("Gateway/check_transaction", {{"transaction_id", tid}}, as.empty() ? token : as);
    }

    int Admin(std::vector<std::string> arguments, std::string* printed = nullptr) const
    {
        std::FILE* out = std::tmpfile();
        int code = gameserver::RunAdmin(config, arguments, out, out);
        std::rewind(out);
        std::string text;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, out))
            text += buffer;
        std::fclose(out);
        if (printed)
            *printed = text;
        return code;
    }

    void ExpectLedgerMatches() const
    {
        Balances stored = StoredBalances(userId), sums = LedgerSums(userId);
        EXPECT_EQ(stored.wallet, sums.wallet);
        EXPECT_EQ(stored.winning, sums.winning);
        EXPECT_EQ(stored.bonus, sums.bonus);
        EXPECT_EQ(stored.freeze, sums.freeze);
    }

    std::string token, userId;
};

constexpr const char* kTid = "3f2a9c1e-7b4d-4e0a-9c6b-1d2e3f4a5b6c";

TEST_F(Payments, GatewayPageIsLabelledShowsThePackAndEscapesWhatItEchoes)
{
    std::string page = OpenGateway(kTid);
    EXPECT_NE(page.find("SANDBOX GATEWAY"), std::string::npos);
    EXPECT_NE(page.find("500 chips"), std::string::npos);   // the second pack: 500 + 50
    EXPECT_NE(page.find("550 chips"), std::string::npos);
    EXPECT_NE(page.find(kTid), std::string::npos);
    EXPECT_NE(page.find("id=\"pay\""), std::string::npos);
    EXPECT_NE(page.find("id=\"cancel\""), std::string::npos);
    EXPECT_EQ(page.find("http://example"), std::string::npos);
    EXPECT_EQ(page.find("<script src"), std::string::npos);  // no external assets
    HttpReply type = Get("payments/sandbox?userid=" + userId + "&chip_id=2&transaction_id=" + kTid);
    EXPECT_NE(type.contentType.find("text/html"), std::string::npos);

    // Reopening finds the same transaction; a different pack under that id is refused.
    OpenGateway(kTid);
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM deposits"), "1");
    HttpReply other = Get("payments/sandbox?userid=" + userId + "&chip_id=3&transaction_id=" + kTid);
    EXPECT_EQ(other.status, 409);

    // Bad values never reach the page unescaped, and are refused.
    for (std::string tid : {"<script>alert(1)</script>", "00000000-0000-0000-0000-000000000000",
                            "3F2A9C1E-7B4D-4E0A-9C6B-1D2E3F4A5B6C", "' OR 1=1 --"}) {
        HttpReply bad = Get("payments/sandbox?userid=" + userId + "&chip_id=2&transaction_id=" + UrlEncode({{"x", tid}}).substr(2));
        EXPECT_EQ(bad.status, 400) << tid;
        EXPECT_EQ(bad.body.find("<script>alert"), std::string::npos);
    }
    EXPECT_EQ(Get("payments/sandbox?userid=999&chip_id=2&transaction_id=" + std::string(kTid)).status, 404);
    EXPECT_EQ(Get("payments/sandbox?userid=" + userId + "&chip_id=77&transaction_id=" + std::string(kTid)).status, 404);
}

TEST_F(Payments, PaidTransactionIsCreditedOnceToItsOwnPlayer)
{
    Balances before = StoredBalances(userId);
    EXPECT_EQ(Check(kTid).json.value("message", ""), "Unknown transaction");
    OpenGateway(kTid);
    EXPECT_EQ(Check(kTid).json.value("message", ""), "The payment is not complete yet");

    HttpReply paid = Post("payments/sandbox/pay", {{"transaction_id", kTid}});
    EXPECT_EQ(paid.status, 200);
    EXPECT_NE(paid.body.find("tablestakes:payment?status=paid&amp;transaction_id=" + std::string(kTid)), std::string::npos);
    // Cancel after Pay changes nothing.
    EXPECT_NE(Post("payments/sandbox/cancel", {{"transaction_id", kTid}}).body.find("already made"), std::string::npos);

    // Another player's session cannot check it.
    auto [otherId, otherToken] = NewPlayer("9123456780", "Secret-nine-99");
    EXPECT_EQ(Check(kTid, otherToken).json.value("message", ""), "Unknown transaction");
    EXPECT_EQ(StoredBalances(otherId).wallet, 0);

    HttpReply first = Check(kTid);
    EXPECT_EQ(first.json.value("status", ""), "success") << first.body;
    EXPECT_EQ(StoredBalances(userId).wallet, before.wallet + 55000);
    HttpReply second = Check(kTid);
    EXPECT_EQ(second.json.value("message", ""), "This payment was already credited");
    EXPECT_EQ(StoredBalances(userId).wallet, before.wallet + 55000);
    ExpectLedgerMatches();

    // A cancelled transaction is refused.
    const std::string cancelled = "aaaaaaaa-7b4d-4e0a-9c6b-1d2e3f4a5b6c";
    OpenGateway(cancelled);
    EXPECT_NE(Post("payments/sandbox/cancel", {{"transaction_id", cancelled}}).body.find("status=cancelled"),
              std::string::npos);
    EXPECT_EQ(Check(cancelled).json.value("message", ""), "The payment was cancelled");
    EXPECT_EQ(Check("00000000-0000-0000-0000-000000000000").json.value("status", ""), "error");
    EXPECT_EQ(Post("Gateway/check_transaction", {{"transaction_id", kTid}}).json.value("message", ""),
              "Session expired, please log in again");
}

TEST_F(Payments, TwentyConcurrentChecksCreditOnce)
{
    OpenGateway(kTid, "5");  // 5000 + 1250
    Post("payments/sandbox/pay", {{"transaction_id", kTid}});
    Balances before = StoredBalances(userId);
    std::vector<std::future<HttpReply>> checks;
    for (int i = 0; i < 20; ++i)
        checks.push_back(std::async(std::launch::async, [this] { return Check(kTid); }));
    int credited = 0;
    for (auto& check : checks) {
        HttpReply reply = check.get();
        EXPECT_EQ(reply.json.value("status", ""), "success") << reply.body;
        credited += reply.json.value("message", "").rfind("Payment successful", 0) == 0;
    }
    EXPECT_EQ(credited, 1);
    EXPECT_EQ(StoredBalances(userId).wallet, before.wallet + 625000);
    ExpectLedgerMatches();
}

TEST_F(Payments, ManualDepositRefusesBadFields)
{
    struct Case {
        const char* what;
        std::string utr, amount;
    };
    const Case cases[] = {
        {"empty utr", "", "550"},
        {"9-digit utr", "123456789", "550"},
        {"23-digit utr", std::string(23, '7'), "550"},
        {"negative utr", "-1234567890", "550"},
        {"fractional utr", "12345.67890", "550"},
        {"unicode-digit utr", "\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6\xD9\xA7\xD9\xA8\xD9\xA9\xD9\xA0", "550"},
        {"sql utr", "1234567890' OR '1'='1", "550"},
        {"empty amount", "1234567890", ""},
        {"zero amount", "1234567890", "0"},
        {"negative amount", "1234567890", "-550"},
        {"fractional amount", "1234567890", "550.5"},
        {"huge amount", "1234567890", "99999999999999999999"},
        {"over the limit", "1234567890", "100001"},
        {"under the limit", "1234567890", "99"},
        {"non-numeric amount", "1234567890", "abc"},
        {"unicode-digit amount", "1234567890", "\xD9\xA5\xD9\xA5\xD9\xA0"},
        {"sql amount", "1234567890", "550; DROP TABLE deposits"},
    };
    for (const Case& c : cases) {
        HttpReply reply = Deposit(c.utr, c.amount, Screenshot());
        EXPECT_EQ(reply.status, 200) << c.what;
        EXPECT_EQ(reply.json.value("status", ""), "error") << c.what << ": " << reply.body;
    }
    // Another player's phone, or none.
    EXPECT_EQ(Multipart({{"phone", "9123456780"}, {"utr", "1234567890"}, {"amount", "550"}}, Screenshot())
                  .json.value("message", ""),
              "Session expired, please log in again");
    EXPECT_EQ(Deposit("1234567890", "550", std::nullopt).json.value("status", ""), "error");
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM deposits"), "0");
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM users"), "1");
}

TEST_F(Payments, ManualDepositChecksTheScreenshotByContent)
{
    std::string png = MakePng(5, 5);
    struct Case {
        const char* what;
        FilePart file;
        bool accepted;
    };
    const Case cases[] = {
        {"png named .jpg", {"photo.jpg", "image/jpeg", png}, true},
        {"text named .png", {"image.png", "image/png", "just some text, not a picture"}, false},
        {"truncated png", {"image.png", "image/png", png.substr(0, png.size() / 2)}, false},
        {"decompression bomb", {"image.png", "image/png", MakePng(4, 4, 60000, 60000)}, false},
        {"5000 px wide", {"image.png", "image/png", MakePng(5000, 1)}, false},
        {"6 MiB", {"image.png", "image/png", png + std::string(6 * 1024 * 1024, '\0')}, false},
        {"empty", {"image.png", "image/png", ""}, false},
    };
    int utr = 0;
    for (const Case& c : cases) {
        HttpReply reply = Deposit("99887766" + std::to_string(10 + utr++), "550", c.file);
        EXPECT_EQ(reply.json.value("status", ""), c.accepted ? "success" : "error") << c.what << ": " << reply.body;
    }
    // 50 MiB is stopped by the transport's body limit.
    HttpReply huge = Deposit("5555555555", "550", FilePart{"image.png", "image/png", std::string(50 * 1024 * 1024, 'x')});
    EXPECT_EQ(huge.status == 413 || huge.status == 0, true) << huge.status;

    // The accepted one is kept as a PNG of our own under a server-made name.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM deposits"), "1");
    std::string stored = QueryText("SELECT image FROM deposits");
    EXPECT_TRUE(std::regex_match(stored, std::regex("[0-9a-f]{32}\\.png"))) << stored;
    auto path = dataDir / "deposits" / stored;
    ASSERT_TRUE(std::filesystem::exists(path));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(Payments, ManualDepositIsReviewedByTheOperatorAndCreditedOnce)
{
    HttpReply sent = Deposit("1234567890", "550", Screenshot());
    EXPECT_EQ(sent.json.value("message", ""), "success") << sent.body;
    EXPECT_EQ(Deposit("1234567890", "550", Screenshot()).json.value("message", ""),
              "This UTR number was already submitted");
    HttpReply history = Post("wallet/deposits", {{"userid", userId}}, token);
    ASSERT_EQ(history.json["data"].size(), 1u) << history.body;
    EXPECT_EQ(history.json["data"][0].value("status", ""), "Pending");
    EXPECT_EQ(history.json["data"][0].value("tid", ""), "1234567890");
    EXPECT_EQ(history.json["data"][0].value("amount", ""), "550");

    std::string listed;
    EXPECT_EQ(Admin({"deposits", "list"}, &listed), 0);
    EXPECT_NE(listed.find("1234567890"), std::string::npos) << listed;
    std::string id = QueryText("SELECT id FROM deposits");
    Balances before = StoredBalances(userId);
    EXPECT_EQ(Admin({"deposits", "approve", id, "UTR", "seen"}), 0);
    EXPECT_EQ(Admin({"deposits", "approve", id}), 1);
    EXPECT_EQ(Admin({"deposits", "reject", id}), 1);
    EXPECT_EQ(StoredBalances(userId).wallet, before.wallet + 55000);
    EXPECT_EQ(QueryText("SELECT reason FROM ledger ORDER BY id DESC LIMIT 1"), "deposit #" + id + ": UTR seen");
    EXPECT_EQ(Post("wallet/deposits", {{"userid", userId}}, token).json["data"][0].value("status", ""), "Paid");
    ExpectLedgerMatches();

    // A rejected one credits nothing and is listed so.
    Deposit("2234567890", "200", Screenshot());
    std::string second = QueryText("SELECT MAX(id) FROM deposits");
    EXPECT_EQ(Admin({"deposits", "reject", second, "no", "such", "transfer"}), 0);
    EXPECT_EQ(Post("wallet/deposits", {{"userid", userId}}, token).json["data"][0].value("status", ""), "Rejected");
    EXPECT_EQ(StoredBalances(userId).wallet, before.wallet + 55000);
    EXPECT_EQ(Admin({"deposits", "bogus", second}), 2);
    ExpectLedgerMatches();
}

TEST_F(Payments, WithdrawalHoldsWinningsAndRejectionReturnsThem)
{
    auto withdraw = [this](const std::string& amount) {
        return Post("Wallet/withdraw", {{"phone", kDemoPhone}, {"amount", amount}}, token).json.value("message", "");
    };
    EXPECT_EQ(withdraw("500"), "Bind your phone number before withdrawing");
    ExecSql("UPDATE users SET is_bounded = 1, winning_wallet = 100000 WHERE phone = '9000000001'");
    ExecSql("INSERT INTO ledger(user_id, account, delta, balance_after, reason, created_at) "
            "VALUES(" + userId + ", 'winning_wallet', 100000, 100000, 'test winnings', 0)");
    EXPECT_EQ(withdraw("500"), "Add your bank details or UPI id in your profile first");
    ExecSql("UPDATE users SET upi_id = 'player@upi' WHERE phone = '9000000001'");
    for (const char* bad : {"", "0", "-5", "5.5", "abc", "99", "1e3", "\xD9\xA5\xD9\xA0\xD9\xA0", "500' OR 1=1"})
        EXPECT_NE(withdraw(bad).rfind("Withdrawal of", 0), 0u) << bad;
    EXPECT_EQ(withdraw("1001"), "You can withdraw up to 1000 chips of winnings");
    EXPECT_EQ(withdraw("400"), "Withdrawal of 400 chips requested");
    EXPECT_EQ(StoredBalances(userId).winning, 60000);
    EXPECT_EQ(withdraw("100"), "You already have a withdrawal waiting for review");

    HttpReply history = Post("wallet/wid_records", {{"userid", userId}}, token);
    ASSERT_EQ(history.json["data"].size(), 1u);
    EXPECT_EQ(history.json["data"][0].value("staus", ""), "Pending");
    EXPECT_EQ(history.json["data"][0].value("amount", ""), "400");

    std::string id = history.json["data"][0].value("id", "");
    EXPECT_EQ(Admin({"withdrawals", "reject", id, "account", "closed"}), 0);
    EXPECT_EQ(Admin({"withdrawals", "paid", id}), 1);
    EXPECT_EQ(StoredBalances(userId).winning, 100000);
    EXPECT_EQ(Post("wallet/wid_records", {{"userid", userId}}, token).json["data"][0].value("staus", ""), "Rejected");

    EXPECT_EQ(withdraw("300"), "Withdrawal of 300 chips requested");
    std::string paid = QueryText("SELECT MAX(id) FROM withdrawals");
    EXPECT_EQ(Admin({"withdrawals", "paid", paid, "sent"}), 0);
    EXPECT_EQ(StoredBalances(userId).winning, 70000);
    history = Post("wallet/wid_records", {{"userid", userId}}, token);
    EXPECT_EQ(history.json["data"][0].value("staus", ""), "Paid");  // newest first
    EXPECT_EQ(history.json["data"][1].value("staus", ""), "Rejected");
    ExpectLedgerMatches();
}

TEST_F(Payments, DepositQrIsARealQrCodeOfTheUpiAddress)
{
    HttpReply reply = Post("Game_settings/get_qr_upi", {});
    ASSERT_EQ(reply.json.value("status", ""), "success") << reply.body;
    std::string name = reply.json["data"][0].value("qr_img", "");
    EXPECT_TRUE(std::regex_match(name, std::regex("upi_qr_[0-9a-f]{16}\\.png"))) << name;
    HttpReply picture = Get("images/" + name);
    ASSERT_EQ(picture.status, 200);
    EXPECT_EQ(picture.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The same address gives the same picture.
    EXPECT_EQ(Post("Game_settings/get_qr_upi", {}).json["data"][0].value("qr_img", ""), name);
}

TEST_F(Payments, SandboxGatewayIsOfferedInDevelopmentModeOnly)
{
    Restart([](gameserver::ServerConfig& c) { c.developmentMode = false; });
    HttpReply methods = Post("Game_settings/payment_gateways", {});
    for (const auto& method : methods.json["data"])
        EXPECT_NE(method.value("webview_link", ""), "payments/sandbox");
    EXPECT_EQ(Get("payments/sandbox?userid=1&chip_id=2&transaction_id=" + std::string(kTid)).status, 404);
    EXPECT_EQ(Post("payments/sandbox/pay", {{"transaction_id", kTid}}).status, 404);
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM deposits"), "0");
}

TEST_F(Payments, OperatorPageNeedsItsPasswordAndDecidesOnce)
{
    EXPECT_EQ(Get("operator").status, 404) << "off without a password setting";
    Restart([](gameserver::ServerConfig& c) { c.operatorPassword = "op-secret-1"; });
    token = Login(kDemoPhone, kDemoPassword).json.value("token", "");
    ASSERT_EQ(Deposit("1234567890", "550", Screenshot()).json.value("message", ""), "success");

    HttpReply form = Get("operator");
    EXPECT_EQ(form.status, 200);
    EXPECT_NE(form.body.find("type=\"password\""), std::string::npos);
    HttpReply wrong = Post("operator", {{"password", "op-secret-2"}});
    EXPECT_EQ(wrong.status, 403);
    EXPECT_EQ(wrong.body.find("1234567890"), std::string::npos);
    EXPECT_EQ(Post("operator", {{"token", std::string(64, 'a')}, {"do", "approve-deposit:1"}}).status, 403);

    HttpReply lists = Post("operator", {{"password", "op-secret-1"}});
    ASSERT_EQ(lists.status, 200);
    EXPECT_NE(lists.body.find("1234567890"), std::string::npos);
    EXPECT_EQ(lists.body.find("op-secret-1"), std::string::npos) << "the password is never echoed";
    std::smatch found;
    ASSERT_TRUE(std::regex_search(lists.body, found, std::regex("name=\"token\" value=\"([0-9a-f]{64})\"")));
    std::string session = found[1].str();

    Balances before = StoredBalances(userId);
    HttpReply approved = Post("operator", {{"token", session}, {"do", "approve-deposit:1"}, {"note", "<b>ok</b>"}});
    EXPECT_NE(approved.body.find("Deposit 1 credited"), std::string::npos) << approved.body;
    HttpReply again = Post("operator", {{"token", session}, {"do", "approve-deposit:1"}});
    EXPECT_NE(again.body.find("Deposit 1 was already decided"), std::string::npos);
    EXPECT_EQ(StoredBalances(userId).wallet, before.wallet + 55000);
    EXPECT_EQ(QueryText("SELECT reason FROM ledger ORDER BY id DESC LIMIT 1"), "deposit #1: <b>ok</b>");
    EXPECT_NE(Post("operator", {{"token", session}, {"do", "approve-deposit:x"}}).body.find("Unknown request"),
              std::string::npos);
    ExpectLedgerMatches();

    Advance(3601);
    EXPECT_EQ(Post("operator", {{"token", session}, {"do", "reject-deposit:1"}}).status, 403);
}

// Crediting a deposit is where a referrer earns the share of a referred
// player's first deposit: in the same transaction, once.
TEST_F(Payments, AReferredPlayersFirstCreditedDepositEarnsTheReferrerItsShareOnce)
{
    auto [inviterId, inviterToken] = NewPlayer("9123456781", "Secret-eight-81");
    ASSERT_FALSE(inviterId.empty());
    ExecSql("UPDATE users SET invited_by = " + inviterId + " WHERE id = " + userId);
    auto earned = [&] { return QueryText("SELECT COALESCE(SUM(amount), 0) FROM referral_earnings WHERE referrer_id = " + inviterId); };

    Deposit("3234567890", "550", Screenshot());
    EXPECT_EQ(earned(), "0") << "nothing is earned before the deposit is credited";
    EXPECT_EQ(Admin({"deposits", "approve", QueryText("SELECT MAX(id) FROM deposits")}), 0);
    EXPECT_EQ(earned(), "5500") << "10 percent of 550 chips, in hundredths";

    Deposit("4234567890", "300", Screenshot());
    EXPECT_EQ(Admin({"deposits", "approve", QueryText("SELECT MAX(id) FROM deposits")}), 0);
    EXPECT_EQ(earned(), "5500") << "only the first deposit earns";
    ExpectLedgerMatches();
}


}  // namespace
}  // namespace servertest

namespace servertest {
namespace {

// Racing requests against the caps on money: none passes a cap, whatever the
// order in which the server takes them.
class PaymentCaps : public Payments {
protected:
    template <class Send>
    std::vector<HttpReply> AtOnce(int count, Send send) const
    {
        std::vector<std::future<HttpReply>> sent;
        for (int i = 0; i < count; ++i)
            sent.push_back(std::async(std::launch::async, [&send, i] { return send(i); }));
        std::vector<HttpReply> replies;
        for (auto& reply : sent)
            replies.push_back(reply.get());
        return replies;
    }
    static int Successes(const std::vector<HttpReply>& replies)
    {
        int count = 0;
        for (const HttpReply& reply : replies) {
            EXPECT_EQ(reply.status, 200) << reply.body;
            count += reply.json.value("status", "") == "success";
        }
        return count;
    }
    std::int64_t Deposited() const
    {
        return std::stoll(QueryText("SELECT COALESCE(SUM(amount), 0) FROM deposits WHERE user_id = " + userId
                                    + " AND (status IN ('Proccessing', 'Paid') OR (method = 'manual' AND status = 'Pending'))"));
    }
};

TEST_F(PaymentCaps, RacingManualDepositsStayWithinTheDailyLimit)
{
    ASSERT_EQ(Post("player/limits", {{"userid", userId}, {"daily", "300"}}, token).json.value("status", ""), "success");
    for (int racers : {10, 20}) {
        ExecSql("DELETE FROM deposits");
        auto replies = AtOnce(racers, [this, racers](int i) {
            return Deposit(std::to_string(1000000000LL + racers * 100 + i), "100", Screenshot());
        });
        EXPECT_EQ(Successes(replies), 3) << racers << " racing deposits of 100";
        EXPECT_EQ(Deposited(), 30000);
    }
}

TEST_F(PaymentCaps, RacingGatewayPaymentsStayWithinTheDailyLimit)
{
    std::int64_t pack = std::stoll(QueryText("SELECT amount FROM shop_chips WHERE id = 2"));
    ASSERT_EQ(Post("player/limits", {{"userid", userId}, {"daily", std::to_string(3 * pack)}}, token)
                  .json.value("status", ""),
              "success");
    std::vector<std::string> tids;
    for (int i = 0; i < 20; ++i) {
        char tid[37];
        std::snprintf(tid, sizeof tid, "3f2a9c1e-7b4d-4e0a-9c6b-%012d", i + 1);
        tids.push_back(tid);
        OpenGateway(tid);
    }
    auto replies = AtOnce(20, [&](int i) { return Post("payments/sandbox/pay", {{"transaction_id", tids[i]}}); });
    int paid = 0;
    for (const HttpReply& reply : replies)
        paid += reply.status == 200 && reply.body.find("status=paid") != std::string::npos;
    EXPECT_EQ(paid, 3);
    EXPECT_EQ(Deposited(), 3 * pack * 100);
}

TEST_F(PaymentCaps, RacingWithdrawalsLeaveOnePending)
{
    ExecSql("UPDATE users SET is_bounded = 1, upi_id = 'player@upi', winning_wallet = 1000000 WHERE id = " + userId);
    ExecSql("INSERT INTO ledger(user_id, account, delta, balance_after, reason, created_at) VALUES(" + userId
            + ", 'winning_wallet', 1000000, 1000000, 'test winnings', 0)");
    auto replies = AtOnce(20, [this](int) { return Post("Wallet/withdraw", {{"phone", kDemoPhone}, {"amount", "100"}}, token); });
    EXPECT_EQ(Successes(replies), 1);
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM withdrawals WHERE status = 'Pending'"), "1");
    EXPECT_EQ(StoredBalances(userId).winning, 1000000 - 10000);
    ExpectLedgerMatches();
}

}  // namespace
}  // namespace servertest
