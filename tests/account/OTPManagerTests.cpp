/*
 * Runs three code-request forms (registration, reset and binding) in one scene with simulated
 * frames, and checks that they share a single 60-second countdown and the replies to code
 * requests. A click sends the phone number and starts the countdown, which swaps the request
 * button for the timer button on the forms. Replies then reach the forms that are active. Time
 * moves only when a test calls Frame or RunFor, so a test must step past the countdown before it
 * can make another request.
 */
#include "AccountFixture.h"

#include <gtest/gtest.h>

namespace accounttest {
namespace {

struct CodeScene : AccountFixture {
    CodeScene() { BuildScene(); }
};

TEST(OTPManager, CountdownShowsSixtyThenCountsDownAndTheButtonReturnsAfterSixtySeconds) {
    CodeScene f;
    f.registration.phone->SetText("9811122233");
    Click(f.registration.otpBtn);
    EXPECT_TRUE(OTPManager::startTimer);
    EXPECT_FALSE(f.registration.otpBtn->ActiveSelf());
    EXPECT_TRUE(f.registration.timeBtn->ActiveSelf());

    // The clicked form has already swapped its buttons, but the timers and the sent request are
    // checked only after a first frame has run.
    f.engine.Frame(1.0 / 60);
    for (Text* timer : {f.registration.timer, f.reset.timer, f.binding.timer}) EXPECT_EQ(timer->text, "60");
    auto sent = f.SentTo(GameAPIs::getOtpAPi);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(AccountFixture::FieldsOf(*sent[0]),
              (std::vector<std::pair<std::string, std::string>>{{"phone", "9811122233"}}));

    // The label rounds to the nearest second. After 61 frames 58.98 s are left and it shows 59; at
    // 59.52 s the remaining 0.48 s already shows 0 while the button is still blocked.
    f.RunFor(1.0);
    EXPECT_EQ(f.registration.timer->text, "59");
    f.RunFor(58.5);  // 59.52 s in
    EXPECT_EQ(f.registration.timer->text, "0");
    EXPECT_FALSE(f.registration.otpBtn->ActiveSelf()) << "the button came back before 60 s";

    std::string lastShown;
    int frames = 0;
    // About 29 frames remain here. The cap of 120 keeps a countdown that never stops from hanging
    // the test.
    while (OTPManager::startTimer && frames < 120) {
        lastShown = f.registration.timer->text;
        f.engine.Frame(1.0 / 60);
        ++frames;
    }
    ASSERT_FALSE(OTPManager::startTimer);
    EXPECT_EQ(f.registration.timer->text, "0") << "the countdown must end on 0, not -0 or a new 60";
    EXPECT_EQ(lastShown, "0");
    EXPECT_FLOAT_EQ(f.otp->remaingTime, 60.0f);
    // 3571 is the 1 + 60 + 3510 frames already run; one frame of slack covers rounding in the
    // summed frame times.
    EXPECT_NEAR(3571 + frames, 3600, 1) << "60 s of 1/60 s frames";
    f.engine.Frame(1.0 / 60);
    for (const CodeForm* form : {&f.registration, &f.reset, &f.binding}) {
        EXPECT_TRUE(form->otpBtn->ActiveSelf());
        EXPECT_FALSE(form->timeBtn->ActiveSelf());
    }
}

TEST(OTPManager, ASecondRequestIsBlockedFromEveryFormUntilTheCountdownEnds) {
    CodeScene f;
    for (const CodeForm* form : {&f.registration, &f.reset, &f.binding}) form->phone->SetText("9811122233");
    Click(f.registration.otpBtn);
    f.engine.Frame(1.0 / 60);
    for (const CodeForm* form : {&f.reset, &f.binding}) {
        EXPECT_FALSE(form->otpBtn->ActiveSelf());
        EXPECT_TRUE(form->timeBtn->ActiveSelf());
        Click(form->otpBtn);  // a press that reaches a hidden button anyway
    }
    // These clicks fall inside the countdown, which stands at about 59.52 s after the next run, so
    // just the first request may have gone out.
    Click(f.registration.otpBtn);
    f.RunFor(59.5);
    EXPECT_EQ(f.SentTo(GameAPIs::getOtpAPi).size(), 1u);

    f.RunFor(1.0);
    ASSERT_TRUE(f.reset.otpBtn->ActiveSelf());
    Click(f.reset.otpBtn);
    f.RunFor(0.1);
    EXPECT_EQ(f.SentTo(GameAPIs::getOtpAPi).size(), 2u);
    EXPECT_TRUE(OTPManager::startTimer);
}

TEST(OTPManager, EveryActiveFormHearsEveryCodeReplyRefusalsIncluded) {
    CodeScene f;
    f.binding.panel->SetActive(false);
    f.transport->QueueReply(AccountFixture::CodeReply("123456", "9811122233"));
    f.registration.phone->SetText("9811122233");
    Click(f.registration.otpBtn);
    f.RunFor(0.1);
    EXPECT_EQ(f.login->userOtp, "123456");
    EXPECT_EQ(f.login->userphone, "9811122233");
    EXPECT_EQ(f.phoneBinding->userOtp, "") << "an inactive form does not listen";

    // The panel must be active again to hear the next reply, and the 60 s let the running
    // countdown end so that its button can send.
    f.binding.panel->SetActive(true);
    f.RunFor(60);
    f.transport->QueueReply(AccountFixture::Json(R"({"status":"error","message":"Too many codes"})"));
    f.binding.phone->SetText("9811122233");
    Click(f.binding.otpBtn);
    f.RunFor(0.1);
    for (const std::string* kept : {&f.login->userOtp, &f.login->userphone, &f.phoneBinding->userOtp})
        EXPECT_EQ(*kept, "") << "a refused reply replaces the expected code and phone";
    EXPECT_FALSE(f.ToastShown()) << "a refused code request shows nothing";

    f.RunFor(60);
    f.transport->QueueReply(AccountFixture::CodeReply("654321", "9811122233"));
    Click(f.binding.otpBtn);
    f.RunFor(0.1);
    EXPECT_EQ(f.phoneBinding->userOtp, "654321");
    f.RunFor(60);
    // Unlike the refusal above, which cleared the codes, a failure with no reply must leave the
    // last ones in place.
    f.transport->QueueReply(platform::HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "refused"));
    Click(f.binding.otpBtn);
    f.RunFor(0.1);
    EXPECT_TRUE(OTPManager::startTimer) << "the countdown runs after a transport failure";
    EXPECT_EQ(f.phoneBinding->userOtp, "654321") << "a transport failure keeps the previous code";
    EXPECT_EQ(f.login->userOtp, "654321");
}

} // namespace
} // namespace accounttest
