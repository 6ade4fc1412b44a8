/*
 * Drives a game server over HTTP, through its operator commands and by direct SQL, and checks that
 * deposits, withdrawals and referral shares move money once and within their caps. A fixture logs
 * in a demo player and supplies helpers that send requests. Tests take the balances before a step,
 * perform it, then compare stored balances, table rows and reply messages. Amounts in requests are
 * whole chips while stored balances are hundredths, so 550 chips appear as 55000. The small PNG,
 * JPEG and ZIP builders make uploads byte by byte, so that headers can lie about their content.
 * Further fixtures build on the first for the operator page and for racing requests.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <thread>

#include "ServerHarness.h"
#include "base/Secrets.h"
#include "payments/DepositImage.h"
#include "gameserver/Admin.h"

namespace servertest {
namespace {

// PNG stores its 32-bit numbers most significant byte first, whatever the host's byte order: 4000
// (0x0FA0) is appended as 00 00 0F A0.
void PutBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Appends one PNG chunk: data length, four-letter type, data, CRC. With empty data it adds exactly
// 12 bytes, a size that the polyglot test relies on to cut off IEND.
void Chunk(std::string& png, const char* type, const std::string& data)
{
    // The length counts the data alone, while the checksum below covers the type and the data,
    // which is why the two are joined first.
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
    // The fixed eight-byte PNG signature, which must come before the first chunk.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    // Zero means no claim, so the real size is written. MakePng(4, 4, 4, 400) announces 400 rows
    // but packs data for 4.
    PutBigEndian(header, claimedWidth ? claimedWidth : width);
    PutBigEndian(header, claimedHeight ? claimedHeight : height);
    // Bit depth 8, colour type 6 (RGBA), then compression, filter and interlace methods 0. The
    // explicit length is needed because a plain C string would end at the first zero byte.
    header += std::string("\x08\x06\x00\x00\x00", 5);
    Chunk(png, "IHDR", header);
    std::string raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Each PNG row starts with a filter byte, here 0 for unfiltered. A 4 x 3 picture therefore
        // has 3 * (1 + 4 * 4) = 51 raw bytes.
        raw.push_back('\0');
        for (std::uint32_t x = 0; x < width; ++x)
            raw += std::string{char(x * 40), char(y * 40), '\x80', '\xFF'};
    }
    // compressBound gives the worst-case size for the buffer. compress then overwrites size with
    // the length really used.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    // Without this trim the IDAT chunk would carry the unused zero bytes of the buffer after the
    // compressed stream.
    packed.resize(size);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    return png;
}

// One uploaded file as the client describes it. The name and content type are mere claims and need
// not agree with the content, which several cases depend on.
struct FilePart {
    std::string filename, contentType, content;
};

// Base fixture: a started server with the demo player logged in. Its helpers are const and keep no
// state between calls, so several threads may call them while token and userId stay unchanged.
class Payments : public ServerHarness {
protected:
    // The harness must be set up first, since the login needs its server. A failed assertion here
    // makes GoogleTest skip the test body, so tests can count on a token that isn't empty.
    void SetUp() override
    {
        ServerHarness::SetUp();
        HttpReply login = Login(kDemoPhone, kDemoPassword);
        token = login.json.value("token", "");
        userId = login.json["data"].value("id", "");
        ASSERT_FALSE(token.empty()) << login.body;
    }

    // Builds a multipart/form-data body by hand and posts it to the deposit address. Without a
    // file the img part is left out altogether, and an empty `as` means the demo player's own
    // token.
    HttpReply Multipart(const Fields& fields, const std::optional<FilePart>& file, const std::string& as = "") const
    {
        // The boundary must not occur in a field or in the file's bytes, or the body would be
        // split in the wrong place.
        const std::string boundary = "----shopboundary7d3";
        std::string body;
        for (const auto& [name, value] : fields)
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
        if (file)
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"img\"; filename=\"" + file->filename
                  + "\"\r\nContent-Type: " + file->contentType + "\r\n\r\n" + file->content + "\r\n";
        // The last delimiter differs from the others by its two trailing dashes, which end the
        // body.
        body += "--" + boundary + "--\r\n";
        std::string headers = "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n";
        headers += "Authorization: Bearer " + (as.empty() ? token : as) + "\r\n";
        return PostWithHeaders("Wallet/deposit", body, headers);
    }

    // Sends the demo player's phone along with the demo player's token. The two have to belong
    // together: the bad-fields test shows another phone being answered as an expired session.
    HttpReply Deposit(const std::string& utr, const std::string& amount, const std::optional<FilePart>& file) const
    {
        return Multipart({{"phone", kDemoPhone}, {"utr", utr}, {"amount", amount}}, file);
    }

    // A small valid picture with the same bytes on each call, so deposits made with it are told
    // apart by their UTR.
    static FilePart Screenshot() { return {"image.png", "image/png", MakePng(4, 3)}; }

    // Loading this page is what records the transaction: before it a check answers that the id is
    // unknown, after it that the payment is not complete. The default pack "2" costs 500 chips and
    // credits 550.
    std::string OpenGateway(const std::string& tid, const std::string& pack = "2") const
    {
        HttpReply page = Get("payments/sandbox?userid=" + userId + "&chip_id=" + pack + "&transaction_id=" + tid);
        EXPECT_EQ(page.status, 200) << page.body;
        return page.body;
    }

    // Asks about a transaction as the demo player, or as the player whose token is passed in `as`.
    HttpReply Check(const std::string& tid, const std::string& as = "") const
    {
        return Post("Gateway/check_transaction", {{"transaction_id", tid}}, as.empty() ? token : as);
    }

    // Runs an operator command inside the test process with the harness's config and returns its
    // exit code. The tests expect 0 for a decision carried out, 1 for a deposit or withdrawal
    // already decided and 2 for an unknown verb.
    int Admin(std::vector<std::string> arguments, std::string* printed = nullptr) const
    {
        // One temporary file takes both output streams, so printed text holds results and error
        // messages alike.
        std::FILE* out = std::tmpfile();
        int code = gameserver::RunAdmin(config, arguments, out, out);
        // After writing, the file position is at the end; reading without the rewind would find
        // nothing.
        std::rewind(out);
        std::string text;
        char buffer[512];
        // fgets returns at most 511 characters at a time, so a longer line is put together over
        // several rounds.
        while (std::fgets(buffer, sizeof buffer, out))
            text += buffer;
        std::fclose(out);
        if (printed)
            *printed = text;
        return code;
    }

    // Checks the rule that a stored balance equals the sum of its ledger entries, for four
    // accounts. A test that sets a balance by SQL has to insert a matching ledger row, or this
    // check fails.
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

// A lower-case UUID of version 4, the form the gateway page accepts. The same id in upper case is
// among the refused values below.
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
    // OpenGateway returns just the body, so the page is requested once more to see its content
    // type.
    HttpReply type = Get("payments/sandbox?userid=" + userId + "&chip_id=2&transaction_id=" + kTid);
    EXPECT_NE(type.contentType.find("text/html"), std::string::npos);

    // Reopening finds the same transaction; a different pack under that id is refused.
    OpenGateway(kTid);
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM deposits"), "1");
    // The id is already bound to pack 2, so asking for pack 3 under it is a conflict (409) and
    // does not change the recorded pack's price.
    HttpReply other = Get("payments/sandbox?userid=" + userId + "&chip_id=3&transaction_id=" + kTid);
    EXPECT_EQ(other.status, 409);

    // Bad values never reach the page unescaped, and are refused.
    for (std::string tid : {"<script>alert(1)</script>", "00000000-0000-0000-0000-000000000000",
                            "3F2A9C1E-7B4D-4E0A-9C6B-1D2E3F4A5B6C", "' OR 1=1 --"}) {
        // UrlEncode works on name and value pairs, so the id is encoded under the dummy name x and
        // substr(2) drops the leading "x=".
        HttpReply bad = Get("payments/sandbox?userid=" + userId + "&chip_id=2&transaction_id=" + UrlEncode({{"x", tid}}).substr(2));
        EXPECT_EQ(bad.status, 400) << tid;
        EXPECT_EQ(bad.body.find("<script>alert"), std::string::npos);
    }
    // Well-formed requests that name a missing player or a missing pack get 404, unlike the
    // malformed ids above, which get 400.
    EXPECT_EQ(Get("payments/sandbox?userid=999&chip_id=2&transaction_id=" + std::string(kTid)).status, 404);
    EXPECT_EQ(Get("payments/sandbox?userid=" + userId + "&chip_id=77&transaction_id=" + std::string(kTid)).status, 404);
}

TEST_F(Payments, SandboxPayIsCreditedOnceByTheGatewaysNotification)
{
    // Balances are compared as differences from this snapshot, so the test doesn't depend on what
    // the demo player starts with. The expected gain is (500 + 50) * 100 = 55000.
    Balances before = StoredBalances(userId);
    EXPECT_EQ(Check(kTid).json.value("message", ""), "Unknown transaction");
    OpenGateway(kTid);
    EXPECT_EQ(Check(kTid).json.value("message", ""), "The payment is not complete yet");

    HttpReply paid = Post("payments/sandbox/pay", {{"transaction_id", kTid}});
    EXPECT_EQ(paid.status, 200);
    // The return link sits inside an HTML page, which is why its ampersand is expected as &amp;.
    EXPECT_NE(paid.body.find("tablestakes:payment?status=paid&amp;transaction_id=" + std::string(kTid)), std::string::npos);
    // Credited by the notification alone, before any check from the app.
    EXPECT_EQ(StoredBalances(userId).wallet, before.wallet + 55000);
    EXPECT_EQ(QueryText("SELECT status FROM deposits"), "Paid");
    // A second press and Cancel after Pay change nothing.
    EXPECT_NE(Post("payments/sandbox/pay", {{"transaction_id", kTid}}).body.find("already made"), std::string::npos);
    EXPECT_NE(Post("payments/sandbox/cancel", {{"transaction_id", kTid}}).body.find("already made"), std::string::npos);

    // Another player's session cannot check it; its own reports the state.
    auto [otherId, otherToken] = NewPlayer("9123456780", "Secret-nine-99");
    // Another player gets the same answer as for an id that doesn't exist, so the reply does not
    // give away that the transaction is there.
    EXPECT_EQ(Check(kTid, otherToken).json.value("message", ""), "Unknown transaction");
    EXPECT_EQ(StoredBalances(otherId).wallet, 0);
    EXPECT_EQ(Check(kTid).json.value("message", ""), "Payment received: 550 chips credited");
    EXPECT_EQ(StoredBalances(userId).wallet, before.wallet + 55000);
    ExpectLedgerMatches();

    // A cancelled transaction is refused.
    const std::string cancelled = "aaaaaaaa-7b4d-4e0a-9c6b-1d2e3f4a5b6c";
    // A second id is needed because the first is already paid, and a paid transaction can no
    // longer be cancelled.
    OpenGateway(cancelled);
    EXPECT_NE(Post("payments/sandbox/cancel", {{"transaction_id", cancelled}}).body.find("status=cancelled"),
              std::string::npos);
    EXPECT_EQ(Check(cancelled).json.value("message", ""), "The payment was cancelled");
    EXPECT_EQ(Check("00000000-0000-0000-0000-000000000000").json.value("status", ""), "error");
    // No token is passed here: a check without a session is turned away before the transaction's
    // state is told.
    EXPECT_EQ(Post("Gateway/check_transaction", {{"transaction_id", kTid}}).json.value("message", ""),
              "Session expired, please log in again");
}

// Paid at the gateway but its notification never arrived: the app's checks
// credit it, once however many race.
TEST_F(Payments, WithoutANotificationTwentyConcurrentChecksCreditOnce)
{
    // The expected credit is (5000 + 1250) * 100 = 625000.
    OpenGateway(kTid, "5");  // 5000 + 1250
    // Puts the deposit into the state between payment and credit. The spelling is the one the
    // database uses and must stay as it is; the table holds a single row, so no WHERE is needed.
    ExecSql("UPDATE deposits SET status = 'Proccessing'");
    Balances before = StoredBalances(userId);
    // std::launch::async gives each check its own thread; with the default policy the calls could
    // be put off until get() and run one after another.
    std::vector<std::future<HttpReply>> checks;
    for (int i = 0; i < 20; ++i)
        checks.push_back(std::async(std::launch::async, [this] { return Check(kTid); }));
    int credited = 0;
    for (auto& check : checks) {
        HttpReply reply = check.get();
        EXPECT_EQ(reply.json.value("status", ""), "success") << reply.body;
        // All twenty replies report success, so the one that did the crediting is told by how its
        // message starts. rfind with position 0 matches at the beginning only, and the comparison
        // adds 1 or 0.
        credited += reply.json.value("message", "").rfind("Payment successful", 0) == 0;
    }
    EXPECT_EQ(credited, 1);
    EXPECT_EQ(StoredBalances(userId).wallet, before.wallet + 625000);
    ExpectLedgerMatches();
}

// Posts notifications directly instead of pressing Pay, so that body and signature can be varied
// separately. The deposit has to stay Pending through the refusals for the valid notification to
// be credited afterwards.
TEST_F(Payments, NotificationsNeedTheGatewaysSignatureAndCreditOnce)
{
    const std::string secret = "notify-secret-for-tests-0123456789";
    // The test needs to know the gateway's secret to sign with it, so the server is restarted with
    // one chosen here. The login is then repeated for a fresh token, while userId is expected to
    // name the same player.
    Restart([&](gameserver::ServerConfig& c) { c.gatewaySecrets["sandbox"] = secret; });
    token = Login(kDemoPhone, kDemoPassword).json.value("token", "");
    OpenGateway(kTid);  // 500 + 50
    Balances before = StoredBalances(userId);
    // An empty signature leaves the header out, so the first case tests a missing header and not
    // an empty one.
    auto notify = [this](const std::string& body, const std::string& signature) {
        std::string headers = "Content-Type: application/x-www-form-urlencoded\r\n";
        if (!signature.empty())
            headers += "X-Gateway-Signature: " + signature + "\r\n";
        return PostWithHeaders("payments/notify", body, headers);
    };
    // The signature is the hex HMAC-SHA256 of the exact body bytes, so even a different order of
    // fields would need a new signature.
    auto sign = [](const std::string& key, const std::string& body) { return gameserver::Secrets::HmacSha256Hex(key, body); };
    // The amount is the price paid, 500, not the 550 chips that will be credited.
    const std::string body = "gateway=sandbox&transaction_id=" + std::string(kTid) + "&status=paid&amount=500";
    const std::string otherBody = "gateway=sandbox&transaction_id=" + std::string(kTid) + "&status=paid&amount=5000";
    struct Case {
        const char* what;
        std::string body, signature;
        int status;
    };
    // The 401 cases fail on who sent the message. The last case is properly signed but states 5000
    // for a transaction recorded at 500, so it gets past the signature and ends in 409.
    const Case refused[] = {
        {"no signature", body, "", 401},
        {"signed with another secret", body, sign("guessed-secret", body), 401},
        {"signature of another body", otherBody, sign(secret, body), 401},
        {"upper-case hex of the right one", body, [&] {
             // Hex digits mean the same in either case, yet the server is expected to compare the
             // text exactly and accept lower case alone.
             std::string upper = sign(secret, body);
             for (char& c : upper)
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             return upper;
         }(), 401},
        {"unknown gateway", "gateway=other&transaction_id=" + std::string(kTid) + "&status=paid&amount=500",
         sign(secret, "gateway=other&transaction_id=" + std::string(kTid) + "&status=paid&amount=500"), 401},
        {"signed, but not the recorded amount", otherBody, sign(secret, otherBody), 409},
    };
    // Balance and status are checked after each refusal, so a case that moves money or changes the
    // deposit is named in the failure.
    for (const Case& c : refused) {
        HttpReply reply = notify(c.body, c.signature);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
        EXPECT_EQ(reply.json.value("status", ""), "error") << c.what;
        EXPECT_EQ(StoredBalances(userId).wallet, before.wallet) << c.what;
        EXPECT_EQ(QueryText("SELECT status FROM deposits"), "Pending") << c.what;
    }
    // The same fields sent by GET are refused for the method, so a notification can't be delivered
    // by opening an address.
    EXPECT_EQ(Get("payments/notify?" + body).status, 405);

    HttpReply first = notify(body, sign(secret, body));
    EXPECT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(first.json.value("message", ""), "Payment credited: 550 chips");
    // Replayed, at once or later: nothing more.
    for (int i = 0; i < 3; ++i) {
        // A repeat with a valid signature is answered with a message of its own and no further
        // credit, so a gateway may resend without harm.
        HttpReply replay = notify(body, sign(secret, body));
        EXPECT_EQ(replay.json.value("message", ""), "This payment was already credited") << replay.body;
    }
    // Even a correctly signed cancellation can't undo a credited payment: it gets 409 and the
    // balance stays.
    const std::string cancel = "gateway=sandbox&transaction_id=" + std::string(kTid) + "&status=cancelled&amount=500";
    EXPECT_EQ(notify(cancel, sign(secret, cancel)).status, 409);
    EXPECT_EQ(StoredBalances(userId).wallet, before.wallet + 55000);
    EXPECT_EQ(Check(kTid).json.value("message", ""), "Payment received: 550 chips credited");
    EXPECT_EQ(StoredBalances(userId).wallet, before.wallet + 55000);
    ExpectLedgerMatches();
}

// Covers the text fields of a manual deposit. Refusals come as HTTP 200 with status "error" in the
// JSON, so both are checked.
TEST_F(Payments, ManualDepositRefusesBadFields)
{
    struct Case {
        const char* what;
        std::string utr, amount;
    };
    // Each row spoils one field and keeps the other valid, so a refusal can be put down to that
    // field. 99 and 100001 lie just outside the amount limits, and the huge amount doesn't fit in
    // 64 bits, which catches a parser that wraps around.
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
    // No refused request left a row behind. The query would also fail if the SQL text in one of
    // the amounts had been executed and the table dropped.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM deposits"), "0");
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM users"), "1");
}

// The type, size and readability of an upload are judged from its bytes. The name and content type
// are claims, so a PNG called photo.jpg passes and text called image.png does not.
TEST_F(Payments, ManualDepositChecksTheScreenshotByContent)
{
    std::string png = MakePng(5, 5);
    // A JPEG whose frame header claims 5000 x 4000, with a scan header and no data.
    std::string bigJpeg("\xFF\xD8\xFF\xC0\x00\x11\x08\x0F\xA0\x13\x88\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01"
                        "\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00\xFF\xD9",
                        37);
    struct Case {
        const char* what;
        FilePart file;
        const char* message;  // the refusal, or "success"
    };
    // Limits are approached from different sides: 4000 x 3001 is 12,004,000 pixels, just over
    // twelve million, while 5000 x 1 has few pixels but too long a side. 60000 x 60000 at 4 bytes
    // each would need 14.4 GB, more than 32-bit arithmetic can hold, so the claim must be refused
    // before decoding.
    const Case cases[] = {
        {"png named .jpg", {"photo.jpg", "image/jpeg", png}, "success"},
        {"text named .png", {"image.png", "image/png", "just some text, not a picture"},
         "The screenshot must be a PNG or JPEG picture"},
        {"truncated png", {"image.png", "image/png", png.substr(0, png.size() / 2)}, "The screenshot could not be read"},
        {"png bomb: 60000 x 60000 claimed", {"image.png", "image/png", MakePng(4, 4, 60000, 60000)},
         "The picture is too large"},
        {"png bomb: 12 megapixels and a row", {"image.png", "image/png", MakePng(4, 4, 4000, 3001)},
         "The picture is too large"},
        {"jpeg bomb: 20 megapixels claimed", {"image.jpg", "image/jpeg", bigJpeg}, "The picture is too large"},
        {"a header that lies about the rows", {"image.png", "image/png", MakePng(4, 4, 4, 400)},
         "The screenshot could not be read"},
        {"5000 px wide", {"image.png", "image/png", MakePng(5000, 1)}, "The picture is too large"},
        {"5.5 MiB", {"image.png", "image/png", png + std::string(5632 * 1024, '\0')},
         "The screenshot is too large (at most 5 MB)"},
        {"empty", {"image.png", "image/png", ""}, "Attach a screenshot of the payment"},
    };
    Balances before = StoredBalances(userId);
    // Gives each case its own ten-digit UTR, 9988776610 and up. With a shared one, cases after the
    // first would be refused as duplicates and not for their picture.
    int utr = 0;
    for (const Case& c : cases) {
        HttpReply reply = Deposit("99887766" + std::to_string(10 + utr++), "550", c.file);
        EXPECT_EQ(reply.json.value("message", ""), c.message) << c.what << ": " << reply.body;
    }
    // 50 MiB is stopped by the transport's body limit.
    HttpReply huge = Deposit("5555555555", "550", FilePart{"image.png", "image/png", std::string(50 * 1024 * 1024, 'x')});
    // Either 413 arrives or the status is 0, which is no HTTP status and so stands for a request
    // without a proper reply.
    EXPECT_EQ(huge.status == 413 || huge.status == 0, true) << huge.status;

    // The accepted one is kept as a PNG of our own under a server-made name;
    // nothing is left of the refused ones.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM deposits"), "1");
    std::string stored = QueryText("SELECT image FROM deposits");
    EXPECT_TRUE(std::regex_match(stored, std::regex("[0-9a-f]{32}\\.png"))) << stored;
    // A default-constructed directory_iterator is the end marker, so the distance is the number of
    // entries. One file for one accepted deposit shows that refused uploads leave none.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dataDir / "deposits"), {}), 1);
    auto path = dataDir / "deposits" / stored;
    ASSERT_TRUE(std::filesystem::exists(path));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Accepting the upload credits nothing; a manual deposit waits for the operator's approval.
    EXPECT_EQ(StoredBalances(userId).wallet, before.wallet);
}

// The chunk types of a PNG file, in order.
std::vector<std::string> ChunkTypes(const std::string& png)
{
    std::vector<std::string> types;
    // Reading starts after the eight signature bytes and needs at least 12 more, the size of an
    // empty chunk.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length = (length << 8) | static_cast<unsigned char>(png[at + i]);
        types.push_back(png.substr(at + 4, 4));
        // Length, type and checksum take 12 bytes around the data. IHDR has 13 bytes of data, so
        // the second chunk starts at 8 + 25 = 33.
        at += 12 + length;
    }
    return types;
}

// Reads the whole stored file in binary mode. A file that can't be opened gives an empty string
// rather than an error, so callers have to check that something came back.
std::string StoredScreenshot(const std::filesystem::path& dataDir, const std::string& name)
{
    std::ifstream in(dataDir / "deposits" / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A ZIP archive of one stored file: the part a PNG/ZIP polyglot hides.
std::string ZipOf(const std::string& name, const std::string& content)
{
    // ZIP numbers are little-endian, the reverse of PNG, so they need their own writers. le32
    // writes the low half first: 0x0001F2A3 becomes A3 F2 01 00.
    auto le16 = [](std::string& out, std::uint16_t v) { out += std::string{char(v & 0xFF), char(v >> 8)}; };
    auto le32 = [&](std::string& out, std::uint32_t v) {
        le16(out, static_cast<std::uint16_t>(v & 0xFFFF));
        le16(out, static_cast<std::uint16_t>(v >> 16));
    };
    std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
    std::string local = "PK\x03\x04";
    // Version needed, flags, method 0 (stored), time and date. Storing without compression keeps
    // the content readable in the archive, so the test can search for it as plain text.
    le16(local, 10), le16(local, 0), le16(local, 0), le16(local, 0), le16(local, 0);
    // The compressed and the uncompressed size are equal because the entry is only stored.
    le32(local, crc), le32(local, content.size()), le32(local, content.size());
    le16(local, static_cast<std::uint16_t>(name.size())), le16(local, 0);
    local += name + content;
    std::string central = "PK\x01\x02";
    // The central directory repeats the local header's values after one additional field, the
    // version that made the archive.
    le16(central, 20), le16(central, 10), le16(central, 0), le16(central, 0), le16(central, 0), le16(central, 0);
    le32(central, crc), le32(central, content.size()), le32(central, content.size());
    le16(central, static_cast<std::uint16_t>(name.size())), le16(central, 0), le16(central, 0), le16(central, 0);
    // The last zero is the offset of the local header, counted from the start of the archive,
    // where it is the first thing.
    le16(central, 0), le32(central, 0), le32(central, 0);
    central += name;
    std::string end = "PK\x05\x06";
    le16(end, 0), le16(end, 0), le16(end, 1), le16(end, 1);
    // The directory begins right after the local entry, so its offset is the size of that entry.
    // The final zero says that no archive comment follows.
    le32(end, central.size()), le32(end, local.size()), le16(end, 0);
    return local + central + end;
}

// A file can be a valid picture and a valid archive at once. Both uploads must be accepted as
// pictures, and what is stored must hold the pixels but none of the archive.
TEST_F(Payments, APngZipPolyglotIsStoredAsThePictureAlone)
{
    std::string zip = ZipOf("payload.sh", "#!/bin/sh\necho owned\n");
    std::string picture = MakePng(6, 4);
    // The archive after IEND, and again inside an ancillary chunk before it.
    std::string appended = picture + zip;
    // Drops the final 12 bytes, which are the empty IEND chunk, so that more chunks can be added;
    // IEND is then written again as the last one.
    std::string inChunk = picture.substr(0, picture.size() - 12);
    // The lower-case first letter marks the chunk as ancillary, so a decoder that doesn't know it
    // may skip it and still show the picture.
    Chunk(inChunk, "zIPd", zip);
    // A tEXt chunk is a keyword, a zero byte and the text. The length 8 keeps that zero byte,
    // which a plain C string would lose.
    Chunk(inChunk, "tEXt", std::string("Comment\0", 8) + zip);
    Chunk(inChunk, "IEND", "");

    int n = 0;
    for (const std::string& upload : {appended, inChunk}) {
        SCOPED_TRACE(n);
        // Nine fixed digits and the counter make a valid ten-digit UTR, different for the two
        // uploads, which the later query uses to find the right row.
        std::string utr = "771234567" + std::to_string(n++);
        HttpReply reply = Deposit(utr, "550", FilePart{"image.png", "image/png", upload});
        ASSERT_EQ(reply.json.value("message", ""), "success") << reply.body;
        std::string stored = StoredScreenshot(dataDir, QueryText("SELECT image FROM deposits WHERE utr = '" + utr + "'"));
        EXPECT_EQ(stored.find("PK\x03\x04"), std::string::npos);
        EXPECT_EQ(stored.find("owned"), std::string::npos);
        std::vector<std::string> types = ChunkTypes(stored);
        // Also guards the two searches above, which would pass on an empty string if the stored
        // file couldn't be read.
        ASSERT_GE(types.size(), 3u);
        EXPECT_EQ(types.front(), "IHDR");
        EXPECT_EQ(types.back(), "IEND");
        // Between the first and the last chunk nothing but pixel data may remain, so chunks of
        // other types, harmless ones too, must not be carried over.
        for (std::size_t i = 1; i + 1 < types.size(); ++i)
            EXPECT_EQ(types[i], "IDAT");
        // The signature (8), the chunk length (4) and the type (4) come first, so width and height
        // are bytes 16 to 23.
        EXPECT_EQ(stored.substr(16, 8), picture.substr(16, 8)) << "the same width and height";
    }
}

// The counterpart of the refused 4000 x 3001 picture: exactly 12,000,000 pixels must pass, so the
// limit is inclusive.
TEST_F(Payments, APictureAtTwelveMegapixelsIsStored)
{
    // A solid 4000 x 3000 picture: a small file that decodes to 48 MB.
    std::string raw;
    // One filter byte and 4000 pixels of 4 bytes make 16001 bytes a row, or 48,003,000 for 3000
    // rows. The filter byte is reset to 0 below, as 0x7F is no valid filter.
    std::string row(1 + 4000 * 4, '\x7F');
    row[0] = '\0';
    for (int y = 0; y < 3000; ++y)
        raw += row;
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    // Level 9 is zlib's strongest compression, and the identical rows shrink to a tiny part of
    // their size.
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 9);
    packed.resize(size);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutBigEndian(header, 4000);
    PutBigEndian(header, 3000);
    header += std::string("\x08\x06\x00\x00\x00", 5);
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    // Keeps the upload far below the 5 MB file limit, so the test exercises the pixel limit and
    // not the byte limit.
    ASSERT_LT(png.size(), 200'000u);
    HttpReply reply = Deposit("8812345678", "550", FilePart{"image.png", "image/png", png});
    EXPECT_EQ(reply.json.value("message", ""), "success") << reply.body;
    std::string stored = StoredScreenshot(dataDir, QueryText("SELECT image FROM deposits"));
    EXPECT_EQ(stored.substr(16, 8), png.substr(16, 8));
}

// The cap is counted in the transaction that inserts, so racing cannot pass it.
TEST_F(Payments, APlayerHasAtMostThreeManualDepositsWaitingEvenWhenRacing)
{
    Balances before = StoredBalances(userId);
    std::vector<std::future<HttpReply>> sent;
    for (int i = 0; i < 10; ++i)
        sent.push_back(std::async(std::launch::async, [this, i] {
            // Ten different UTRs, 6655443310 to 6655443319, so a refusal can come from the cap but
            // not from a duplicate number.
            return Deposit("66554433" + std::to_string(10 + i), "550", Screenshot());
        }));
    int accepted = 0;
    for (auto& reply : sent) {
        HttpReply r = reply.get();
        std::string message = r.json.value("message", "");
        if (message == "success")
            ++accepted;
        else
            EXPECT_EQ(message, "You already have 3 deposits waiting for review; please wait until they are checked")
                << r.body;
    }
    EXPECT_EQ(accepted, 3);
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM deposits WHERE status = 'Pending'"), "3");
    // The files must match the rows: the seven refused racers may not leave a picture behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dataDir / "deposits"), {}), 3);
    EXPECT_EQ(StoredBalances(userId).wallet, before.wallet);

    // Once one is decided, there is room for another.
    EXPECT_EQ(Admin({"deposits", "reject", QueryText("SELECT MIN(id) FROM deposits")}), 0);
    // The rejection brought the waiting deposits down to two, so this one is the third again and
    // the next is refused.
    EXPECT_EQ(Deposit("6655443399", "550", Screenshot()).json.value("message", ""), "success");
    EXPECT_NE(Deposit("6655443398", "550", Screenshot()).json.value("message", ""), "success");
}

// Follows one manual deposit from upload through the operator's decision to the player's history,
// and repeats the decision to see that it counts once.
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
    // The words after the id are joined with spaces into a note, which the ledger keeps as
    // "deposit #<id>: UTR seen".
    EXPECT_EQ(Admin({"deposits", "approve", id, "UTR", "seen"}), 0);
    // A decided deposit can be neither approved again nor rejected; both attempts exit with 1 and
    // the balance below shows a single credit.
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
    // The history lists the newest deposit first, so entry 0 is now the second one.
    EXPECT_EQ(Post("wallet/deposits", {{"userid", userId}}, token).json["data"][0].value("status", ""), "Rejected");
    EXPECT_EQ(StoredBalances(userId).wallet, before.wallet + 55000);
    EXPECT_EQ(Admin({"deposits", "bogus", second}), 2);
    ExpectLedgerMatches();
}

// Winnings leave the balance when the withdrawal is requested, not when it is paid. Rejection has
// to put them back, while marking it paid moves nothing more.
TEST_F(Payments, WithdrawalHoldsWinningsAndRejectionReturnsThem)
{
    auto withdraw = [this](const std::string& amount) {
        return Post("Wallet/withdraw", {{"phone", kDemoPhone}, {"amount", amount}}, token).json.value("message", "");
    };
    // The order of these steps follows the order of the server's checks: phone binding first, then
    // payout details, then the amount. Each refusal is cleared by SQL to reach the next.
    EXPECT_EQ(withdraw("500"), "Bind your phone number before withdrawing");
    ExecSql("UPDATE users SET is_bounded = 1, winning_wallet = 100000 WHERE phone = '9000000001'");
    // The balance of 1000 chips was set directly, so a ledger entry of the same 100000 hundredths
    // is added to keep the final ledger check true.
    ExecSql("INSERT INTO ledger(user_id, account, delta, balance_after, reason, created_at) "
            "VALUES(" + userId + ", 'winning_wallet', 100000, 100000, 'test winnings', 0)");
    EXPECT_EQ(withdraw("500"), "Add your bank details or UPI id in your profile first");
    ExecSql("UPDATE users SET upi_id = 'player@upi' WHERE phone = '9000000001'");
    // The messages for bad amounts may differ, so the test asks only that none begins like an
    // accepted withdrawal.
    for (const char* bad : {"", "0", "-5", "5.5", "abc", "99", "1e3", "\xD9\xA5\xD9\xA0\xD9\xA0", "500' OR 1=1"})
        EXPECT_NE(withdraw(bad).rfind("Withdrawal of", 0), 0u) << bad;
    EXPECT_EQ(withdraw("1001"), "You can withdraw up to 1000 chips of winnings");
    EXPECT_EQ(withdraw("400"), "Withdrawal of 400 chips requested");
    // The 400 chips are held at once: 100000 - 40000 = 60000.
    EXPECT_EQ(StoredBalances(userId).winning, 60000);
    EXPECT_EQ(withdraw("100"), "You already have a withdrawal waiting for review");

    HttpReply history = Post("wallet/wid_records", {{"userid", userId}}, token);
    ASSERT_EQ(history.json["data"].size(), 1u);
    // The key is spelled this way in the server's reply, so the lookup has to use the same
    // spelling; a corrected one would give the empty default.
    EXPECT_EQ(history.json["data"][0].value("staus", ""), "Pending");
    EXPECT_EQ(history.json["data"][0].value("amount", ""), "400");

    std::string id = history.json["data"][0].value("id", "");
    EXPECT_EQ(Admin({"withdrawals", "reject", id, "account", "closed"}), 0);
    // After the rejection the request is closed. Marking it paid fails with 1, so the returned
    // chips can't be paid out as well.
    EXPECT_EQ(Admin({"withdrawals", "paid", id}), 1);
    EXPECT_EQ(StoredBalances(userId).winning, 100000);
    EXPECT_EQ(Post("wallet/wid_records", {{"userid", userId}}, token).json["data"][0].value("staus", ""), "Rejected");

    EXPECT_EQ(withdraw("300"), "Withdrawal of 300 chips requested");
    std::string paid = QueryText("SELECT MAX(id) FROM withdrawals");
    EXPECT_EQ(Admin({"withdrawals", "paid", paid, "sent"}), 0);
    // 100000 - 30000 = 70000, the balance already reached by the request itself.
    EXPECT_EQ(StoredBalances(userId).winning, 70000);
    history = Post("wallet/wid_records", {{"userid", userId}}, token);
    EXPECT_EQ(history.json["data"][0].value("staus", ""), "Paid");  // newest first
    EXPECT_EQ(history.json["data"][1].value("staus", ""), "Rejected");
    ExpectLedgerMatches();
}

// The reply names a picture that is then fetched from images/. Sixteen hex digits vary the name,
// and asking again must give the same one.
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

// With development mode off the sandbox must be missing from the list of gateways, and its
// addresses must answer 404 even when called directly, without recording a deposit.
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

// The operator page's session lives in a cookie; its forms carry a token of
// their own. These helpers speak to it as a browser would.
class OperatorPageTest : public Payments {
protected:
    // Must have at least twelve characters, or the server won't start with it, as the setting's
    // own test below shows.
    static constexpr const char* kPassword = "op-secret-1-long";

    // The password is read from the configuration at start, so the server is restarted with it
    // after the base setup, and the player logs in again for a fresh token.
    void SetUp() override
    {
        Payments::SetUp();
        Restart([](gameserver::ServerConfig& c) { c.operatorPassword = kPassword; });
        token = Login(kDemoPhone, kDemoPassword).json.value("token", "");
    }

    // Posts a form to the operator page. An unrelated cookie is sent ahead of the session, so the
    // server has to pick its own out of several.
    HttpReply Operator(const Fields& fields, const std::string& cookie = "") const
    {
        std::string headers = "Content-Type: application/x-www-form-urlencoded\r\n";
        if (!cookie.empty())
            headers += "Cookie: theme=dark; " + cookie + "\r\n";
        return PostWithHeaders("operator", UrlEncode(fields), headers);
    }
    // The request is written out by hand because it has to carry a Cookie header along with a GET.
    HttpReply OperatorGet(const std::string& path, const std::string& cookie) const
    {
        return SendRaw(port, "GET /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nCookie: " + cookie
                                 + "\r\n\r\n");
    }
    // Finds the first header with this exact spelling, or returns an empty string. The leading
    // line break in the search stops a match in the middle of another header's name or value.
    static std::string Header(const HttpReply& reply, const std::string& name)
    {
        auto at = reply.headers.find("\r\n" + name + ": ");
        if (at == std::string::npos)
            return "";
        // Skips the line break (2), the name, and the colon with its space (2), which makes
        // name.size() + 4.
        at += name.size() + 4;
        return reply.headers.substr(at, reply.headers.find("\r\n", at) - at);
    }
    // (cookie "name=value", csrf) of a fresh sign-in.
    std::pair<std::string, std::string> SignIn() const
    {
        HttpReply lists = Operator({{"password", kPassword}});
        EXPECT_EQ(lists.status, 200) << lists.body;
        std::string cookie = Header(lists, "Set-Cookie");
        std::smatch found;
        // The match refers to the text inside lists.body, so lists must outlive it; str() then
        // makes a copy. Without a match the second value is empty, which callers can test by its
        // length.
        std::regex_search(lists.body, found, std::regex("name=\"csrf\" value=\"([0-9a-f]{64})\""));
        // Keeps what a browser would send back, the part before the first semicolon, without Path,
        // Max-Age and the other attributes.
        return {cookie.substr(0, cookie.find(';')), found[1].str()};
    }
};

// Starts servers itself and uses no fixture, because a refused start is the expected result for
// the passwords of 1 and 11 characters. The one of exactly 12 must be accepted.
TEST(OperatorPasswordSetting, ShorterThanTwelveCharactersKeepsTheServerFromStarting)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    auto folder = std::filesystem::temp_directory_path() / ("operator-setting-" + std::to_string(::getpid()));
    for (const char* password : {"a", "eleven-char", "twelve-chars"}) {
        gameserver::ServerConfig config;
        config.dataDir = folder.string();
        config.quiet = true;
        config.developmentMode = true;
        config.passwordOpsLimit = 1;
        config.passwordMemLimit = 8192;
        config.operatorPassword = password;
        bool longEnough = std::string(password).size() >= 12;
        EXPECT_EQ(gameserver::EmbeddedServer::Start(config).has_value(), longEnough) << password;
    }
    std::filesystem::remove_all(folder);
}

// Follows an operator from the sign-in form through a decision to logout and expiry. Reading needs
// the session cookie alone; a decision needs the form's token as well.
TEST_F(OperatorPageTest, DecidesOnceWithTheSessionCookieAndTheFormsToken)
{
    ASSERT_EQ(Deposit("1234567890", "550", Screenshot()).json.value("message", ""), "success");
    HttpReply form = Get("operator");
    EXPECT_EQ(form.status, 200);
    EXPECT_NE(form.body.find("type=\"password\""), std::string::npos);
    // Before signing in, the page must not show any of the waiting deposit.
    EXPECT_EQ(form.body.find("1234567890"), std::string::npos);

    HttpReply lists = Operator({{"password", kPassword}});
    ASSERT_EQ(lists.status, 200);
    EXPECT_NE(lists.body.find("1234567890"), std::string::npos);
    EXPECT_EQ(lists.body.find(kPassword), std::string::npos) << "the password is never echoed";
    std::string setCookie = Header(lists, "Set-Cookie");
    EXPECT_TRUE(std::regex_match(setCookie, std::regex("operator_session=[0-9a-f]{64}; Path=/operator; Max-Age=3600; "
                                                       "HttpOnly; SameSite=Strict")))
        << setCookie;
    auto [cookie, csrf] = SignIn();
    ASSERT_EQ(csrf.size(), 64u);
    EXPECT_EQ(lists.body.find(cookie.substr(cookie.find('=') + 1)), std::string::npos) << "the session is not in the page";
    // The cookie alone shows the lists.
    EXPECT_NE(OperatorGet("operator", cookie).body.find("1234567890"), std::string::npos);

    // The screenshot is shown, to the session only.
    EXPECT_NE(lists.body.find("operator/screenshot?id=1"), std::string::npos);
    HttpReply picture = OperatorGet("operator/screenshot?id=1", cookie);
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.contentType, "image/png");
    EXPECT_EQ(picture.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Without a session the picture is forbidden (403). With one, an id that is a path or names no
    // deposit is simply not found (404).
    EXPECT_EQ(Get("operator/screenshot?id=1").status, 403);
    EXPECT_EQ(OperatorGet("operator/screenshot?id=../../gameserver.db", cookie).status, 404);
    EXPECT_EQ(OperatorGet("operator/screenshot?id=99", cookie).status, 404);

    Balances before = StoredBalances(userId);
    // The note contains markup on purpose: the ledger must keep it as typed, as the query below
    // checks.
    HttpReply approved = Operator({{"csrf", csrf}, {"do", "approve-deposit:1"}, {"note", "<b>ok</b>"}}, cookie);
    EXPECT_NE(approved.body.find("Deposit 1 credited"), std::string::npos) << approved.body;
    HttpReply again = Operator({{"csrf", csrf}, {"do", "approve-deposit:1"}}, cookie);
    EXPECT_NE(again.body.find("Deposit 1 was already decided"), std::string::npos);
    EXPECT_EQ(StoredBalances(userId).wallet, before.wallet + 55000);
    EXPECT_EQ(QueryText("SELECT reason FROM ledger ORDER BY id DESC LIMIT 1"), "deposit #1: <b>ok</b>");
    EXPECT_NE(Operator({{"csrf", csrf}, {"do", "approve-deposit:x"}}, cookie).body.find("Unknown request"),
              std::string::npos);
    ExpectLedgerMatches();

    // Logging out ends the session.
    HttpReply out = Operator({{"csrf", csrf}, {"logout", "1"}}, cookie);
    // Max-Age=0 tells a browser to drop the cookie. The next line sends it all the same and shows
    // that the server has ended the session too.
    EXPECT_NE(Header(out, "Set-Cookie").find("Max-Age=0"), std::string::npos);
    EXPECT_EQ(OperatorGet("operator", cookie).body.find("1234567890"), std::string::npos);

    auto [later, laterCsrf] = SignIn();
    // One second past the cookie's 3600. The test still sends the cookie, as a browser would not,
    // so the 403 shows that the server enforces the expiry itself.
    Advance(3601);
    EXPECT_EQ(Operator({{"csrf", laterCsrf}, {"do", "reject-deposit:1"}}, later).status, 403);
}

// Every way in without the session and the form's token: refused, nothing moves.
TEST_F(OperatorPageTest, RefusesForgedGuessedAndAddressBorneSecrets)
{
    ASSERT_EQ(Deposit("1234567890", "550", Screenshot()).json.value("message", ""), "success");
    auto [cookie, csrf] = SignIn();
    const std::string session = cookie.substr(cookie.find('=') + 1);
    Balances before = StoredBalances(userId);
    struct Case {
        const char* what;
        std::function<HttpReply()> send;
        int status;
    };
    // GET requests may answer 200 because they merely show a page; what matters is that they
    // decide nothing. POST requests that lack the session or its own form token get 403.
    const Case cases[] = {
        {"password in the address", [&] { return Get(std::string("operator?password=") + kPassword); }, 200},
        {"session token in the address", [&] { return Get("operator?token=" + session + "&do=approve-deposit:1"); }, 200},
        {"session token in the body", [&] { return Operator({{"token", session}, {"do", "approve-deposit:1"}}); }, 403},
        {"no form token", [&] { return Operator({{"do", "approve-deposit:1"}}, cookie); }, 403},
        {"another form token", [&] { return Operator({{"csrf", std::string(64, 'a')}, {"do", "approve-deposit:1"}}, cookie); }, 403},
        {"form token without the cookie", [&] { return Operator({{"csrf", csrf}, {"do", "approve-deposit:1"}}); }, 403},
        {"made-up cookie", [&] {
             return Operator({{"csrf", csrf}, {"do", "approve-deposit:1"}}, "operator_session=" + std::string(64, 'b'));
         }, 403},
        {"decision by GET with the cookie", [&] { return OperatorGet("operator?csrf=" + csrf + "&do=approve-deposit:1", cookie); }, 200},
    };
    for (const Case& c : cases) {
        HttpReply reply = c.send();
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
        // A status alone wouldn't show that a GET did no harm, so the page is also searched for
        // the message of a successful credit, and no reply may hand out a session cookie.
        EXPECT_EQ(reply.body.find("credited"), std::string::npos) << c.what;
        EXPECT_EQ(Header(reply, "Set-Cookie"), "") << c.what;
        EXPECT_EQ(Header(reply, "X-Frame-Options"), "DENY") << c.what;
        EXPECT_EQ(Header(reply, "Content-Security-Policy"), "frame-ancestors 'none'") << c.what;
        EXPECT_EQ(Header(reply, "Cache-Control"), "no-store") << c.what;
    }
    EXPECT_EQ(StoredBalances(userId).wallet, before.wallet);
    EXPECT_EQ(QueryText("SELECT status FROM deposits"), "Pending");

    // Guessing: from the fifth miss on the page makes the next attempt wait,
    // and during a wait the right password is refused too.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Operator({{"password", "guess-number-" + std::to_string(i)}}).status, 403);
    // The right password gets 429 like any other attempt during the wait, and no cookie, so a
    // guesser learns nothing from trying.
    HttpReply locked = Operator({{"password", kPassword}});
    EXPECT_EQ(locked.status, 429) << locked.body;
    EXPECT_EQ(Header(locked, "Set-Cookie"), "");
    EXPECT_EQ(locked.body.find("1234567890"), std::string::npos);
    // Moves the server's time on by 31 seconds, enough for the wait after the fifth miss to end.
    Advance(31);
    EXPECT_EQ(Operator({{"password", kPassword}}).status, 200);
    EXPECT_EQ(StoredBalances(userId).wallet, before.wallet);
}

// The public address decides the cookie's attributes: https adds Secure, and its /api/ part goes
// before operator in Path, since browsers send a cookie only for paths under it.
TEST_F(OperatorPageTest, TheCookieIsSecureBehindHttps)
{
    Restart([](gameserver::ServerConfig& c) { c.publicBaseAddress = "https://games.example.com/api/"; });
    HttpReply lists = Operator({{"password", kPassword}});
    EXPECT_TRUE(std::regex_match(Header(lists, "Set-Cookie"),
                                 std::regex("operator_session=[0-9a-f]{64}; Path=/api/operator; Max-Age=3600; HttpOnly; "
                                            "SameSite=Strict; Secure")))
        << Header(lists, "Set-Cookie");
}

// Crediting a deposit is where a referrer earns the share of a referred
// player's first deposit: in the same transaction, once.
TEST_F(Payments, AReferredPlayersFirstCreditedDepositEarnsTheReferrerItsShareOnce)
{
    auto [inviterId, inviterToken] = NewPlayer("9123456781", "Secret-eight-81");
    ASSERT_FALSE(inviterId.empty());
    ExecSql("UPDATE users SET invited_by = " + inviterId + " WHERE id = " + userId);
    // COALESCE turns the missing sum of an empty table into 0, so the text compares equal before
    // anything is earned.
    auto earned = [&] { return QueryText("SELECT COALESCE(SUM(amount), 0) FROM referral_earnings WHERE referrer_id = " + inviterId); };

    Deposit("3234567890", "550", Screenshot());
    EXPECT_EQ(earned(), "0") << "nothing is earned before the deposit is credited";
    EXPECT_EQ(Admin({"deposits", "approve", QueryText("SELECT MAX(id) FROM deposits")}), 0);
    // 550 chips are 55000 hundredths, and a tenth of that is 5500.
    EXPECT_EQ(earned(), "5500") << "10 percent of 550 chips, in hundredths";

    Deposit("4234567890", "300", Screenshot());
    EXPECT_EQ(Admin({"deposits", "approve", QueryText("SELECT MAX(id) FROM deposits")}), 0);
    // Another tenth, of 300 chips, would have raised the sum to 8500.
    EXPECT_EQ(earned(), "5500") << "only the first deposit earns";
    ExpectLedgerMatches();
}


// Two decode at once, two more wait, the next is refused at once; a picture
// over the memory allowance waits until it can run alone.
TEST(DecodeGate, TakesTwoQueuesTwoAndRefusesTheRest)
{
    using namespace std::chrono_literals;
    // Two may run, two may wait for up to five seconds, and 100 is the memory allowance shared by
    // those running.
    gameserver::DecodeGate gate(2, 2, 5s, 100);
    ASSERT_TRUE(gate.Enter(10));
    ASSERT_TRUE(gate.Enter(10));
    // Enter blocks while the gate is full, so the two waiting calls need threads of their own.
    auto first = std::async(std::launch::async, [&] { return gate.Enter(10); });
    auto second = std::async(std::launch::async, [&] { return gate.Enter(10); });
    // Both must be in the queue before the next call; otherwise that call could take a waiting
    // place instead of being refused.
    while (gate.Waiting() < 2)
        std::this_thread::sleep_for(1ms);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(gate.Enter(10));
    // Tells a refusal on arrival from one after the five-second wait, since both return false.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "a full queue refuses at once";
    // Both places must be freed before get(), which would otherwise block until the waiting calls
    // time out. Leave is given the same size as the matching Enter.
    gate.Leave(10);
    gate.Leave(10);
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
    gate.Leave(10);
    gate.Leave(10);

    // A short wait of 50 ms, because the refusals here come from waiting in vain and not from a
    // full queue.
    gameserver::DecodeGate small(2, 2, 50ms, 100);
    ASSERT_TRUE(small.Enter(80));
    // 80 + 30 = 110 is over the allowance of 100, although a second place is free.
    EXPECT_FALSE(small.Enter(30)) << "over the allowance beside another";
    small.Leave(80);
    EXPECT_TRUE(small.Enter(500)) << "alone it may exceed the allowance";
    // Beside the oversized picture even a size of 1 has to wait, so it times out.
    EXPECT_FALSE(small.Enter(1));
    small.Leave(500);
}

}  // namespace
}  // namespace servertest

namespace servertest {
namespace {

// Racing requests against the caps on money: none passes a cap, whatever the
// order in which the server takes them.
class PaymentCaps : public Payments {
protected:
    // Calls send(0) to send(count - 1) on threads of their own and returns the replies in that
    // order, whichever finished first. send is shared by reference, which holds because each
    // thread is waited for before returning.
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
    // Counts the accepted requests. A refusal for a cap is still expected as HTTP 200, with the
    // outcome in the JSON status.
    static int Successes(const std::vector<HttpReply>& replies)
    {
        int count = 0;
        for (const HttpReply& reply : replies) {
            EXPECT_EQ(reply.status, 200) << reply.body;
            count += reply.json.value("status", "") == "success";
        }
        return count;
    }
    // Sums in hundredths what counts towards the daily limit. Manual deposits count while they
    // wait, but a gateway transaction that has merely been opened does not.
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
        // Clears the previous round, whose three deposits would otherwise have used up the day's
        // limit.
        ExecSql("DELETE FROM deposits");
        auto replies = AtOnce(racers, [this, racers](int i) {
            // The round and the index together give distinct ten-digit UTRs: 1000001000 and up for
            // ten racers, 1000002000 and up for twenty.
            return Deposit(std::to_string(1000000000LL + racers * 100 + i), "100", Screenshot());
        });
        EXPECT_EQ(Successes(replies), 3) << racers << " racing deposits of 100";
        EXPECT_EQ(Deposited(), 30000);
    }
}

TEST_F(PaymentCaps, RacingGatewayPaymentsStayWithinTheDailyLimit)
{
    // The pack's price is read in whole chips, so the limit is three times it, and the final sum
    // needs the factor 100. For a price of 500 that is a limit of 1500 chips and a sum of 150000.
    std::int64_t pack = std::stoll(QueryText("SELECT amount FROM shop_chips WHERE id = 2"));
    ASSERT_EQ(Post("player/limits", {{"userid", userId}, {"daily", std::to_string(3 * pack)}}, token)
                  .json.value("status", ""),
              "success");
    std::vector<std::string> tids;
    for (int i = 0; i < 20; ++i) {
        char tid[37];
        // The index fills the last group of the id with twelve digits, giving 36 characters and
        // the terminating zero that the buffer has room for.
        std::snprintf(tid, sizeof tid, "3f2a9c1e-7b4d-4e0a-9c6b-%012d", i + 1);
        tids.push_back(tid);
        // Opening more pages than the limit allows is fine, as each must answer 200; the limit
        // bites when they are paid.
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
    // 1000000 hundredths are 10000 chips, enough for all twenty withdrawals of 100, so the balance
    // can't be what stops the others.
    ExecSql("UPDATE users SET is_bounded = 1, upi_id = 'player@upi', winning_wallet = 1000000 WHERE id = " + userId);
    ExecSql("INSERT INTO ledger(user_id, account, delta, balance_after, reason, created_at) VALUES(" + userId
            + ", 'winning_wallet', 1000000, 1000000, 'test winnings', 0)");
    auto replies = AtOnce(20, [this](int) { return Post("Wallet/withdraw", {{"phone", kDemoPhone}, {"amount", "100"}}, token); });
    EXPECT_EQ(Successes(replies), 1);
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM withdrawals WHERE status = 'Pending'"), "1");
    // A single hold of 100 chips, 10000 hundredths, has been taken; the nineteen refused requests
    // took nothing.
    EXPECT_EQ(StoredBalances(userId).winning, 1000000 - 10000);
    ExpectLedgerMatches();
}

}  // namespace
}  // namespace servertest
