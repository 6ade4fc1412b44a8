#pragma once
// BetManager: the player's bets and the table's amount labels. It loads the
// play-chip list into the chip bar, lets the player put the chosen chip on
// Dragon, Tie or Tiger, sends each bet to the server (which alone decides
// and settles it), flies a chip onto the side, and shows the server's refusal
// in the `noBalance` panel for 2 s. The bets the server accepted this round
// can be doubled or taken back one at a time (the server cancels them while
// betting is open), and last round's bets placed again; each is an ordinary
// request and the server's answer decides. It also runs the decorative side totals
// (grown by the dummy players' chips), clears the losing sides at the reveal
// and streams chips from the winning side to the winners' area. Balances
// shown on the table come only from the balance labels' wallet reloads.

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Picture.h"
#include "platform/json/JsonRecord.h"
#include "platform/tween/Easing.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Image;
class Node;
class Text;
}
class ChipMover;
class ChipSelectedAnimation;
class Form;
class ServerRequestHelper;

// A chip button's place in the chip bar.
class buttoncounter : public platform::Behaviour {
public:
    int counter = 0;
};

class BetManager : public platform::Behaviour {
public:
    using Template = std::function<platform::Node*(platform::Node& parent)>;

    struct CoinData {
        std::string id, img;
        int amount = 0;
        JSON_FIELDS(CoinData, id, img, amount)
    };
    struct ResponseData {
        std::string status;
        std::vector<CoinData> data;
        std::string img_path;
        JSON_FIELDS(ResponseData, status, data, img_path)
    };
    struct UserStatus {
        std::string status, message;
        std::int64_t round_id = 0, bet_id = 0;
        JSON_FIELDS(UserStatus, status, message, round_id, bet_id)
    };
    // A bet the server accepted: its side, amount and id, and the chip that
    // flew for it.
    struct PlacedBet {
        std::string side;
        int amount = 0;
        std::int64_t betId = 0;
        platform::Handle<platform::Node> chip;
    };
    static constexpr const char* kCancelPath = "dragon_tiger/cancel_bet";
    struct Chip {
        platform::PictureRef chipSprite;
        int chipId = 0;
    };
    struct BetCards {
        platform::Handle<platform::Node> betImage;
        std::string cardNAme;
        int cardId = 0;
    };

    static inline bool startChipMover = false;

    // Supplied by the scene.
    platform::Handle<platform::Node> content;
    // A chip button: an Image and a Button on its node.
    Template chipButton;
    float chipSpacing = 130;
    platform::Handle<platform::Node> noBalance;
    platform::Handle<platform::Node> chipStartPonits;
    std::vector<Chip> chips;
    std::vector<BetCards> userSelctedBetCard;
    platform::Vec2 target;
    float duration = 0.5f;
    platform::Ease ease = platform::Ease::Flash;
    std::vector<platform::Handle<ChipMover>> dummyPlayers;
    platform::Handle<ChipSelectedAnimation> chipSelector;
    platform::Handle<platform::Node> winTargetImage;
    std::vector<platform::Handle<platform::Text>> bettingTexts;
    std::vector<platform::Handle<platform::Text>> userBettingTxts;
    // Flying chips are this size.
    platform::Vec2 chipSize{64, 64};

    // State.
    int amount = 0;
    std::string cardName;
    platform::Handle<platform::Node> bettingSelectCard;
    int winCardId = 0;

    void SetChips();
    void UpdateUserBettingTxt(platform::Text& text);
    void BTN_Bet(const std::string& betCard);
    void BTN_SetBettingAmount(int value) { amount = value; }
    void MovePlayerChip();
    void UpdateBetTextAmounts(int cardNum, int value);
    void ResetBetTexts();
    void PlaceDummyBet();
    void CombineBettingChips(int id);
    void RemoveAllChipFromBet();
    void SendWinerCHip();
    void MoveChipsToWinners(platform::Node& image, platform::Vec2 tar, float time);
    void RoundCompleted();
    void HideNoBalane();
    // Last round's accepted bets again, this round's doubled, the last one
    // taken back.
    void RepeatLastRound();
    void DoubleBets();
    void UndoLastBet();
    const std::vector<PlacedBet>& BetsThisRound() const { return thisRound_; }
    const std::vector<PlacedBet>& BetsLastRound() const { return lastRound_; }

    // A flying chip of `picture` under `parent`.
    platform::Node* MakeChip(platform::Node& parent, const platform::PictureRef& picture) const;

    // The bet reply, as the task hands it on.
    void OnBetReply(const std::string& reply);
    void OnChipList(const std::string& reply);

protected:
    // Gives the decorative players the calls through which their chips
    // reach the table.
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    platform::Task<> betPlacing(Form form, PlacedBet bet);
    platform::Task<> betCancelling(PlacedBet bet);
    // A bet of `value` on `side` as a tap would send it, with its own-amount
    // label raised and a chip flying.
    void PlaceOn(const std::string& side, int value);
    platform::Text* OwnLabel(const std::string& side) const;
    void ShowRefusal(const std::string& message);
    platform::Task<> GameEndCall();
    const BetCards* Side(int cardId) const;
    void AddTo(platform::Text& label, int value);

    std::shared_ptr<ServerRequestHelper> chipRequest_;
    std::vector<PlacedBet> thisRound_, lastRound_;
    platform::Handle<platform::Node> lastChip_;
    bool cancelOpen_ = false;
    platform::SubscriptionId dummySubscription_ = 0, winnerSubscription_ = 0, resetSubscription_ = 0;
};
