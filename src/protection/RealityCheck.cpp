/*
 * Update adds up frame time while a player is logged in and opens the modal once the interval is
 * reached; the open modal stops the count until KeepPlaying or LogOut closes it. Two counters run
 * side by side: counted_ restarts with each check, sinceLogin_ only at login and logout. The modal
 * opens with the local figure, and LoadFigures replaces it with the server's. The same request
 * after a login serves just to announce a running break.
 */
#include "protection/RealityCheck.h"

#include "account/LoginManager.h"
#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/json/JsonRecord.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Text.h"
#include "protection/ProtectionApi.h"
#include "shell/ToastManager.h"

#include <algorithm>

namespace protection {

namespace {

struct SessionReply {
    std::string status, message;
    int64_t seconds = 0;
    std::string net;
    int64_t excluded_until = 0;
    std::string excluded_until_text;
    JSON_FIELDS(SessionReply, status, message, seconds, net, excluded_until, excluded_until_text)
};

// Without a store nobody counts as logged in, so the timer stands still.
bool LoggedIn() {
    platform::PreferenceStore* store = GameAPIs::Store();
    return store && store->GetInt(GameAPIs::login_Done) == 1;
}

} // namespace

int RealityCheck::IntervalMinutes() {
    platform::PreferenceStore* store = GameAPIs::Store();
    int stored = store ? store->GetInt(kIntervalKey) : 0;
    // A missing store gives 0, which is not in the list and so ends as 60 like any other unlisted
    // value.
    return std::find(kIntervals.begin(), kIntervals.end(), stored) != kIntervals.end() ? stored : kDefaultMinutes;
}

void RealityCheck::SetIntervalMinutes(int minutes) {
    if (std::find(kIntervals.begin(), kIntervals.end(), minutes) == kIntervals.end()) return;
    if (platform::PreferenceStore* store = GameAPIs::Store()) store->SetInt(kIntervalKey, minutes);
}

// Whole minutes, rounded down: 2759 seconds give "45 min", 3900 give "1 h 05 min". Negative input
// counts as 0.
std::string RealityCheck::DurationText(long long seconds) {
    long long minutes = std::max(0LL, seconds) / 60;
    if (minutes < 60) return std::to_string(minutes) + " min";
    std::string rest = std::to_string(minutes % 60);
    if (rest.size() < 2) rest.insert(0, "0");
    return std::to_string(minutes / 60) + " h " + rest + " min";
}

void RealityCheck::Awake() {
    platform::Handle<RealityCheck> self(this);
    loginSubscription_ = LoginManager::loginSuccess.Subscribe([self] {
        if (!self) return;
        self->Restart();
        self->StartTask(LoadFigures(self.Get(), true));
    });
    logoutSubscription_ = LoginManager::loginOut.Subscribe([self] {
        // The subscriptions outlast single calls, so the handlers check the handle before touching
        // the object; OnDestroy then removes both.
        if (!self) return;
        self->Restart();
        if (self->modal) self->modal->SetActive(false);
    });
}

void RealityCheck::OnDestroy() {
    LoginManager::loginSuccess.Unsubscribe(loginSubscription_);
    LoginManager::loginOut.Unsubscribe(logoutSubscription_);
}

bool RealityCheck::IsOpen() const { return modal && modal->ActiveSelf(); }

void RealityCheck::Restart() {
    counted_ = 0;
    sinceLogin_ = 0;
}

void RealityCheck::Update() {
    if (IsOpen() || !LoggedIn()) return;
    double step = engine().DeltaTime();
    counted_ += step;
    sinceLogin_ += step;
    // The setting is read anew each frame, so a change applies at once: after 20 counted minutes,
    // choosing 15 opens the modal on the next frame.
    if (counted_ >= IntervalMinutes() * 60.0) Open();
}

void RealityCheck::Open() {
    // Reset before the modal test; otherwise a scene without a modal would come back here every
    // frame.
    counted_ = 0;
    if (!modal) return;
    // Until the server answers, the local count stands in.
    if (playedTxt) playedTxt->text = "You have been playing for " + DurationText(static_cast<long long>(sinceLogin_));
    if (netTxt) netTxt->text = "Net result since login: \u2026";
    modal->SetActive(true);
    modal->SetAsLastSibling();
    StartTask(LoadFigures(this, false));
}

void RealityCheck::KeepPlaying() {
    counted_ = 0;
    if (modal) modal->SetActive(false);
}

void RealityCheck::LogOut() {
    KeepPlaying();
    if (logOut) logOut();
}

platform::Task<> RealityCheck::LoadFigures(RealityCheck* self, bool onLogin) {
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    auto body = co_await ServerRequest::Post(*self, ProtectionApi::Session(), std::move(form));
    if (!body) co_return;
    auto reply = platform::FromJson<SessionReply>(*body);
    if (!reply || reply->status != "success") co_return;
    // The login call ends here in either case, leaving the modal's labels alone.
    if (onLogin) {
        if (reply->excluded_until > 0)
            ToastManager::Error("You are taking a break from play until " + reply->excluded_until_text);
        co_return;
    }
    if (self->playedTxt) self->playedTxt->text = "You have been playing for " + DurationText(reply->seconds);
    if (self->netTxt) {
        // Only a gain gets a sign added: "250" shows as "+250", while "-40", "0" and an empty
        // string stay as they came.
        bool up = !reply->net.empty() && reply->net[0] != '-' && reply->net != "0";
        self->netTxt->text = "Net result since login: " + std::string(up ? "+" : "") + reply->net + " chips";
    }
}

} // namespace protection
