/*
 * Turns rows of hands into nodes: Fill walks each row's groups from left to right with a running
 * x, placing the cards and then a verdict centred under the group.
 */
#include "games/rummy/TableResults.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "uikit/UiKit.h"

#include <algorithm>

using platform::Node;

// Two rule messages get a short label; other text passes through unchanged, so a reason for an
// invalid group is shown as it came.
std::string TableResults::VerdictText(const std::string& message) {
    if (message == "ValidSet") return "Set";
    if (message == "ValidSequence") return "Sequence";
    return message;
}

void TableResults::Fill(Node& list, const std::vector<Row>& rows, const Faces& faces) {
    for (int i = 0; i < list.ChildCount(); ++i) list.engine().Destroy(list.GetChild(i));
    for (size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        Node* line = UiKit::Place(&list, "Row" + std::to_string(r), {0, -kRowHeight * static_cast<float>(r)}, {1500, kRowHeight});
        UiKit::Label(line, "Name", row.name, {-650, 10}, {200, 44}, 28, UiKit::kPale, true);
        float x = -520;
        for (size_t g = 0; g < row.groups.size(); ++g) {
            const auto& group = row.groups[g];
            // An empty group takes no space, but g still counts it, so later verdicts stay with
            // their groups.
            if (group.empty()) continue;
            Node* box = UiKit::Place(line, "Group" + std::to_string(g), {0, 0}, {0, 0});
            const float start = x;
            for (size_t c = 0; c < group.size(); ++c) {
                Node* card = UiKit::Place(box, MeldRules::Name(group[c]), {x + kCardWidth / 2, 14}, {kCardWidth, kCardHeight});
                auto* image = card->AddComponent<platform::Image>();
                image->sprite = faces ? faces(group[c].rank, group[c].suit) : nullptr;
                if (!image->sprite) image->color = platform::Color::White();
                image->raycastTarget = false;
                x += kCardStep;
            }
            // x has already stepped past the last card, so one step is taken back and a card's
            // width added. Three cards from -520 leave x at -418 and end at -392; the next group
            // starts at -358.
            const float end = x - kCardStep + kCardWidth;
            // A group without a verdict gets no label.
            if (g < row.verdicts.size()) {
                auto* verdict = UiKit::Label(box, "Verdict", VerdictText(row.verdicts[g]), {(start + end) / 2, -48},
                                             {std::max(end - start + 20, 120.f), 30}, 18, UiKit::kMuted);
                verdict->autoSize = true;
                verdict->fontSizeMin = 12;
                verdict->fontSizeMax = 18;
            }
            x = end + kGroupGap;
        }
        UiKit::Label(line, "Caption", row.caption, {620, 10}, {260, 44}, 28, UiKit::kGold, true);
    }
}
