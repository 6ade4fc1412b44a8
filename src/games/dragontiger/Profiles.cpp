/*
 * Gives a decorative seat a new picture, chip count and name whenever starCall fires. The event is
 * static and outlives the seat, so the subscription made in OnEnable has to be dropped in
 * OnDisable.
 */
#include "games/dragontiger/Profiles.h"

#include "games/dragontiger/DTcontroller.h"
#include "platform/Engine.h"
#include "platform/std/Random.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

void Profiles::OnEnable() {
    platform::Handle<Profiles> self(this);
    startSubscription_ = DTcontroller::starCall.Subscribe([self] {
        if (self) self->UpdateProfile();
    });
}

void Profiles::OnDisable() { DTcontroller::starCall.Unsubscribe(startSubscription_); }

void Profiles::UpdateProfile() {
    auto& rng = engine().Rng();
    // The upper bound is exclusive: counts run from 4000 to 14999.
    int count = rng.Range(4000, 15000);
    // Index 0 .. length - 2: the last entry of each list is never drawn.
    int picture = rng.Range(0, static_cast<int>(allDummyPics.size()) - 1);
    int name = rng.Range(0, static_cast<int>(allDummyNames.size()) - 1);
    // An index is used only after its list proved non-empty.
    if (pic && !allDummyPics.empty()) pic->sprite = allDummyPics[static_cast<size_t>(picture)];
    if (UpdateChipTxt && chips) chips->text = std::to_string(count);
    if (UpdateNameTxt && nameTxt && !allDummyNames.empty()) nameTxt->text = allDummyNames[static_cast<size_t>(name)];
}
