#include "account/Base64.h"
#include "account/LoginManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Base64, EncodesTheStandardTestVectorsAndHighBytes) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "+/8="},
        {"\xff\xfe\xfd", "//79"},
    };
    for (const Case& c : cases) EXPECT_EQ(Base64::Encode(c.in), c.out) << c.in;
}

TEST(Base64, BasicCredentialIsTheBase64OfItsLatin1Bytes) {
    struct Case {
        std::string credential, header;
    };
    const Case cases[] = {
        {"client:devpass", "Basic Y2xpZW50OmRldnBhc3M="},
        {"\xc3\xa9:\xc3\xbc", "Basic 6Tr8"},  // "é:ü": one byte each, not two
        {"\xe2\x82\xac", "Basic Pw=="},        // "€" has no ISO-8859-1 byte
        {"", "Basic "},
    };
    for (const Case& c : cases) EXPECT_EQ(LoginManager::BasicAuthorization(c.credential), c.header) << c.credential;
}

} // namespace
