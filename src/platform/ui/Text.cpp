/*
 * Measures a string through the engine's layout system to answer two questions: the size needed at
 * fontSize, and the font size to draw at. Each answer has its own cache, keyed by copies of its
 * inputs, because the public fields can change without a call.
 */
#include "platform/ui/Text.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/LayoutSystem.h"

namespace platform {

Text::Text() {
    raycastTarget = false;
    color = Color::Black();
}

Vec2 Text::Measure(int size) const { return engine().Layout().MeasureText(text, static_cast<float>(size), bold); }

Vec2 Text::PreferredSize() const {
    uint64_t version = engine().Layout().MeasurerVersion();
    if (preferredSize_ != fontSize || preferredBold_ != bold || preferredVersion_ != version || preferredText_ != text) {
        preferredText_ = text;
        preferredSize_ = fontSize;
        preferredBold_ = bold;
        preferredVersion_ = version;
        preferred_ = Measure(fontSize);
    }
    return preferred_;
}

int Text::ResolvedFontSize() const {
    if (!autoSize) return fontSize;
    // A maximum below the minimum is raised to it: 20 and 10 leave the single size 20.
    int lo = fontSizeMin, hi = fontSizeMax < fontSizeMin ? fontSizeMin : fontSizeMax;
    Vec2 box = node().Size();
    uint64_t version = engine().Layout().MeasurerVersion();
    if (fitRect_ == box && fitMin_ == lo && fitMax_ == hi && fitBold_ == bold && fitVersion_ == version && fitText_ == text)
        return fitResult_;
    auto fits = [&](int size) {
        Vec2 m = Measure(size);
        return m.x <= box.x + 1e-3f && m.y <= box.y + 1e-3f;
    };
    int result;
    if (fits(hi)) {
        result = hi;
    } else if (!fits(lo)) {
        result = lo;
    } else {
        // Measured size grows with the font size, so bisect between a size
        // that fits (lo) and one that does not (hi).
        while (hi - lo > 1) {
            // With 10 fitting and 40 not, the first probe is 25.
            int mid = lo + (hi - lo) / 2;
            if (fits(mid)) lo = mid;
            else hi = mid;
        }
        result = lo;
    }
    fitText_ = text;
    fitRect_ = box;
    // The bisection has moved lo and hi, so the key is taken from the fields again; storing lo and
    // hi would make the next lookup miss.
    fitMin_ = fontSizeMin;
    fitMax_ = fontSizeMax < fontSizeMin ? fontSizeMin : fontSizeMax;
    fitBold_ = bold;
    fitVersion_ = version;
    fitResult_ = result;
    return result;
}

} // namespace platform
