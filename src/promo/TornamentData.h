#pragma once
// TornamentData: a row of the overall tournament ranking (number, player, awards).
// Each label a row is given shows its text; the row writes nothing else.
//
// Scene-supplied: the labels num, tname, awards.

#include "platform/Behaviour.h"
#include "platform/Handle.h"

#include <string>

namespace platform {
class Text;
}

class TornamentData : public platform::Behaviour {
public:
    platform::Handle<platform::Text> num, tname, awards;

    void SetValues(const std::string& num_, const std::string& tname_, const std::string& awards_);
};
