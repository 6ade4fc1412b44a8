/*
 * Drives the table through a repeating 30 s cycle of waiting, betting and reveal. OnEnable asks
 * for the server's clock once, OnClockText turns it into a phase and the time left in it, and from
 * then on Update counts down locally while SwitchToNextPhase does the work of entering each phase.
 * The start of betting fetches the round's number and hash; the reveal fetches the cards, turns
 * them over and plays the win effects. The steps pass results on through shared fields such as
 * bettingRound_, winnerId and revealedRound_.
 */
#include "games/dragontiger/DTcontroller.h"
#include "net/RoundSeeds.h"

#include "games/dragontiger/BetManager.h"
#include "games/dragontiger/CardWithDraw.h"
#include "net/CommitmentStore.h"
#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/std/Format.h"
#include "platform/std/Random.h"
#include "platform/std/TimeText.h"
#include "platform/tween/TweenEngine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/SoundManager.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <iostream>

using platform::Handle;
using platform::Node;

namespace {

constexpr const char* kCountDown = "PlayCoundDownSound";
// These add up to 30 s, two cycles a minute, and must agree with the limits 5, 20 and 30 in
// OnClockText.
constexpr float kWaiting = 5, kBetting = 15, kWinning = 10;

// An unset handle is skipped, so the phase code can name parts that a scene does not supply.
void Show(const Handle<Node>& node, bool active) {
    if (node) node->SetActive(active);
}

template <class T>
void Show(const Handle<T>& component, bool active) {
    if (component) component->node().SetActive(active);
}

void SetText(const Handle<platform::Text>& label, std::string text) {
    if (label) label->text = std::move(text);
}

SoundManager* Sound() { return SoundManager::instance.Get(); }

GameState Successor(GameState state) {
    switch (state) {
    case GameState::Waiting: return GameState::Betting;
    case GameState::Betting: return GameState::Winning;
    case GameState::Winning: return GameState::Waiting;
    }
    return GameState::Waiting;
}

// For labels only; CommitmentStore is given the full hash.
std::string Short(const std::string& hex) { return hex.size() > 16 ? hex.substr(0, 16) + "…" : hex; }

} // namespace

void DTcontroller::OnEnable() {
    if (auto* sound = Sound()) sound->PlayBGMusic();
    StartTask(GetPreviousResult());
    mover = false;
    // While this is false Update does nothing, so no phase runs until OnClockText has placed the
    // table in the cycle.
    gamestart = false;
    betStart = false;
    Show(stopInputPopup, true);
    StartTask(GetGameTimer());
    Show(placeBetPopup, false);
    Show(stopBetPopup, false);
    Show(dragonTempCard, false);
    Show(tigerTempCard, false);
    Show(dragonAnimation, false);
    Show(tigerAnimation, false);
    Show(timerHolder, true);
    Handle<DTcontroller> self(this);
    moverSubscription_ = startWinerSpriteMove.Subscribe([self] {
        if (self) self->MoverStrt();
    });
    commitmentSubscription_ = betActionStart.Subscribe([self] {
        if (self) self->StartTask(self->GetRoundCommitment());
    });
}

void DTcontroller::OnDisable() {
    CancelInvoke(kCountDown);
    if (auto* sound = Sound()) sound->StopBGMusic();
    startWinerSpriteMove.Unsubscribe(moverSubscription_);
    betActionStart.Unsubscribe(commitmentSubscription_);
}

platform::Task<> DTcontroller::GetGameTimer() {
    Form form;
    platform::HttpRequest request = ServerRequest::MakePost(GameAPIs::timerApi, form);
    platform::HttpResponse reply = co_await ServerRequest::Send(*this, std::move(request));
    // Nothing here asks again: after a failure gamestart stays false and the input stays blocked
    // until the component is next enabled.
    if (!reply.Ok()) {
        std::cerr << "dragon tiger: the clock request failed\n";
        co_return;
    }
    OnClockText(reply.body, ServerRequest::ServerTimeMs(reply));
}

void DTcontroller::OnClockText(const std::string& reply, std::optional<int64_t> serverMs) {
    std::string text;
    for (char c : reply)
        if (c != '"') text.push_back(c);
    auto parsed = platform::ParseHms(text);
    if (!parsed) return;  // the screen stays blocked
    testTi = parsed->TotalSeconds();
    int s = parsed->seconds;
    // Folds the minute into the 30 s cycle: second 47 becomes 17, which is betting with 3 s left.
    // Second 30 stays 30 and counts as a reveal with no time left, so the next Update moves on to
    // Waiting.
    int p = s <= 30 ? s : s - 30;
    // The clock text has whole seconds only, so the milliseconds of the server's time refine it:
    // at 17 s and 400 ms, 2.6 s of betting remain. The double remainder keeps the value within 0
    // to 999 even for a negative time.
    const float fraction = serverMs ? static_cast<float>(((*serverMs % 1000) + 1000) % 1000) / 1000.f : 0.f;
    testTi += fraction;
    if (p < 5) {
        timeRemaining = static_cast<float>(5 - p) - fraction;
        if (p >= 3) Show(gameStartPopup, true);
        currentGameState = GameState::Waiting;
        Show(stopInputPopup, true);
        timerinfoTxt = "Free Time ";
        betStart = false;
    } else if (p < 20) {
        timeRemaining = static_cast<float>(20 - p) - fraction;
        currentGameState = GameState::Betting;
        betStart = true;
        Show(stopInputPopup, false);
        timerinfoTxt = "Betting Time ";
        betActionStart.Invoke();
    } else {
        // Joining during a reveal only waits it out: the card request is scheduled in
        // SwitchToNextPhase, which has not run for this round.
        WinerCall.Invoke();
        betStart = false;
        currentGameState = GameState::Winning;
        timeRemaining = static_cast<float>(30 - p) - fraction;
        Show(timerHolder, false);
        Show(stopInputPopup, true);
    }
    gamestart = true;
}

void DTcontroller::Update() {
    if (!gamestart) return;
    float dt = engine().DeltaTime();
    testTi += dt;
    timeRemaining -= dt;
    ShowClocks();
    // Starts the ticking once per round, as only Waiting clears the flag. The first tick comes a
    // second later, with about 3 s left.
    if (currentGameState == GameState::Betting && timeRemaining < 4 && !counDownStart) {
        counDownStart = true;
        InvokeRepeating(kCountDown, 1, 1, [this] { PlayCoundDownSound(); });
    }
    // The player's own seed goes in during the last seconds of betting.
    if (currentGameState == GameState::Betting && timeRemaining > 0 && timeRemaining <= kRoundSeedSeconds)
        RoundSeeds::Contribute(*this, "dragon_tiger");
    // Input is shut before the phase ends. The countdown still runs to 0, and only then does the
    // state change.
    if (currentGameState == GameState::Betting && betStart && timeRemaining <= kCloseEarlySeconds) {
        betStart = false;
        Show(stopInputPopup, true);
    }
    if (timeRemaining <= 0) {
        currentGameState = Successor(currentGameState);
        SwitchToNextPhase();
    }
    // A marker is launched on every frame while mover is set. Clearing spr afterwards lets the
    // next run shift the result strip again.
    if (mover) SendWinerCHip();
    else spr = false;
}

// The labels change once a second; writing them only then keeps a steady
// frame free of allocations.
void DTcontroller::ShowClocks() {
    int clock = static_cast<int>(std::floor(testTi));
    if (clock != shownClock_) {
        shownClock_ = clock;
        // testTi keeps growing past midnight, so it is wrapped to one day: 86405 is shown as five
        // seconds past midnight.
        int day = ((clock % 86400) + 86400) % 86400;
        SetText(timerTest, "Server Time: " + platform::Format::D2(day / 3600) + ":" +
                               platform::Format::D2(day / 60 % 60) + ":" + platform::Format::D2(day % 60));
    }
    int countdown = static_cast<int>(std::lround(timeRemaining));
    // The prefix is compared as well, because a phase change can alter the words while the number
    // stays the same.
    if (countdown != shownCountdown_ || timerinfoTxt != shownPrefix_) {
        shownCountdown_ = countdown;
        shownPrefix_ = timerinfoTxt;
        SetText(timerTxt, timerinfoTxt + platform::Format::N0(timeRemaining));
    }
}

// Expects currentGameState to be the new phase already. Each case sets timerDuration, which
// becomes the time left at the end, so a new case must set it too.
void DTcontroller::SwitchToNextPhase() {
    auto* sound = Sound();
    switch (currentGameState) {
    case GameState::Winning:
        betStart = false;
        Show(stopInputPopup, true);
        Show(stopBetPopup, true);
        Show(timerHolder, false);
        if (sound) sound->PlayBettingPopupSound();
        timerDuration = kWinning;
        // The cards exist a moment after betting closes (the server's draw
        // waits for its delay); they are asked for from 1 s and turned over
        // once they are here.
        Invoke("TestCardShow", 1, [this] { TestCardShow(); });
        // Relies on OnCards having recorded the revealed round by then, since that number is what
        // ShowOwnWin looks for in the player's history.
        Invoke("ShowOwnWin", kOwnWinAfter, [this] { StartTask(ShowOwnWin()); });
        Show(drgonbar, false);
        Show(tigerBar, false);
        AdjustButtomBar(engine().Rng().Range(0, 2));
        break;
    case GameState::Betting:
        betActionStart.Invoke();
        betStart = true;
        Show(stopInputPopup, false);
        timerinfoTxt = "Betting Time ";
        Show(placeBetPopup, true);
        if (sound) sound->PlayBettingPopupSound();
        timerDuration = kBetting;
        break;
    case GameState::Waiting:
        // PlayCoundDownSound lowers this before testing it, so 4 gives three ticks (3, 2, 1) and
        // the fourth call ends the repeat.
        timer = 4;
        counDownStart = false;
        Show(stopInputPopup, true);
        betStart = false;
        SetText(APIName, "API = ShowPreviosResult");
        timerinfoTxt = "Free Time ";
        Show(gameStartPopup, true);
        Show(dragonTempCard, false);
        Show(tigerTempCard, false);
        Show(timerHolder, true);
        Show(placeBetPopup, false);
        Show(stopBetPopup, false);
        timerDuration = kWaiting;
        starCall.Invoke();
        break;
    }
    timeRemaining = timerDuration;
}

void DTcontroller::PlayCoundDownSound() {
    // The time test alone would not be enough: a call that falls just after the switch to the
    // reveal sees timeRemaining back near 10, and then the used-up `timer` stops the ticking.
    if (timeRemaining > 0.2f) {
        timer -= 1;
        if (timer > 0) {
            if (auto* sound = Sound()) sound->PlayCounDownSound();
            return;
        }
    }
    CancelInvoke(kCountDown);
}

void DTcontroller::TestCardShow() {
    SetText(APIName, "API = ShowCard");
    StartTask(GetCardsFromServer());
}

platform::Task<> DTcontroller::GetCardsFromServer() {
    // Until the closed round's cards are drawn the server answers without
    // them (or with the round before): asked again every quarter second.
    for (int attempt = 0; attempt < kCardAttempts; ++attempt) {
        if (attempt > 0) co_await platform::WaitSeconds(kCardRetrySeconds);
        Form form;
        auto body = co_await ServerRequest::Post(*this, GameAPIs::withDrawCardsAPi, std::move(form));
        // A failed request ends the task at once with no card turned. Only a NotYet answer leads
        // to another attempt, and when the attempts run out the cards stay unturned as well.
        if (!body) {
            std::cerr << "dragon tiger: the card request failed\n";
            co_return;
        }
        // Cards, or a reply that names none at all: the reveal goes on.
        if (OnCards(*body) != Cards::NotYet) {
            TurnCardsOver();
            co_return;
        }
    }
}

void DTcontroller::TurnCardsOver() {
    // The dragon's card 2.5 s into the reveal at the earliest, the tiger's a
    // second later, then the win.
    double elapsed = kWinning - timeRemaining;
    // Cards that arrive 1.2 s into the reveal wait another 1.3 s, so the turns come at 2.5 and 3.5
    // s and the win at 4.5 s. Cards that arrive at 4 s turn at once, as the max keeps the delay
    // from going below zero.
    double first = std::max(0.0, kDragonCardAfter - elapsed);
    Invoke("ShowDragonCard", first, [this] { ShowDragonCard(); });
    Invoke("ShowTigerCard", first + 1, [this] { ShowTigerCard(); });
    Invoke("PlayWinAnimation", first + 2, [this] { PlayWinAnimation(); });
}

// The result is a side index, 0 for dragon, 1 for tie and 2 for tiger, and also the position of
// that side's picture in `sprites`. A text that names no side gives -1, and OnCards then leaves
// winnerId as it was.
int DTcontroller::WinnerOf(const std::string& winCard) {
    if (winCard.find("Tiger") != std::string::npos) return 2;
    if (winCard.find("Dragon") != std::string::npos) return 0;
    if (winCard.find("Tie") != std::string::npos) return 1;
    return -1;
}

void DTcontroller::ShowFace(Handle<platform::Image> face, int cardId, const char* side) {
    if (!face) return;
    // Card ids count from 1, so id 1 is cards[0]. An id outside the table is logged and the
    // previous picture stays.
    if (!cardDeck || cardId < 1 || static_cast<size_t>(cardId) > cardDeck->cards.size()) {
        std::cerr << "dragon tiger: " << side << " card id " << cardId << " is not in the card table\n";
        return;
    }
    face->sprite = cardDeck->cards[static_cast<size_t>(cardId - 1)].cardSprite;
}

// The age test uses the number stored by GetRoundCommitment: with bettingRound_ at 120, a reply
// for round 119 is NotYet and one for 120 is shown. A round_id of 0 skips the comparison.
DTcontroller::Cards DTcontroller::OnCards(const std::string& reply) {
    auto result = platform::FromJson<GameResult>(reply);
    if (!result) return Cards::Unreadable;
    // A refusal, or the cards of an older round than the one just closed
    // (the round before's): this round's are not drawn yet.
    if (result->status != "success" || (result->round_id != 0 && result->round_id < bettingRound_))
        return Cards::NotYet;
    // This only puts the pictures in place; the turning is scheduled by TurnCardsOver.
    ShowFace(dragonTempCard, result->dragon_card_id, "dragon");
    ShowFace(tigerTempCard, result->tiger_card_id, "tiger");
    int winner = WinnerOf(result->win_card);
    if (winner >= 0) winnerId = winner;
    revealedRound_ = result->round_id;
    if (fairnessText && !result->seed.empty())
        fairnessText->text = "Round " + std::to_string(result->round_id) + "  seed " + Short(result->seed) +
                             "  hash " + Short(result->hash);
    return Cards::Shown;
}

platform::Task<> DTcontroller::ShowOwnWin() {
    if (revealedRound_ <= 0 || !ownWinBadge) co_return;
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    form.AddField("game", "dragon_tiger");
    std::string url = GameAPIs::baseUrl + kHistoryPath;
    auto body = co_await ServerRequest::Post(*this, std::move(url), std::move(form));
    if (body) OnOwnRounds(*body);
}

void DTcontroller::OnOwnRounds(const std::string& reply) {
    auto rounds = platform::FromJson<OwnRounds>(reply);
    if (!rounds || rounds->status != "success" || !ownWinBadge) return;
    for (const OwnRound& round : rounds->data) {
        if (round.round_id != revealedRound_) continue;
        // strtod gives 0 for text that is not a number, so such a payout ends here without a
        // badge, like a losing or unsettled one. The label uses the server's own text, which
        // avoids any reformatting of the amount.
        double payout = std::strtod(round.payout.c_str(), nullptr);
        if (!round.settled || !(payout > 0)) return;
        if (Node* label = ownWinBadge->Find("Badge/Text"))
            if (auto* text = label->GetComponent<platform::Text>()) text->text = "+" + round.payout;
        ownWinBadge->SetActive(true);
        Invoke("HideOwnWin", 2, [this] { Show(ownWinBadge, false); });
        return;
    }
}

// Runs on each betActionStart, so the hash is asked for as betting opens; OnCards later rewrites
// the same label with the seed beside the hash. A refused reply or one without a hash changes
// nothing.
platform::Task<> DTcontroller::GetRoundCommitment() {
    Form form;
    auto body = co_await ServerRequest::Post(*this, GameAPIs::baseUrl + kRoundPath, std::move(form));
    if (!body) co_return;
    auto round = platform::FromJson<RoundReply>(*body);
    if (!round || round->status != "success" || round->hash.empty()) co_return;
    CommitmentStore::Shown("dragon_tiger", round->round_id, round->hash);
    bettingRound_ = round->round_id;
    SetText(fairnessText, "Round " + std::to_string(round->round_id) + "  hash " + Short(round->hash));
}

void DTcontroller::ShowDragonCard() {
    if (dragonCard) dragonCard->StartCardAnimation();
}

void DTcontroller::ShowTigerCard() {
    if (tigerCard) tigerCard->StartCardAnimation();
}

void DTcontroller::PlayWinAnimation() {
    if (betManager) betManager->CombineBettingChips(winnerId);
    PlayAnimationOnDummPlayer();
    // Dragon and tiger each have an animation to show. A tie has none here, so its marker is
    // launched directly.
    if (winnerId == 2) Show(tigerAnimation, true);
    else if (winnerId == 0) Show(dragonAnimation, true);
    else if (winnerId == 1) SendWinerCHip();
    WinerCall.Invoke();
}

// Both the rate and the choice of bar are random draws; neither comes from the bets or the result.
void DTcontroller::AdjustButtomBar(int num) {
    SetText(Percentage, "Rate: " + std::to_string(engine().Rng().Range(40, 90)));
    if (num != 0) Show(tigerBar, true);
    else Show(drgonbar, true);
    Invoke("HideBothBars", 7, [this] { HideBothBars(); });
}

void DTcontroller::HideBothBars() {
    Show(drgonbar, false);
    Show(tigerBar, false);
}

void DTcontroller::PlayAnimationOnDummPlayer() {
    auto& rng = engine().Rng();
    for (const auto& anim : anims) {
        if (!anim) continue;
        anim->SetActive(true);
        // 0 is a gain and 1 a loss, drawn without regard to winnerId. The same number picks the
        // picture, so the one for a gain must come first in spritsBluYellow.
        int a = rng.Range(0, 2);
        Node* flash = anim->GetChild(0);
        if (!flash) continue;
        if (auto* image = flash->GetComponent<platform::Image>(); image && a < static_cast<int>(spritsBluYellow.size()))
            image->sprite = spritsBluYellow[static_cast<size_t>(a)];
        if (Node* label = flash->GetChild(0))
            if (auto* text = label->GetComponent<platform::Text>())
                text->text = a == 0 ? "+" + std::to_string(rng.Range(500, 3000)) : "-" + std::to_string(rng.Range(500, 1000));
    }
    Invoke("StopANimationOnDumyPlayer", 2, [this] { StopANimationOnDumyPlayer(); });
}

void DTcontroller::StopANimationOnDumyPlayer() {
    for (const auto& anim : anims) Show(anim, false);
}

void DTcontroller::SendWinerCHip() {
    if (!images || !targetImage) return;
    Node* marker = images(*targetImage);
    if (!marker) return;
    if (auto* image = marker->GetComponent<platform::Image>();
        image && winnerId >= 0 && static_cast<size_t>(winnerId) < sprites.size())
        image->sprite = sprites[static_cast<size_t>(winnerId)];
    // Only the first marker of a run shifts the strip, however many frames the run lasts. After a
    // tie's single direct call, the next Update with mover off clears the flag.
    if (!spr) {
        spr = true;
        MoveSprites();
    }
    marker->rect.localScale = {0.5f, 0.5f, 0};
    if (startPos) marker->SetPosition(startPos->Position());
    MoveChipsToWinners(*marker, targetImage->Position().XY(), 0.6f);
}

void DTcontroller::MoveSprites() {
    if (winnerId < 0 || static_cast<size_t>(winnerId) >= sprites.size()) return;
    // Without the previous results the list is short: the strip then fills
    // from its first slot as rounds are played, and slots it has not reached
    // keep the scene's pictures.
    if (spriteList.size() < resultImages.size()) spriteList.push_back(nullptr);
    // Works from the end so that each picture is copied before it is overwritten: [A, B, C] with
    // winner D becomes [D, A, B].
    for (size_t k = spriteList.size(); k-- > 1;) spriteList[k] = spriteList[k - 1];
    if (!spriteList.empty()) spriteList[0] = sprites[static_cast<size_t>(winnerId)];
    for (size_t i = 0; i < resultImages.size() && i < spriteList.size(); ++i)
        if (resultImages[i] && spriteList[i]) resultImages[i]->sprite = spriteList[i];
}

void DTcontroller::MoveChipsToWinners(Node& image, platform::Vec2 tar, float time) {
    // The marker may be destroyed by something else in flight, hence the handle. Otherwise it is
    // destroyed on landing, so the markers of a run do not pile up.
    Handle<Node> target(&image);
    engine().Tweens().Move(image, {tar.x, tar.y, 0}, time).SetEase(ease).OnComplete([target] {
        if (target) target->engine().Destroy(target.Get());
    });
}

platform::Task<> DTcontroller::GetPreviousResult() {
    Form form;
    auto body = co_await ServerRequest::Post(*this, GameAPIs::previousResultsAPi, std::move(form));
    if (!body) {
        std::cerr << "dragon tiger: the previous results request failed\n";
        co_return;
    }
    OnPreviousResults(*body);
}

void DTcontroller::OnPreviousResults(const std::string& reply) {
    auto results = platform::FromJson<PreGameResults>(reply);
    if (!results) return;
    preResultsNames.clear();
    // The first result is kept apart from the others: Tie, Dragon, Tiger leaves Tie in lastresult
    // and puts Dragon and Tiger on the strip.
    if (!results->results.empty()) lastresult = results->results[0].win_card;
    for (size_t i = 1; i < results->results.size(); ++i) preResultsNames.push_back(results->results[i].win_card);
    DisplayPreResultsOnStart(false);
}

void DTcontroller::DisplayPreResultsOnStart(bool includeLast) {
    auto pictureFor = [this](const std::string& name) -> platform::PictureRef {
        for (const auto& entry : resultSprites)
            if (entry.name == name) return entry.sprite;
        return nullptr;
    };
    for (size_t i = 0; i < resultImages.size(); ++i) {
        if (!resultImages[i]) continue;
        const std::string* name = nullptr;
        // With includeLast each name moves one slot along to make room: slot 0 shows lastresult
        // and slot 2 takes preResultsNames[1].
        if (includeLast) name = i == 0 ? &lastresult : (i - 1 < preResultsNames.size() ? &preResultsNames[i - 1] : nullptr);
        else if (i < preResultsNames.size()) name = &preResultsNames[i];
        if (!name) continue;
        // A name without an entry in resultSprites gives null, and the slot keeps the picture it
        // has.
        if (auto picture = pictureFor(*name)) resultImages[i]->sprite = picture;
    }
    // Records what each slot now shows, with null for a missing slot, because MoveSprites shifts
    // this list and then copies it back to the images.
    for (const auto& slot : resultImages) spriteList.push_back(slot ? slot->sprite : nullptr);
}
