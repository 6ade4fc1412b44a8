/*
 * Checks how request bodies become form fields, for URL-encoded and multipart content.
 * FormBody::Read picks the parser from the content type and fills a field map, plus a file list
 * when the caller passes one. In both formats the first value of a repeated name is kept. A
 * malformed multipart body returns false and leaves the map empty, while a content type that is no
 * form succeeds with no fields.
 */
#include <gtest/gtest.h>

#include "http/FormBody.h"

namespace servertest {
namespace {

using gameserver::FormBody;

TEST(FormBody, UrlEncodedFieldsDecodeAndTheFirstOfANameWins)
{
    FormBody::Fields fields;
    // "%2B" becomes a literal plus that is not turned into a blank afterwards, while a bare '+'
    // does become one. The pair with an empty name and the empty pair between "&&" are dropped,
    // which leaves five names: phone, name, empty, bare and broken.
    FormBody::ReadUrlEncoded("phone=98%2B00&name=A+B%20C&phone=2&empty=&bare&=novalue&&broken=%ZZ%4", fields);
    EXPECT_EQ(fields["phone"], "98+00");
    EXPECT_EQ(fields["name"], "A B C");
    EXPECT_EQ(fields["empty"], "");
    EXPECT_EQ(fields["bare"], "");
    EXPECT_EQ(fields["broken"], "%ZZ%4") << "broken escapes stay as they are";
    EXPECT_EQ(fields.count(""), 0u);
    EXPECT_EQ(fields.size(), 5u);

    std::string decoded;
    // Unlike the form reader, which keeps broken escapes as text, PercentDecode reports a cut-off
    // escape by returning false.
    EXPECT_FALSE(FormBody::PercentDecode("a%2", false, decoded));
    EXPECT_TRUE(FormBody::PercentDecode("a+b%00c", false, decoded));
    EXPECT_EQ(decoded, std::string("a+b\0c", 5)) << "'+' is a blank only in forms; %00 is a byte like any other";
}

TEST(FormBody, MultipartTextPartsAreFieldsAndFilePartsAreNot)
{
    // Covers a preamble and an epilogue, a lower-case header name, a delimiter look-alike inside a
    // value, a file part and a repeated name.
    const std::string body = "preamble\r\n--b1\r\n"
                             "Content-Disposition: form-data; name=\"phone\"\r\n\r\n9800000001\r\n"
                             "--b1\r\ncontent-disposition: form-data; name=\"note\"\r\nContent-Type: text/plain\r\n\r\n"
                             "two\r\nlines --b1 inside\r\n"
                             "--b1\r\nContent-Disposition: form-data; name=\"img\"; filename=\"image.png\"\r\n"
                             "Content-Type: image/png\r\n\r\n\x89PNG\r\n\x1a\n\r\n"
                             "--b1\r\nContent-Disposition: form-data; name=\"phone\"\r\n\r\nsecond\r\n"
                             "--b1\r\nContent-Disposition: form-data; name=\"empty\"\r\n\r\n\r\n"
                             "--b1--\r\nepilogue";
    FormBody::Fields fields;
    ASSERT_TRUE(FormBody::Read("multipart/form-data; boundary=\"b1\"", body, fields));
    EXPECT_EQ(fields["phone"], "9800000001");
    // "--b1" in the middle of a line is data; a delimiter has to follow a line break.
    EXPECT_EQ(fields["note"], "two\r\nlines --b1 inside");
    EXPECT_EQ(fields["empty"], "");
    EXPECT_EQ(fields.count("img"), 0u);
    EXPECT_EQ(fields.size(), 3u);

    // Asked for, the file parts come with their name, type and exact bytes.
    FormBody::Fields again;
    FormBody::Files files;
    ASSERT_TRUE(FormBody::Read("multipart/form-data; boundary=\"b1\"", body, again, &files));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "img");
    EXPECT_EQ(files[0].filename, "image.png");
    EXPECT_EQ(files[0].contentType, "image/png");
    // The content is exactly 8 bytes. It ends in its own newline, and the CRLF after that belongs
    // to the next delimiter, not to the file. The explicit length keeps the comparison byte for
    // byte.
    EXPECT_EQ(files[0].content, std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(FormBody, BrokenMultipartBodiesAreRefusedWhole)
{
    struct Case {
        const char* what;
        std::string contentType, body;
    };
    // A well-formed part without the closing delimiter. Cases built on it differ from a valid body
    // in one respect only, so the refusal has a single cause.
    const std::string part = "--xx\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n";
    const Case cases[] = {
        {"no boundary parameter", "multipart/form-data", part + "--xx--"},
        {"an empty boundary", "multipart/form-data; boundary=", part + "--xx--"},
        {"no delimiter at all", "multipart/form-data; boundary=xx", "a=1"},
        {"no closing delimiter", "multipart/form-data; boundary=xx", part},
        {"a part without a name", "multipart/form-data; boundary=xx",
         "--xx\r\nContent-Disposition: form-data\r\n\r\n1\r\n--xx--"},
        {"a part that is not form data", "multipart/form-data; boundary=xx",
         "--xx\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\n1\r\n--xx--"},
        {"headers that never end", "multipart/form-data; boundary=xx", "--xx\r\nbroken\r\n\r\n"},
        {"text after a delimiter", "multipart/form-data; boundary=xx", "--xxjunk\r\n\r\n1\r\n--xx--"},
        // Found by fuzzing: a one-byte preamble made the parser read before the
        // body's start (an out-of-range exception, answered 500).
        {"a one-byte preamble", "multipart/form-data; boundary=xx", "\xb6" + part + "--xx--"},
    };
    for (const auto& c : cases) {
        FormBody::Fields fields;
        EXPECT_FALSE(FormBody::Read(c.contentType, c.body, fields)) << c.what;
        // Nothing may leak from a body that fails late: with the closing delimiter absent, field
        // "a" was already complete and still must not appear.
        EXPECT_TRUE(fields.empty()) << c.what;
    }
    FormBody::Fields fields;
    EXPECT_TRUE(FormBody::Read("application/json", "{\"a\":1}", fields)) << "other types carry no fields";
    EXPECT_TRUE(fields.empty());
    // The media type is matched without regard to case, and parameters after the semicolon do not
    // get in the way.
    EXPECT_TRUE(FormBody::Read("Application/X-WWW-Form-Urlencoded; charset=UTF-8", "a=1", fields));
    EXPECT_EQ(fields["a"], "1");
}

}  // namespace
}  // namespace servertest
