#pragma once
// ContentSizeFitter: sizes its own node to its content on each axis that is
// not Unconstrained: to the minimum or the preferred size, as the layout
// system computes them (a LayoutElement's value when set, else the node's
// layout group's size from its children, else its text's measured size). It
// resizes around the node's pivot. Fitters run every frame before the layout
// groups, deepest first, so a row fitted to its cards is sized before the
// group that contains it arranges it.

#include "platform/Behaviour.h"

namespace platform {

class ContentSizeFitter : public Behaviour {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };

    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    // Sizes the node now.
    void Apply();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace platform
