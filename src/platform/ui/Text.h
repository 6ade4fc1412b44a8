#pragma once
// Text: a string drawn in the node's rectangle with a size, colour, nine-way
// alignment and bold flag. With autoSize the text is drawn at the largest
// whole size between fontSizeMin and fontSizeMax at which it fits the
// rectangle ("largest automatic size" is fontSizeMax). Sizes come from the
// engine's text measurer (LayoutSystem::SetTextMeasurer): the renderer's font
// metrics when there is one, otherwise an estimate, so size fitters and
// automatic sizes work headless too. Text does not catch the pointer unless
// raycastTarget is switched on.

#include "platform/Math.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/TextAnchor.h"

#include <cstdint>
#include <string>

namespace platform {

class Text : public Graphic {
public:
    Text();

    std::string text;
    int fontSize = 14;
    bool autoSize = false;
    int fontSizeMin = 10;
    int fontSizeMax = 40;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool bold = false;

    // The size the text needs at fontSize, without wrapping.
    Vec2 PreferredSize() const;
    // The size it is drawn at: fontSize, or the automatic size.
    int ResolvedFontSize() const;

private:
    Vec2 Measure(int size) const;

    // Both answers are asked for every frame (fitters, the draw list); they
    // are kept until an input changes.
    mutable std::string preferredText_;
    mutable int preferredSize_ = -1;
    mutable bool preferredBold_ = false;
    mutable uint64_t preferredVersion_ = 0;
    mutable Vec2 preferred_{};
    mutable std::string fitText_;
    mutable Vec2 fitRect_{-1, -1};
    mutable int fitMin_ = -1, fitMax_ = -1;
    mutable bool fitBold_ = false;
    mutable uint64_t fitVersion_ = 0;
    mutable int fitResult_ = 0;
};

} // namespace platform
