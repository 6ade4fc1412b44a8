/*
 * Checks MD5 digests both as a single call from bytes to lowercase hex and as an object fed by
 * several Update calls and closed by Finish. Known digests fix the values first; the piecewise
 * test then compares against Md5::Of.
 */
#include "platform/std/Md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using platform::Md5;
using platform::Md5Hex;

namespace {

TEST(Md5, MatchesReferenceVectors) {
    struct Case {
        std::string input;
        const char* hex;
    };
    // MD5 padding needs one marker byte and eight length bytes. 55 bytes plus 9 fill a 64-byte
    // block exactly, while 56 spill into a second one; 119 and 120 repeat that edge one block
    // later.
    const Case cases[] = {
        // RFC 1321 appendix A.5.
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // Lengths around the padding boundaries (56 and 64 bytes).
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
        {std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613"},
        {std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537"},
        {std::string(1'000'000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Md5Hex(c.input), c.hex) << "length " << c.input.size();
    }
}

// The explicit length 1 matters for the NUL case: a string built from the literal alone would stop
// at the NUL and be empty.
TEST(Md5, HashesBytesNotCharacters) {
    // NUL and high bytes are data; "é" in UTF-8 is the two bytes c3 a9.
    EXPECT_EQ(Md5Hex(std::string("\0", 1)), "93b885adfe0da089cdf634904fd59f71");
    EXPECT_EQ(Md5Hex("\xc3\xa9"), Md5Hex(std::string{'\xc3', '\xa9'}));
    EXPECT_NE(Md5Hex("\xc3\xa9"), Md5Hex("e"));
}

TEST(Md5, PiecewiseUpdatesMatchOneShot) {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        // The step 7 is odd, so values modulo 256 don't repeat within 200 bytes, and a lost or
        // swapped byte changes the input.
        text.push_back(static_cast<char>(i * 7 + 3));
    }
    const Md5::Digest whole = Md5::Of(text);
    for (size_t split = 0; split <= text.size(); ++split) {
        Md5 md5;
        md5.Update(std::string_view(text).substr(0, split));
        md5.Update(std::string_view(text).substr(split, 61));
        // substr throws when its start lies past the end, hence the clamp: at split 150 the start
        // 211 becomes 200 and the last piece is empty.
        md5.Update(std::string_view(text).substr(std::min(text.size(), split + 61)));
        EXPECT_EQ(md5.Finish(), whole) << "split at " << split;
    }
}

} // namespace
