/*
 * Runs the betting side of a round: it builds the chip buttons from a server list, posts, repeats,
 * doubles and cancels the player's bets, and flies chips for players and winners. A chip button
 * sets amount; BTN_Bet shows a chip at once and posts the bet, and an accepted bet is recorded in
 * thisRound_, from which doubling and undo work. Signals drive the rest: betActionStart sets off a
 * dummy player, WinerCall clears the sides, and starCall turns thisRound_ into lastRound_ and
 * blanks the labels.
 */
#include "games/dragontiger/BetManager.h"

#include "games/dragontiger/ChipMover.h"
#include "games/dragontiger/ChipSelectedAnimation.h"
#include "games/dragontiger/RoundSignals.h"
#include "games/dragontiger/TableArea.h"
#include "net/CommitmentStore.h"
#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "net/ServerRequestHelper.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/std/Random.h"
#include "platform/tween/TweenEngine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/SoundManager.h"

#include <algorithm>
#include <charconv>
#include <iostream>

using platform::Handle;
using platform::Node;

namespace {

// Reads the number at the start of a label after any spaces. Text without one, such as the " "
// that ResetBetTexts leaves, counts as 0, and so does a number too large for an int.
int IntegerOf(const std::string& text) {
    int value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && *begin == ' ') ++begin;
    std::from_chars(begin, end, value);
    return value;
}

} // namespace

void BetManager::Awake() {
    // The callbacks hold a Handle instead of this, since a dummy player may call back after the
    // manager has gone. Passing the turn calls PlaceDummyBet again, so a single betActionStart can
    // set off a chain of dummy bets.
    Handle<BetManager> self(this);
    for (auto& player : dummyPlayers) {
        if (!player) continue;
        player->betManager.makeChip = [self](Node& area, const platform::PictureRef& picture) -> Node* {
            return self ? self->MakeChip(area, picture) : nullptr;
        };
        player->betManager.onChipLanded = [self](int side, int grow) {
            if (self) self->UpdateBetTextAmounts(side, grow);
        };
        player->betManager.onTurnPassed = [self] {
            if (self) self->PlaceDummyBet();
        };
    }
}

void BetManager::OnEnable() {
    SetChips();
    Handle<BetManager> self(this);
    dummySubscription_ = RoundSignals::betActionStart.Subscribe([self] {
        if (self) self->PlaceDummyBet();
    });
    winnerSubscription_ = RoundSignals::WinerCall.Subscribe([self] {
        if (self) self->RemoveAllChipFromBet();
    });
    resetSubscription_ = RoundSignals::starCall.Subscribe([self] {
        if (self) self->ResetBetTexts();
    });
    startChipMover = false;
    // No chip is chosen after enabling, so BTN_Bet refuses until a chip button has set an amount.
    amount = 0;
}

void BetManager::OnDisable() {
    RoundSignals::betActionStart.Unsubscribe(dummySubscription_);
    RoundSignals::WinerCall.Unsubscribe(winnerSubscription_);
    RoundSignals::starCall.Unsubscribe(resetSubscription_);
    startChipMover = false;
}

void BetManager::OnDestroy() {
    if (chipRequest_) chipRequest_->RemoveAllListeners();
}

void BetManager::SetChips() {
    // Counting down keeps the remaining indices right whether or not Destroy takes a child out of
    // the list at once.
    if (content)
        for (int i = content->ChildCount(); i-- > 0;) engine().Destroy(content->GetChild(i));
    // The request object is made once and reused, so OnChipList is subscribed a single time.
    // Subscribing at each enable would build the buttons several times over for one reply.
    if (!chipRequest_) {
        chipRequest_ = ServerRequestHelper::Create();
        chipRequest_->OnRequestComplete.Subscribe([self = Handle<BetManager>(this)](const std::string& reply,
                                                                                   ServerRequestHelper::Tag) {
            if (self) self->OnChipList(reply);
        });
    }
    chipRequest_->SendRequestToServer(Form(), GameAPIs::playchipAPi, this);
}

void BetManager::OnChipList(const std::string& reply) {
    if (reply.rfind("Error:", 0) == 0) return;
    auto list = platform::FromJson<ResponseData>(reply);
    if (!list || list->status != "success" || !content || !chipButton) return;
    // Centres the row on x = 0: five chips at a spacing of 100 run from -(5 - 1) * 100 / 2 = -200
    // to 200. The cast comes before the subtraction so that an empty list does not wrap the
    // unsigned size round.
    const float first = -(static_cast<float>(list->data.size()) - 1) * chipSpacing / 2;
    for (size_t i = 0; i < list->data.size(); ++i) {
        const CoinData& coin = list->data[i];
        Node* button = chipButton(*content);
        if (!button) continue;
        button->rect.anchoredPosition.x = first + static_cast<float>(i) * chipSpacing;
        auto* image = button->GetComponent<platform::Image>();
        if (image) StartTask(ServerRequest::DownloadImage(*this, list->img_path + coin.img, Handle<platform::Image>(image)));
        // The server's chip pictures carry no figure; a "Value" label shows it.
        if (Node* label = button->Find("Value"))
            if (auto* text = label->GetComponent<platform::Text>()) text->text = std::to_string(coin.amount);
        auto* counter = button->GetComponent<buttoncounter>();
        if (!counter) counter = button->AddComponent<buttoncounter>();
        counter->counter = static_cast<int>(i);
        if (auto* click = button->GetComponent<platform::Button>()) {
            // Copied out because coin refers into list, which is gone by the time the button is
            // clicked.
            int value = coin.amount;
            Handle<buttoncounter> counterH(counter);
            click->onClick.Subscribe([self = Handle<BetManager>(this), value, counterH] {
                if (!self) return;
                self->amount = value;
                if (SoundManager::instance) SoundManager::instance->PlayChipSelectSound();
                if (self->chipSelector && counterH) self->chipSelector->OnImageClick(counterH->counter);
            });
        }
        if (chipSelector && image) chipSelector->SetChipDataFromServer(image, static_cast<int>(i));
    }
}

void BetManager::AddTo(platform::Text& label, int value) {
    if (label.text.empty()) label.text = "0";
    label.text = std::to_string(IntegerOf(label.text) + value);
}

void BetManager::UpdateUserBettingTxt(platform::Text& text) {
    if (text.text.empty()) text.text = "0";
    // Remembered so that OnBetReply can show this label when the bet is accepted or hide it when
    // it is refused.
    bettingSelectCard = &text.node();
    AddTo(text, amount);
    Node& node = text.node();
    // The text just before this label among its siblings, if there is one, rises by the same
    // amount.
    int index = node.GetSiblingIndex();
    if (index > 0 && node.Parent())
        if (auto* before = node.Parent()->GetChild(index - 1)->GetComponent<platform::Text>()) AddTo(*before, amount);
}

void BetManager::BTN_Bet(const std::string& betCard) {
    // Amounts below 5 are not sent, which also covers the 0 that stands for no chip chosen.
    if (amount < 5) return;
    cardName = betCard;
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    form.AddField("card", cardName);
    form.AddField("amount", amount);
    // Has to come before the PlacedBet is made: it sets lastChip_, which the record carries so
    // that an undo can remove that very chip. The bet id stays 0 until the server's reply supplies
    // one.
    MovePlayerChip();
    StartTask(betPlacing(std::move(form), PlacedBet{cardName, amount, 0, lastChip_}));
}

platform::Task<> BetManager::betPlacing(Form form, PlacedBet bet) {
    auto body = co_await ServerRequest::Post(*this, GameAPIs::placeBettingAPi, std::move(form));
    if (!body) {
        std::cerr << "dragon tiger: the bet request failed\n";
        co_return;
    }
    OnBetReply(*body);
    auto status = platform::FromJson<UserStatus>(*body);
    // Only a bet with a positive id is recorded, because betCancelling names the bet by that id.
    // Anything else is left out of undo, doubling and the next round's repeat.
    if (status && status->status == "success" && status->bet_id > 0) {
        bet.betId = status->bet_id;
        thisRound_.push_back(std::move(bet));
    }
}

platform::Text* BetManager::OwnLabel(const std::string& side) const {
    // The two lists are paired by index, and the loop ends with the shorter one. An unknown side
    // gives nullptr, and the callers then leave the labels alone.
    for (size_t i = 0; i < userSelctedBetCard.size() && i < userBettingTxts.size(); ++i)
        if (userSelctedBetCard[i].cardNAme == side) return userBettingTxts[i].Get();
    return nullptr;
}

void BetManager::PlaceOn(const std::string& side, int value) {
    // UpdateUserBettingTxt and BTN_Bet both read amount, so it is lent to them for the call: with
    // 10 chosen and a bet of 50 to repeat, it is 50 for both and 10 again afterwards. BTN_Bet has
    // copied it into the form and the record before it returns, so putting it back does not alter
    // the bet.
    const int chosen = amount;
    amount = value;
    if (platform::Text* own = OwnLabel(side)) UpdateUserBettingTxt(*own);
    BTN_Bet(side);
    amount = chosen;
}

void BetManager::RepeatLastRound() {
    if (!RoundSignals::betStart) return;
    for (const PlacedBet& bet : std::vector<PlacedBet>(lastRound_)) PlaceOn(bet.side, bet.amount);
}

void BetManager::DoubleBets() {
    if (!RoundSignals::betStart) return;
    // Accepted bets are appended to thisRound_, which could move its storage under the loop, so a
    // copy is walked. Bets of 10 and 20 are each placed once more, taking 30 to 60 if both are
    // accepted.
    for (const PlacedBet& bet : std::vector<PlacedBet>(thisRound_)) PlaceOn(bet.side, bet.amount);
}

void BetManager::UndoLastBet() {
    // One cancel at a time: the bet leaves thisRound_ only when the reply arrives, so a second
    // click before then would send the same bet again.
    if (!RoundSignals::betStart || thisRound_.empty() || cancelOpen_) return;
    cancelOpen_ = true;
    StartTask(betCancelling(thisRound_.back()));
}

platform::Task<> BetManager::betCancelling(PlacedBet bet) {
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    form.AddField("bet_id", bet.betId);
    auto body = co_await ServerRequest::Post(*this, GameAPIs::baseUrl + kCancelPath, std::move(form));
    // Cleared ahead of the exits below, so that a failed or refused cancel can be tried again.
    cancelOpen_ = false;
    if (!body) co_return;
    auto status = platform::FromJson<UserStatus>(*body);
    if (!status) co_return;
    if (status->status != "success") {
        if (status->status == "error") ShowRefusal(status->message);
        co_return;
    }
    // Looked up by id instead of popped from the back, since another bet may have been accepted
    // while the cancel was under way.
    std::erase_if(thisRound_, [&](const PlacedBet& b) { return b.betId == bet.betId; });
    if (platform::Text* own = OwnLabel(bet.side)) {
        // A remainder of 0 or less leaves the label empty, as at the start of a round: 50 less a
        // bet of 50 gives no text, not "0".
        int left = IntegerOf(own->text) - bet.amount;
        own->text = left > 0 ? std::to_string(left) : std::string();
    }
    if (bet.chip) engine().Destroy(bet.chip.Get());
}

void BetManager::OnBetReply(const std::string& reply) {
    auto status = platform::FromJson<UserStatus>(reply);
    if (!status) return;
    if (status->status == "success") {
        // The commitment shown while betting was open, for VERIFY later.
        CommitmentStore::KeepShown("dragon_tiger", status->round_id);
        if (bettingSelectCard) bettingSelectCard->SetActive(true);
    } else if (status->status == "error") {
        if (bettingSelectCard) bettingSelectCard->SetActive(false);
        ShowRefusal(status->message);
    }
}

void BetManager::ShowRefusal(const std::string& message) {
    if (noBalance) {
        noBalance->SetActive(true);
        if (Node* box = noBalance->GetChild(0))
            if (Node* label = box->GetChild(0))
                if (auto* text = label->GetComponent<platform::Text>()) text->text = message;
    }
    Invoke("HideNoBalane", 2, [this] { HideNoBalane(); });
}

void BetManager::HideNoBalane() {
    if (noBalance) noBalance->SetActive(false);
}

Node* BetManager::MakeChip(Node& parent, const platform::PictureRef& picture) const {
    Node* chip = parent.CreateChild("Chip");
    chip->rect.sizeDelta = chipSize;
    auto* image = chip->AddComponent<platform::Image>();
    image->sprite = picture;
    // Chips lie on top of the betting areas and must not take the clicks meant for them.
    image->raycastTarget = false;
    return chip;
}

const BetManager::BetCards* BetManager::Side(int cardId) const {
    for (const auto& side : userSelctedBetCard)
        if (side.cardId == cardId) return &side;
    return nullptr;
}

void BetManager::MovePlayerChip() {
    // Emptied first, so that a bet for which no chip can be flown does not carry the previous
    // bet's chip, which an undo would then destroy.
    lastChip_.Reset();
    if (chips.empty()) return;
    auto& rng = engine().Rng();
    // The picture is drawn from the first four chips, or from fewer if fewer are set, and does not
    // follow the amount bet.
    const Chip& chip = chips[static_cast<size_t>(rng.Range(0, std::min<int>(4, static_cast<int>(chips.size()))))];
    const BetCards* side = nullptr;
    for (const auto& s : userSelctedBetCard)
        if (s.cardNAme == cardName) side = &s;
    if (!side || !side->betImage) return;
    target = dragontiger::RandomPointIn(*side->betImage, rng);
    // The chip belongs to the side from the start, so the sweeps over betImage's children reach it
    // even while it is still flying.
    Node* flying = MakeChip(*side->betImage, chip.chipSprite);
    lastChip_ = flying;
    if (chipStartPonits) flying->SetPosition(chipStartPonits->Position());
    engine().Tweens().Move(*flying, {target.x, target.y, 0}, duration).SetEase(ease);
}

void BetManager::UpdateBetTextAmounts(int cardNum, int value) {
    const BetCards* side = Side(cardNum);
    // cardId doubles as the index into bettingTexts, hence the range check before the cast.
    if (!side || side->cardId < 0 || static_cast<size_t>(side->cardId) >= bettingTexts.size()) return;
    auto& label = bettingTexts[static_cast<size_t>(side->cardId)];
    if (!label) return;
    // The blank left by ResetBetTexts counts as 100, so a first bet of 50 shows 150 and the next
    // one 200.
    if (label->text == " ") label->text = "100";
    label->text = std::to_string(IntegerOf(label->text) + value);
}

void BetManager::ResetBetTexts() {
    // A new round: what was accepted in the one before is what a repeat
    // places again (a round without bets keeps the one before it).
    if (!thisRound_.empty()) lastRound_ = std::move(thisRound_);
    // A vector that has been moved from holds unspecified contents, so it is emptied explicitly.
    thisRound_.clear();
    for (auto& label : bettingTexts)
        if (label) label->text = " ";
    for (auto& label : userBettingTxts)
        if (label) label->text = "";
}

void BetManager::PlaceDummyBet() {
    if (dummyPlayers.empty()) return;
    auto& player = dummyPlayers[static_cast<size_t>(engine().Rng().Range(0, static_cast<int>(dummyPlayers.size())))];
    if (player) player->StartMove();
}

void BetManager::CombineBettingChips(int id) {
    // Kept for SendWinerCHip, which starts its chips from this side.
    winCardId = id;
    const BetCards* winner = Side(id);
    for (const auto& side : userSelctedBetCard) {
        if (side.cardId == id || !side.betImage) continue;
        // Goes backwards because moving a chip to the winning side takes it out of this list and
        // shifts those after it. The winning side's own chips are left in place.
        for (int i = side.betImage->ChildCount(); i-- > 0;) {
            Node* chip = side.betImage->GetChild(i);
            if (winner && winner->betImage) {
                chip->SetParent(winner->betImage.Get());
                chip->rect.anchoredPosition = {0, 0};
            }
            engine().Destroy(chip);
        }
    }
}

void BetManager::RemoveAllChipFromBet() {
    for (const auto& side : userSelctedBetCard)
        if (side.betImage)
            for (int i = side.betImage->ChildCount(); i-- > 0;) engine().Destroy(side.betImage->GetChild(i));
}

void BetManager::Update() {
    // While the flag is set, two more chips leave each frame; enabling and disabling both clear
    // it.
    if (!startChipMover) return;
    SendWinerCHip();
    SendWinerCHip();
}

void BetManager::SendWinerCHip() {
    if (chips.empty() || !winTargetImage) return;
    const Chip& chip = chips[static_cast<size_t>(engine().Rng().Range(0, static_cast<int>(chips.size())))];
    Node* flying = MakeChip(*winTargetImage, chip.chipSprite);
    flying->rect.localScale = {0.5f, 0.5f, 0};
    // The chip is a child of the target but starts over the winning side. If that side is unknown,
    // it starts where MakeChip put it.
    if (const BetCards* side = Side(winCardId); side && side->betImage) flying->SetPosition(side->betImage->Position());
    MoveChipsToWinners(*flying, winTargetImage->Position().XY(), 0.6f);
}

void BetManager::MoveChipsToWinners(Node& image, platform::Vec2 tar, float time) {
    // The chip may be destroyed by something else before the tween ends, so the completion
    // callback checks a Handle instead of keeping the reference.
    Handle<Node> chip(&image);
    engine().Tweens().Move(image, {tar.x, tar.y, 0}, time).SetEase(ease).OnComplete([chip] {
        if (chip) chip->engine().Destroy(chip.Get());
    });
}

void BetManager::RoundCompleted() { StartTask(GameEndCall()); }

platform::Task<> BetManager::GameEndCall() {
    Form form;
    // The form is empty and the reply is not read, so nothing in this class depends on how the
    // call turns out.
    auto body = co_await ServerRequest::Post(*this, GameAPIs::afterWinAPi, std::move(form));
    (void)body;
}
