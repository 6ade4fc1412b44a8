/*
 * Fetches which numbers are hot or cold and shows that on the number buttons' marks. Load starts
 * one request at a time, Fetch waits for it, and OnReply updates the marks and the caption from a
 * successful reply. A failed or refused reply leaves them as they were.
 */
#include "games/funtarget/HotColdMarks.h"

#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/Node.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace {

constexpr platform::Color kHot = platform::Color::Rgb(0xd7263d);
constexpr platform::Color kCold = platform::Color::Rgb(0x2f6fdf);

bool Names(const std::vector<std::string>& list, int number) {
    return std::find(list.begin(), list.end(), std::to_string(number)) != list.end();
}

} // namespace

void HotColdMarks::OnEnable() { Load(); }

void HotColdMarks::Load() {
    // At screen start both OnEnable and the reload of the last results can ask; the later call is
    // dropped while a request is pending.
    if (loading_ || !IsActiveAndEnabled()) return;
    loading_ = true;
    StartTask(Fetch());
}

platform::Task<> HotColdMarks::Fetch() {
    auto body = co_await ServerRequest::Post(*this, GameAPIs::baseUrl + kPath, Form());
    // Cleared before the body is checked, so a failed request does not block the next Load.
    loading_ = false;
    if (body) OnReply(*body);
}

void HotColdMarks::OnReply(const std::string& body) {
    auto reply = platform::FromJson<Reply>(body);
    if (!reply || reply->status != "success") return;
    for (size_t n = 0; n < marks.size(); ++n) {
        platform::Node* mark = marks[n].Get();
        if (!mark) continue;
        const int number = static_cast<int>(n);
        // A number in both lists counts as hot.
        const bool hot = Names(reply->hot, number), cold = !hot && Names(reply->cold, number);
        mark->SetActive(hot || cold);
        if (!hot && !cold) continue;
        if (auto* pill = mark->GetComponent<platform::Image>()) pill->color = hot ? kHot : kCold;
        // A hot number with a count of 14 reads "HOT 14"; without a count only the word shows.
        const std::string count = n < reply->counts.size() ? " " + std::to_string(reply->counts[n]) : "";
        if (platform::Node* label = mark->GetChild(0))
            if (auto* text = label->GetComponent<platform::Text>()) text->text = (hot ? "HOT" : "COLD") + count;
    }
    if (caption)
        caption->text = reply->numbers.empty() ? "LAST RESULTS"
                                               : "LAST RESULTS  -  HOT AND COLD OF " +
                                                     std::to_string(reply->numbers.size());
}
