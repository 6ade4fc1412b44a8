/*
 * Loads the referral levels in a task and writes them into rows that already exist in the scene.
 * LoadLevels waits for the reply and passes it to Fill only if it arrived and could be read.
 */
#include "promo/ReferWinManager.h"

#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/Node.h"
#include "platform/ui/Text.h"

namespace {
void Put(platform::Node* holder, const std::string& text) {
    if (!holder) return;
    // The label may sit on the node itself or below it; the node's own one wins.
    auto* label = holder->GetComponent<platform::Text>();
    if (!label) label = holder->GetComponentInChildren<platform::Text>(true);
    if (label) label->text = text;
}
} // namespace

void ReferWinManager::LoadSpinData() { StartTask(LoadLevels(this)); }

platform::Task<> ReferWinManager::LoadLevels(ReferWinManager* self) {
    Form form;
    auto body = co_await ServerRequest::Post(*self, GameAPIs::referAndWinAPi, std::move(form));
    if (!body) co_return;
    auto reply = platform::FromJson<ReferData>(*body);
    if (!reply) co_return;
    self->Fill(*reply);
}

void ReferWinManager::Fill(const ReferData& levels) {
    if (!content) return;
    for (size_t k = 0; k < levels.data.size(); ++k) {
        // Level 0 goes to child 1, level 1 to child 2; the first missing child ends the filling.
        platform::Node* row = content->GetChild(static_cast<int>(k) + 1);
        if (!row) return;
        row->SetActive(true);
        Put(row->GetChild(0), levels.data[k].amount);
        Put(row->GetChild(1), levels.data[k].members + " friends");
    }
}
