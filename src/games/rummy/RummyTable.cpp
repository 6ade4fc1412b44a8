/*
 * Builds the node tree of the table top down, then adds the components to the root, points them at
 * the nodes and at one another, and last subscribes the controls. Nodes come before components
 * because the fields take finished nodes, and the deck is filled after the templates are set. The
 * returned struct holds plain pointers into that tree, so it is of use while the root lives.
 * Several child positions and node names are relied on by TurnManager and the result panel, so
 * reordering or renaming nodes here can break lookups elsewhere.
 */
#include "games/rummy/RummyTable.h"

#include "games/rummy/CardManager.h"
#include "games/rummy/CardView.h"
#include "games/rummy/DealtTableClient.h"
#include "games/rummy/DropArea.h"
#include "games/rummy/InputManager.h"
#include "games/rummy/RummyController.h"
#include "games/rummy/RummyLogic.h"
#include "games/rummy/TableResults.h"
#include "games/rummy/TurnManager.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/Text.h"
#include "uikit/UiKit.h"

#include <string>

using platform::Color;
using platform::Handle;
using platform::Node;
using platform::Vec2;

namespace {

const char* const kSeatNames[] = {"You", "Meera", "Arjun", "Kabir"};
const Vec2 kSeatPlaces[] = {{-760, -300}, {-760, 190}, {0, 390}, {760, 190}};

// index picks the name, the place and the avatar, so it must be 0 to 3. The seat is built at rest:
// its ring is empty and switched off and its clock hidden until TurnManager starts a turn for it.
Node* BuildSeat(const UiKit& kit, Node* parent, int index) {
    Node* seat = UiKit::Place(parent, "Seat" + std::to_string(index), kSeatPlaces[index], {170, 170});
    // An empty rim under the ring, the name, then the ring (the third
    // child) with the avatar on top of it, so the fill shows as a rim.
    kit.Picture(UiKit::Place(seat, "Rim", {0, 0}, {178, 178}), "circle", UiKit::kSlate)->color =
        Color::Rgb(0x0b1a12, 0.7f);
    UiKit::Label(seat, "Name", kSeatNames[index], {0, -112}, {220, 44}, 30, UiKit::kPale, true);
    // TurnManager::TimerRing fetches this node with GetChild(2), and Clock() finds the label by
    // the path "TimerRing/ClockBadge/Clock". A node added before this one, or a changed name,
    // would make those lookups miss.
    Node* ringNode = UiKit::Place(seat, "TimerRing", {0, 0}, {178, 178});
    auto* ring = kit.Picture(ringNode, "circle", UiKit::kGold);
    ring->color = UiKit::kGold;
    ring->fillMethod = platform::Image::FillMethod::Radial360;
    ring->fillOrigin = platform::Image::kRadialTop;
    ring->fillAmount = 0;
    ring->raycastTarget = false;
    // The image is switched off, not the node, because the avatar and the clock badge hang under
    // this node and the avatar must show between turns too.
    ring->SetEnabled(false);
    // At 150 inside a ring of 178 the avatar leaves (178 - 150) / 2 = 14 pixels of the ring
    // visible all round.
    Node* avatar = UiKit::Place(ringNode, "Avatar", {0, 0}, {150, 150});
    // The pictures are numbered from 2: seat 0 gets "avatar_2" and seat 3 gets "avatar_5".
    kit.Picture(avatar, "avatar_" + std::to_string(index + 2), UiKit::kSlate);
    // The seconds left in the seat's turn, on a badge at the avatar's rim.
    Node* clock = UiKit::Place(ringNode, "ClockBadge", {66, 66}, {64, 64});
    kit.Picture(clock, "circle", UiKit::kInk)->color = Color::Rgb(0x15171c, 0.9f);
    UiKit::Label(clock, "Clock", "", {0, 0}, {64, 64}, 30, UiKit::kGold, true);
    // TurnManager shows and hides this badge as the parent of the Clock label, so the label must
    // stay its direct child.
    clock->SetActive(false);
    return seat;
}

} // namespace

RummyTable RummyTable::Build(Node& parent, const CardDeck::PictureSource& pictures, int seats,
                             platform::ClipRef turnSound) {
    RummyTable t;
    UiKit kit(pictures);
    Node* root = UiKit::Fill(&parent, "RummyTable");
    t.root = root;
    root->AddComponent<RummyLogic>();
    kit.Picture(UiKit::Fill(root, "Felt"), "felt_green", UiKit::kFelt);
    kit.Picture(UiKit::Place(root, "Table", {0, 40}, {1500, 760}), "felt_table", Color::Rgb(0x1d6b3a));

    Node* seatLayer = UiKit::Fill(root, "Seats");
    // Four seats are built whatever the match size, and those past `seats` are hidden. They stay
    // in t.seats, so a position in that list is still the seat number.
    for (int i = 0; i < 4; ++i) {
        Node* seat = BuildSeat(kit, seatLayer, i);
        seat->SetActive(i < seats);
        t.seats.push_back(seat);
    }

    // Piles.
    t.closedPile = UiKit::Place(root, "ClosedPile", {-120, 70}, kCardSize);
    // The three backs are shifted by -4, -1 and 2 pixels on both axes to look like a stack. The
    // last one alone takes taps, so the button sits on it.
    for (int i = 0; i < 3; ++i) {
        Node* back = UiKit::Place(t.closedPile, "Stack" + std::to_string(i), {float(-4 + 3 * i), float(-4 + 3 * i)}, kCardSize);
        auto* picture = kit.Picture(back, "card_back", Color::Rgb(0x7a1f2b));
        picture->raycastTarget = i == 2;
        // Tapping the top of the stack picks, as the PICK control does.
        if (i == 2) t.closedPileButton = back->AddComponent<platform::Button>();
    }
    t.openPile = UiKit::Place(root, "OpenPile", {120, 70}, kCardSize);
    auto* slot = kit.Picture(t.openPile, "rounded", Color::Rgb(0x0b3d20, 0.6f));
    slot->color = Color::Rgb(0x0b3d20, 0.6f);
    UiKit::Label(root, "OpenLabel", "OPEN", {120, -40}, {160, 36}, 24, UiKit::kMuted, true);
    t.pickButton = kit.Button(root, "PickCardBtn", "PICK", {-120, -40}, {150, 56}, "button_green");

    // The hand row.
    Node* hand = UiKit::Place(root, "CardHolder", {0, -330}, {0, kCardSize.y});
    auto* layout = hand->AddComponent<platform::HorizontalLayoutGroup>();
    // The negative spacing makes neighbours overlap by 18 pixels, so cards 110 wide advance by 92:
    // ten of them take 110 + 9 * 92 = 938.
    layout->spacing = -18;
    layout->childAlignment = platform::TextAnchor::MiddleCenter;
    auto* fitter = hand->AddComponent<platform::ContentSizeFitter>();
    fitter->horizontalFit = platform::ContentSizeFitter::FitMode::PreferredSize;
    t.handRow = hand;

    t.setLabel = UiKit::Label(root, "SetCount", "Set 0", {-620, -160}, {240, 44}, 32, UiKit::kGold, true);
    t.sequenceLabel = UiKit::Label(root, "SequenceCount", "Sequence 0", {-620, -200}, {240, 44}, 32, UiKit::kGold, true);
    t.groupButton = kit.Button(root, "GroupBtn", "GROUP", {700, -180}, {220, 72});
    t.declareButton = kit.Button(root, "DeclareBtn", "DECLARE", {700, -90}, {220, 72}, "button_green");
    t.homeButton = kit.Button(root, "HomeBtn", "HOME", {-820, 470}, {200, 72}, "button_dark");
    t.openPile->AddComponent<DropArea>();
    t.notice = UiKit::Label(root, "Notice", "", {0, 230}, {1000, 50}, 32, UiKit::kPale, true);
    t.notice->node().SetActive(false);

    // The opening animation lays its cards out over the hand row.
    Node* dealLayer = UiKit::Place(root, "OpeningDeal", {0, -330 + 80}, {0, kCardSize.y});
    Node* dragLayer = UiKit::Fill(root, "DragLayer");

    // The declaration's confirmation.
    Node* declare = kit.Popup(root, "DeclarePanel", {1640, 560}, "DECLARE?");
    Node* declareBody = declare->Find("Panel");
    Node* declareHand = UiKit::Place(declareBody, "Hand", {0, 60}, {1500, TableResults::kRowHeight});
    // The points summary varies in length, so the text may shrink from 30 down to 18 to fit its
    // box.
    auto* summary = UiKit::Label(declareBody, "Summary", "", {0, -70}, {1400, 50}, 30, UiKit::kPale);
    summary->autoSize = true;
    summary->fontSizeMin = 18;
    summary->fontSizeMax = 30;
    t.confirmDeclareButton = kit.Button(declareBody, "Confirm", "DECLARE", {180, -190}, {300, 90}, "button_green");
    t.cancelDeclareButton = kit.Button(declareBody, "Cancel", "CANCEL", {-180, -190}, {300, 90}, "button_dark");
    declare->SetActive(false);
    t.declarePanel = declare;

    Node* winPanel = UiKit::Fill(root, "WinPanel");
    // The veil is put on winPanel itself rather than on a child node, which keeps "Result" the
    // panel's first child, as RummyTable.h promises.
    kit.Picture(winPanel, "veil", Color::Rgb(0x000000, 0.72f))->color = Color::Rgb(0x05080c, 0.86f);
    UiKit::Label(winPanel, "Result", kWinText, {0, 420}, {1200, 120}, 96, UiKit::kGold, true);
    kit.Picture(UiKit::Place(winPanel, "Sheet", {0, -10}, {1640, 640}), "rounded", UiKit::kSlate)->color =
        Color::Rgb(0x1c222b, 0.96f);
    UiKit::Label(winPanel, "Caption", "The match is over.", {0, 340}, {1200, 50}, 32, UiKit::kPale);
    // Rows run downward from here by kRowHeight, so four seats have centres at 220, 70, -80 and
    // -230. The last ends at -305, just inside the sheet, whose lower edge is at -330.
    t.resultList = UiKit::Place(winPanel, "Hands", {0, 220}, {1500, TableResults::kRowHeight});
    t.resultHomeButton = kit.Button(winPanel, "Home", "BACK TO LOBBY", {0, -430}, {440, 90});
    winPanel->SetActive(false);
    t.winPanel = winPanel;

    // Components.
    auto* controller = root->AddComponent<RummyController>();
    auto* cards = root->AddComponent<CardManager>();
    auto* turns = root->AddComponent<TurnManager>();
    t.controller = controller;
    t.cardManager = cards;
    t.turnManager = turns;

    controller->pickCardBtn = &t.pickButton->node();
    controller->groupBtn = &t.groupButton->node();
    // The controller's playerHand is the layer of the opening animation; the card manager's
    // playerHand, set further down, is the real hand in the row. The two share a name but not a
    // node.
    controller->playerHand = dealLayer;
    controller->winPanel = winPanel;
    controller->declarePanel = declare;
    controller->declareHand = declareHand;
    controller->declareSummary = summary;
    controller->resultList = t.resultList;
    controller->noticeText = t.notice;
    controller->arrayCardSize = kCardSize;
    controller->arrayCardImages.assign(CardManager::kCardsPerHand, nullptr);
    for (Node* seat : t.seats) controller->players.emplace_back(seat);
    controller->turnManager = turns;
    controller->cardManager = cards;
    turns->cardManager = cards;
    // This count is what PassTurn wraps at, so with two seats the turn goes 0, 1, 0 even though
    // four seat nodes exist.
    turns->SetActivePLayersCounT(seats);
    auto* sound = root->AddComponent<platform::AudioSource>();
    sound->clip = std::move(turnSound);
    turns->turnSound = sound;

    // Calling an empty std::function throws, so a missing picture source is turned into a null
    // picture here.
    auto cardPicture = [pictures](std::string_view name) { return pictures ? pictures(name) : nullptr; };
    platform::PictureRef back = cardPicture("card_back");
    cards->dropCardArea = t.openPile;
    cards->closeCardArea = t.closedPile;
    cards->cardHolder = hand;
    cards->parentHolder = dragLayer;
    cards->horizontalLayout = layout;
    cards->sizeFitter = fitter;
    cards->SetcounTxt = t.setLabel;
    cards->SequenceCountxt = t.sequenceLabel;
    cards->cardBack = back;
    // The templates run long after Build has returned, so they capture no local by reference. The
    // card back one keeps its own copy of the picture.
    cards->cardTemplate = [](Node& parent) {
        Node* n = UiKit::Place(&parent, "Card", {0, 0}, kCardSize);
        auto* image = n->AddComponent<platform::Image>();
        image->color = Color::White();
        n->AddComponent<CardView>()->img = image;
        return n;
    };
    // The fixed width makes the gap between groups. With the row's spacing of -18 on both sides,
    // the cards next to it stand 40 - 36 = 4 pixels apart instead of overlapping.
    cards->separatorTemplate = [](Node& parent) {
        Node* n = UiKit::Place(&parent, "Space", {0, 0}, {40, kCardSize.y});
        auto* element = n->AddComponent<platform::LayoutElement>();
        element->minWidth = element->preferredWidth = 40;
        return n;
    };
    cards->dummyCardTemplate = [](Node& parent) {
        Node* n = UiKit::Place(&parent, "DummyCard", {0, 0}, kCardSize);
        n->AddComponent<platform::Image>()->color = Color::Rgb(0xffffff, 0.18f);
        return n;
    };
    cards->cardBackTemplate = [back](Node& parent) {
        Node* n = UiKit::Place(&parent, "CardBack", {0, 0}, kCardSize);
        auto* image = n->AddComponent<platform::Image>();
        image->sprite = back;
        if (!back) image->color = Color::Rgb(0x7a1f2b);
        return n;
    };
    for (auto& picture : controller->arrayCardImages) picture = back;
    // Quiet unless the server deals the room's table.
    auto* dealt = root->AddComponent<DealtTableClient>();
    dealt->controller = controller;
    dealt->cardManager = cards;
    dealt->turnManager = turns;
    // "You" is copied as well, which keeps a name's position in the list equal to its seat number.
    dealt->computerNames.assign(std::begin(kSeatNames), std::end(kSeatNames));
    dealt->joker = CardDeck::Joker(pictures);
    dealt->wildText = UiKit::Label(root, "WildRank", "", {0, 230 - 50}, {800, 40}, 28, UiKit::kGold, true);
    dealt->wildText->node().SetActive(false);
    t.dealtTable = dealt;
    auto* input = root->AddComponent<InputManager>();
    input->horizontalLayoutGroup = layout;
    input->sizefilter = fitter;
    input->cardManager = cards;
    input->controller = controller;
    cards->playerHand.handTransform = hand;
    // This copies the template, so it has to come after cards->cardTemplate is assigned above.
    cards->playerHand.cardTemplate = cards->cardTemplate;
    cards->cardDeckCopy = CardDeck::Standard(pictures);
    cards->RefillDeck();
    cards->firstbotIndex = 1;
    // One past the highest computer seat: with four seats the loop below makes hands 1, 2 and 3
    // while lastbotIndex is 4.
    cards->lastbotIndex = seats;
    for (int i = 1; i < seats; ++i) cards->CreateBotHand(i);

    // The callbacks hold handles by value and test them before use, so a click that comes after
    // the component is gone does nothing.
    Handle<CardManager> table(cards);
    for (platform::Button* pick : {t.pickButton, t.closedPileButton})
        pick->onClick.Subscribe([table] {
            if (table) table->PickMe();
        });
    t.groupButton->onClick.Subscribe([table] {
        if (table) table->GroupSelectedCards();
    });
    Handle<RummyController> match(controller);
    t.declareButton->onClick.Subscribe([match] {
        if (match) match->AskToDeclare();
    });
    t.confirmDeclareButton->onClick.Subscribe([match] {
        if (match) match->ConfirmDeclare();
    });
    t.cancelDeclareButton->onClick.Subscribe([match] {
        if (match) match->CancelDeclare();
    });
    for (platform::Button* home : {t.homeButton, t.resultHomeButton})
        home->onClick.Subscribe([match] {
            if (match) match->Home();
        });
    return t;
}
