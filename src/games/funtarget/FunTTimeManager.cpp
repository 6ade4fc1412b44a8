/*
 * Runs a countdown to the end of the round and drives betting and the wheel from it. A clock reply
 * becomes seconds left through SecondsLeft, and StartCountdown arms Update, which closes betting
 * near the end and at zero requests the number and schedules StratSpin. The number's reply starts
 * the wheel, whose end-of-spin callback opens betting again. StratSpin raises onTimeStart, so the
 * next countdown needs a new StartCountdown call.
 */
#include "games/funtarget/FunTTimeManager.h"
#include "net/RoundSeeds.h"

#include "games/funtarget/NumberWheel.h"
#include "games/funtarget/SpinGameManager.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/Engine.h"
#include "platform/std/Format.h"
#include "platform/std/TimeText.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <charconv>

namespace {
constexpr int kRoundSeconds = 60;
}

void FunTTimeManager::Awake() { WireRound(); }

void FunTTimeManager::WireRound() {
    if (spinGameManager) spinGameManager->bettingOpen = [] { return isBettingEnable; };
    if (!wheel) return;
    // The callbacks hold the game's handle and test it, and reopening betting touches only a
    // static flag, so it happens even when the game is gone.
    wheel->onLanded = [game = spinGameManager] {
        if (game) game->ShowRoundWin();
    };
    wheel->onSpinEnded = [game = spinGameManager] {
        if (game) game->ShowLastResultsFromServer();
        isBettingEnable = true;
    };
}

// The flag is static, so a value of false left by an earlier screen would otherwise carry over.
void FunTTimeManager::OnEnable() { isBettingEnable = true; }

// Start runs after every behaviour of the screen is enabled, so testMyapi is
// already listening when the first clock request is raised.
void FunTTimeManager::Start() {
    ShowStatus();
    onTimeStart.Invoke();
}

std::optional<float> FunTTimeManager::SecondsLeft(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    auto time = platform::ParseHms(text);
    if (!time) return std::nullopt;
    // Only the seconds field counts: 12:34:20 leaves 40, and a full minute leaves 60.
    return static_cast<float>(kRoundSeconds - time->seconds);
}

std::optional<float> FunTTimeManager::SecondsLeft(const platform::HttpResponse& reply) {
    auto seconds = SecondsLeft(reply.body);
    if (!seconds) return std::nullopt;
    // Subtracts the part of the second already gone: 40 s with 250 ms on the clock becomes 39.75.
    // The double remainder keeps the fraction from 0 to 999 even for a negative time.
    if (auto ms = ServerRequest::ServerTimeMs(reply)) *seconds -= static_cast<float>(((*ms % 1000) + 1000) % 1000) / 1000.f;
    return seconds;
}

void FunTTimeManager::StartCountdown(float seconds) {
    timeRemaing = seconds;
    totalTime = seconds;
    startTime = true;
}

void FunTTimeManager::Update() {
    if (startTime) {
        totalTime -= engine().DeltaTime();
        if (timerTxt) timerTxt->text = platform::Format::N0(totalTime);
        // The player's own seed goes in during the last seconds of betting.
        if (totalTime > kClosingSeconds && totalTime <= kClosingSeconds + kRoundSeedSeconds)
            RoundSeeds::Contribute(*this, "fun_target");
        // Closes betting once per round, below 5.25 s. getNumbercall stays set until StratSpin, so
        // later frames do not close it again.
        if (totalTime > 0 && totalTime < kClosingSeconds + kCloseEarlySeconds && !getNumbercall) {
            isBettingEnable = false;
            getNumbercall = true;
        }
        if (totalTime <= 0) {
            GetResultNumber();
            Invoke("StratSpin", kSpinDelay, [this] { StratSpin(); });
            // Stops the countdown, so the result is requested once and not on every following
            // frame.
            startTime = false;
        }
    }
    ShowStatus();
}

void FunTTimeManager::ShowStatus() {
    int betting = isBettingEnable ? 1 : 0;
    // shownBetting_ starts at -1, which matches neither state, so the first call writes the label.
    // Later calls write only on a change.
    if (betting == shownBetting_ || !statusTxt) return;
    shownBetting_ = betting;
    statusTxt->text = betting ? "PLACE YOUR BETS" : "BETS CLOSED";
}

void FunTTimeManager::GetResultNumber() { StartTask(PostServerRequestNumber(this)); }

platform::Task<> FunTTimeManager::PostServerRequestNumber(FunTTimeManager* self) {
    auto body = co_await ServerRequest::Get(*self, GameAPIs::funTargetFinalresultApi);
    if (!body) co_return;
    auto reply = platform::FromJson<ResultNum>(*body);
    if (!reply || reply->status != "success") co_return;
    // A number that is not a decimal integer names no sector: no spin.
    int number = 0;
    const std::string& text = reply->number;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars stops at the first character that does not fit, so "7a" parses as 7; requiring
    // the end of the text rejects it.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) co_return;
    if (!self->wheel) co_return;
    // The round id and the target are set before the spin starts, since the wheel's callbacks
    // report to the game.
    if (self->spinGameManager) self->spinGameManager->SpinningFor(reply->round_id);
    self->wheel->targetToStopOn = number;
    self->wheel->onClickSpinNow();
}

void FunTTimeManager::GetServerTime() { StartTask(PostServerRequest(this)); }

platform::Task<> FunTTimeManager::PostServerRequest(FunTTimeManager* self) {
    platform::HttpRequest request = platform::HttpRequest::Get(GameAPIs::funTargetTimerApi);
    platform::HttpResponse reply = co_await ServerRequest::Send(*self, std::move(request));
    // A failed or unreadable clock reply leaves the countdown as it was.
    if (!reply.Ok()) co_return;
    if (auto seconds = SecondsLeft(reply)) self->StartCountdown(*seconds);
}

void FunTTimeManager::StratSpin() {
    onTimeStart.Invoke();
    if (spinGameManager) spinGameManager->ResetBetTxt();
    getNumbercall = false;
}
