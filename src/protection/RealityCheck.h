#pragma once
// RealityCheck: after every interval of play (a setting of 15, 30, 60 or
// 120 minutes; 60 until chosen) a modal shows how long the player has been
// logged in and the net result of play (payouts minus stakes) since the
// login, both as the server counts them (`player/session`). The modal
// covers the whole screen and takes every pointer, so nothing can be bet
// until the player picks "Keep playing" or "Log out". The interval counts
// game time while a player is logged in and the modal is closed; a login
// starts it afresh, and a login during a break from play shows when the
// break ends.
//
// Scene-supplied: modal (hidden), playedTxt, netTxt, and logOut (what "Log
// out" does; the scene passes the login screen's logout).

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Task.h"

#include <array>
#include <functional>

namespace platform {
class Node;
class Text;
}

namespace protection {

class RealityCheck : public platform::Behaviour {
public:
    static constexpr const char* kIntervalKey = "Reality_check_minutes";
    static constexpr std::array<int, 4> kIntervals = {15, 30, 60, 120};
    static constexpr int kDefaultMinutes = 60;

    // The stored interval, or the default when none (or a bad one) is stored.
    static int IntervalMinutes();
    static void SetIntervalMinutes(int minutes);
    // "1 h 05 min", "45 min"
    static std::string DurationText(long long seconds);

    platform::Handle<platform::Node> modal;
    platform::Handle<platform::Text> playedTxt, netTxt;
    std::function<void()> logOut;

    bool IsOpen() const;
    // Game time played since the last check (or the login).
    double Counted() const { return counted_; }

    void KeepPlaying();
    void LogOut();
    void Restart();

protected:
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    void Open();
    static platform::Task<> LoadFigures(RealityCheck* self, bool onLogin);

    double counted_ = 0;
    double sinceLogin_ = 0;
    platform::SubscriptionId loginSubscription_ = 0, logoutSubscription_ = 0;
};

} // namespace protection
