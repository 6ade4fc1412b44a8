#pragma once
// Counter: a balance label. While it is visible it asks the wallet manager
// for a load every `interval` seconds of game time and writes one stored
// balance into the text on its node: the bonus, the safe chips or the
// winning chips as whole numbers (first flag set, in that priority), else
// the chips balance in the plain text form of a 32-bit float (100, 125.5).
// The label shows what is stored at that moment; the load it starts lands
// on a later frame and shows on one of the next refreshes.
//
// Scene-supplied: showWinningBalanece, showbounsBalanece,
// showfreeChipalanece; a Text on the same node.

#include "platform/Behaviour.h"
#include "platform/Handle.h"

#include <string>

namespace platform {
class Text;
}

class Counter : public platform::Behaviour {
public:
    bool showWinningBalanece = false;
    bool showbounsBalanece = false;
    bool showfreeChipalanece = false;
    // After the three above: deposit chips and winnings together, as a
    // table's stakes take them (payouts go to the winnings).
    bool showPlayableBalance = false;
    float interval = 0.25f;

    platform::Handle<platform::Text> text;

    // The chosen stored balance, as the label writes it.
    std::string BalanceText() const;
    // One refresh: ask for a load, then show the stored balance.
    void Refresh();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};
