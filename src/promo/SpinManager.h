#pragma once
// SpinManager: loads the sector prizes of the bonus wheel once per activation
// and reports each prize won. The server decides what it credits: it pays
// only a current sector prize, once per free-spin interval; the reply to a
// report is not read (the bonus balance shows it at its next reload).

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Task.h"
#include "platform/json/JsonRecord.h"

#include <string>
#include <vector>

class BonusWheel;

class SpinManager : public platform::Behaviour {
public:
    struct Data {
        std::string id;
        std::string amount;
        JSON_FIELDS(Data, id, amount)
    };
    struct SpinData {
        std::string status;
        std::string message;
        std::vector<Data> data;
        JSON_FIELDS(SpinData, status, message, data)
    };

    platform::Handle<BonusWheel> wheel;

    void LoadSpinData();
    void SpinWin();

protected:
    void OnEnable() override;

private:
    static platform::Task<> LoadTask(SpinManager* self);
    static platform::Task<> ReportTask(SpinManager* self, int32_t amount);
};
