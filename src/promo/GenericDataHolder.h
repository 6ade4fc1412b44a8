#pragma once
// GenericDataHolder: one row of the refer-and-earn lists, four labels that
// each list fills its own way; a label a fill does not name keeps its text.
//
// Scene-supplied: the labels id, name, todayB, totalB.

#include "platform/Behaviour.h"
#include "platform/Handle.h"

#include <string>

namespace platform {
class Text;
}

class GenericDataHolder : public platform::Behaviour {
public:
    platform::Handle<platform::Text> id, name, todayB, totalB;

    void SetValues(const std::string& Id, const std::string& name, const std::string& today, const std::string& total);
    void SetRankValues(const std::string& Rank, const std::string& gameid, const std::string& prize);
    void SetValueForWeeklyorMonthly(const std::string& id, const std::string& amount, const std::string& date);
    void SetValuesForAllRecords(const std::string& fromuser, const std::string& date, const std::string& bouns,
                                const std::string& type);
};
