#include "notices/NoticePopupManager.h"

#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "net/ServerRequestHelper.h"
#include "platform/Node.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

void NoticePopupManager::OpenPopup(int popupIndex) {
    for (size_t i = 0; i < popups.size(); ++i)
        if (popups[i]) popups[i]->SetActive(static_cast<int>(i) == popupIndex);
}

void NoticePopupManager::LoadNoticeImages() {
    auto channel = ServerRequestHelper::Create();
    platform::Handle<NoticePopupManager> self(this);
    channel->OnRequestComplete.Subscribe([self](std::string response, ServerRequestHelper::Tag) {
        if (self) self->OnNoticesReply(response);
    });
    channel->SendRequestToServer(Form(), GameAPIs::noticeAndHotAPi, this);
}

void NoticePopupManager::OnNoticesReply(const std::string& response) {
    if (response.rfind("Error:", 0) == 0) return;
    auto reply = platform::FromJson<ImagesData>(response);
    if (!reply || reply->status != "success") return;
    const auto& entries = reply->data;
    for (size_t p = 0; p < entries.size(); ++p) {
        if (entries[p].category != "Hots") continue;
        if (!FillSlot(hotsBtnText, hotimgs, static_cast<int>(p), entries[p], reply->img_path)) return;
    }
    for (size_t p = 0; p < entries.size(); ++p) {
        if (entries[p].category != "Notice") continue;
        if (!FillSlot(noticeBtnText, noticeimgs, static_cast<int>(p) - kNoticeStart, entries[p], reply->img_path))
            return;
    }
}

bool NoticePopupManager::FillSlot(const std::vector<platform::Handle<platform::Text>>& titles,
                                  const std::vector<platform::Handle<platform::Image>>& images, int slot,
                                  const Data& entry, const std::string& imgPath) {
    if (slot < 0 || static_cast<size_t>(slot) >= titles.size() || static_cast<size_t>(slot) >= images.size())
        return false;
    if (titles[slot]) titles[slot]->text = entry.title;
    StartTask(DownloadImage(this, imgPath + entry.img, images[slot]));
    return true;
}

platform::Task<> NoticePopupManager::DownloadImage(platform::Behaviour* owner, std::string MediaUrl,
                                                   platform::Handle<platform::Image> image) {
    platform::PictureRef picture = co_await ServerRequest::DownloadPicture(*owner, std::move(MediaUrl));
    if (picture && image) image->sprite = std::move(picture);
}
