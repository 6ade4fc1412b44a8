#pragma once
// InputManager: the pointer handling of the hand. A press on a hand card
// selects it and raises or lowers it; a drag lowers every card and moves the
// selected one along the row, which reorders as it passes its neighbours;
// a release over a card puts it back in the row or, in the local player's
// turn after a pick, on the open pile under it; a release on the open
// pile's top card before a pick picks it. A release anywhere else puts a
// selected card back in the row, so none stays in the drag layer.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/ui/EventHandlers.h"

namespace platform {
class ContentSizeFitter;
class HorizontalLayoutGroup;
class Node;
}
class CardManager;
class CardView;
class RummyController;

class InputManager : public platform::Behaviour,
                     public platform::IPointerDownHandler,
                     public platform::IDragHandler,
                     public platform::IPointerUpHandler {
public:
    platform::Handle<platform::HorizontalLayoutGroup> horizontalLayoutGroup;
    platform::Handle<platform::ContentSizeFitter> sizefilter;
    platform::Handle<CardManager> cardManager;
    platform::Handle<RummyController> controller;

    void OnPointerDown(const platform::PointerEventData& data) override;
    void OnDrag(const platform::PointerEventData& data) override;
    void OnPointerUp(const platform::PointerEventData& data) override;
    void ResetAllCardsPositions(const platform::PointerEventData& data);

private:
    static CardView* CardUnder(const platform::PointerEventData& data);
    platform::Node* DropTargetUnder(const platform::PointerEventData& data);
};
