/*
 * Shows one page at a time and fills the slots of two pages from a server reply. Enabling the
 * board sends a request through a new channel; OnNoticesReply parses the answer and hands each
 * entry to FillSlot, which sets the title and starts the picture download. The slot's title
 * doubles as its state: OpenNotice refuses a slot whose title is empty.
 */
#include "notices/NoticePopupManager.h"

#include "platform/ui/Button.h"

#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "net/ServerRequestHelper.h"
#include "platform/Node.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

void NoticePopupManager::OpenPopup(int popupIndex) {
    // The detail page is not remembered as a tab, so CloseNotice always has a list page to return
    // to.
    if (popupIndex != detailPage) lastTab_ = popupIndex;
    for (size_t i = 0; i < popups.size(); ++i)
        if (popups[i]) popups[i]->SetActive(static_cast<int>(i) == popupIndex);
}

void NoticePopupManager::OpenNotice(bool hots, int slot) {
    const auto& titles = hots ? hotsBtnText : noticeBtnText;
    const auto& images = hots ? hotimgs : noticeimgs;
    // A detailPage of -1 means the board has no detail page, and then slots open nothing.
    if (detailPage < 0 || slot < 0 || static_cast<size_t>(slot) >= titles.size() || !titles[slot] ||
        titles[slot]->text.empty())
        return;
    if (detailTitle) detailTitle->text = titles[slot]->text;
    // Takes the picture the slot shows at this moment; one that finishes downloading later changes
    // the slot but not the open detail page.
    if (detailImage && static_cast<size_t>(slot) < images.size() && images[slot])
        detailImage->sprite = images[slot]->sprite;
    int from = lastTab_;
    OpenPopup(detailPage);
    lastTab_ = from;
}

void NoticePopupManager::CloseNotice() { OpenPopup(lastTab_); }

void NoticePopupManager::LoadNoticeImages() {
    auto channel = ServerRequestHelper::Create();
    platform::Handle<NoticePopupManager> self(this);
    channel->OnRequestComplete.Subscribe([self](std::string response, ServerRequestHelper::Tag) {
        if (self) self->OnNoticesReply(response);
    });
    channel->SendRequestToServer(Form(), GameAPIs::noticeAndHotAPi, this);
}

void NoticePopupManager::OnNoticesReply(const std::string& response) {
    // The channel delivers failures as text through the same event. Searching backwards from
    // position 0 matches only at the very start.
    if (response.rfind("Error:", 0) == 0) return;
    auto reply = platform::FromJson<ImagesData>(response);
    if (!reply || reply->status != "success") return;
    const auto& entries = reply->data;
    for (size_t p = 0; p < entries.size(); ++p) {
        if (entries[p].category != "Hots") continue;
        // A missing slot leaves the whole method, so the notice pass below does not run either.
        // With six hot slots, a "Hots" entry at position 6 does this.
        if (!FillSlot(hotsBtnText, hotimgs, hotButtons, static_cast<int>(p), entries[p], reply->img_path)) return;
    }
    for (size_t p = 0; p < entries.size(); ++p) {
        if (entries[p].category != "Notice") continue;
        // Position 7 fills notice slot 1. A "Notice" entry at position 2 gives slot -4, which
        // FillSlot rejects, ending the pass.
        if (!FillSlot(noticeBtnText, noticeimgs, noticeButtons, static_cast<int>(p) - kNoticeStart, entries[p],
                      reply->img_path))
            return;
    }
}

bool NoticePopupManager::FillSlot(const std::vector<platform::Handle<platform::Text>>& titles,
                                  const std::vector<platform::Handle<platform::Image>>& images,
                                  const std::vector<platform::Handle<platform::Button>>& buttons, int slot,
                                  const Data& entry, const std::string& imgPath) {
    // Title and picture lists must both reach the slot; the button list may be shorter.
    if (slot < 0 || static_cast<size_t>(slot) >= titles.size() || static_cast<size_t>(slot) >= images.size())
        return false;
    if (titles[slot]) titles[slot]->text = entry.title;
    if (static_cast<size_t>(slot) < buttons.size() && buttons[slot]) buttons[slot]->interactable = !entry.title.empty();
    StartTask(DownloadImage(this, imgPath + entry.img, images[slot]));
    return true;
}

platform::Task<> NoticePopupManager::DownloadImage(platform::Behaviour* owner, std::string MediaUrl,
                                                   platform::Handle<platform::Image> image) {
    platform::PictureRef picture = co_await ServerRequest::DownloadPicture(*owner, std::move(MediaUrl));
    // The image is tested after the wait, since it may have been destroyed meanwhile.
    if (picture && image) image->sprite = std::move(picture);
}
