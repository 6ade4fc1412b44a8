#include "platform/tween/Easing.h"

#include <cmath>

namespace platform {

namespace {
constexpr float kPi = 3.14159265358979323846f;
// The customary overshoot of the back curves: about 10 % past the end.
constexpr float kBackOvershoot = 1.70158f;
}

float Evaluate(Ease ease, float t) {
    // The ends are returned as constants: sin and cos would land a rounding
    // error away from them.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    switch (ease) {
    case Ease::Linear:
    case Ease::Flash:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return t * (2 - t);
    case Ease::InOutQuad:
        if (t < 0.5f) return 2 * t * t;
        return 1 - 2 * (1 - t) * (1 - t);
    case Ease::OutSine:
        return std::sin(t * kPi / 2);
    case Ease::InOutSine:
        return (1 - std::cos(t * kPi)) / 2;
    case Ease::OutBack: {
        float u = t - 1;
        return 1 + (kBackOvershoot + 1) * u * u * u + kBackOvershoot * u * u;
    }
    }
    return t;
}

} // namespace platform
