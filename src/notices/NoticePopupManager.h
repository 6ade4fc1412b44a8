#pragma once
// NoticePopupManager: the notice board, with a "Hots" page of promotions
// and a "Notice" page of announcements. Every activation asks the server for
// the entries and fills the slots in place: the entry at list position p
// goes to "Hots" slot p or to "Notice" slot p - 6, by its category, and
// others are skipped. Nothing is cleared first, so a slot the reply does not
// mention keeps its title and picture; a picture that fails to download
// leaves the old one. An entry whose slot does not exist ends the filling
// there.
//
// Scene-supplied: popups (the pages, by index), hotsBtnText / hotimgs and
// noticeBtnText / noticeimgs (title and picture of each slot). Tabs call
// OpenPopup(index).
//
// A filled slot opens its notice: the detail page (a page of popups) shows
// the slot's picture and title large, and its back button returns to the
// tab it came from. Slots without a notice look disabled (slot buttons
// hotButtons / noticeButtons, the detail page's detailImage / detailTitle).

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Task.h"
#include "platform/json/JsonRecord.h"

#include <string>
#include <vector>

namespace platform {
class Button;
class Image;
class Node;
class Text;
}

class NoticePopupManager : public platform::Behaviour {
public:
    static constexpr int kNoticeStart = 6;

    struct Data {
        std::string title;
        std::string category;
        std::string img;
        JSON_FIELDS(Data, title, category, img)
    };
    struct ImagesData {
        std::string status;
        std::string message;
        std::vector<Data> data;
        std::string img_path;
        JSON_FIELDS(ImagesData, status, message, data, img_path)
    };

    std::vector<platform::Handle<platform::Node>> popups;
    std::vector<platform::Handle<platform::Text>> hotsBtnText, noticeBtnText;
    std::vector<platform::Handle<platform::Image>> hotimgs, noticeimgs;
    std::vector<platform::Handle<platform::Button>> hotButtons, noticeButtons;
    int detailPage = -1;
    platform::Handle<platform::Image> detailImage;
    platform::Handle<platform::Text> detailTitle;

    void OpenPopup(int popupIndex);
    // Opens the notice of a "Hots" or "Notice" slot; an empty slot does nothing.
    void OpenNotice(bool hots, int slot);
    // Back from the detail page to the tab the notice was opened from.
    void CloseNotice();
    void LoadNoticeImages();
    void OnNoticesReply(const std::string& response);

    // The remote picture fetch into one image, as a task of `owner`.
    static platform::Task<> DownloadImage(platform::Behaviour* owner, std::string MediaUrl,
                                          platform::Handle<platform::Image> image);

protected:
    void OnEnable() override { LoadNoticeImages(); }

private:
    // False when the slot does not exist.
    bool FillSlot(const std::vector<platform::Handle<platform::Text>>& titles,
                  const std::vector<platform::Handle<platform::Image>>& images,
                  const std::vector<platform::Handle<platform::Button>>& buttons, int slot, const Data& entry,
                  const std::string& imgPath);

    int lastTab_ = 0;
};
