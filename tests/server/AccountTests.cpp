/*
 * Drives the account endpoints over HTTP and checks registration, login, passwords, one-time
 * codes, phone binding and the player's profile. Tests post form fields through the ServerHarness
 * fixture, judge the JSON reply by its status and message, and often query the database to see
 * what was or was not stored. The usual path is RequestCode for a phone, a registration or reset
 * that spends the code, then Login for the token that later calls carry. Expiry and rate limits
 * are reached by moving the test clock with Advance, not by waiting. Tests that need other
 * settings call Restart with a function that edits the configuration.
 */
#include <gtest/gtest.h>

#include "ServerHarness.h"

namespace servertest {
namespace {

using AccountFlow = ServerHarness;

// Both texts are compared whole with the server's message, so a change of wording there has to be
// made here too.
constexpr const char* kWeakPassword = "This password is too easy to guess, please choose another";
constexpr const char* kBadName = "Name may hold only letters, digits, spaces and . , ' - & ( )";

std::string StatusOf(const HttpReply& reply) { return reply.json.value("status", "<none>"); }
std::string MessageOf(const HttpReply& reply) { return reply.json.value("message", "<none>"); }

TEST_F(AccountFlow, CodeRegisterLoginLogout)
{
    std::string code = RequestCode("9811122233");
    // The size is asserted first because find_first_not_of also returns npos for an empty string,
    // so the digit check alone would pass without a code.
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);

    HttpReply registered = Post("Auth/register", {{"name", "Asha"}, {"phone", "9811122233"}, {"password", "Secret-one-1"},
                                                  {"invite_code", ""}, {"otp", code}});
    EXPECT_EQ(StatusOf(registered), "success") << registered.body;

    HttpReply login = Login("9811122233", "Secret-one-1");
    ASSERT_EQ(StatusOf(login), "success") << login.body;
    const auto& data = login.json["data"];
    std::string id = data.value("id", "");
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << "id must be decimal text";
    EXPECT_EQ(data.value("name", ""), "Asha");
    // The default of -1 is neither bound (1) nor unbound (0), so a missing field fails here and
    // does not pass as 0.
    EXPECT_EQ(data.value("is_bounded", -1), 0);
    for (const char* key : {"bank_name", "bank_acc", "bank_ifsc"})
        EXPECT_EQ(data.value(key, "<none>"), "") << key;
    std::string token = login.json.value("token", "");
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM sessions"), "1");
    // PostgreSQL's encode writes lower-case hex and SQLite's hex writes upper-case. The token is
    // folded to the same case, so a count of 0 means that the raw token is not stored, not merely
    // that the letters differ in case.
    std::string storedAsToken = OnPostgres() ? "encode(token_hash, 'hex') = lower('" + token + "')"
                                             : "hex(token_hash) = upper('" + token + "')";
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM sessions WHERE " + storedAsToken), "0")
        << "tokens are stored as digests only";
    // The LIKE pattern matches the prefix of an encoded Argon2id hash. The count is 1 only if the
    // row exists and its password went through that hash.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM users WHERE phone = '9811122233' AND password_hash LIKE '$argon2id$%'"), "1");

    // The token has to work before the logout, otherwise the refusal afterwards would prove
    // nothing about logging out.
    EXPECT_EQ(StatusOf(Post("wallet", {{"phone", "9811122233"}}, token)), "success");
    HttpReply logout = Post("user/logout", {{"phone", "9811122233"}}, token);
    EXPECT_EQ(StatusOf(logout), "success") << logout.body;
    HttpReply afterLogout = Post("wallet", {{"phone", "9811122233"}}, token);
    EXPECT_EQ(MessageOf(afterLogout), "Session expired, please log in again");

    EXPECT_EQ(StatusOf(Login("9811122233", "Secret-one-1")), "success") << "logging out leaves the account usable";
}

TEST_F(AccountFlow, ChangingThePasswordChecksTheOldOneKeepsThisSessionAndEndsTheOthers)
{
    auto [id, token] = NewPlayer("9811122244", "Secret-one-1");
    // A second login opens a second session beside the first. It is the one that the password
    // change must end, while the session making the change goes on.
    std::string other = Login("9811122244", "Secret-one-1").json.value("token", "");
    ASSERT_FALSE(other.empty());
    // The three arguments are the old password, the new one and the session token to send, so each
    // call below can spoil just one of them.
    auto change = [&](const std::string& old, const std::string& next, const std::string& with) {
        return Post("user/change_password", {{"phone", "9811122244"}, {"old_password", old}, {"password", next}}, with);
    };
    struct Case {
        std::string old, next, message;
    };
    // Each row must leave the password at Secret-one-1, because the successful change further down
    // still gives that as the old password. An empty message means that only the error status is
    // checked.
    const Case refused[] = {
        {"Wrong-one-1", "Secret-two-2", "The current password is not right"},
        {"Secret-one-1", "Secret-one-1", "Choose a password you have not used here"},
        {"Secret-one-1", "abc", ""},  // the registration's rules
        {"", "Secret-two-2", "Missing field: old_password"},
    };
    for (const Case& c : refused) {
        HttpReply reply = change(c.old, c.next, token);
        EXPECT_EQ(StatusOf(reply), "error") << c.next << ": " << reply.body;
        if (!c.message.empty()) {
            EXPECT_EQ(MessageOf(reply), c.message);
        }
    }
    // Both passwords are acceptable here, so the refusal can only come from the token.
    EXPECT_EQ(MessageOf(change("Secret-one-1", "Secret-two-2", "not-a-token")), "Session expired, please log in again");

    HttpReply changed = change("Secret-one-1", "Secret-two-2", token);
    ASSERT_EQ(StatusOf(changed), "success") << changed.body;
    EXPECT_EQ(StatusOf(Post("wallet", {{"phone", "9811122244"}}, token)), "success") << "this session goes on";
    // The other session is tried after the change has succeeded and gets the same message as an
    // expired one, so a client needs no separate case for it.
    EXPECT_EQ(MessageOf(Post("wallet", {{"phone", "9811122244"}}, other)), "Session expired, please log in again");
    EXPECT_EQ(MessageOf(Login("9811122244", "Secret-one-1")), "Invalid phone number or password");
    EXPECT_EQ(StatusOf(Login("9811122244", "Secret-two-2")), "success");
}

TEST_F(AccountFlow, DevelopmentConsoleShowsCodesButNoPasswords)
{
    // Without a program to hand them to, development codes go to the console.
    ::testing::internal::CaptureStderr();
    // The restart happens inside the capture, so what the server prints while starting is caught
    // as well. Googletest allows one stderr capture at a time, so each CaptureStderr is closed by
    // GetCapturedStderr before the next.
    Restart([](gameserver::ServerConfig& c) {
        c.quiet = false;
        c.deliverSms = nullptr;
    });
    HttpReply sent = Post("Auth/send_otp", {{"phone", "9811122244"}});
    std::string console = ::testing::internal::GetCapturedStderr();
    // The number is masked to its first two and last two digits: 9811122244 is printed as
    // 98******44.
    const std::string prefix = "SMS to 98******44: Table Stakes: ";
    auto line = console.find(prefix);
    ASSERT_NE(line, std::string::npos) << console;
    // The code is the six characters right after the prefix. The next 13 characters are compared
    // with " is your code", which is 13 long, so a longer or shorter code would shift the text and
    // fail.
    std::string code = console.substr(line + prefix.size(), 6);
    EXPECT_EQ(console.substr(line + prefix.size() + 6, 13), " is your code");
    EXPECT_EQ(sent.json.value("OTP", "<none>"), "") << "the reply carries no code unless otp_in_reply asks for it";
    ::testing::internal::CaptureStderr();
    HttpReply registered = Post("Auth/register", {{"phone", "9811122244"}, {"password", "Hunter-22x"}, {"otp", code}});
    EXPECT_EQ(StatusOf(registered), "success") << registered.body;
    EXPECT_EQ(StatusOf(Login("9811122244", "Hunter-22x")), "success");
    // The server is destroyed before the captured text is read, so that output written during
    // shutdown is searched for the password too.
    server.reset();
    console = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(console.find("Hunter-22x"), std::string::npos) << "a player's password reached the console";

    ::testing::internal::CaptureStderr();
    // Outside development mode a code is not printed as a fallback: the request fails, and the
    // console shows no message text. The startup warning names the demo player's phone but must
    // not repeat the password.
    Restart([](gameserver::ServerConfig& c) { c.developmentMode = false; });
    HttpReply unsent = Post("Auth/send_otp", {{"phone", "9811122255"}});
    server.reset();
    console = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(MessageOf(unsent), "The OTP could not be sent, please try again later") << "no gateway is configured";
    EXPECT_EQ(console.find("Table Stakes:"), std::string::npos) << console;
    EXPECT_EQ(console.find("demo1234"), std::string::npos) << console;
    EXPECT_NE(console.find("demo player 9000000001 still has the development password"), std::string::npos) << console;
}

TEST_F(AccountFlow, DevelopmentSmsAreReadBackAfterTheLastSeenAndOnlyInDevelopment)
{
    // Two different phones are used, so the second request does not run into the 60-second wait
    // that applies to one phone.
    RequestCode("9811122266");
    RequestCode("9811122277");
    // Asking after 0 returns both messages, so sequence numbers start above 0 and a client that
    // has seen nothing can begin with 0.
    HttpReply all = Post("dev/sms", {{"after", "0"}});
    ASSERT_EQ(StatusOf(all), "success") << all.body;
    const auto& messages = all.json["messages"];
    ASSERT_EQ(messages.size(), 2u) << all.body;
    EXPECT_EQ(messages[0].value("phone", ""), "98******66") << "masked, as on the console";
    EXPECT_NE(messages[1].value("text", "").find(" is your code"), std::string::npos);
    std::int64_t first = messages[0].value("seq", std::int64_t{0});
    // The bound is exclusive: passing the first message's own number returns just the second, so a
    // client can hand back the last number it saw without getting that message again.
    HttpReply newer = Post("dev/sms", {{"after", std::to_string(first)}});
    ASSERT_EQ(newer.json["messages"].size(), 1u) << newer.body;
    EXPECT_EQ(newer.json["messages"][0].value("phone", ""), "98******77");
    EXPECT_EQ(MessageOf(Post("dev/sms", {{"after", "-1"}})), "after must be a sequence number");

    Restart([](gameserver::ServerConfig& c) { c.developmentMode = false; });
    EXPECT_EQ(MessageOf(Post("dev/sms", {})), "This feature is not available");
}

TEST_F(AccountFlow, LoginRefusals)
{
    struct Case {
        const char* what;
        std::string phone, password, authorization, message;
    };
    // The app credential is checked besides the player's password. Rows that test phone or
    // password use this good one, so that their refusal has a single cause.
    std::string good = "Basic " + BasicCredential(gameserver::kDevelopmentLoginCredential);
    // A wrong password and an unknown phone share one message, so the login reply does not tell
    // which of the two was wrong.
    const Case cases[] = {
        {"wrong password", kDemoPhone, "demo12345", good, "Invalid phone number or password"},
        {"unknown phone", "9999999999", kDemoPassword, good, "Invalid phone number or password"},
        {"short phone", "90000", kDemoPassword, good, "Enter a 10-digit phone number"},
        {"no password", kDemoPhone, "", good, "Missing field: password"},
        {"wrong app credential", kDemoPhone, kDemoPassword, "Basic " + BasicCredential("client:other"),
         "This app is not allowed to sign in; please update it"},
        {"no credential", kDemoPhone, kDemoPassword, "", "This app is not allowed to sign in; please update it"},
        {"not Base64", kDemoPhone, kDemoPassword, "Basic !!!", "This app is not allowed to sign in; please update it"},
    };
    for (const auto& c : cases) {
        std::string headers = "Content-Type: application/x-www-form-urlencoded\r\n";
        // An empty entry leaves the header out altogether, which is a different case from sending
        // a header with a bad value.
        if (!c.authorization.empty())
            headers += "Authorization: " + c.authorization + "\r\n";
        HttpReply reply = PostWithHeaders("auth/login", UrlEncode({{"phone", c.phone}, {"password", c.password}}), headers);
        // Refusals come back as HTTP 200 with the error in the JSON body, so clients have to read
        // the status field and not the HTTP code.
        EXPECT_EQ(reply.status, 200) << c.what;
        EXPECT_EQ(StatusOf(reply), "error") << c.what;
        EXPECT_EQ(MessageOf(reply), c.message) << c.what;
        EXPECT_FALSE(reply.json.contains("token")) << c.what;
    }
    // Counted after the whole loop: not one of the refused logins may have left a session row
    // behind.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM sessions"), "0");
}

TEST_F(AccountFlow, CodesAreCheckedSpentAndExpire)
{
    struct Case {
        const char* what;
        // The preparation runs on the fixture with the case's phone and returns the code that the
        // shared registration below will send, so each row differs only in how that code came
        // about.
        std::function<std::string(AccountFlow&, const std::string& phone)> prepare;  // returns the code to send
        std::string message;
    };
    // Gives a well-formed code that is sure to be wrong: 000000, or 111111 when the real code
    // happens to be 000000.
    auto other = [](const std::string& code) { return std::string(code == "000000" ? "111111" : "000000"); };
    const Case cases[] = {
        {"wrong code", [&](AccountFlow& t, const std::string& phone) { return other(t.RequestCode(phone)); },
         "Incorrect OTP"},
        {"no code sent", [](AccountFlow& t, const std::string& phone) {
             // A code does exist for this phone, but an empty one is sent, so the message is about
             // the empty field and not about a missing request.
             t.RequestCode(phone);
             return std::string();
         },
         "Enter the OTP sent to your phone"},
        {"code of another phone", [](AccountFlow& t, const std::string&) { return t.RequestCode("9822200099"); },
         "Request an OTP for this phone number first"},
        {"expired code",
         [](AccountFlow& t, const std::string& phone) {
             std::string code = t.RequestCode(phone);
             // The limit is exclusive: at exactly 300 seconds the code has already expired.
             t.Advance(5 * 60);
             return code;
         },
         "The OTP has expired, please request a new one"},
        {"reused code",
         [](AccountFlow& t, const std::string& phone) {
             std::string code = t.RequestCode(phone);
             auto first = t.Post("Auth/register", {{"phone", phone}, {"password", "Secret-one-1"}, {"otp", code}});
             EXPECT_EQ(first.json.value("status", ""), "success") << first.body;
             // The account made with the code is removed again. Otherwise the phone would count as
             // registered, and the final check for no user row would fail as well.
             t.ExecSql("DELETE FROM users WHERE phone = '" + phone + "'");
             return code;
         },
         "The OTP was already used, please request a new one"},
        {"superseded code",
         [](AccountFlow& t, const std::string& phone) {
             std::string code = t.RequestCode(phone);
             // A new code for the same phone is allowed only after 60 seconds. The second request
             // replaces the first code, which then counts as simply incorrect although it has not
             // yet expired.
             t.Advance(60);
             t.RequestCode(phone);
             return code;
         },
         "Incorrect OTP"},
        {"five wrong guesses void the code",
         [&](AccountFlow& t, const std::string& phone) {
             std::string code = t.RequestCode(phone);
             // The five wrong attempts use up the code, so the correct one returned below is
             // refused on the sixth try.
             for (int i = 0; i < 5; ++i)
                 t.Post("Auth/register", {{"phone", phone}, {"password", "Secret-one-1"}, {"otp", other(code)}});
             return code;
         },
         "Too many wrong attempts, please request a new OTP"},
    };
    // The two-digit index completes a ten-digit phone, 9822200010 for the first case. A phone for
    // each case keeps attempts and request limits apart, and the indexes stay well below the 99
    // used as the other phone.
    int index = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string phone = "98222000" + std::to_string(index++);
        std::string code = c.prepare(*this, phone);
        HttpReply reply = Post("Auth/register", {{"name", "X"}, {"phone", phone}, {"password", "Secret-one-1"},
                                                 {"invite_code", ""}, {"otp", code}});
        EXPECT_EQ(StatusOf(reply), "error");
        EXPECT_EQ(MessageOf(reply), c.message);
        EXPECT_EQ(QueryText("SELECT COUNT(*) FROM users WHERE phone = '" + phone + "'"), "0") << "nothing half-written";
    }
}

TEST_F(AccountFlow, CodeRequestsAreRateLimitedPerPhone)
{
    RequestCode("9833300001");
    HttpReply tooSoon = Post("Auth/send_otp", {{"phone", "9833300001"}});
    EXPECT_EQ(StatusOf(tooSoon), "error");
    EXPECT_EQ(MessageOf(tooSoon), "Please wait 60 seconds before requesting another OTP");
    EXPECT_EQ(tooSoon.json.value("OTP", "<none>"), "") << "a refusal carries no code";
    EXPECT_EQ(StatusOf(Post("Auth/send_otp", {{"phone", "9833300002"}})), "success") << "limits are per phone";

    // The message counts down the remainder: 59 of the 60 seconds have passed, so 1 is left.
    Advance(59);
    EXPECT_EQ(MessageOf(Post("Auth/send_otp", {{"phone", "9833300001"}})),
              "Please wait 1 seconds before requesting another OTP");
    // With the first code at second 0, these four are sent at 119, 179, 239 and 299, which makes
    // five. The request at 359 has waited long enough but is refused on the count.
    for (int sent = 1; sent < 5; ++sent) {
        Advance(60);
        EXPECT_EQ(StatusOf(Post("Auth/send_otp", {{"phone", "9833300001"}})), "success") << "code " << sent + 1;
    }
    Advance(60);
    EXPECT_EQ(MessageOf(Post("Auth/send_otp", {{"phone", "9833300001"}})),
              "Too many OTP requests for this phone number, please try again later");
    // This moves the clock to second 3959, by which time even the last accepted code, from second
    // 299, is more than an hour old.
    Advance(3600);
    EXPECT_EQ(StatusOf(Post("Auth/send_otp", {{"phone", "9833300001"}})), "success");
}

TEST_F(AccountFlow, RegistrationRules)
{
    struct Case {
        const char* what;
        Fields fields;
        std::string message;  // empty: accepted
    };
    // Each refused row breaks one rule. The row that registers 9844400001 comes after the refused
    // rows with that phone, since an earlier success would turn their messages into "already
    // registered".
    const Case cases[] = {
        {"nine-digit phone", {{"phone", "984440000"}, {"password", "Secret-one-1"}}, "Enter a 10-digit phone number"},
        {"letters in phone", {{"phone", "98444000ab"}, {"password", "Secret-one-1"}}, "Enter a 10-digit phone number"},
        {"missing phone", {{"password", "Secret-one-1"}}, "Missing field: phone"},
        {"seven-character password", {{"phone", "9844400001"}, {"password", "Kq7!mZp"}}, "Password must be at least 8 characters"},
        {"dictionary password", {{"phone", "9844400001"}, {"password", "password"}}, kWeakPassword},
        {"repeated characters", {{"phone", "9844400001"}, {"password", "aaaaaaaa"}}, kWeakPassword},
        {"digit run", {{"phone", "9844400001"}, {"password", "12345678"}}, kWeakPassword},
        {"name too long", {{"phone", "9844400001"}, {"password", "Secret-one-1"}, {"name", std::string(41, 'n')}}, "Name is too long"},
        {"name not UTF-8", {{"phone", "9844400001"}, {"password", "Secret-one-1"}, {"name", "\xC3\x28"}}, kBadName},
        {"markup in name", {{"phone", "9844400001"}, {"password", "Secret-one-1"}, {"name", "<b>Asha</b>"}}, kBadName},
        {"control character in name", {{"phone", "9844400001"}, {"password", "Secret-one-1"}, {"name", "As\x07ha"}}, kBadName},
        {"right-to-left override in name", {{"phone", "9844400001"}, {"password", "Secret-one-1"}, {"name", "Asha\xE2\x80\xAEnmi"}},
         kBadName},
        {"registered phone", {{"phone", kDemoPhone}, {"password", "Secret-one-1"}}, "This phone number is already registered"},
        {"empty name and invite code", {{"phone", "9844400001"}, {"password", "Secret-one-1"}, {"name", ""}, {"invite_code", ""}}, ""},
        {"multi-byte name of 40 characters", {{"phone", "9844400002"}, {"password", "Secret-one-1"}, {"name", [] {
             // Forty letters of three bytes make 120 bytes and are accepted, while 41 plain
             // letters are refused above: the limit counts characters, not bytes.
             std::string name;
             for (int i = 0; i < 40; ++i)
                 name += "\xE0\xA4\x85";  // a Devanagari letter
             return name;
         }()}},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Ten rows share one phone, and each requests a code. An hour between rows keeps both the
        // 60-second wait and the limit of five codes out of the way.
        Advance(3600);
        Fields fields = c.fields;
        // The loop walks the case's own list while the code is appended to the copy, because
        // appending to the list being walked could invalidate its iterators. Malformed phones get
        // no code, yet the phone message is expected, so the phone is checked before the code.
        for (const auto& [name, value] : c.fields)
            if (name == "phone" && value.size() == 10 && value.find_first_not_of("0123456789") == std::string::npos)
                fields.emplace_back("otp", RequestCode(value));
        HttpReply reply = Post("Auth/register", fields);
        if (c.message.empty()) {
            EXPECT_EQ(StatusOf(reply), "success") << reply.body;
        } else {
            EXPECT_EQ(StatusOf(reply), "error");
            EXPECT_EQ(MessageOf(reply), c.message);
        }
    }
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM users"), "3") << "the demo player and the two accepted cases";
}

TEST_F(AccountFlow, InviteCodeTiesTheNewPlayerToTheInviter)
{
    std::string demoId = QueryText("SELECT id FROM users WHERE phone = '9000000001'");
    std::string inviteCode = QueryText("SELECT invite_code FROM users WHERE id = " + demoId);
    ASSERT_EQ(inviteCode.size(), 8u);
    // The unknown code has eight characters like a real one, so it is the lookup that fails and
    // not a length check. That registration must still succeed, with no inviter recorded.
    for (auto [phone, code] : {std::pair{"9855500001", inviteCode}, std::pair{"9855500002", std::string("NOSUCH99")}}) {
        HttpReply reply = Post("Auth/register", {{"phone", phone}, {"password", "Secret-one-1"}, {"invite_code", code},
                                                 {"otp", RequestCode(phone)}});
        EXPECT_EQ(StatusOf(reply), "success") << reply.body;
    }
    EXPECT_EQ(QueryText("SELECT invited_by FROM users WHERE phone = '9855500001'"), demoId);
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM users WHERE phone = '9855500002' AND invited_by IS NULL"), "1")
        << "an unknown invite code is ignored";
}

TEST_F(AccountFlow, PasswordResetNeedsCodeAndEndsOldSessions)
{
    std::string oldToken = Login(kDemoPhone, kDemoPassword).json.value("token", "");
    ASSERT_FALSE(oldToken.empty());

    // No code was ever requested for this phone, yet the reply is about the account, so the
    // account is looked up before the code is checked.
    HttpReply noAccount = Post("user/forgot_pass", {{"phone", "9866600001"}, {"password", "New-pass-9x"}, {"otp", "123456"}});
    EXPECT_EQ(MessageOf(noAccount), "No account uses this phone number");

    HttpReply reset = Post("user/forgot_pass", {{"phone", kDemoPhone}, {"password", "New-pass-9x"}, {"otp", RequestCode(kDemoPhone)}});
    EXPECT_EQ(StatusOf(reset), "success") << reset.body;
    EXPECT_EQ(MessageOf(Login(kDemoPhone, kDemoPassword)), "Invalid phone number or password");
    EXPECT_EQ(StatusOf(Login(kDemoPhone, "New-pass-9x")), "success");
    // The old session is tried after the new login, which shows that signing in again does not
    // bring it back.
    EXPECT_EQ(MessageOf(Post("wallet", {{"phone", kDemoPhone}}, oldToken)), "Session expired, please log in again");
}

TEST_F(AccountFlow, CodesCanBeMadeOptional)
{
    // With the setting off, leaving the code out is accepted. A code that is sent anyway is still
    // checked, so a client cannot pass an invented one.
    Restart([](gameserver::ServerConfig& c) { c.requireOtp = false; });
    EXPECT_EQ(StatusOf(Post("Auth/register", {{"phone", "9877700001"}, {"password", "Secret-one-1"}})), "success");
    HttpReply wrong = Post("Auth/register", {{"phone", "9877700002"}, {"password", "Secret-one-1"}, {"otp", "123456"}});
    EXPECT_EQ(MessageOf(wrong), "Request an OTP for this phone number first") << "a code that is sent is still checked";
}

TEST_F(AccountFlow, PhoneBindingIsReportedAtTheNextLogin)
{
    std::string token = Login(kDemoPhone, kDemoPassword).json.value("token", "");
    Fields bind = {{"phone", kDemoPhone}, {"fcmid", "918273"}, {"deviceid", "0123456789abcdef0123456789abcdef"}};
    // Neither a token nor a code is sent here. The session message shows that the session is
    // checked before the code is missed.
    EXPECT_EQ(MessageOf(Post("Auth/bound_number", bind)), "Session expired, please log in again");
    bind.emplace_back("otp", RequestCode(kDemoPhone));
    HttpReply bound = Post("Auth/bound_number", bind, token);
    EXPECT_EQ(StatusOf(bound), "success") << bound.body;
    EXPECT_EQ(Login(kDemoPhone, kDemoPassword).json["data"].value("is_bounded", -1), 1);
    EXPECT_EQ(QueryText("SELECT device_id FROM users WHERE phone = '9000000001'"), "0123456789abcdef0123456789abcdef");
}

TEST_F(AccountFlow, ProfileUpdateIsValidatedAndShownAtLogin)
{
    HttpReply login = Login(kDemoPhone, kDemoPassword);
    std::string id = login.json["data"].value("id", "");
    std::string token = login.json.value("token", "");
    // The bank code is sent partly in lower case and expected back as EXMP0001234, so it is stored
    // in upper case.
    Fields good = {{"userid", id},          {"name", "Demo Renamed"}, {"upi_id", "demo.player@okbank"},
                   {"bank_acc", "123456789012"}, {"bank_name", "Example Bank"}, {"bank_ifsc", "exmp0001234"}};
    struct Case {
        const char* field;
        std::string value, message;
    };
    // Each value misses one rule: 12345 is shorter than 9 digits, EXMP1001234 has the right length
    // but lacks the zero in fifth place, and twenty nines do not fit a 64-bit number.
    const Case bad[] = {
        {"name", "   ", "Enter Name"},
        {"upi_id", "no-at-sign", "Enter a valid UPI ID (name@bank)"},
        {"bank_acc", "12345", "Account number must be 9 to 18 digits"},
        {"bank_ifsc", "EXMP1001234", "Enter a valid 11-character IFSC code"},
        {"userid", "12x", "User id must be a number"},
        {"userid", "99999999999999999999", "User id is too long"},
    };
    for (const auto& c : bad) {
        Fields fields = good;
        // The bad value replaces its field in a copy of the good set, so the other fields stay
        // valid and the message can be traced to this one.
        for (auto& [name, value] : fields)
            if (name == c.field)
                value = c.value;
        EXPECT_EQ(MessageOf(Post("user/profile", fields, token)), c.message) << c.field << "=" << c.value;
    }
    HttpReply updated = Post("user/profile", good, token);
    EXPECT_EQ(StatusOf(updated), "success") << updated.body;
    HttpReply again = Login(kDemoPhone, kDemoPassword);
    ASSERT_EQ(StatusOf(again), "success") << again.body;
    const auto& data = again.json["data"];
    EXPECT_EQ(data.value("name", ""), "Demo Renamed");
    EXPECT_EQ(data.value("bank_name", ""), "Example Bank");
    EXPECT_EQ(data.value("bank_acc", ""), "123456789012");
    EXPECT_EQ(data.value("bank_ifsc", ""), "EXMP0001234");
    // The UPI ID is read from the wallet reply. The first token is used although a second login
    // has happened since, so a new login does not end earlier sessions.
    EXPECT_EQ(Post("wallet", {{"phone", kDemoPhone}}, token).json.value("upi_id", ""), "demo.player@okbank");
}

}  // namespace
}  // namespace servertest
