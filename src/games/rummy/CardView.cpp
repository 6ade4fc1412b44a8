/*
 * Gives a card its face and raises or lowers it in the row. SetFromRaiseEvent sets picture, rank,
 * suit and node name together, and SetCardImgData feeds it from a deck record. The stored picture
 * is what OnEnable shows again when a view is flagged to animate. Picture() finds the image on
 * first need, so a face can be set before Awake has run.
 */
#include "games/rummy/CardView.h"

#include "platform/Node.h"
#include "platform/Engine.h"
#include "platform/tween/TweenEngine.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/Image.h"

void CardView::Awake() {
    if (!img) img = node().GetComponent<platform::Image>();
}

platform::Image* CardView::Picture() {
    if (!img) img = node().GetComponent<platform::Image>();
    return img.Get();
}

void CardView::SetCardImgData(const CardData& cardData) {
    SetFromRaiseEvent(cardData.cardImage, cardData.cardRank, cardData.cardSuit);
}

void CardView::SetFromRaiseEvent(platform::PictureRef picture, CardData::Rank rank, CardData::Suit suit) {
    // The picture is copied to the image first, because the next line moves it away.
    SetCardImg(picture);
    cardImage = std::move(picture);
    cardRank = rank;
    cardSuit = suit;
    node().SetName(FaceName(rank, suit));
}

std::string CardView::FaceName(CardData::Rank rank, CardData::Suit suit) {
    static const char* const kRanks[] = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
    static const char kSuits[] = {'H', 'D', 'C', 'S'};
    int r = static_cast<int>(rank), s = static_cast<int>(suit);
    // Tested before the tables are used, since a joker has no suit letter. Other values out of
    // range give "?", while rank 6 with suit 0 gives "Card-7H".
    if (suit == CardData::Suit::Joker) return "Card-JK";
    std::string name = "Card-";
    name += r >= 0 && r < 13 ? kRanks[r] : "?";
    name += s >= 0 && s < 4 ? kSuits[s] : '?';
    return name;
}

void CardView::OnEnable() {
    if (!isCardanim) return;
    platform::Image* picture = Picture();
    if (!picture) return;
    platform::Node& target = picture->node();
    engine().Tweens().MoveAnchoredX(target, 0, 0.4f);
    // Two yoyo loops of 0.15 s narrow the card and widen it again, done in 0.3 s, before the 0.4 s
    // slide ends.
    engine().Tweens().ScaleX(target, 0.2f, 0.15f).SetLoops(2, platform::LoopType::Yoyo);
    SetCardImg(cardImage);
}

void CardView::ToggleCardPosition(platform::HorizontalLayoutGroup* layoutGroup, platform::ContentSizeFitter* sizeFitter) {
    platform::Vec2 p = node().LocalPosition();
    p.y += isCardUp ? -kRaise : kRaise;
    node().SetLocalPosition(p);
    isCardUp = !isCardUp;
    platform::Node* row = layoutGroup ? &layoutGroup->node() : nullptr;
    bool layOut = row && CheckForIsCardUp(*row);
    if (layoutGroup) layoutGroup->SetEnabled(layOut);
    if (sizeFitter) sizeFitter->SetEnabled(layOut);
}

bool CardView::CheckForIsCardUp(const platform::Node& parent) const {
    for (int i = 0; i < parent.ChildCount(); ++i) {
        auto* view = parent.GetChild(i)->GetComponent<CardView>();
        if (view && view->isCardUp) return false;
    }
    // The card's own flag still counts when it is not a direct child of this parent.
    return !isCardUp;
}

void CardView::SetCardImg(platform::PictureRef picture) {
    if (auto* image = Picture()) image->sprite = std::move(picture);
}
