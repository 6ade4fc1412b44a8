#pragma once
// AviatorManager: the Aviator screen, a crash game. Each round is a server
// period: the clock endpoint names the period, the seconds gone in it and,
// for a flight under way, the server's multiplier. The screen counts the
// waiting time down itself, lets the player stack chips into one bet with an
// optional automatic cash-out multiplier, takes off (the flight itself is
// RocketMover's), sends the cash-out and shows the previous crash points.
//
// The crash point is never known ahead: the server reveals it only once the
// flight has crashed by its own clock. The screen asks for it every 2 s, but
// never while an earlier request is still open (a server may hold the
// request until the crash), forgets it when the clock names a new period,
// and ignores a reply for any other period. When it arrives during a
// flight, the flight crashes at once at the server's point.
//
// Every handler drops transport failures ("Error:") and any reply whose
// status is not "success"; nothing here shows a toast.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Picture.h"
#include "platform/json/JsonRecord.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Button;
class Image;
class InputField;
class Node;
class Text;
}
class RocketMover;
class ServerRequestHelper;
class ShineEffect;

class AviatorManager : public platform::Behaviour {
public:
    using NodeTemplate = std::function<platform::Node*(platform::Node& parent)>;

    struct Aviator {
        struct Entry {
            std::string id, img, amount;
            JSON_FIELDS(Entry, id, img, amount)
        };
        std::string status, message, time, period_id, fly_at, crash_at, hash, seed, img_path;
        std::vector<Entry> data;
        // Our server's milliseconds since the period began (the precise `time`); NaN when not sent.
        double time_ms = std::numeric_limits<double>::quiet_NaN();
        JSON_FIELDS(Aviator, status, message, time, period_id, fly_at, crash_at, hash, seed, data, img_path, time_ms)
    };
    struct AviatorPreResults {
        std::string status, message, winning;
        std::vector<std::string> results;
        JSON_FIELDS(AviatorPreResults, status, message, winning, results)
    };
    // The play-chip list, read as the Dragon Tiger table reads it.
    struct CoinData {
        std::string id, img;
        int amount = 0;
        JSON_FIELDS(CoinData, id, img, amount)
    };
    struct ResponseData {
        std::string status, img_path;
        std::vector<CoinData> data;
        JSON_FIELDS(ResponseData, status, data, img_path)
    };

    static constexpr double kCrashPollSeconds = 2;
    static constexpr float kBettingSeconds = 10;
    // Bets close on screen this long before the server closes them.
    static constexpr float kCloseEarlySeconds = 0.25f;
    static constexpr double kWinShownSeconds = 1.5;

    // State.
    int64_t peridId = 0;
    bool isGameStart = false;
    bool startRocket = false;
    float remiangTime = 0;
    int64_t betAmount = 0;
    bool isBetPlaced = false;
    float crashTarget = 2;
    float fleincremnt = 0.1f;

    // Settings (the scene may override the first three).
    float idleTime = 11;
    int totalvercalsgraph = 100;
    int htotalvercalsgraph = 100;
    float textincrement = 0.2f;
    float htextincrement = 2;

    // Supplied by the scene.
    platform::Handle<ShineEffect> flee, guessBtn;
    platform::Handle<platform::Node> starsParticlas;
    NodeTemplate destryEffect;
    platform::Handle<RocketMover> Rocket;
    platform::Handle<platform::Node> idleRocket, starttxt, cashOutBtn, bgBar;
    platform::Handle<platform::Text> timerTxt, betTxt, hashTxt;
    platform::Handle<platform::Image> fillerBar;
    platform::Handle<platform::InputField> fleeCondition;
    std::vector<platform::Handle<platform::Text>> preResultsTxt;
    platform::Handle<platform::Node> win1, win2;
    platform::Handle<platform::Node> content;
    // A chip button: an image with a label as its first child (emptied) and
    // optionally one named "Value" that shows the chip's amount.
    NodeTemplate chipTemplate;
    // What a chip shows until its picture arrives (may be empty).
    std::function<platform::PictureRef(int amount)> chipPicture;
    platform::Handle<platform::Node> lineV, lineH;
    NodeTemplate vlineValues, hlineValues;

    // Requests.
    void GetDBTime();
    void GetCarshTarget();
    void GetPreResults();
    void SetChips();
    void PlaceBet();
    void CashOut(float v);

    // Bound by the scene.
    void SetBetAmount(int amount);
    void FleeUP();
    void FleeDown();
    void DisableFleeEffect();

    // Used by the flight.
    void UpdateGameAPI(float v);
    void ShowIdleState();
    void ClearBet();
    void StartRocket();
    void SHowWin(float w);
    void HideWin();

    // The bet button under guessBtn, made interactable with the chip buttons.
    void SetBetButton(platform::Button* button);
    // True while a crash-point request is open.
    bool CrashRequestOpen() const { return crashOpen_; }
    // The automatic cash-out target the field holds; nothing when it is empty
    // or not a number.
    std::optional<float> FleeFieldValue() const;

    // Replies, public so that the flow reads top to bottom in tests too.
    void OnClockReply(const std::string& reply);
    void OnCrashReply(const std::string& reply);
    void OnBetReply(const std::string& reply);
    void OnCashOutReply(const std::string& reply);
    void OnPreResultsReply(const std::string& reply);
    void OnChipsReply(const std::string& reply);

    static std::optional<int64_t> ParseWhole(std::string_view text);
    static std::optional<double> ParseDecimal(std::string_view text);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    std::shared_ptr<ServerRequestHelper> Channel(void (AviatorManager::*handler)(const std::string&));
    void BuildAxisLabels();
    void enableAndDisableBet(bool interactable);

    std::shared_ptr<ServerRequestHelper> clockRequest_, crashRequest_, resultsRequest_, chipsRequest_, betRequest_,
        cashOutRequest_;
    std::vector<platform::Handle<platform::Button>> chipButtons_;
    platform::Handle<platform::Button> betButton_;
    bool crashOpen_ = false;
    bool betsClosedEarly_ = false;
    int64_t crashPeriod_ = 0;      // the period the open request asks about
    int64_t crashKnownFor_ = 0;    // the period whose crash point is known

};
