#pragma once
// Easing curves for tweens. Each maps normalised time t in [0, 1] to progress,
// with Evaluate(e, 0) == 0 and Evaluate(e, 1) == 1 exactly, so that a tween
// driven by any curve starts and lands on its exact values. Between the ends a
// curve may leave [0, 1]: OutBack overshoots the end by about 10 %.
//
// Flash is the decoration easing of the screens; it moves linearly, which
// lands on the end value like every other curve.

namespace platform {

enum class Ease { Linear, Flash, InQuad, OutQuad, InOutQuad, OutSine, InOutSine, OutBack };

// t outside [0, 1] is clamped.
float Evaluate(Ease ease, float t);

} // namespace platform
