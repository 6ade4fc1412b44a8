#pragma once
// LimitsScreen: the player's daily, weekly and monthly deposit limits, and
// the reality-check interval. Showing the screen loads the limits; each line
// under a field says what is used and left and when the period resets, and
// an increase that waits says when it applies. "Save" sends all three (an
// empty field is no limit); the server's answer is the toast.
//
// Scene-supplied: fields (daily, weekly, monthly), their info labels, and
// the interval toggles with their minutes.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Task.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class InputField;
class Text;
class Toggle;
}

namespace protection {

class LimitsScreen : public platform::Behaviour {
public:
    static constexpr std::array<const char*, 3> kPeriods = {"daily", "weekly", "monthly"};

    std::array<platform::Handle<platform::InputField>, 3> fields;
    std::array<platform::Handle<platform::Text>, 3> infos;
    std::vector<std::pair<int, platform::Handle<platform::Toggle>>> intervals;

    void Save();
    void ChooseInterval(int minutes);

protected:
    void OnEnable() override;

private:
    static platform::Task<> Send(LimitsScreen* self, bool save);
};

} // namespace protection
