#pragma once
// HistoryManager: the deposit and withdrawal history. Each toggle, when
// switched on, empties the list and loads its own list from the server; a
// toggle switched off does nothing. A reply fills the list only when it
// answers the latest load and its toggle is still on, so a slow reply of the
// other list never shows under the wrong toggle. Rows are numbered from 1 in
// the order received; texts are shown as the server sends them.
//
// Scene-supplied: content (the rows' container), rowTemplate (a row that
// carries a HistoryObject), depositToggle and withdrawToggle (when set, the
// list of the toggle that is on loads each time the screen is shown).

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Task.h"
#include "platform/json/JsonRecord.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class Node;
class Toggle;
}

class HistoryManager : public platform::Behaviour {
public:
    struct Data {
        std::string amount, date, tid, status;
        JSON_FIELDS(Data, amount, date, tid, status)
    };
    struct HistoryData {
        std::string status, message;
        std::vector<Data> data;
        JSON_FIELDS(HistoryData, status, message, data)
    };
    struct DataDr {
        std::string amount, date, id, staus;
        JSON_FIELDS(DataDr, amount, date, id, staus)
    };
    struct withdrawData {
        std::string status, message;
        std::vector<DataDr> data;
        JSON_FIELDS(withdrawData, status, message, data)
    };
    using Template = std::function<platform::Node*(platform::Node& parent)>;

    platform::Handle<platform::Node> content;
    Template rowTemplate;
    platform::Handle<platform::Toggle> depositToggle, withdrawToggle;

    void ShowDepositeHistory(platform::Toggle& toggle);
    void ShowWithDrawHistory(platform::Toggle& toggle);

protected:
    void OnEnable() override;

private:
    void ClearRows();
    void AddRow(int number, const std::string& amount, const std::string& id, const std::string& date,
                const std::string& state);
    bool IsCurrent(uint64_t load, const platform::Handle<platform::Toggle>& toggle) const;
    void OnDeposits(uint64_t load, platform::Handle<platform::Toggle> toggle, const std::string& response);
    static platform::Task<> LoadWithdrawals(HistoryManager* self, uint64_t load, platform::Handle<platform::Toggle> toggle);

    uint64_t latestLoad_ = 0;
};
