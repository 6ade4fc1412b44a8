#pragma once
// FunTTimeManager: the round clock of the Fun Target screen. A round ends at
// every full minute of the server's clock; testMyapi reads that clock and
// starts the countdown here. While the countdown runs the timer label shows
// the whole seconds left; fewer than 5 s before the end betting closes, and
// at the end the winning number is fetched (a GET of the final-result
// endpoint) and the wheel turns to it. Half a second later StratSpin asks for
// the next round's clock and clears the per-number bet labels. Betting opens
// again when the wheel has finished its spin and celebration.
//
// `isBettingEnable` and `onTimeStart` are shared by every Fun Target screen:
// the wheel's end of spin reopens betting through the one, testMyapi listens
// to the other. The clock gives the wheel and SpinGameManager the callbacks
// they report through.
//
// Scene-supplied: timerTxt, wheel, spinGameManager; statusTxt (optional)
// shows whether bets are taken.

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Task.h"
#include "platform/json/JsonRecord.h"

#include <optional>
#include <string>

namespace platform {
class HttpResponse;
class Text;
}
class NumberWheel;
class SpinGameManager;
class testMyapi;

class FunTTimeManager : public platform::Behaviour {
public:
    static inline bool isBettingEnable = true;
    static inline platform::Event<> onTimeStart;

    // The server closes betting this many seconds before the round ends; the
    // screen closes it kCloseEarlySeconds sooner, so a last tap still counts.
    static constexpr float kClosingSeconds = 5;
    static constexpr float kCloseEarlySeconds = 0.25f;
    // Before the close, when this device's seed for the round is sent (the
    // server counts seeds in the last 2 s).
    static constexpr float kRoundSeedSeconds = 1;
    static constexpr double kSpinDelay = 0.5;

    struct ResultNum {
        std::string status, number;
        int64_t round_id = 0;
        JSON_FIELDS(ResultNum, status, number, round_id)
    };

    float totalTime = 0;
    float timeRemaing = 0;
    bool startTime = false;
    bool getNumbercall = false;

    // Supplied by the scene.
    platform::Handle<platform::Text> timerTxt;
    platform::Handle<platform::Text> statusTxt;
    platform::Handle<testMyapi> testApi;
    platform::Handle<NumberWheel> wheel;
    platform::Handle<SpinGameManager> spinGameManager;

    // Starts the countdown with this many seconds left.
    void StartCountdown(float seconds);
    void GetResultNumber();
    void GetServerTime();
    void StratSpin();

    // The seconds a round has left when the server's clock reads this text
    // ("HH:mm:ss", double quotes allowed around or inside it); nothing for any
    // other text.
    static std::optional<float> SecondsLeft(std::string text);
    // The same, refined by the milliseconds of a clock reply's header.
    static std::optional<float> SecondsLeft(const platform::HttpResponse& reply);

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;

private:
    void WireRound();
    static platform::Task<> PostServerRequestNumber(FunTTimeManager* self);
    static platform::Task<> PostServerRequest(FunTTimeManager* self);
    void ShowStatus();

    int shownBetting_ = -1;
};
