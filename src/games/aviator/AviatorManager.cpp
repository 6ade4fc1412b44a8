/*
 * Runs the crash game's screen: bet panels, countdown, flight and server requests. A clock reply
 * sets the period and the time left; Update counts that down, closes betting, sends automatic bets
 * and starts the rocket. The rocket reports back through callbacks, and its idle callback asks for
 * the clock again and resets the panels for the next round. Meanwhile a repeating request looks
 * for the crash point. The replies and panels share peridId, which ties bets, automatic bets and
 * crash points to one round.
 */
#include "games/aviator/AviatorManager.h"
#include "net/RoundSeeds.h"

#include "games/aviator/RocketMover.h"
#include "games/aviator/ShineEffect.h"
#include "net/CommitmentStore.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "net/ServerRequestHelper.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/std/FloatChars.h"
#include "platform/std/Format.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "shell/SoundManager.h"
#include "shell/ToastManager.h"

#include <charconv>
#include <cmath>

// One panel index is used for this class's panels and for the rocket's flees, so the two counts
// must agree.
static_assert(AviatorManager::kPanels == RocketMover::kPanels);

namespace {

bool IsFailure(const std::string& reply) { return reply.rfind("Error:", 0) == 0; }

void Show(const platform::Handle<platform::Node>& node, bool active) {
    if (node) node->SetActive(active);
}

void SetText(const platform::Handle<platform::Text>& text, std::string value) {
    if (text) text->text = std::move(value);
}

// A child of a handled node, as the scene arranged it (a hint first, a
// highlight second).
platform::Node* ChildOf(platform::Behaviour* owner, int index) {
    if (!owner) return nullptr;
    return owner->node().GetChild(index);
}

// Accepts a null owner or an absent child, which lets callers pass a handle's Get() without a
// test.
void ShowChild(platform::Behaviour* owner, int index, bool active) {
    if (platform::Node* child = ChildOf(owner, index)) child->SetActive(active);
}

SoundManager* Sound() { return SoundManager::instance.Get(); }

} // namespace

// The whole text has to be a number: "", " 12", "+12" and "12a" give nothing, and so does a value
// too large for int64_t.
std::optional<int64_t> AviatorManager::ParseWhole(std::string_view text) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Trailing text such as the "x" in "1.5x" fails the parse, and infinity and NaN are refused, so
// callers can calculate with the result without testing for them.
std::optional<double> AviatorManager::ParseDecimal(std::string_view text) {
    double value = 0;
    auto [end, ec] = platform::FromChars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The subscription holds the screen through a handle and tests it on each reply, so an answer that
// arrives after the screen is gone is dropped.
std::shared_ptr<ServerRequestHelper> AviatorManager::Channel(void (AviatorManager::*handler)(const std::string&)) {
    auto channel = ServerRequestHelper::Create();
    channel->OnRequestComplete.Subscribe(
        [self = platform::Handle<AviatorManager>(this), handler](const std::string& reply, ServerRequestHelper::Tag) {
            if (self) (self.Get()->*handler)(reply);
        });
    return channel;
}

// The panel index is bound into the listener. Each panel has its own channel, so the reply handler
// knows the panel without reading it from the reply.
std::shared_ptr<ServerRequestHelper> AviatorManager::PanelChannel(
    void (AviatorManager::*handler)(int, const std::string&), int panel) {
    auto channel = ServerRequestHelper::Create();
    channel->OnRequestComplete.Subscribe([self = platform::Handle<AviatorManager>(this), handler,
                                          panel](const std::string& reply, ServerRequestHelper::Tag) {
        if (self) (self.Get()->*handler)(panel, reply);
    });
    return channel;
}

void AviatorManager::Awake() { WireRocket(); }

// The flight reports back to the screen through these, which hold the screen
// weakly.
void AviatorManager::WireRocket() {
    // Without a rocket nothing is wired, and the other methods test Rocket for the same reason.
    if (!Rocket) return;
    const platform::Handle<AviatorManager> self(this);
    Rocket->aviatorManager.onCashOut = [self](int panel, float multiplier) {
        if (!self) return;
        self->CashOut(panel, multiplier);
        self->ShowCashOut(panel, false);
    };
    Rocket->aviatorManager.betPlaced = [self](int panel) {
        return self && Valid(panel) && self->panels[panel].isBetPlaced;
    };
    Rocket->aviatorManager.onCrash = [self](float crashPoint) {
        if (!self) return;
        for (int panel = 0; panel < kPanels; ++panel) self->ShowCashOut(panel, false);
        self->UpdateGameAPI(crashPoint);
    };
    Rocket->aviatorManager.onIdle = [self] {
        if (!self) return;
        self->GetDBTime();
        self->ShowIdleState();
        self->ClearBet();
    };
    Rocket->aviatorManager.explosion = [self](platform::Node& parent) -> platform::Node* {
        return self && self->destryEffect ? self->destryEffect(parent) : nullptr;
    };
    Rocket->aviatorManager.effectLayer = &node();
}

void AviatorManager::OnEnable() {
    // The channels are made on the first enable and reused later. Making them anew each time would
    // drop the ones that OnDestroy has to clear of listeners.
    if (!clockRequest_) {
        clockRequest_ = Channel(&AviatorManager::OnClockReply);
        crashRequest_ = Channel(&AviatorManager::OnCrashReply);
        resultsRequest_ = Channel(&AviatorManager::OnPreResultsReply);
        chipsRequest_ = Channel(&AviatorManager::OnChipsReply);
        for (int p = 0; p < kPanels; ++p) {
            betRequests_[p] = PanelChannel(&AviatorManager::OnBetReply, p);
            cashOutRequests_[p] = PanelChannel(&AviatorManager::OnCashOutReply, p);
        }
    }
    // A request that was open when the screen went away never answers.
    crashOpen_ = false;
    crashKnownFor_ = 0;

    // With peridId at 0, the next clock reply counts as a new period even if it names the one seen
    // before, so the crash state is reset and onPeriod runs again.
    peridId = 0;
    if (Rocket && Rocket->tail) Rocket->tail->fillAmount = 0;
    ClearBet();
    HideWin();

    for (BetPanel& panel : panels) {
        panel.fleincremnt = 0;
        if (panel.fleeCondition) panel.fleeCondition->SetText("");
        if (panel.flee) {
            ShowChild(panel.flee.Get(), 0, true);
            panel.flee->SetEnabled(true);
        }
        if (panel.guessBtn) {
            panel.guessBtn->SetEnabled(false);
            ShowChild(panel.guessBtn.Get(), 1, false);
        }
        panel.isBetPlaced = false;
    }
    SelectPanel(0);
    Show(starsParticlas, false);
    // Stands in until OnCrashReply brings the server's figure; crashKnownFor_, not this value,
    // tells whether the crash point is known.
    crashTarget = 2;

    // The clock reply sets isGameStart, which the lines below and ShowIdleState clear. It
    // therefore has to be handled after this method is done, or the countdown would not run.
    GetDBTime();
    isGameStart = false;
    BuildAxisLabels();
    if (auto* sound = Sound()) sound->PlayBGMusicAviator();
    ShowIdleState();
    GetPreResults();
    SetChips();

    // Ends a repeat left from an earlier enable before a new one starts. The call at delay 0 sends
    // nothing while peridId is 0; OnClockReply asks as soon as the period is known.
    CancelInvoke("GetCarshTarget");
    InvokeRepeating("GetCarshTarget", 0, kCrashPollSeconds, [this] { GetCarshTarget(); });
}

void AviatorManager::OnDisable() {
    // Puts the rocket back at its take-off point, so the next time the screen opens it does not
    // appear where the last flight was cut off.
    if (Rocket) Rocket->node().rect.anchoredPosition = RocketMover::kTakeOff;
    if (auto* sound = Sound()) {
        sound->StopAviatorRocketSound();
        sound->StopBGMusicAviator();
    }
    if (Rocket) Rocket->node().SetActive(false);
}

// The channels are shared objects and may outlive this screen while a request is open, so their
// listeners are removed here.
void AviatorManager::OnDestroy() {
    for (auto* channel : {&clockRequest_, &crashRequest_, &resultsRequest_, &chipsRequest_})
        if (*channel) (*channel)->RemoveAllListeners();
    for (int p = 0; p < kPanels; ++p)
        for (auto* channel : {&betRequests_[p], &cashOutRequests_[p]})
            if (*channel) (*channel)->RemoveAllListeners();
}

void AviatorManager::Update() {
    // The countdown runs only between a clock reply, which sets isGameStart, and take-off, which
    // sets startRocket.
    if (!isGameStart || startRocket) return;
    remiangTime -= engine().DeltaTime();
    // The bar shows the share of idleTime that is left: 4 s of 10 gives 0.4. The test keeps a zero
    // idleTime from dividing and holds the bar at 0 once the time has run out.
    if (fillerBar) fillerBar->fillAmount = idleTime > 0 && remiangTime > 0 ? remiangTime / idleTime : 0;
    SetText(timerTxt, platform::Format::ZeroZero(remiangTime > 0 ? remiangTime : 0));
    // The flag makes this happen once per countdown, not on each frame. OnClockReply clears it, so
    // a reply that lands inside the closing seconds disables the buttons on the next Update.
    if (remiangTime <= kCloseEarlySeconds && !betsClosedEarly_) {
        betsClosedEarly_ = true;
        enableAndDisableBet(false);
    }
    AutoBets();
    // The player's own seed goes in during the last seconds of betting.
    if (remiangTime > 0 && remiangTime <= kRoundSeedSeconds) RoundSeeds::Contribute(*this, "aviator");
    // Betting closed at 0; the flight takes off once the server has drawn
    // its crash point, takeoffAfterClose_ later.
    if (remiangTime <= -takeoffAfterClose_) {
        // Set before the launch so that Update returns early from now on and SetBetAmount takes no
        // more chips. With takeoffAfterClose_ at 1.5, this point is reached when remiangTime falls
        // to -1.5.
        startRocket = true;
        StartRocket();
    }
}

void AviatorManager::StartRocket() {
    for (const BetPanel& panel : panels) ShowChild(panel.guessBtn.Get(), 1, false);
    if (auto* sound = Sound()) sound->PlayAviatorRocketSound();

    // The target fields are read at take-off, so the rocket gets what they hold now. An empty or
    // unreadable field passes false, which clears a target left from the round before.
    for (int p = 0; p < kPanels && Rocket; ++p) {
        if (std::optional<float> target = FleeFieldValue(p))
            Rocket->SetFleeValue(p, *target, true);
        else
            Rocket->SetFleeValue(p, 0, false);
    }

    Show(starsParticlas, true);
    enableAndDisableBet(false);
    for (int p = 0; p < kPanels; ++p) {
        const BetPanel& panel = panels[p];
        // The button appears for bets the server has accepted. If the acceptance comes after
        // take-off, OnBetReply shows it instead.
        if (panel.betTxt && panel.betTxt->text != "0" && panel.isBetPlaced) ShowCashOut(p, true);
    }

    Show(starttxt, false);
    Show(idleRocket, false);
    if (Rocket) Rocket->node().SetActive(true);
    if (fillerBar) {
        fillerBar->fillAmount = 1;
        fillerBar->node().SetActive(false);
    }
    if (timerTxt) timerTxt->node().SetActive(false);
    Show(bgBar, false);
}

// Reads the panel's cash-out field; no value means no target. The 3.0e38 limit lies below the
// largest float, about 3.4e38, so the narrowing cast stays in range.
std::optional<float> AviatorManager::FleeFieldValue(int panel) const {
    if (!Valid(panel) || !panels[panel].fleeCondition) return std::nullopt;
    std::optional<double> value = ParseDecimal(panels[panel].fleeCondition->GetText());
    if (!value || std::fabs(*value) > 3.0e38) return std::nullopt;
    return static_cast<float>(*value);
}

// ---- Requests.

void AviatorManager::GetDBTime() { clockRequest_->SendRequestToServer(Form(), GameAPIs::aviatorGameStartApi, this); }

void AviatorManager::GetCarshTarget() {
    // Skips the poll when there is no period yet, when a request is still open, or when this
    // period's crash point is known. The repeating timer can therefore run all the time and still
    // send few requests.
    if (peridId <= 0 || crashOpen_ || crashKnownFor_ == peridId) return;
    if (!IsActiveAndEnabled()) return;
    Form form;
    form.AddField("period_id", peridId);
    crashOpen_ = true;
    // Remembered because a reply may leave out its period_id; OnCrashReply then takes it to be for
    // this period, even if peridId has moved on since.
    crashPeriod_ = peridId;
    crashRequest_->SendRequestToServer(std::move(form), GameAPIs::aviatorcrash_atApi, this);
}

void AviatorManager::GetPreResults() {
    resultsRequest_->SendRequestToServer(Form(), GameAPIs::aviatorPreResultsApi, this);
}

void AviatorManager::SetChips() {
    if (content) {
        // Goes from the last child to the first, so that removing one does not shift the indices
        // still to be visited.
        for (int i = content->ChildCount() - 1; i >= 0; --i) engine().Destroy(content->GetChild(i));
    }
    chipButtons_.clear();
    chipsRequest_->SendRequestToServer(Form(), GameAPIs::playchipAPi, this);
}

// Sends the panel's whole stacked amount as one bet. The bet button is switched off before the
// request, so a second press cannot send the same stake again; SetBetAmount switches it back on
// when a chip is added.
void AviatorManager::PlaceBet(int p) {
    if (!Valid(p)) return;
    BetPanel& panel = panels[p];
    if (panel.betAmount <= 0) return;
    if (panel.guessBtn) panel.guessBtn->SetEnabled(false);
    ShowChild(panel.guessBtn.Get(), 1, false);
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    form.AddField("amount", panel.betAmount);
    form.AddField("period_id", peridId);
    // A field that is empty or holds no number ("." or "-") arms nothing;
    // the server decides whether a target is one it takes.
    std::optional<float> target = FleeFieldValue(p);
    // Sends the field's own text, not the parsed float, so "1.1" reaches the server as typed. A
    // target implies that the field exists, because FleeFieldValue returns nothing without one.
    if (target)
        form.AddField("flee_condition", panel.fleeCondition->GetText());
    else
        form.AddField("flee_condition", 0);
    // Panels count from 0 here and from 1 on the server, so panel 0 is sent as 1. CashOut does the
    // same.
    form.AddField("panel", p + 1);
    betRequests_[p]->SendRequestToServer(std::move(form), GameAPIs::aviatorBetApi, this);
}

// Asks for a cash-out at multiplier v. Nothing is credited here: the win shown is the one the
// server gives in its reply to OnCashOutReply.
void AviatorManager::CashOut(int p, float v) {
    if (!Valid(p)) return;
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    form.AddField("cash_at", platform::Format::FloatText(v));
    form.AddField("period_id", peridId);
    form.AddField("panel", p + 1);
    cashOutRequests_[p]->SendRequestToServer(std::move(form), GameAPIs::aviatorCashOutApi, this);
}

// ---- Replies.

void AviatorManager::OnClockReply(const std::string& reply) {
    // A failed, unreadable or unsuccessful reply changes nothing: the period and the countdown
    // stay as they were.
    if (IsFailure(reply)) return;
    auto record = platform::FromJson<Aviator>(reply);
    if (!record || record->status != "success") return;
    std::optional<int64_t> a = ParseWhole(record->time);
    std::optional<int64_t> period = ParseWhole(record->period_id);
    // An empty fly_at is read as 0, meaning no flight; text that is not a number rejects the whole
    // reply.
    std::optional<double> f = record->fly_at.empty() ? std::optional<double>(0) : ParseDecimal(record->fly_at);
    if (!a || !period || !f || *f < 0) return;
    if (*f != 0 && *f < 1) *f += 1;  // the server may send the part above 1

    if (*period != peridId) {
        // A new period: the last one's crash point says nothing about it.
        crashTarget = 2;
        crashKnownFor_ = 0;
        if (Rocket) Rocket->ForgetCrashPoint();
    }
    // Worked out before peridId is overwritten, and used below once the new period and its hash
    // are in place, so that onPeriod sees the updated state.
    const bool newPeriod = *period != peridId;
    peridId = *period;
    CommitmentStore::Shown("aviator", peridId, record->hash);
    hash_ = record->hash;
    ShowFairness();
    if (newPeriod && onPeriod) onPeriod(peridId);
    // Asks at once instead of waiting for the next poll, which matters when the screen opens in
    // the middle of a flight.
    GetCarshTarget();

    // With the milliseconds the screen follows the server's flight exactly,
    // not up to a second behind it.
    const bool precise = !std::isnan(record->time_ms) && std::fabs(record->time_ms) < 1e12;
    // NaN marks a reply without time_ms. The screen then works from the whole seconds in time.
    const double seconds = precise ? record->time_ms / 1000.0 : 0;
    // The flight follows the server's take-off, which comes a little after
    // betting closes; an older server took off at the close.
    const bool knowsTakeoff = !std::isnan(record->takeoff_ms) && std::fabs(record->takeoff_ms) < 1e12;
    const double takeoff = knowsTakeoff ? record->takeoff_ms / 1000.0 : kBettingSeconds;
    // With 10 s of betting and a take-off at 11.5 s, the wait is 1.5 s. A take-off before the
    // close would give a negative wait, so it is held at 0.
    takeoffAfterClose_ = static_cast<float>(std::max(0.0, takeoff - kBettingSeconds));
    if (*a >= 10 && *f >= 1) {
        if (Rocket) {
            // Joins a flight already in the air. With a take-off at 11.5 s and the clock at 16.5
            // s, the multiplier is 1 plus 5 divided by kSecondsPerUnit; without milliseconds the
            // server's fly_at is used.
            Rocket->flyAt = precise && seconds >= takeoff
                                ? static_cast<float>(1 + (seconds - takeoff) / RocketMover::kSecondsPerUnit)
                                : static_cast<float>(*f);
            Rocket->flying = true;
        }
        remiangTime = 0;
    } else if (precise && seconds >= kBettingSeconds) {
        // Betting has closed; the crash point is being drawn.
        remiangTime = kBettingSeconds - static_cast<float>(seconds);
    } else if (precise && seconds < kBettingSeconds) {
        // At 3.2 s into a 10 s betting time, 6.8 s are left. Before the period begins seconds is
        // negative, so -5 gives 15.
        remiangTime = kBettingSeconds - static_cast<float>(seconds);
    } else {
        // A negative time counts the seconds until the period begins: -5 is
        // 5 s of pause and then the 10 s of betting.
        remiangTime = kBettingSeconds - static_cast<float>(*a % 10);
    }
    betsClosedEarly_ = false;
    isGameStart = true;
}

void AviatorManager::OnCrashReply(const std::string& reply) {
    // Cleared before any of the early returns; otherwise one failed reply would block
    // GetCarshTarget until the screen is enabled again.
    crashOpen_ = false;
    if (IsFailure(reply)) return;
    auto record = platform::FromJson<Aviator>(reply);
    if (!record || record->status != "success") return;
    std::optional<int64_t> period = record->period_id.empty() ? std::optional<int64_t>(crashPeriod_)
                                                              : ParseWhole(record->period_id);
    // A reply for a period that has since been replaced is dropped, so an old crash point cannot
    // end the new flight.
    if (!period || *period != peridId || peridId <= 0) return;
    std::optional<double> c = ParseDecimal(record->crash_at);
    if (!c || *c <= 0) return;
    crashTarget = static_cast<float>(*c);
    // From here on GetCarshTarget sends nothing more for this period. The replies refused above
    // leave it unset, so the next poll tries again.
    crashKnownFor_ = peridId;
    // The round, its seed and its hash are stored together, so ShowFairness can still show a
    // matching set after the next period has replaced hash_.
    if (!record->seed.empty()) {
        lastCrashed_ = peridId;
        lastSeed_ = record->seed;
        lastHash_ = record->hash;
        ShowFairness();
    }
    if (Rocket) Rocket->DestroyAT(crashTarget);
}

void AviatorManager::OnBetReply(int p, const std::string& reply) {
    if (IsFailure(reply)) return;
    auto record = platform::FromJson<Aviator>(reply);
    if (!record) return;
    if (record->status != "success") {
        // Nothing was staked: say so, as the other tables do. A refused
        // automatic bet also ends the automatic betting.
        if (panels[p].autoPeriod == peridId) StopAutoBet(p, record->message);
        else if (!record->message.empty()) ToastManager::Error(record->message);
        return;
    }
    // Counts an automatic round at the first accepted bet of the period. This has to run before
    // betThisRound is set, or no round would be counted.
    if (!panels[p].betThisRound && panels[p].autoPeriod == peridId) panels[p].autoBet.Placed();
    panels[p].betThisRound = true;
    // The commitment shown while betting was open, for VERIFY later.
    if (std::optional<int64_t> period = ParseWhole(record->period_id)) CommitmentStore::KeepShown("aviator", *period);
    panels[p].isBetPlaced = true;
    // The reply may arrive after StartRocket has chosen which buttons to show, so the cash-out
    // button is shown here as long as the flight has not been hit.
    if (startRocket && Rocket && !Rocket->hitDone) ShowCashOut(p, true);
}

void AviatorManager::OnCashOutReply(int p, const std::string& reply) {
    if (IsFailure(reply)) return;
    auto record = platform::FromJson<AviatorPreResults>(reply);
    if (!record || record->status != "success") return;
    std::optional<double> w = ParseDecimal(record->winning);
    if (!w) return;
    // Kept until ShowIdleState hands it to the panel's AutoBet, which compares it with the
    // winAbove limit.
    panels[p].lastWin = static_cast<float>(*w);
    // The flag shows the win here just once: while autoCashOut is set, a further reply updates
    // lastWin but does not open the popup.
    if (Rocket && !Rocket->flees[p].autoCashOut) {
        Rocket->flees[p].autoCashOut = true;
        SHowWin(static_cast<float>(*w));
    }
}

void AviatorManager::OnPreResultsReply(const std::string& reply) {
    if (IsFailure(reply)) return;
    auto record = platform::FromJson<AviatorPreResults>(reply);
    if (!record || record->status != "success") return;
    // A shorter list than the strip leaves the rest of the strip empty.
    for (size_t i = 0; i < preResultsTxt.size(); ++i)
        SetText(preResultsTxt[i], i < record->results.size() ? record->results[i] + "x" : std::string());
}

void AviatorManager::OnChipsReply(const std::string& reply) {
    if (IsFailure(reply)) return;
    auto record = platform::FromJson<ResponseData>(reply);
    if (!record || record->status != "success") return;
    if (!content || !chipTemplate) return;
    chipButtons_.clear();
    // One build covers the whole row of chips, as it does for the axis labels in BuildAxisLabels.
    engine().Build([&] {
    for (const CoinData& coin : record->data) {
        platform::Node* chip = chipTemplate(*content);
        if (!chip) continue;
        auto* image = chip->GetComponent<platform::Image>();
        if (image && chipPicture) {
            // A picture from chipPicture is put on the chip at once; the server's image is
            // requested below in either case.
            if (auto picture = chipPicture(coin.amount)) image->sprite = picture;
        }
        if (image) StartTask(ServerRequest::DownloadImage(*this, record->img_path + coin.img, image));
        if (platform::Node* label = chip->GetChild(0))
            if (auto* text = label->GetComponent<platform::Text>()) text->text.clear();
        if (platform::Node* value = chip->Find("Value"))
            if (auto* text = value->GetComponent<platform::Text>()) text->text = std::to_string(coin.amount);
        auto* button = chip->GetComponent<platform::Button>();
        // The template may come without a button, and the chip needs one to take clicks.
        if (!button) button = chip->AddComponent<platform::Button>();
        // Copied because coin belongs to the parsed reply, which is gone by the time the player
        // clicks.
        const int amount = coin.amount;
        button->onClick.Subscribe([self = platform::Handle<AviatorManager>(this), amount] {
            if (self) self->SetBetAmount(amount);
        });
        chipButtons_.emplace_back(button);
    }
    });
    // The chips may arrive during a flight, when betting is closed, so new buttons take their
    // state from startRocket.
    enableAndDisableBet(!startRocket);
}

// ---- Bets and the automatic cash-out field.

void AviatorManager::SetBetAmount(int amount) {
    // Chips add up on the selected panel: 10 and then 50 make a bet of 60. Once the rocket has
    // started, a tap changes nothing.
    if (startRocket) return;
    BetPanel& panel = panels[selectedPanel];
    panel.betAmount += amount;
    SetText(panel.betTxt, std::to_string(panel.betAmount));
    ShowChild(panel.guessBtn.Get(), 1, true);
    if (panel.guessBtn) panel.guessBtn->SetEnabled(true);
}

void AviatorManager::SelectPanel(int p) {
    if (!Valid(p)) return;
    selectedPanel = p;
    for (int i = 0; i < kPanels; ++i) Show(panels[i].selectedMark, i == p);
}

namespace {

// The field's target in hundredths, rounded to the nearest (the field holds
// decimal text, "1.1" is 110).
std::optional<int> Hundredths(std::optional<float> value) {
    // Negative targets and those above a million count as no target; the upper limit keeps the
    // value times 100, at most 100000000, within int.
    if (!value || *value < 0 || *value > 1e6f) return std::nullopt;
    // Rounds instead of truncating, because a float can lie just under its decimal value and would
    // lose a hundredth.
    return static_cast<int>(std::lround(*value * 100));
}

std::string TargetText(int hundredths) { return platform::Format::F2(static_cast<float>(hundredths) / 100.f); }

} // namespace

// The field is off (empty) or a target of at least 1.01: up from off goes to
// 1.10, a step down below 1.01 turns it off again.
void AviatorManager::FleeUP(int p) {
    if (!Valid(p) || !panels[p].fleeCondition) return;
    BetPanel& panel = panels[p];
    std::optional<int> x = Hundredths(FleeFieldValue(p));
    ShowChild(panel.flee.Get(), 0, false);
    if (x) panel.fleincremnt = static_cast<float>(*x) / 100.f;
    // "1.50" is 150 and becomes "1.60". An empty field, or one at "1.00", is below the lowest
    // target and goes to "1.10".
    int next = x && *x >= kLowestTargetHundredths ? *x + 10 : 110;
    panel.fleeCondition->SetText(TargetText(next));
}

void AviatorManager::FleeDown(int p) {
    if (!Valid(p) || !panels[p].fleeCondition) return;
    BetPanel& panel = panels[p];
    if (panel.fleeCondition->GetText().empty()) return;
    std::optional<int> x = Hundredths(FleeFieldValue(p));
    if (x) panel.fleincremnt = static_cast<float>(*x) / 100.f;
    int lower = x ? *x - 10 : 0;
    // "1.11" steps down to 101 and shows "1.01", while "1.10" would reach 100 and so empties the
    // field. Text that is not a number gives 0 and is cleared too.
    panel.fleeCondition->SetText(lower < kLowestTargetHundredths ? std::string() : TargetText(lower));
}

void AviatorManager::DisableFleeEffect(int p) {
    if (!Valid(p) || !panels[p].flee) return;
    panels[p].flee->SetEnabled(false);
    ShowChild(panels[p].flee.Get(), 0, false);
}

void AviatorManager::ShowCashOut(int p, bool shown) {
    if (Valid(p)) Show(panels[p].cashOutBtn, shown);
}

// ---- Automatic betting.

namespace {

// An empty or unreadable field gives no value, which AutoBet takes as a condition that is not set.
std::optional<double> Figure(const platform::Handle<platform::InputField>& field) {
    if (!field || field->GetText().empty()) return std::nullopt;
    return AviatorManager::ParseDecimal(field->GetText());
}

} // namespace

// Once betting is open (half a second in, so the server's period has
// opened too), each running panel sends its stake once per period.
void AviatorManager::AutoBets() {
    // With 10 s of betting, bets go out while between 9.5 s and 1 s are left. The last second is
    // left out, and a panel started then waits for the next period.
    if (peridId <= 0 || remiangTime > kBettingSeconds - 0.5f || remiangTime < 1) return;
    for (int p = 0; p < kPanels; ++p) {
        BetPanel& panel = panels[p];
        // An accepted manual bet also fills the panel's round, so no automatic one is added to it.
        if (!panel.autoBet.Running() || panel.autoPeriod == peridId || panel.betThisRound) continue;
        // Marked before the bet is sent, since this runs on each frame and the reply takes time. A
        // bet that gets no answer is therefore not sent again in the same period.
        panel.autoPeriod = peridId;
        if (!panel.autoBet.BetNow(GameAPIs::GetUserPlayChips())) {
            ShowAutoTab(p);
            continue;
        }
        // ShowIdleState sets betAmount to 0 after each round, so the stake is restored from
        // AutoBet, which holds its own copy.
        panel.betAmount = panel.autoBet.Stake();
        SetText(panel.betTxt, std::to_string(panel.betAmount));
        PlaceBet(p);
    }
}

void AviatorManager::ToggleAutoBet(int p) {
    if (!Valid(p)) return;
    // The same button stops a running panel straight away and opens the settings popup for one
    // that is not running.
    if (panels[p].autoBet.Running()) {
        StopAutoBet(p, "Stopped");
        return;
    }
    // The popup is shared by the panels; StartAutoBet reads this to know which one it was opened
    // for.
    autoBetPanel_ = p;
    SetText(autoTitle, "AUTO BET " + std::to_string(p + 1));
    SetText(autoStatus, panels[p].betAmount > 0 ? "Stake " + std::to_string(panels[p].betAmount) + " each round"
                                                : "Stack chips into bet " + std::to_string(p + 1) + " first");
    Show(autoBetPopup, true);
}

void AviatorManager::StartAutoBet() {
    AutoBet::Stops stops;
    if (autoRounds && !autoRounds->GetText().empty())
        stops.rounds = static_cast<int>(ParseWhole(autoRounds->GetText()).value_or(0));
    stops.balanceBelow = Figure(autoBelow);
    stops.balanceAbove = Figure(autoAbove);
    stops.winAbove = Figure(autoWin);
    // Without a stake the popup stays open, and its status line still tells the player to stack
    // chips first.
    if (panels[autoBetPanel_].betAmount <= 0) return;
    StartAutoBet(autoBetPanel_, stops);
    CloseAutoBet();
}

// Setting autoPeriod to the current period makes AutoBets skip it, which is wanted when a bet was
// already accepted or the rocket has left. Otherwise it is 0 and the first bet can go out in this
// same period.
void AviatorManager::StartAutoBet(int p, const AutoBet::Stops& stops) {
    if (!Valid(p)) return;
    BetPanel& panel = panels[p];
    panel.autoBet.Start(panel.betAmount, stops);
    // A bet already sent this period counts as the first round.
    panel.autoPeriod = panel.betThisRound || startRocket ? peridId : 0;
    // Has to follow Start, which sets the count of rounds back to 0.
    if (panel.betThisRound) panel.autoBet.Placed();
    ShowAutoTab(p);
}

void AviatorManager::StopAutoBet(int p, const std::string& why) {
    if (!Valid(p)) return;
    panels[p].autoBet.Stop(why);
    ShowAutoTab(p);
}

void AviatorManager::CloseAutoBet() { Show(autoBetPopup, false); }

void AviatorManager::ToggleFairness() {
    // The seed view can be turned on only after a crashed round is known; before that, a tap
    // leaves the current round's hash in place.
    showSeed_ = !showSeed_ && lastCrashed_ > 0;
    ShowFairness();
}

// Shows one of two views: the last crashed round with its seed and hash, or the current round with
// its hash alone. The second is blank while there is no hash.
void AviatorManager::ShowFairness() {
    if (showSeed_ && lastCrashed_ > 0) {
        SetText(hashTxt, "Round " + std::to_string(lastCrashed_) + "  seed " + lastSeed_ + "  #" + lastHash_);
        return;
    }
    SetText(hashTxt, hash_.empty() ? std::string() : "Round " + std::to_string(peridId) + "  #" + hash_ +
                                                          (lastCrashed_ > 0 ? "   (tap: last seed)" : ""));
}

void AviatorManager::ShowAutoTab(int p) {
    const AutoBet& bet = panels[p].autoBet;
    SetText(panels[p].autoTab, bet.Running() ? "STOP " + std::to_string(bet.RoundsPlayed()) : "AUTO");
}

// Affects the chip buttons and each panel's betButton. Automatic betting calls PlaceBet directly,
// so this does not hold it back; AutoBets has its own time window.
void AviatorManager::enableAndDisableBet(bool interactable) {
    for (auto& button : chipButtons_)
        if (button) button->interactable = interactable;
    for (BetPanel& panel : panels)
        if (panel.betButton) panel.betButton->interactable = interactable;
}

// ---- Rounds.

void AviatorManager::UpdateGameAPI(float) { GetPreResults(); }

// Closes the finished round and prepares the screen for the next one. It is also called from
// OnEnable, where a panel without an accepted bet skips the stop conditions.
void AviatorManager::ShowIdleState() {
    Show(starsParticlas, false);
    for (int p = 0; p < kPanels; ++p) {
        // The round is over: its result may meet a stop condition.
        if (panels[p].betThisRound)
            panels[p].autoBet.RoundEnded(panels[p].lastWin, GameAPIs::GetUserPlayChips());
        // Cleared after RoundEnded has used them, so that a win or a bet is not counted again in
        // the next round. The tab is redrawn afterwards, as RoundEnded may have stopped the panel.
        panels[p].betThisRound = false;
        panels[p].lastWin = 0;
        ShowAutoTab(p);
        panels[p].isBetPlaced = false;
        panels[p].betAmount = 0;
        ShowCashOut(p, false);
    }
    enableAndDisableBet(true);
    if (Rocket) SetText(Rocket->distancetxt, "1.00x");
    Show(starttxt, true);
    SetText(timerTxt, "0");
    // Stops the countdown until the next clock reply sets it again, so Update does not go on with
    // the old remaining time.
    isGameStart = false;
    startRocket = false;
    Show(idleRocket, true);
    if (Rocket) Rocket->node().SetActive(false);
    if (fillerBar) {
        fillerBar->fillAmount = 1;
        fillerBar->node().SetActive(true);
    }
    if (timerTxt) timerTxt->node().SetActive(true);
    Show(bgBar, true);
}

// Resets the shown texts only; ShowIdleState zeroes the amounts behind them, and the two are
// called together.
void AviatorManager::ClearBet() {
    for (BetPanel& panel : panels) SetText(panel.betTxt, "0");
}

void AviatorManager::SHowWin(float w) {
    const std::string text = platform::Format::FloatText(w);
    for (auto* panel : {&win1, &win2}) {
        if (!*panel) continue;
        if (platform::Node* label = (*panel)->GetChild(0))
            if (auto* t = label->GetComponent<platform::Text>()) t->text = text;
        (*panel)->SetActive(true);
    }
    // The popup hides itself after kWinShownSeconds; OnEnable calls HideWin too, for one left open
    // when the screen went away.
    Invoke("HideWin", kWinShownSeconds, [this] { HideWin(); });
}

void AviatorManager::HideWin() {
    Show(win1, false);
    Show(win2, false);
}

void AviatorManager::BuildAxisLabels() {
    // Empties an axis and fills it with count labels from its template. Without an axis or a
    // template it does nothing, and labels already there are kept.
    auto rebuild = [this](const platform::Handle<platform::Node>& axis, const NodeTemplate& make, int count,
                          auto&& place) {
        if (!axis || !make) return;
        for (int i = axis->ChildCount() - 1; i >= 0; --i) engine().Destroy(axis->GetChild(i));
        for (int i = 0; i < count; ++i) {
            platform::Node* label = make(*axis);
            if (!label) continue;
            place(*label, i);
        }
    };
    // One build for every label: each would otherwise walk the whole tree.
    engine().Build([&] {
    rebuild(lineV, vlineValues, totalvercalsgraph, [this](platform::Node& label, int i) {
        // Labels stand 86 units apart, starting at "1.00x": the one with index 2 sits at 172 and
        // reads 1 plus twice textincrement.
        label.rect.anchoredPosition = {0, 86.f * static_cast<float>(i)};
        if (platform::Node* first = label.GetChild(0))
            if (auto* t = first->GetComponent<platform::Text>())
                t->text = platform::Format::F2(1 + textincrement * static_cast<float>(i)) + "x";
    });
    rebuild(lineH, hlineValues, htotalvercalsgraph, [this](platform::Node& label, int i) {
        // The time axis starts at 0 s with 264 units between labels, so index 3 sits at 792 and
        // reads three times htextincrement.
        label.rect.anchoredPosition = {264.f * static_cast<float>(i), 0};
        if (platform::Node* first = label.GetChild(0))
            if (auto* t = first->GetComponent<platform::Text>())
                t->text = platform::Format::FloatText(htextincrement * static_cast<float>(i)) + "s";
    });
    });
}
