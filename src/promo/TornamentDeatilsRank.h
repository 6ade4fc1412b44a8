#pragma once
// TornamentDeatilsRank: a rank and its reward, one per rank in the detail panel.
// Each label a row is given shows its text; the row writes nothing else.
//
// Scene-supplied: the labels Rank, reward.

#include "platform/Behaviour.h"
#include "platform/Handle.h"

#include <string>

namespace platform {
class Text;
}

class TornamentDeatilsRank : public platform::Behaviour {
public:
    platform::Handle<platform::Text> Rank, reward;

    void SetValues(const std::string& Rank_, const std::string& reward_);
};
