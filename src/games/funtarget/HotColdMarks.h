#pragma once
// HotColdMarks: the hot and cold marks on the Fun Target number buttons. The
// server counts the numbers of the last 100 ended rounds and names the two
// drawn most (hot) and least (cold); each number's mark shows "HOT" or
// "COLD" with its count, and the caption the round count. Loaded when the
// screen starts and again whenever the screen reloads its last results.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Task.h"
#include "platform/json/JsonRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class Image;
class Node;
class Text;
}

class HotColdMarks : public platform::Behaviour {
public:
    static constexpr const char* kPath = "fun_target/hot_cold";

    struct Drawn {
        int64_t round_id = 0;
        std::string number;
        JSON_FIELDS(Drawn, round_id, number)
    };
    struct Reply {
        std::string status;
        std::vector<Drawn> numbers;
        std::vector<int64_t> counts;
        std::vector<std::string> hot, cold;
        JSON_FIELDS(Reply, status, numbers, counts, hot, cold)
    };

    // Supplied by the scene: one mark per number (index = number), a pill
    // picture with a label as its first child, and the caption.
    std::vector<platform::Handle<platform::Node>> marks;
    platform::Handle<platform::Text> caption;

    void Load();
    void OnReply(const std::string& reply);

protected:
    void OnEnable() override;

private:
    platform::Task<> Fetch();
    bool loading_ = false;
};
