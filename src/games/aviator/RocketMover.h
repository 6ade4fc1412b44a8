#pragma once
// RocketMover: the flight of the Aviator rocket. Showing the rocket starts a
// flight; every frame the multiplier follows m(t) = 1 + t / 12 with t the
// seconds since take-off (a joined flight continues from t = 12 (f - 1)),
// the label shows it, each bet panel's automatic cash-out fires once when
// its armed target is reached, and the flight ends when the multiplier reaches the
// crash point. The crash plays the explosion for 1 s, waits 4 s more, resets
// the screen and asks for the next period's clock.
//
// The rocket knows nothing of the screen that flies it: the screen hands it
// callbacks for the cash-outs, the crash and the return to idle, a template
// for the explosion and the layer the explosion stays on.
//
// Positions are in the flight area's own space (the rocket's parent, whose
// anchors the rocket shares): take-off at (200, 42), the target point where
// the scene puts it. The rocket's move, the trail and the axis scroll are
// decoration; only rocketHeight decides cash-outs and the crash.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Math.h"

#include <array>
#include <functional>
#include <limits>
#include <optional>

namespace platform {
class Image;
class Node;
class Text;
}

class RocketMover : public platform::Behaviour {
public:
    static constexpr platform::Vec2 kTakeOff{200, 42};
    static constexpr float kSecondsPerUnit = 12;  // m(t) = 1 + t / 12
    // No crash point known for the period yet: the flight goes on until the
    // server's point arrives.
    static constexpr float kUnknown = std::numeric_limits<float>::infinity();
    static constexpr int kPanels = 2;

    // The automatic cash-out of one bet panel.
    struct Flee {
        float fleeValue = 1;    // at least 1
        bool isSetFlee = false;  // armed
        // Sent automatically in this flight, or its win panel shown.
        bool autoCashOut = false;
    };

    // What the rocket needs of its screen, given by the screen.
    struct ScreenLink {
        // A cash-out of the panel at the multiplier, by the player or automatic.
        std::function<void(int panel, float multiplier)> onCashOut;
        // Whether the panel has a bet in this flight (only those cash out
        // automatically).
        std::function<bool(int panel)> betPlaced;
        // The flight crashed at the multiplier shown.
        std::function<void(float crashPoint)> onCrash;
        // The screen is idle again after the crash, ready for the next period.
        std::function<void()> onIdle;
        // Builds the explosion under the rocket at each take-off.
        std::function<platform::Node*(platform::Node& parent)> explosion;
        // Where the explosion stays when the rocket goes (else its parent).
        platform::Handle<platform::Node> effectLayer;
    };
    ScreenLink aviatorManager;

    float rocketHeight = 0;
    float elapsedTime = 0;
    bool flying = true;
    float flyAt = 9.31f;
    float destroyat = 100;
    bool hitDone = false;
    std::array<Flee, kPanels> flees{};
    float cashOutValue = 0;
    platform::Handle<platform::Text> distancetxt;
    platform::Handle<platform::Image> tail;
    platform::Handle<platform::Node> vLine, hLine;
    platform::Handle<platform::Node> targetPosition;
    float moveDuration = 15;
    float speed = 0;
    platform::Vec2 initialPosition{}, interpolatedPosition{};
    platform::Handle<platform::Node> destryEffect;

    void SetFleeValue(int panel, float value, bool onFlee);
    void ClickCashOut(int panel);
    // The period's crash point. The server names it only once the flight has
    // crashed by its clock, so during a flight it ends the flight at once;
    // before take-off it is where the flight will end.
    void DestroyAT(float target);
    // The crash point is forgotten (a new period began).
    void ForgetCrashPoint() { destroyat = kUnknown; }

    void HideEffect();
    void ShowIdel();

    // Step 6 and 8 of the flight's layout rules, for tests and the joined
    // take-off.
    platform::Vec2 InterpolatedPosition(float s) const;
    static float AxisOffset(float seconds) { return (seconds - 11) * -35.65f; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;

private:
    void TakeOff();
    void Crash();
    platform::Vec2 TargetPoint() const;

    // The multiplier's colour in flight, while it shows the crash in red.
    std::optional<platform::Color> flightColor_;
};
