/*
 * Drives the phone binding screen from button clicks to the request it sends and the toast it
 * shows. Each scenario builds a scene, fills in the fields, queues a reply on the fixture's
 * transport and clicks. The reply has to be queued before the click, and RunFor then lets the
 * exchange finish before anything is checked. The device digest is checked on its own first,
 * because the bind request carries it.
 */
#include "AccountFixture.h"

#include <gtest/gtest.h>

namespace accounttest {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

TEST(PhoneBinding, DeviceIdIsTheLowercaseMd5WithEveryLeadingZeroKept) {
    struct Case {
        const char* id;
        const char* digest;
    };
    // Hex output has to pad each byte to two digits: "a" starts with byte 0x0c, which without
    // padding would print as "c" and shorten the digest to 31 characters.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},  // bytes 0x00, 0x04 and 0x09
        {"a", "0cc175b9c0f1b6a831c399e269772661"},  // the first byte is below 16
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    };
    for (const Case& c : cases) EXPECT_EQ(PhoneBinding::DeviceIdDigest(c.id), c.digest) << c.id;

    AccountFixture f;
    f.BuildScene();
    f.host.deviceId = "a";
    EXPECT_EQ(f.phoneBinding->GetDeviceID(), "0cc175b9c0f1b6a831c399e269772661");
}

TEST(PhoneBinding, BindSendsPhonePushTokenDeviceIdAndCodeAndShowsTheReply) {
    struct Case {
        HttpResponse reply;
        bool success;
        const char* toast;
    };
    const Case cases[] = {
        {AccountFixture::Json(R"({"status":"success","message":"Phone number bound"})"), true, "Phone number bound"},
        {AccountFixture::Refusal("This device is bound to another account"), false,
         "This device is bound to another account"},
    };
    for (const Case& c : cases) {
        AccountFixture f;
        f.host.deviceId = "0123456789abcdef";
        // Starts at 0 so the last check can show that even a successful bind leaves it alone.
        f.prefs.SetInt(GameAPIs::phoneBinding_Done, 0);
        f.BuildScene();
        f.transport->QueueReply(AccountFixture::CodeReply("246810", "9811122233"));
        f.binding.phone->SetText("9811122233");
        Click(f.binding.otpBtn);
        f.RunFor(0.1);
        EXPECT_EQ(f.phoneBinding->userOtp, "246810");
        EXPECT_EQ(f.phoneBinding->userphone, "9811122233");
        f.bOtp->SetText("246810");
        f.bPassword->SetText("Secret-one-1");
        // Queued only after the code request has used up its own reply, so the two cannot be mixed
        // up.
        f.transport->QueueReply(c.reply);
        Click(f.bindButton);
        f.RunFor(0.1);

        auto sent = f.SentTo(GameAPIs::phonBindingAPi);
        ASSERT_EQ(sent.size(), 1u);
        // Fields is a vector of pairs, so the order counts as well as the values. The deviceid is
        // the MD5 of the host id set above, not the id itself.
        EXPECT_EQ(AccountFixture::FieldsOf(*sent[0]), (Fields{{"phone", "9811122233"},
                                                              {"fcmid", "918273"},
                                                              {"deviceid", "4032af8d61035123906e58e067140cc5"},
                                                              {"otp", "246810"}}));
        EXPECT_EQ(AccountFixture::FieldsOf(*sent[0]).size(), 4u) << "the password is checked, never sent";
        EXPECT_TRUE(f.ToastShown());
        EXPECT_EQ(f.ToastText(), c.toast);
        EXPECT_EQ(f.ToastIsSuccess(), c.success);
        EXPECT_EQ(f.prefs.GetInt(GameAPIs::phoneBinding_Done), 0) << "the flag comes from the next login";
    }
}

TEST(PhoneBinding, ABindThatGetsNoReplyShowsNothing) {
    AccountFixture f;
    f.BuildScene();
    // Raising the event directly replaces the code request and its reply.
    OTPManager::OnOTPReceved.Invoke("246810", "9811122233");
    f.binding.phone->SetText("9811122233");
    f.bOtp->SetText("246810");
    f.bPassword->SetText("Secret-one-1");
    f.transport->QueueReply(platform::HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "refused"));
    Click(f.bindButton);
    f.RunFor(0.1);
    // Once more with its key when no answer came; that too goes unanswered.
    EXPECT_EQ(f.SentTo(GameAPIs::phonBindingAPi).size(), 2u);
    EXPECT_FALSE(f.ToastShown());
}

} // namespace
} // namespace accounttest
