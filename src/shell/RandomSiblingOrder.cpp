#include "shell/RandomSiblingOrder.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/std/Random.h"

#include <vector>

void RandomSiblingOrder::RandomizeSiblingOrder() {
    if (!parent) parent = &node();
    platform::Node& p = *parent;
    std::vector<platform::Handle<platform::Node>> children;
    for (int i = 0; i < p.ChildCount(); ++i) children.emplace_back(p.GetChild(i));
    // Positions are drawn among the existing ones: drawing from a fixed wide
    // range would put nearly every child last, in its old order.
    const int count = static_cast<int>(children.size());
    for (auto& child : children)
        if (child) child->SetSiblingIndex(engine().Rng().Range(0, count));
}
