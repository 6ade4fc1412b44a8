/*
 * Turns the timed events of a win animation into shared static state: the chip stream flag, the
 * sprite move event and the controller's mover flag.
 */
#include "games/dragontiger/HideAnimation.h"

#include "games/dragontiger/BetManager.h"
#include "games/dragontiger/DTcontroller.h"
#include "platform/Node.h"

void HideAnimation::SendWinerChip() { BetManager::startChipMover = true; }

void HideAnimation::DoneWinerChip() {
    BetManager::startChipMover = false;
    DTcontroller::startWinerSpriteMove.Invoke();
    Invoke("StopMover", 1, [this] { StopMover(); });
}

void HideAnimation::StopMover() { DTcontroller::mover = false; }

void HideAnimation::HideObject() { node().SetActive(false); }
