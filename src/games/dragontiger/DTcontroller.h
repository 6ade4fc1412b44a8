#pragma once
// DTcontroller: the clock of the Dragon Tiger table. A round lasts 30 s of
// server time (Waiting 5 s, Betting 15 s, Winning 10 s) and begins at second
// 0 and 30 of every minute. The screen asks the server for its time of day
// once, when it is activated (to the millisecond where the reply's header
// names it), and from then on advances the phases by its own per-frame
// countdown; taps stop kCloseEarlySeconds before betting ends. During Winning it fetches the round's two cards,
// reveals them, animates the winning side and advances the result strip.
//
// Everything else on the table hears the round through the four shared
// events of RoundSignals; BetManager, on the same screen, is reached
// directly. The decorative rate bar and the win/loss flashes over the
// players have no server meaning.
//
// Our server also sends the round's commitment hash (while betting is open,
// from our own round endpoint) and its seed with the cards; `fairnessText`
// shows them in small print so a player can check the round afterwards.

#include "games/dragontiger/RoundSignals.h"
#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Picture.h"
#include "platform/Task.h"
#include "platform/json/JsonRecord.h"
#include "platform/tween/Easing.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Image;
class Node;
class Text;
}
class BetManager;
class CardWithDraw;

enum class GameState { Waiting = 0, Betting = 1, Winning = 2 };

// The card picture table: card id N is entry N - 1.
struct CardsData {
    struct Card {
        platform::PictureRef cardSprite;
        int cardID = 0;
    };
    std::vector<Card> cards;
};

struct ResultImages {
    platform::PictureRef sprite;
    std::string name;
};

// The shared flags and events (betStart, WinerCall, ...) are the round's
// signals, reached as DTcontroller's own.
class DTcontroller : public platform::Behaviour, public RoundSignals {
public:
    using Template = std::function<platform::Node*(platform::Node& parent)>;

    struct GameResult {
        std::string status;
        int tiger_card_id = 0;
        int dragon_card_id = 0;
        std::string win_card;
        std::int64_t round_id = 0;
        std::string hash, seed;
        JSON_FIELDS(GameResult, status, tiger_card_id, dragon_card_id, win_card, round_id, hash, seed)
    };
    struct Results {
        std::string id, win_card;
        JSON_FIELDS(Results, id, win_card)
    };
    struct PreGameResults {
        std::string status;
        std::vector<Results> results;
        JSON_FIELDS(PreGameResults, status, results)
    };
    struct RoundReply {
        std::string status, phase, hash;
        std::int64_t round_id = 0;
        JSON_FIELDS(RoundReply, status, phase, hash, round_id)
    };

    // State.
    GameState currentGameState = GameState::Waiting;
    float timerDuration = 0;
    float timeRemaining = 0;
    bool gamestart = false;
    std::string timerinfoTxt;
    // The running server clock, seconds since midnight.
    double testTi = 0;
    int winnerId = 0;
    bool counDownStart = false;
    float timer = 4;
    std::string lastresult;
    std::vector<std::string> preResultsNames;
    std::vector<platform::PictureRef> spriteList;
    bool spr = false;
    platform::Ease ease = platform::Ease::Flash;

    // Supplied by the scene.
    platform::Handle<platform::Node> placeBetPopup, stopBetPopup, gameStartPopup, stopInputPopup, timerHolder;
    platform::Handle<platform::Text> timerTxt, timerTest, APIName;
    platform::Handle<CardWithDraw> dragonCard, tigerCard;
    platform::Handle<platform::Image> dragonTempCard, tigerTempCard;
    platform::Handle<platform::Node> dragonAnimation, tigerAnimation;
    std::shared_ptr<const CardsData> cardDeck;
    Template images;
    platform::Handle<platform::Node> targetImage, startPos;
    std::vector<platform::PictureRef> sprites;
    std::vector<platform::Handle<platform::Image>> resultImages;
    std::vector<ResultImages> resultSprites;
    std::vector<platform::Handle<platform::Node>> anims;
    std::vector<platform::PictureRef> spritsBluYellow;
    platform::Handle<platform::Text> Percentage;
    platform::Handle<platform::Node> drgonbar, tigerBar;
    platform::Handle<BetManager> betManager;
    platform::Handle<platform::Text> fairnessText;

    // Operations.
    void SwitchToNextPhase();
    void TestCardShow();
    void ShowDragonCard();
    void ShowTigerCard();
    void PlayWinAnimation();
    void PlayCoundDownSound();
    void AdjustButtomBar(int num);
    void HideBothBars();
    void PlayAnimationOnDummPlayer();
    void StopANimationOnDumyPlayer();
    void SendWinerCHip();
    void MoveSprites();
    void MoveChipsToWinners(platform::Node& image, platform::Vec2 tar, float time);
    void DisplayPreResultsOnStart(bool includeLast);
    void MoverStrt() { mover = true; }
    void HoMe() { betStart = false; }
    void changeMusic(bool) {}
    void DisplayGameStateInfo() {}

    // The replies, as the tasks hand them on (public so tests can feed them).
    // `serverMs`: the server's clock in milliseconds when the reply names it
    // (its fraction of a second refines the text's whole seconds).
    void OnClockText(const std::string& reply, std::optional<int64_t> serverMs = std::nullopt);
    std::int64_t revealedRound_ = 0;
    // The round whose betting the table showed; its cards are the ones awaited.
    std::int64_t bettingRound_ = 0;
    // Before the close, when this device's seed for the round is sent (the
    // server counts seeds in the last 2 s).
    static constexpr float kRoundSeedSeconds = 1;
    static constexpr int kCardAttempts = 30;
    static constexpr double kCardRetrySeconds = 0.25;
    static constexpr double kDragonCardAfter = 2.5;
    void OnPreviousResults(const std::string& reply);
    // What a card reply holds: the cards of the round that just closed, none
    // yet (asked again), or nothing readable.
    enum class Cards { Shown, NotYet, Unreadable };
    Cards OnCards(const std::string& reply);
    void TurnCardsOver();
    platform::Task<> ShowOwnWin();

    // The winner for a `win_card` text, or -1 when it names none.
    static int WinnerOf(const std::string& winCard);

    // Our own round endpoint (the commitment while betting is open).
    static constexpr const char* kRoundPath = "dragon_tiger/round";
    // Our own record of the player's rounds: after the settlement the
    // player's payout of the revealed round shows on their own seat.
    static constexpr const char* kHistoryPath = "history/rounds";
    static constexpr double kOwnWinAfter = 6.5;  // seconds into Winning (settled at 5)
    struct OwnRound {
        std::int64_t round_id = 0;
        bool settled = false;
        std::string payout;
        JSON_FIELDS(OwnRound, round_id, settled, payout)
    };
    struct OwnRounds {
        std::string status;
        std::vector<OwnRound> data;
        JSON_FIELDS(OwnRounds, status, data)
    };
    // The badge over the player's seat (a child "Badge" with a "Text").
    platform::Handle<platform::Node> ownWinBadge;
    void OnOwnRounds(const std::string& reply);
    // Betting closes on screen this long before the server closes it, so a
    // tap in the last moment still reaches an open round.
    static constexpr float kCloseEarlySeconds = 0.25f;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    platform::Task<> GetPreviousResult();
    platform::Task<> GetGameTimer();
    platform::Task<> GetCardsFromServer();
    platform::Task<> GetRoundCommitment();
    void ShowFace(platform::Handle<platform::Image> face, int cardId, const char* side);
    void EnterBetting();
    void ShowClocks();

    platform::SubscriptionId moverSubscription_ = 0;
    platform::SubscriptionId commitmentSubscription_ = 0;
    int shownClock_ = -1;
    int shownCountdown_ = -1;
    std::string shownPrefix_;
};
