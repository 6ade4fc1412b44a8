/*
 * Takes a picture from the host's chooser or from a file path; both routes end in ShowPicture,
 * which replaces the sprite and writes the success text. Only the path route reports loading and
 * failure.
 */
#include "wallet/PickerController.h"

#include "net/ServerRequest.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/host/Host.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

void PickerController::OnPressShowPicker() {
    platform::Host* host = engine().services().host;
    if (!host) return;
    platform::Handle<PickerController> self(this);
    // The chooser may answer after this controller is destroyed, hence the handle.
    host->PickPicture("Select Image", [self](platform::PictureRef picture) {
        if (self && picture) self->ShowPicture(std::move(picture));
    });
}

void PickerController::LoadImage(const std::string& path) {
    if (path.empty()) return;
    StartTask(LoadImageTask(this, path));
}

void PickerController::ShowPicture(platform::PictureRef picture) {
    if (imageRenderer) {
        imageRenderer->sprite = std::move(picture);
        imageRenderer->color = platform::Color::White();
        imageRenderer->preserveAspect = true;
    }
    if (progressText) progressText->text = "Photo uploaded Successfully!";
}

// The path is taken by value so the coroutine owns its text across the wait.
platform::Task<> PickerController::LoadImageTask(PickerController* self, std::string path) {
    // The transfer of a local file reports no progress of its own: the
    // status reads 0% until the picture is decoded.
    if (self->progressText) self->progressText->text = "Loading: 0%";
    platform::PictureRef picture = co_await ServerRequest::DownloadPicture(*self, "file://" + path);
    if (!picture) {
        if (self->progressText) self->progressText->text = "Failed To Upload!";
        co_return;
    }
    self->ShowPicture(std::move(picture));
}
