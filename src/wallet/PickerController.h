#pragma once
// PickerController: the screenshot of a manual deposit. The screenshot
// button opens the host's picture chooser titled "Select Image"; a chosen
// picture goes into imageRenderer and the status reads "Photo uploaded
// Successfully!". A cancelled or failed pick changes nothing. A file can
// also be loaded by its path (the form's typed-path row, for hosts without a
// chooser): while it loads the status reads "Loading: N%", and a file that
// is not a picture leaves "Failed To Upload!" with the image unchanged.
//
// Scene-supplied: progressText (the status label), imageRenderer (the image
// that receives the picture: the shop's uploadedImg).

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Picture.h"
#include "platform/Task.h"

#include <string>

namespace platform {
class Image;
class Text;
}

class PickerController : public platform::Behaviour {
public:
    platform::Handle<platform::Text> progressText;
    platform::Handle<platform::Image> imageRenderer;

    void OnPressShowPicker();
    void LoadImage(const std::string& path);
    void ShowPicture(platform::PictureRef picture);

private:
    static platform::Task<> LoadImageTask(PickerController* self, std::string path);
};
