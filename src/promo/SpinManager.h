#pragma once
// SpinManager: loads the sector prizes of the bonus wheel once per activation,
// asks the server whether a free spin is due, has the server draw each free
// spin and reports its prize. The server decides everything: it draws the
// sector, keeps the interval and credits only the prize it drew, once; the
// reply to a report is not read (the bonus balance shows it at its next
// reload). The wheel asks for draws and reports prizes through the callbacks
// this sets on it.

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

    // `due` "1" when a free spin may be taken now, else the seconds until one.
    struct SpinState {
        std::string status;
        std::string message;
        std::string due;
        std::string seconds_left;
        JSON_FIELDS(SpinState, status, message, due, seconds_left)
    };
    // A drawn spin: the sector (from 0, wheel order) and its prize in chips.
    struct SpinDraw {
        std::string status;
        std::string message;
        std::string sector;
        std::string amount;
        std::string due;
        std::string seconds_left;
        JSON_FIELDS(SpinDraw, status, message, sector, amount, due, seconds_left)
    };
    static constexpr const char* kStatePath = "promo/spin_state";
    static constexpr const char* kSpinPath = "promo/spin";

    platform::Handle<BonusWheel> wheel;

    void LoadSpinData();
    void LoadSpinState();
    // Asks the server to draw a free spin; the wheel turns to its sector.
    void RequestSpin();
    void SpinWin();

protected:
    void Awake() override;
    void OnEnable() override;

private:
    static platform::Task<> LoadTask(SpinManager* self);
    static platform::Task<> StateTask(SpinManager* self);
    static platform::Task<> SpinTask(SpinManager* self);
    static platform::Task<> ReportTask(SpinManager* self, int32_t amount);
};
