/*
 * Maps JSON text onto plain structs and back, and pins down which values fit which field types.
 * Each struct names its fields in a macro; tables of cases pass text through FromJson and expect
 * either an empty optional or a record whose fields are then checked. Missing keys and null fields
 * keep defaults, while a single value of the wrong type fails the whole mapping. Further tests
 * cover mapping into an existing record, writing JSON and reading it back, and top-level values
 * that are not records.
 */
#include "platform/json/JsonRecord.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform;

namespace {

// The order of names in JSON_FIELDS matters: the writing test expects the keys in that order.
// Members are also filled by position there, so their declaration order counts too.
struct LoginData {
    std::string id;
    std::string name;
    int is_bounded = 0;
    JSON_FIELDS(LoginData, id, name, is_bounded)
};

struct UserData {
    std::string status;
    std::string message;
    LoginData data;
    JSON_FIELDS(UserData, status, message, data)
};

struct CoinData {
    std::string id;
    std::string img;
    int amount = 0;
    JSON_FIELDS(CoinData, id, img, amount)
};

// Holds one field of each container kind: list of records, list of texts, map, optional and raw
// value. The status default is not empty, so a default that was kept can be told from a text that
// was cleared.
struct ResponseData {
    std::string status = "unset";
    std::vector<CoinData> data;
    std::string img_path;
    std::vector<std::string> results;
    std::map<std::string, std::string> rank_rewards;
    std::optional<int> registered_players;
    JsonValue raw;
    JSON_FIELDS(ResponseData, status, data, img_path, results, rank_rewards, registered_players, raw)
};

// The defaults of i and f are not zero, so a field left alone differs from one set to 0.
struct Numbers {
    int32_t i = 7;
    int64_t big = 0;
    uint8_t small = 0;
    float f = 1.5f;
    double d = 0;
    bool flag = false;
    JSON_FIELDS(Numbers, i, big, small, f, d, flag)
};

// One table row. fits says whether mapping must succeed; check looks at the mapped record and may
// be null when success or failure is all that matters.
template <class T>
struct Case {
    const char* name;
    const char* json;
    bool fits;
    std::function<void(const T&)> check;
};

// An ASSERT leaves only the function it is in. A row with the wrong outcome therefore ends this
// table but not the calling test, and an ASSERT inside a check ends just that check.
template <class T>
void RunCases(const std::vector<Case<T>>& cases) {
    for (const auto& c : cases) {
        // Adds the row's name and JSON to any failure reported below, including those from inside
        // check.
        SCOPED_TRACE(std::string(c.name) + ": " + c.json);
        std::optional<T> mapped = FromJson<T>(c.json);
        ASSERT_EQ(mapped.has_value(), c.fits);
        // An std::function built from nullptr tests false, so rows without a check stop here.
        if (mapped && c.check) {
            c.check(*mapped);
        }
    }
}

// Null is treated differently by position: as a field value it leaves the default, but as the
// whole reply it fails, just as a list, a number or plain error text does. Types are not converted
// either, so "1" does not fit an int and 42 does not fit a string.
TEST(JsonRecord, RepliesFillOrFailAsAWhole) {
    RunCases<UserData>({
        {"full reply with nested record",
         R"({"status":"success","message":"Login ok","data":{"id":"42","name":"Asha","is_bounded":1}})", true,
         [](const UserData& u) {
             EXPECT_EQ(u.status, "success");
             EXPECT_EQ(u.message, "Login ok");
             EXPECT_EQ(u.data.id, "42");
             EXPECT_EQ(u.data.name, "Asha");
             EXPECT_EQ(u.data.is_bounded, 1);
         }},
        {"unknown keys are ignored", R"({"status":"success","token":"t","data":{"extra":[1,{"a":2}],"id":"1"}})",
         true, [](const UserData& u) { EXPECT_EQ(u.data.id, "1"); }},
        {"missing keys keep defaults", R"({"status":"fail"})", true,
         [](const UserData& u) {
             // A missing nested record leaves its members at their own defaults.
             EXPECT_EQ(u.message, "");
             EXPECT_EQ(u.data.id, "");
             EXPECT_EQ(u.data.is_bounded, 0);
         }},
        {"null keeps defaults", R"({"status":null,"data":null})", true,
         [](const UserData& u) { EXPECT_EQ(u.status, ""); }},
        {"keys are case-sensitive", R"({"Status":"success"})", true,
         [](const UserData& u) { EXPECT_EQ(u.status, ""); }},
        {"empty object", "{}", true, nullptr},
        {"text where an integer is expected", R"({"data":{"is_bounded":"1"}})", false, nullptr},
        {"number where text is expected", R"({"data":{"id":42}})", false, nullptr},
        {"text where a record is expected", R"({"data":"none"})", false, nullptr},
        {"list where a record is expected", R"({"data":[]})", false, nullptr},
        {"reply is a list", "[]", false, nullptr},
        {"reply is a bare string", R"("12:30:05")", false, nullptr},
        {"reply is a number", "5", false, nullptr},
        {"reply is null", "null", false, nullptr},
        {"reply is a transport error", "Error: Couldn't connect to server", false, nullptr},
        {"empty reply", "", false, nullptr},
        {"truncated reply", R"({"status":"success","data":{"id":"4)", false, nullptr},
        {"trailing garbage", R"({"status":"success"} x)", false, nullptr},
        {"invalid UTF-8 in a string", "{\"status\":\"\xC3\x28\"}", false, nullptr},
    });
}

// A null list element still takes up a place: ["1.5",null,"2.0"] gives three texts with an empty
// one in the middle, and [null] gives one default record. Failures spread outwards, so one bad
// amount in the second element rejects the complete reply.
TEST(JsonRecord, ListsMapsOptionalsAndRawValues) {
    RunCases<ResponseData>({
        {"list of records in order",
         R"({"status":"success","data":[{"id":"1","amount":10},{"id":"2","img":"c.png","amount":50}],"img_path":"http://h/"})",
         true,
         [](const ResponseData& r) {
             // An ASSERT, because the lines below index both elements.
             ASSERT_EQ(r.data.size(), 2u);
             EXPECT_EQ(r.data[0].id, "1");
             EXPECT_EQ(r.data[0].amount, 10);
             EXPECT_EQ(r.data[0].img, "");
             EXPECT_EQ(r.data[1].img, "c.png");
             EXPECT_EQ(r.data[1].amount, 50);
             EXPECT_EQ(r.img_path, "http://h/");
         }},
        {"missing list stays empty, text default kept", "{}", true,
         [](const ResponseData& r) {
             EXPECT_EQ(r.status, "unset");
             EXPECT_TRUE(r.data.empty());
             // An absent optional has no value, which differs from a player count of 0.
             EXPECT_FALSE(r.registered_players.has_value());
             EXPECT_TRUE(r.raw.IsNull());
         }},
        {"null element keeps the element default", R"({"results":["1.5",null,"2.0"],"data":[null]})", true,
         [](const ResponseData& r) {
             EXPECT_EQ(r.results, (std::vector<std::string>{"1.5", "", "2.0"}));
             ASSERT_EQ(r.data.size(), 1u);
             EXPECT_EQ(r.data[0].amount, 0);
         }},
        {"object of texts", R"({"rank_rewards":{"1":"500","2":"250"}})", true,
         [](const ResponseData& r) {
             EXPECT_EQ(r.rank_rewards, (std::map<std::string, std::string>{{"1", "500"}, {"2", "250"}}));
         }},
        {"optional present", R"({"registered_players":12})", true,
         [](const ResponseData& r) { EXPECT_EQ(r.registered_players, 12); }},
        {"raw value is kept as parsed", R"({"raw":{"a":[1,2.5,"x",true,null]}})", true,
         [](const ResponseData& r) { EXPECT_EQ(r.raw.Dump(), R"({"a":[1,2.5,"x",true,null]})"); }},
        {"one bad element fails the whole list", R"({"data":[{"amount":1},{"amount":"2"}]})", false, nullptr},
        {"object where a list is expected", R"({"data":{"id":"1"}})", false, nullptr},
        {"list of numbers where texts are expected", R"({"results":[1.5,2]})", false, nullptr},
        {"map value of the wrong type", R"({"rank_rewards":{"1":500}})", false, nullptr},
        {"optional of the wrong type", R"({"registered_players":"12"})", false, nullptr},
    });
}

// What counts for an integer field is the value, not its spelling: 5.0 gives 5 and -3e2 gives
// -300, but 2.5 fails. Limits are checked on both sides, so 255 fits the uint8_t while 256 and -1
// fail instead of wrapping. 1e19 is integral but lies above the int64 maximum of about 9.22e18.
TEST(JsonRecord, NumberRules) {
    RunCases<Numbers>({
        {"integers in range", R"({"i":-2147483648,"big":9223372036854775807,"small":255})", true,
         [](const Numbers& n) {
             EXPECT_EQ(n.i, INT32_MIN);
             EXPECT_EQ(n.big, INT64_MAX);
             EXPECT_EQ(n.small, 255);
         }},
        {"integral values written as reals", R"({"i":5.0,"big":-3e2})", true,
         [](const Numbers& n) {
             EXPECT_EQ(n.i, 5);
             EXPECT_EQ(n.big, -300);
         }},
        {"default kept when absent", R"({"d":1})", true, [](const Numbers& n) { EXPECT_EQ(n.i, 7); }},
        {"fraction into an integer", R"({"i":2.5})", false, nullptr},
        {"int32 overflow", R"({"i":3000000000})", false, nullptr},
        {"int32 underflow", R"({"i":-2147483649})", false, nullptr},
        {"int64 overflow", R"({"big":9223372036854775808})", false, nullptr},
        {"huge real into int64", R"({"big":1e19})", false, nullptr},
        {"negative into unsigned", R"({"small":-1})", false, nullptr},
        {"unsigned overflow", R"({"small":256})", false, nullptr},
        {"numeric text into an integer", R"({"i":"5"})", false, nullptr},
        {"bool into an integer", R"({"i":true})", false, nullptr},
        {"floats take any number", R"({"f":12.5,"d":3})", true,
         [](const Numbers& n) {
             // 12.5 has an exact binary form, so comparing with plain equality is sound.
             EXPECT_EQ(n.f, 12.5f);
             EXPECT_EQ(n.d, 3.0);
         }},
        {"float out of range", R"({"f":1e300})", false, nullptr},
        {"numeric text into a float", R"({"f":"1.5"})", false, nullptr},
        {"bool takes true and false", R"({"flag":true})", true, [](const Numbers& n) { EXPECT_TRUE(n.flag); }},
        {"number into a bool", R"({"flag":1})", false, nullptr},
        {"text into a bool", R"({"flag":"true"})", false, nullptr},
    });
}

TEST(JsonRecord, MapRecordLeavesTargetUnchangedOnFailure) {
    // The valid status comes before the bad amount, so a mapper that wrote straight into the
    // target would already have replaced "before" by the time it failed.
    std::optional<JsonValue> bad = JsonValue::Parse(R"({"status":"success","data":[{"amount":1},{"amount":"x"}]})");
    ASSERT_TRUE(bad);
    ResponseData record;
    record.status = "before";
    record.data = {CoinData{"9", "", 9}};
    EXPECT_FALSE(MapRecord(*bad, record));
    EXPECT_EQ(record.status, "before");
    ASSERT_EQ(record.data.size(), 1u);
    EXPECT_EQ(record.data[0].id, "9");

    std::optional<JsonValue> good = JsonValue::Parse(R"({"img_path":"p/"})");
    ASSERT_TRUE(good);
    EXPECT_TRUE(MapRecord(*good, record));
    // Keys absent from the JSON keep what the target held before the call, not the struct's
    // initial value: status stays "before" and does not return to "unset".
    EXPECT_EQ(record.status, "before");
    EXPECT_EQ(record.img_path, "p/");
}

TEST(JsonRecord, ToJsonWritesFieldsInOrderAndReadsBack) {
    // The space after \x01 ends that escape; a hex digit there would be read as part of it.
    LoginData login{"7", "A\"b\\c\n\x01 \xE0\xA4\x85", 1};
    // Quote, backslash, newline and the control byte are escaped, while the UTF-8 bytes are
    // written as they are.
    EXPECT_EQ(ToJson(login), "{\"id\":\"7\",\"name\":\"A\\\"b\\\\c\\n\\u0001 \xE0\xA4\x85\",\"is_bounded\":1}");

    ResponseData reply;
    reply.status = "success";
    // The empty image and the negative amount check that such values survive the round trip as
    // well.
    reply.data = {CoinData{"1", "a.png", 10}, CoinData{"2", "", -5}};
    reply.results = {"1.25", ""};
    reply.rank_rewards = {{"1", "x"}};
    reply.registered_players = 3;
    reply.raw = JsonValue::MakeArray({JsonValue::Integer(1), JsonValue::String("s")});
    std::optional<ResponseData> back = FromJson<ResponseData>(ToJson(reply));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->status, reply.status);
    ASSERT_EQ(back->data.size(), 2u);
    EXPECT_EQ(back->data[1].amount, -5);
    EXPECT_EQ(back->data[0].img, "a.png");
    EXPECT_EQ(back->results, reply.results);
    EXPECT_EQ(back->rank_rewards, reply.rank_rewards);
    EXPECT_EQ(back->registered_players, 3);
    // Compares parsed values, so the mixed array must come back with the same element types and
    // order.
    EXPECT_EQ(back->raw, reply.raw);

    // Takes the extremes through text: the smallest int64, a tiny double, and 0.1f, which must be
    // written as 0.1 and not with the extra digits its value has as a double.
    Numbers numbers{-1, INT64_MIN, 200, 0.1f, 1e-300, true};
    EXPECT_EQ(ToJson(numbers), R"({"i":-1,"big":-9223372036854775808,"small":200,"f":0.1,"d":1e-300,"flag":true})");
    std::optional<Numbers> numbersBack = FromJson<Numbers>(ToJson(numbers));
    ASSERT_TRUE(numbersBack);
    EXPECT_EQ(numbersBack->big, INT64_MIN);
    // Exact equality is intended: the text written has to restore the same float.
    EXPECT_EQ(numbersBack->f, 0.1f);
    EXPECT_EQ(numbersBack->d, 1e-300);
}

// The target type decides what the top level may be: a list type takes an array and refuses an
// object, the reverse of a record type.
TEST(JsonRecord, TopLevelListsAndValues) {
    std::optional<std::vector<CoinData>> coins = FromJson<std::vector<CoinData>>(R"([{"id":"1"},{"id":"2"}])");
    ASSERT_TRUE(coins);
    ASSERT_EQ(coins->size(), 2u);
    EXPECT_EQ((*coins)[1].id, "2");
    EXPECT_FALSE(FromJson<std::vector<CoinData>>(R"({"id":"1"})"));
    EXPECT_EQ(FromJson<std::string>(R"("12:00:01")"), "12:00:01");
    // Top-level null gives no value even for a string, instead of an empty text.
    EXPECT_FALSE(FromJson<std::string>("null"));
}

} // namespace
