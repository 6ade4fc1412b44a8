#include "backend/headless/HeadlessPlatform.h"

namespace platform {

namespace {
// Slack for sums of frame times that do not add up exactly in binary.
constexpr double kEpsilon = 1e-9;
} // namespace

HeadlessPlatform::HeadlessPlatform(Vec2 referenceSize) : engine_(referenceSize) {
    engine_.services().clipboard = &clipboard_;
}

void HeadlessPlatform::Frame(double seconds) { engine_.Frame(seconds); }

int HeadlessPlatform::Advance(double seconds, double frameDt) {
    if (frameDt <= 0) frameDt = seconds;
    int frames = 0;
    double remaining = seconds;
    while (remaining > kEpsilon) {
        double dt = remaining < frameDt + kEpsilon ? remaining : frameDt;
        engine_.Frame(dt);
        remaining -= dt;
        ++frames;
    }
    return frames;
}

} // namespace platform
