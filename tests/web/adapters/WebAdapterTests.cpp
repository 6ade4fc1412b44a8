// The browser host's adapters that need no page, run under node: the
// preference encoding, the multipart bodies, fragment links, the credential
// store's rule, the digests, the floating-point text fallback, the text
// rasteriser's line breaking and the room hub's address.

#include "backend/web/FetchTransport.h"
#include "backend/web/LocalStoragePreferenceStore.h"
#include "backend/web/TextRaster.h"
#include "backend/web/TokenOnlyCredentialStore.h"
#include "backend/web/WebHost.h"
#include "backend/web/WebSocketRoomLink.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"
#include "platform/std/FloatChars.h"
#include "platform/std/Sha256.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using platform::PreferenceValue;
using web::LocalStoragePreferenceStore;

TEST(WebPreferences, EveryTypeComesBackAsItWasWritten) {
    // The values sit at the edges of the encoding. The lowest int32 is written as a subtraction
    // because 2147483648 does not fit an int before the minus applies. The string "s:i:12" looks
    // like encoded text itself, so decoding must strip one tag and leave the rest alone. An empty
    // string has to come back as a value, not as nothing.
    const PreferenceValue values[] = {int32_t{0}, int32_t{-2147483647 - 1}, int32_t{2147483647}, 0.1f, -3.5e-20f, 1e30f,
                                      std::string(), std::string("s:i:12"), std::string("line\nbreak \xe2\x82\xb9")};
    for (const auto& value : values) {
        std::string text = LocalStoragePreferenceStore::Encode(value);
        auto back = LocalStoragePreferenceStore::Decode(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, value) << text;
    }
}

// A value needs a known tag and a number that uses up the whole remainder: "i:12x" has a tail,
// "i:99999999999" exceeds the int32 limit of 2147483647, and "12" has no tag.
TEST(WebPreferences, TextOfAnotherFormReadsAsNothing) {
    for (const char* text : {"", "i", "i:", "i:12x", "i:99999999999", "f:", "f:abc", "x:1", "12"})
        EXPECT_FALSE(LocalStoragePreferenceStore::Decode(text)) << text;
}

TEST(WebCredentials, ThePasswordStaysInMemoryAndClearForgetsIt) {
    // Without a page there is no localStorage: the token cannot be kept, and
    // says so, while other secrets live in memory only.
    web::TokenOnlyCredentialStore store("Session_token");
    EXPECT_TRUE(store.Set("User_password", "pw"));
    EXPECT_EQ(store.Get("User_password"), "pw");
    EXPECT_FALSE(store.Set("Session_token", "t")) << "nothing to write it to";
    // The refused token is not kept in memory as a fallback, so a caller that ignored the false
    // from Set still reads nothing.
    EXPECT_FALSE(store.Get("Session_token"));
    store.Clear();
    EXPECT_FALSE(store.Get("User_password"));
}

// Each quote, carriage return or line feed in a name becomes one underscore, so "a\r\nb.png" turns
// into "a__b.png". Left as they were, they could end the quoted parameter early or begin a new
// header line. Fields and text parts share one form; the file part adds a filename and a content
// type.
TEST(WebTransport, MultipartBodyCarriesFieldsThenPartsAndNeutralisesQuotes) {
    auto request = platform::HttpRequest::Post("https://a.example/upload");
    request.AddField("user\"id", "7");
    request.AddTextPart("note", "hi");
    request.AddFilePart("shot", "a\r\nb.png", "image/png", {0x89, 'P', 'N', 'G'});
    std::string body = web::FetchTransport::MultipartBody(request, "B");
    // The comparison is against a C literal, which ends at its first zero byte, so the sample file
    // bytes must not contain one.
    EXPECT_EQ(body,
              "--B\r\nContent-Disposition: form-data; name=\"user_id\"\r\n\r\n7\r\n"
              "--B\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhi\r\n"
              "--B\r\nContent-Disposition: form-data; name=\"shot\"; filename=\"a__b.png\"\r\nContent-Type: image/png\r\n\r\n"
              "\x89PNG\r\n--B--\r\n");
}

// A refused address is reported the same way as a network failure: Start only records it, and the
// callback runs inside Poll. The caller therefore holds the id before any reply arrives, and can
// still cancel.
TEST(WebTransport, AnAddressOtherThanHttpFailsFromPollNotFromStart) {
    web::FetchTransport transport;
    int calls = 0;
    platform::HttpResponse seen;
    auto id = transport.Start(platform::HttpRequest::Picture("file:///etc/passwd"), [&](platform::HttpResponse r) {
        ++calls;
        seen = std::move(r);
    });
    EXPECT_EQ(calls, 0);
    // The refused request counts as in flight until Poll has delivered its failure.
    EXPECT_EQ(transport.InFlight(), 1u);
    transport.Poll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.outcome, platform::HttpOutcome::ConnectionError);
    EXPECT_EQ(transport.InFlight(), 0u);

    auto cancelled = transport.Start(platform::HttpRequest::Get("ftp://a.example/"), [&](platform::HttpResponse) { ++calls; });
    // Cancelling between Start and Poll drops the waiting failure, so the count stays at 1 from
    // the first request.
    transport.Cancel(cancelled);
    transport.Poll();
    EXPECT_EQ(calls, 1) << "no callback after Cancel";
    EXPECT_NE(id, cancelled);
}

TEST(WebHostLinks, TheFragmentIsTheLinkAfterTheScheme) {
    EXPECT_EQ(web::WebHost::LinkOfFragment("payment?status=success&transaction_id=ab"),
              "tablestakes:payment?status=success&transaction_id=ab");
    // An empty fragment gives no link at all, not the bare scheme.
    EXPECT_FALSE(web::WebHost::LinkOfFragment(""));
}

TEST(WebDigests, Sha256AndHmacMatchTheStandardVectors) {
    using platform::Sha256;
    EXPECT_EQ(Sha256::Hex(Sha256::Of("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // This message is 56 bytes long. The padding byte and the 8-byte length no longer fit in the
    // same 64-byte block, so a second block must be processed.
    EXPECT_EQ(Sha256::Hex(Sha256::Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A million bytes is exactly 15625 blocks of 64, so the padding takes a whole block of its
    // own.
    EXPECT_EQ(Sha256::Hex(Sha256::Of(std::string(1000000, 'a'))),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // RFC 4231 cases 2 and 6 (a key longer than the block).
    EXPECT_EQ(Sha256::Hex(Sha256::Hmac("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // The 131-byte key exceeds the 64-byte block, so HMAC first hashes it down to 32 bytes.
    EXPECT_EQ(Sha256::Hex(Sha256::Hmac(std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First")),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(WebFloatChars, TextReadsBackAsTheSameValue) {
    // The list mixes values with no exact binary form, such as 0.1, with the extremes of the
    // range; 5e-324 is the smallest positive double.
    for (double v : {0.1, 1.0 / 3, 1e300, 5e-324, 123456789.125, -0.5}) {
        char buffer[64];
        // The returned pointer is one past the last character and no terminator is written, so the
        // text is always taken as the range from buffer to end.
        auto end = platform::ToChars(buffer, buffer + sizeof buffer, v).ptr;
        double back = 0;
        auto [stop, error] = platform::FromChars(buffer, end, back);
        EXPECT_EQ(error, std::errc());
        EXPECT_EQ(stop, end);
        EXPECT_EQ(back, v) << std::string(buffer, end);
    }
    char buffer[64];
    // A fixed format with precision 3 pads with zeros, so 2.5 becomes "2.500" and not the shortest
    // text.
    auto end = platform::ToChars(buffer, buffer + sizeof buffer, 2.5, std::chars_format::fixed, 3).ptr;
    EXPECT_EQ(std::string(buffer, end), "2.500");
}

// The expected results follow std::from_chars. "1e5" is read whole in general format but stops
// before the "e" in fixed format. In "1e" the exponent has no digits, so only the "1" is taken. A
// leading plus or space is refused, and "1e999" is out of range yet still consumes all five
// characters.
TEST(WebFloatChars, ParsingStopsWhereTheStandardOneDoes) {
    struct Case {
        const char* text;
        std::chars_format format;
        std::errc error;
        size_t taken;
    } cases[] = {
        {"1.5x", std::chars_format::general, std::errc(), 3},
        {"1e5", std::chars_format::fixed, std::errc(), 1},
        {"1e5", std::chars_format::general, std::errc(), 3},
        {"1e", std::chars_format::general, std::errc(), 1},
        {"+1", std::chars_format::general, std::errc::invalid_argument, 0},
        {" 1", std::chars_format::general, std::errc::invalid_argument, 0},
        {".", std::chars_format::general, std::errc::invalid_argument, 0},
        {"1e999", std::chars_format::general, std::errc::result_out_of_range, 5},
    };
    for (const auto& c : cases) {
        double value = 0;
        std::string_view text(c.text);
        auto [stop, error] = platform::FromChars(text.data(), text.data() + text.size(), value, c.format);
        EXPECT_EQ(error, c.error) << c.text;
        // The stop position is compared only when a number was recognised; for invalid input the
        // table's 0 is not checked.
        if (c.error != std::errc::invalid_argument) EXPECT_EQ(size_t(stop - text.data()), c.taken) << c.text;
    }
}

TEST(WebText, WrappedLinesBreakAtSpacesAndStayWithinTheWidth) {
    web::TextRaster text;
    // The fonts are read from these system paths, so the test stops here on a machine without
    // them.
    ASSERT_TRUE(text.Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
    auto one = text.Render("Enter Phone Number and Password", 30, false, 0);
    // The width 0 render above is the one-line reference. Half its width cannot hold the whole
    // sentence, which forces at least one break.
    auto wrapped = text.Render("Enter Phone Number and Password", 30, false, one.w / 2);
    int skip = text.LineSkip(30, false);
    EXPECT_GT(one.w, 0);
    EXPECT_LE(wrapped.w, one.w / 2);
    EXPECT_GE(wrapped.h, one.h + skip) << "at least two lines";
    // A newline starts a new line without any width limit, and the measured height is exactly the
    // line count times the line skip.
    EXPECT_EQ(text.Measure("a\nb", 30, false).y, float(2 * skip));
    auto bold = text.Measure("Table Stakes", 30, true), regular = text.Measure("Table Stakes", 30, false);
    EXPECT_GT(bold.x, regular.x) << "bold is wider";
}

TEST(WebRooms, TheHubIsTheSocketPathOfTheBaseAddressInTheSameSecurity) {
    struct Case {
        const char* base;
        const char* hub;
    };
    // http maps to ws and https to wss, while host, port and path are kept. A missing final slash
    // is supplied before "socket", so both forms of the play address give the same hub. Another
    // scheme, an empty host or an empty base gives an empty address.
    const Case cases[] = {
        {"http://127.0.0.1:8080/", "ws://127.0.0.1:8080/socket"},
        {"https://play.example.test/", "wss://play.example.test/socket"},
        {"https://play.example.test", "wss://play.example.test/socket"},
        {"https://host.test/game/", "wss://host.test/game/socket"},
        {"ftp://host.test/", ""},
        {"http:///socket", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(web::WebSocketRoomLink::HubAddress(c.base), c.hub) << c.base;
}

} // namespace
