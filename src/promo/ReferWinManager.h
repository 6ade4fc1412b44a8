#pragma once
// ReferWinManager: the table of referral levels (how many invited friends
// earn how much). At its first activation it loads the table once and fills
// the fixed rows of content: level k goes to child k + 1 (child 0 is the
// header), which is shown with the reward in its first child's label and
// "<members> friends" in its second. Levels beyond the last row are not
// shown; a transport failure leaves the rows hidden.
//
// Scene-supplied: content, whose rows start hidden.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Task.h"
#include "platform/json/JsonRecord.h"

#include <string>
#include <vector>

namespace platform {
class Node;
}

class ReferWinManager : public platform::Behaviour {
public:
    struct Data {
        std::string members;
        std::string amount;
        JSON_FIELDS(Data, members, amount)
    };
    struct ReferData {
        std::string status;
        std::vector<Data> data;
        JSON_FIELDS(ReferData, status, data)
    };

    platform::Handle<platform::Node> content;

    void LoadSpinData();
    void Fill(const ReferData& levels);

protected:
    void Start() override { LoadSpinData(); }

private:
    static platform::Task<> LoadLevels(ReferWinManager* self);
};
