/*
 * Checks the JSON reader and writer against each other: text is parsed into a JsonValue, inspected
 * or dumped, and the dump is parsed again, so a disagreement between the two sides shows. The
 * writer is also driven directly with input that JSON cannot hold, and its output must still
 * parse. The cases are independent of one another.
 */
#include "platform/json/JsonValue.h"
#include "platform/json/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

// Nested(2) gives "[[]]". The text is valid JSON at any depth from 1 up, so the depth limit is the
// only reason left to refuse it.
std::string Nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonValue, ParsesTypesAndKeepsIntegerFlag) {
    std::optional<JsonValue> v =
        JsonValue::Parse(R"({"z":1,"a":-2.5,"n":null,"b":false,"s":"x","l":[1e2,18446744073709551615,5.0]})");
    ASSERT_TRUE(v);
    ASSERT_TRUE(v->IsObject());
    const auto& members = v->AsObject();
    ASSERT_EQ(members.size(), 6u);
    EXPECT_EQ(members[0].key, "z");  // document order, not sorted
    EXPECT_EQ(members[1].key, "a");
    EXPECT_TRUE(v->Find("z")->IsInteger());
    EXPECT_EQ(v->Find("z")->AsInteger(), 1);
    EXPECT_FALSE(v->Find("a")->IsInteger());
    // -2.5 has an exact binary form, so comparing with plain equality is sound.
    EXPECT_EQ(v->Find("a")->AsDouble(), -2.5);
    EXPECT_TRUE(v->Find("n")->IsNull());
    EXPECT_TRUE(v->Find("b")->IsBool());
    EXPECT_EQ(v->Find("s")->AsString(), "x");
    EXPECT_EQ(v->Find("missing"), nullptr);
    const auto& list = v->Find("l")->AsArray();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FALSE(list[0].IsInteger());  // written with an exponent
    EXPECT_FALSE(list[1].IsInteger());  // does not fit int64
    EXPECT_TRUE(list[1].IsNumber());
    // 5.0 has a whole value, but the fraction in the text is enough to clear the integer flag.
    EXPECT_FALSE(list[2].IsInteger());
}

TEST(JsonValue, RepeatedKeyReadsLastValue) {
    std::optional<JsonValue> v = JsonValue::Parse(R"({"k":1,"k":2})");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Find("k")->AsInteger(), 2);
}

TEST(JsonValue, DepthIsCapped) {
    EXPECT_TRUE(JsonValue::Parse(Nested(JsonValue::MaxDepth)));
    EXPECT_FALSE(JsonValue::Parse(Nested(JsonValue::MaxDepth + 1)));
    // A parser that recursed once per bracket without a limit could run out of stack here; the
    // call has to return a failure instead. The unclosed text below reaches the same depth without
    // any closing bracket.
    EXPECT_FALSE(JsonValue::Parse(Nested(200000)));
    EXPECT_FALSE(JsonValue::Parse(std::string(200000, '[')));
}

TEST(JsonValue, DumpReadsBackEqual) {
    const char* texts[] = {
        R"({"a":[1,-2,3.25,true,false,null,"q\"\\\/\b\f\n\r\t"],"b":{},"c":[]})",
        R"("\u00e9\ud83d\ude00")",
        "-0.0001",
        "[]",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::optional<JsonValue> v = JsonValue::Parse(text);
        ASSERT_TRUE(v);
        // Values are compared rather than text, because one value can be spelled in several ways:
        // "\/" and "/" are the same character.
        std::optional<JsonValue> back = JsonValue::Parse(v->Dump());
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, *v);
    }
}

// Found by fuzzing: negative zero was written as "-0", which reads back as
// the integer 0 and prints as "0", so a reply written twice changed.
TEST(JsonValue, WrittenTextReadsBackToTheSameText) {
    const char* texts[] = {"-0e6", "-0.0", "[-0.0,0,5.0,1e300,-2.5e-7]", R"({"x":-0})"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::optional<JsonValue> v = JsonValue::Parse(text);
        ASSERT_TRUE(v);
        // The first dump may differ from the input, as "-0.0" does; what must hold is that dumping
        // again changes nothing more.
        std::string once = v->Dump();
        std::optional<JsonValue> back = JsonValue::Parse(once);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Dump(), once);
    }
    EXPECT_EQ(JsonValue::Parse("-0e6")->Dump(), "0");
}

TEST(JsonWriter, KeepsOutputValidJson) {
    JsonWriter writer;
    writer.BeginObject();
    writer.Key("bad");
    // The literal is split because "b" is a hex digit and would otherwise be taken into the \xFF
    // escape. 0xC3 starts a two-byte sequence that the end of the string cuts off.
    writer.String("a\xFF" "b\xC3");  // stray byte and a cut-off sequence
    writer.Key("surrogate");
    // These three bytes would encode U+D800, a surrogate, which UTF-8 forbids. Each byte is
    // replaced on its own, so the expected text has three EF BF BD groups.
    writer.String("\xED\xA0\x80");
    writer.Key("nan");
    // JSON has no spelling for NaN or infinity, so both are expected as null.
    writer.Double(std::nan(""));
    writer.Key("inf");
    writer.Float(INFINITY);
    writer.Key("list");
    writer.BeginArray();
    writer.Integer(1);
    writer.BeginObject();
    writer.EndObject();
    // This value is above the int64 range and must still come out digit for digit, not rounded
    // through a double.
    writer.Unsigned(UINT64_MAX);
    writer.EndArray();
    writer.EndObject();
    EXPECT_EQ(writer.Text(),
              "{\"bad\":\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\",\"surrogate\":\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\","
              "\"nan\":null,\"inf\":null,\"list\":[1,{},18446744073709551615]}");
    EXPECT_TRUE(JsonValue::Parse(writer.Text()));
}

} // namespace
