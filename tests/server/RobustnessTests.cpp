/*
 * Sends broken, oversized and oddly encoded HTTP requests to a running server and checks how each
 * is answered. Raw requests go through SendRaw so that their framing can be wrong, while the form
 * posts use the harness's helpers. A test that needs other limits calls Restart with a changed
 * config before its first request. Health and database checks then show what a refused request
 * left behind.
 */
#include <gtest/gtest.h>

#include "ServerHarness.h"

namespace servertest {
namespace {

using Robustness = ServerHarness;

std::string WithBody(const std::string& contentType, const std::string& body)
{
    // Content-Length is taken from the body itself, so the framing is right and only the body or
    // its type can be at fault.
    return "POST /Auth/send_otp HTTP/1.1\r\nContent-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size())
         + "\r\n\r\n" + body;
}

TEST_F(Robustness, MalformedRequestsNeverTakeTheServerDown)
{
    // Requests that stop short are answered when the read times out.
    Restart([](gameserver::ServerConfig& c) { c.readTimeoutSeconds = 1; });
    // The binary case passes its length because a plain C string would end at the leading zero
    // byte; 16 covers the 15 bytes written and the closing zero.
    const std::string cases[] = {
        "garbage\r\n\r\n",
        std::string("\x00\xff\xfe\x01 binary\r\n\r\n", 16),
        "GET\r\n\r\n",
        "POST /wallet HTTP/1.1\r\nContent-Length: 100\r\n\r\nphone=1",
        "POST /wallet HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
        "POST /wallet HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
        "POST /wallet HTTP/1.1\r\nX-Long: " + std::string(100000, 'a') + "\r\n\r\n",
        "POST /Auth/send_otp HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nphone\r\n",
        WithBody("application/x-www-form-urlencoded", "phone=%ZZ%"),
        WithBody("multipart/form-data; boundary=xx", "--xx\r\nbroken\r\n\r\n"),
        WithBody("multipart/form-data", "--xx\r\n\r\n--xx--"),
        "POST /user/%00profile HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
        "POST /" + std::string(20000, 'p') + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
    };
    for (const auto& request : cases) {
        HttpReply reply = SendRaw(port, request);
        // Status 0 and codes from 400 up pass without a look at the JSON; a lower status passes
        // only if the JSON says error.
        EXPECT_TRUE(reply.status == 0 || reply.status >= 400 || reply.json.value("status", "") == "error")
            << request.substr(0, 60) << " got " << reply.status << " " << reply.body;
        HttpReply health = Get("health");
        // ASSERT ends the test here, since once the health check fails the later cases would tell
        // nothing new.
        ASSERT_EQ(health.status, 200) << "after " << request.substr(0, 60);
        EXPECT_EQ(health.body, "ok");
    }
}

TEST_F(Robustness, OversizedBodiesAreRefused)
{
    Restart([](gameserver::ServerConfig& c) { c.maxBodyBytes = 1024; });
    // The padding alone is four times the 1024-byte limit.
    HttpReply reply = Post("Auth/send_otp", {{"phone", "9800000001"}, {"padding", std::string(4096, 'x')}});
    EXPECT_EQ(reply.status, 413);
    EXPECT_EQ(reply.json.value("status", ""), "error");
    EXPECT_EQ(reply.json.value("message", ""), "The request is too large");
    // No row means that no code was issued before the refusal.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM otp_codes"), "0");
}

TEST_F(Robustness, FieldsAreReadFromFormsOnly)
{
    struct Case {
        const char* what;
        std::string contentType, body, message;  // empty message: accepted
    };
    const Case cases[] = {
        {"a JSON body", "application/json", R"({"phone":"9800000001"})", "Missing field: phone"},
        {"a multipart form", "multipart/form-data; boundary=XyZ",
         "--XyZ\r\nContent-Disposition: form-data; name=\"phone\"\r\n\r\n9800000002\r\n--XyZ--\r\n", ""},
        {"a file part is not a field", "multipart/form-data; boundary=XyZ",
         "--XyZ\r\nContent-Disposition: form-data; name=\"phone\"; filename=\"image.png\"\r\nContent-Type: image/png\r\n\r\n"
         "9800000003\r\n--XyZ--\r\n",
         "Missing field: phone"},
        {"a repeated field counts once", "application/x-www-form-urlencoded", "phone=9800000004&phone=abc", ""},
        {"an over-long password", "application/x-www-form-urlencoded",
         "phone=9800000005&password=" + std::string(200, 'p'), "Enter the OTP sent to your phone"},
    };
    // The label chooses the path: only the over-long password goes to Auth/register, so its label
    // in the table and the text here must change together.
    for (const auto& c : cases) {
        std::string path = std::string(c.what) == "an over-long password" ? "Auth/register" : "Auth/send_otp";
        HttpReply reply = PostWithHeaders(path, c.body, "Content-Type: " + c.contentType + "\r\n");
        if (c.message.empty()) {
            EXPECT_EQ(reply.json.value("status", ""), "success") << c.what << ": " << reply.body;
        } else if (path == "Auth/register") {
            EXPECT_EQ(reply.json.value("message", ""), "Password is too long") << c.what;
        } else {
            EXPECT_EQ(reply.json.value("message", ""), c.message) << c.what;
        }
    }
}

}  // namespace
}  // namespace servertest
