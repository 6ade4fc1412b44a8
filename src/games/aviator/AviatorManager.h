#pragma once
// AviatorManager: the Aviator screen, a crash game. Each round is a server
// period: the clock endpoint names the period, the seconds gone in it and,
// for a flight under way, the server's multiplier. The screen counts the
// waiting time down itself, lets the player stack chips into up to two bets,
// one per bet panel, each with its own optional automatic cash-out and its
// own cash-out, takes off (the flight itself is RocketMover's), sends the
// cash-outs and shows the previous crash points. The chip bar stacks into
// the selected panel. Each panel may bet automatically (AutoBet): the
// screen sends the panel's stake as an ordinary bet at every period until a
// stop condition is met or the player stops it.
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

#include "games/aviator/AutoBet.h"
#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Picture.h"
#include "platform/json/JsonRecord.h"

#include <array>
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
        // When the flight takes off, in ms from the period's start (the crash
        // point is drawn after betting closes); NaN when not sent.
        double takeoff_ms = std::numeric_limits<double>::quiet_NaN();
        JSON_FIELDS(Aviator, status, message, time, period_id, fly_at, crash_at, hash, seed, data, img_path, time_ms,
                    takeoff_ms)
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
    // Before the close, when this device's seed for the round is sent (the
    // server counts seeds in the last 2 s).
    static constexpr float kRoundSeedSeconds = 1;
    // From the close to the take-off, as the server's clock reply says.
    float takeoffAfterClose_ = 0;
    // Bets close on screen this long before the server closes them.
    static constexpr float kCloseEarlySeconds = 0.25f;
    static constexpr double kWinShownSeconds = 1.5;

    static constexpr int kPanels = 2;
    // The lowest automatic cash-out target the arrows step to; below it the
    // field is off.
    static constexpr int kLowestTargetHundredths = 101;

    // One bet of the period: its stacked amount, its automatic cash-out
    // field and its bet and cash-out buttons.
    struct BetPanel {
        int64_t betAmount = 0;
        bool isBetPlaced = false;
        float fleincremnt = 0;  // the last value read from the field
        platform::Handle<ShineEffect> flee, guessBtn;
        platform::Handle<platform::Text> betTxt;
        platform::Handle<platform::InputField> fleeCondition;
        platform::Handle<platform::Node> cashOutBtn, selectedMark;
        platform::Handle<platform::Button> betButton;
        // Automatic betting and this round's bet, for its stop conditions.
        AutoBet autoBet;
        platform::Handle<platform::Text> autoTab;
        int64_t autoPeriod = 0;  // the period the automatic bet went to
        bool betThisRound = false;
        float lastWin = 0;
    };

    // State.
    int64_t peridId = 0;
    bool isGameStart = false;
    bool startRocket = false;
    float remiangTime = 0;
    float crashTarget = 2;
    std::array<BetPanel, kPanels> panels{};
    int selectedPanel = 0;

    // Settings (the scene may override the first three).
    float idleTime = 11;
    int totalvercalsgraph = 100;
    int htotalvercalsgraph = 100;
    float textincrement = 0.2f;
    float htextincrement = 2;

    // Supplied by the scene (and the panels' objects above).
    platform::Handle<platform::Node> starsParticlas;
    NodeTemplate destryEffect;
    platform::Handle<RocketMover> Rocket;
    platform::Handle<platform::Node> idleRocket, starttxt, bgBar;
    platform::Handle<platform::Text> timerTxt, hashTxt;
    platform::Handle<platform::Image> fillerBar;
    // The automatic betting popup: its four stop fields and its status.
    platform::Handle<platform::Node> autoBetPopup;
    platform::Handle<platform::InputField> autoRounds, autoBelow, autoAbove, autoWin;
    platform::Handle<platform::Text> autoStatus, autoTitle;
    // Told of every new period (the live list follows it).
    std::function<void(int64_t)> onPeriod;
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
    void PlaceBet(int panel);
    void CashOut(int panel, float v);

    // Bound by the scene. Chips stack into the selected panel.
    void SetBetAmount(int amount);
    void SelectPanel(int panel);
    void FleeUP(int panel);
    void FleeDown(int panel);
    void DisableFleeEffect(int panel);
    void ShowCashOut(int panel, bool shown);
    // The panel's AUTO tab: opens the popup, or stops a running auto-bet.
    void ToggleAutoBet(int panel);
    // The popup's START: the stop conditions from its fields, the stake from
    // the panel.
    void StartAutoBet();
    void StartAutoBet(int panel, const AutoBet::Stops& stops);
    void StopAutoBet(int panel, const std::string& why);
    void CloseAutoBet();
    // The small print under the controls: the period's commitment, or on a
    // tap the last crashed period's seed and hash, to check the one with the
    // other.
    void ToggleFairness();

    // Used by the flight.
    void UpdateGameAPI(float v);
    void ShowIdleState();
    void ClearBet();
    void StartRocket();
    void SHowWin(float w);
    void HideWin();

    // True while a crash-point request is open.
    bool CrashRequestOpen() const { return crashOpen_; }
    // The automatic cash-out target a panel's field holds; nothing when it is
    // empty or not a number.
    std::optional<float> FleeFieldValue(int panel) const;

    // Replies, public so that the flow reads top to bottom in tests too.
    void OnClockReply(const std::string& reply);
    void OnCrashReply(const std::string& reply);
    void OnBetReply(int panel, const std::string& reply);
    void OnCashOutReply(int panel, const std::string& reply);
    void OnPreResultsReply(const std::string& reply);
    void OnChipsReply(const std::string& reply);

    static std::optional<int64_t> ParseWhole(std::string_view text);
    static std::optional<double> ParseDecimal(std::string_view text);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    void WireRocket();
    std::shared_ptr<ServerRequestHelper> Channel(void (AviatorManager::*handler)(const std::string&));
    std::shared_ptr<ServerRequestHelper> PanelChannel(void (AviatorManager::*handler)(int, const std::string&),
                                                      int panel);
    static bool Valid(int panel) { return panel >= 0 && panel < kPanels; }
    void BuildAxisLabels();
    void enableAndDisableBet(bool interactable);
    void ShowAutoTab(int panel);
    void AutoBets();
    int autoBetPanel_ = 0;
    void ShowFairness();
    bool showSeed_ = false;
    std::string hash_, lastHash_, lastSeed_;
    int64_t lastCrashed_ = 0;

    std::shared_ptr<ServerRequestHelper> clockRequest_, crashRequest_, resultsRequest_, chipsRequest_;
    std::array<std::shared_ptr<ServerRequestHelper>, kPanels> betRequests_, cashOutRequests_;
    std::vector<platform::Handle<platform::Button>> chipButtons_;
    bool crashOpen_ = false;
    bool betsClosedEarly_ = false;
    int64_t crashPeriod_ = 0;      // the period the open request asks about
    int64_t crashKnownFor_ = 0;    // the period whose crash point is known

};
