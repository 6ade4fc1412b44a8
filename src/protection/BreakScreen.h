#pragma once
// BreakScreen: self-exclusion. The player picks a period (1, 7, 30 or 180
// days), then confirms on a second step that says plainly what follows: no
// bets, deposits or tournaments until the end, which cannot be brought
// forward; withdrawals and logging in still work. A break that runs is shown
// with its end; a new one can only move the end later (the server decides).
//
// Scene-supplied: periods (the server's period name and its toggle),
// chooser and confirmation (the two steps), confirmTxt, statusTxt.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Task.h"

#include <string>
#include <utility>
#include <vector>

namespace platform {
class Node;
class Text;
class Toggle;
}

namespace protection {

class BreakScreen : public platform::Behaviour {
public:
    std::vector<std::pair<std::string, platform::Handle<platform::Toggle>>> periods;
    platform::Handle<platform::Node> chooser, confirmation;
    platform::Handle<platform::Text> confirmTxt, statusTxt;

    void AskToConfirm();
    void Back();
    void Confirm();
    // The period whose toggle is on, or empty.
    std::string Chosen() const;

protected:
    void OnEnable() override;

private:
    static platform::Task<> Send(BreakScreen* self, std::string period);
};

} // namespace protection
