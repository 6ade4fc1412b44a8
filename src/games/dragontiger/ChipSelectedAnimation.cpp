/*
 * Slides the chip buttons between a lowered and a raised height, 15 units apart.
 * SetChipDataFromServer registers each button under an index, and OnImageClick must be given that
 * same index. The isUp flags remember where each button was last sent, so a click tweens only
 * those that have to move.
 */
#include "games/dragontiger/ChipSelectedAnimation.h"

#include "games/dragontiger/RoundSignals.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/tween/TweenEngine.h"
#include "platform/ui/Image.h"

void ChipSelectedAnimation::OnEnable() {
    current_clickindex = 0;
    platform::Handle<ChipSelectedAnimation> self(this);
    winnerSubscription_ = RoundSignals::WinerCall.Subscribe([self] {
        if (self) self->MOveDownAll();
    });
}

void ChipSelectedAnimation::OnDisable() { RoundSignals::WinerCall.Unsubscribe(winnerSubscription_); }

void ChipSelectedAnimation::SetChipDataFromServer(platform::Image* img, int index) {
    if (index < 0) return;
    // Buttons may come in any order: index 3 first makes four entries, and MoveTo skips those
    // without an image.
    if (static_cast<size_t>(index) >= imageData.size()) imageData.resize(static_cast<size_t>(index) + 1);
    imageData[static_cast<size_t>(index)] = {platform::Handle<platform::Image>(img), -79, -94, false};
}

void ChipSelectedAnimation::MoveTo(ImageData& entry, float y) {
    if (!entry.image) return;
    engine().Tweens().MoveLocalY(entry.image->node(), y, animTime).SetEase(platform::Ease::InOutQuad);
}

// An index with no entry just lowers the raised button.
void ChipSelectedAnimation::OnImageClick(int index) {
    current_clickindex = index;
    for (size_t j = 0; j < imageData.size(); ++j) {
        ImageData& entry = imageData[j];
        if (static_cast<int>(j) != index) {
            if (entry.isUp) {
                MoveTo(entry, entry.downPosition);
                entry.isUp = false;
            }
        } else if (entry.isUp) {
            MoveTo(entry, entry.downPosition);
            entry.isUp = false;
        } else {
            MoveTo(entry, entry.upPosition);
            entry.isUp = true;
        }
    }
}
