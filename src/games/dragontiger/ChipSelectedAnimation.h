#pragma once
// ChipSelectedAnimation: the chip bar's raised chip. Clicking a chip button
// raises it and lowers every other; clicking it again lowers it. Lowering
// does not change the chosen chip value.

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"

#include <vector>

namespace platform {
class Image;
}

class ChipSelectedAnimation : public platform::Behaviour {
public:
    struct ImageData {
        platform::Handle<platform::Image> image;
        float upPosition = 0;
        float downPosition = 0;
        bool isUp = false;
    };

    float animTime = 0.2f;
    std::vector<ImageData> imageData;
    int current_clickindex = 0;

    void SetChipDataFromServer(platform::Image* img, int index);
    void OnImageClick(int index);
    void MOveDownAll() {}

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void MoveTo(ImageData& entry, float y);

    platform::SubscriptionId winnerSubscription_ = 0;
};
