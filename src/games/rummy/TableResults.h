#pragma once
// TableResults: lays hands out as rows of small card faces, group after
// group with the verdict of each group under it, a name on the left and a
// caption (the points) on the right. The declaration's confirmation and the
// result panel both show hands this way.

#include "games/rummy/MeldRules.h"
#include "platform/Picture.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {
class Node;
}

class TableResults {
public:
    using Faces = std::function<platform::PictureRef(int rank, int suit)>;
    struct Row {
        std::string name;
        std::vector<std::vector<MeldRules::Card>> groups;
        std::vector<std::string> verdicts;  // one per group, may be shorter
        std::string caption;
    };

    static constexpr float kRowHeight = 150;
    static constexpr float kCardWidth = 60, kCardHeight = 84, kCardStep = 34, kGroupGap = 34;

    // Replaces the children of `list` with one node per row, top to bottom,
    // the first row's centre at the list's origin.
    static void Fill(platform::Node& list, const std::vector<Row>& rows, const Faces& faces);
    // "Set", "Sequence", "Pure sequence" or the reason a group is invalid.
    static std::string VerdictText(const std::string& message);
};
