// Replies of the game server go through JsonValue::Parse and the record
// mapper. Any byte string must parse or fail cleanly; a parsed value written
// out must parse back to the same value; a mapped record written out must map
// back to the same record.
#include "platform/json/JsonRecord.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string id, name;
    int64_t amount = 0;
    double rate = 0;
    bool on = false;
    std::optional<int> level;
    JSON_FIELDS(Entry, id, name, amount, rate, on, level)
};

struct Reply {
    std::string status, message;
    int count = 0;
    float multiplier = 0;
    std::vector<Entry> data;
    std::vector<int> numbers;
    std::map<std::string, std::string> extra;
    Entry first;
    JSON_FIELDS(Reply, status, message, count, multiplier, data, numbers, extra, first)
};

bool Same(const Entry& a, const Entry& b) {
    return a.id == b.id && a.name == b.name && a.amount == b.amount && a.rate == b.rate && a.on == b.on &&
           a.level == b.level;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto value = platform::JsonValue::Parse(text)) {
        std::string dumped = value->Dump();
        auto again = platform::JsonValue::Parse(dumped);
        if (!again || again->Dump() != dumped) std::abort();
    }
    if (auto reply = platform::FromJson<Reply>(text)) {
        std::string written = platform::ToJson(*reply);
        auto back = platform::FromJson<Reply>(written);
        if (!back || back->status != reply->status || back->message != reply->message || back->count != reply->count ||
            back->data.size() != reply->data.size() || back->numbers != reply->numbers || back->extra != reply->extra ||
            !Same(back->first, reply->first))
            std::abort();
        for (size_t i = 0; i < reply->data.size(); ++i)
            if (!Same(back->data[i], reply->data[i])) std::abort();
    }
    return 0;
}
