/*
 * Builds the notice board and the support popup as node trees and wires their buttons. The board's
 * component is created first, and the page builders then register their titles, pictures and
 * buttons in its lists, where position is the slot number. Press handlers hold handles instead of
 * pointers, so a press after the target is gone does nothing. Both popups are left hidden, for
 * other code to show.
 */
#include "notices/NoticePanels.h"

#include "art/ArtLibrary.h"
#include "notices/GameSupport.h"
#include "notices/NoticePopupManager.h"
#include "notices/TopButtonNotice.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/VerticalLayoutGroup.h"

#include <string>

using platform::Handle;
using platform::Node;
using platform::Vec2;

namespace notices {

namespace {

// A page of slots, three to a row; each slot is a button that opens its notice.
Node* BuildPage(Node* panel, const UiKit& kit, const char* name, int slots, NoticePopupManager& board, bool hots) {
    // The flag picks three parallel lists. Slot i has to land at index i in each of them, because
    // the board finds title, picture and button by the same number; adding to one list without the
    // others would shift them apart.
    auto& titles = hots ? board.hotsBtnText : board.noticeBtnText;
    auto& images = hots ? board.hotimgs : board.noticeimgs;
    auto& buttons = hots ? board.hotButtons : board.noticeButtons;
    Node* page = UiKit::Place(panel, name, {0, -40}, {1300, 600});
    Handle<NoticePopupManager> target(&board);
    for (int i = 0; i < slots; ++i) {
        // Column is i % 3 and row is i / 3. Slot 4 gives column 1 and row 1, so x = -430 + 430 = 0
        // and y = 150 - 290 = -140; six slots make two rows.
        Vec2 at{-430.f + 430.f * static_cast<float>(i % 3), 150.f - 290.f * static_cast<float>(i / 3)};
        Node* slot = kit.Panel(page, "Slot" + std::to_string(i), at, {400, 270}, "panel_light");
        auto* picture = kit.Picture(UiKit::Place(slot, "Picture", {0, 25}, {380, 200}), "panel_dark", UiKit::kInk);
        picture->preserveAspect = true;
        // The picture covers most of the slot, so it is kept out of pointer hits and leaves them
        // to the slot that carries the button.
        picture->raycastTarget = false;
        images.emplace_back(picture);
        titles.emplace_back(UiKit::Label(slot, "Title", "", {0, -105}, {380, 50}, 28, UiKit::kPale, true));
        auto* button = slot->AddComponent<platform::Button>();
        button->interactable = false;  // until a notice fills the slot
        // The slot index and the flag are captured by value, since the press comes long after the
        // loop has ended.
        button->onClick.Subscribe([target, hots, i] {
            if (target) target->OpenNotice(hots, i);
        });
        buttons.emplace_back(button);
    }
    return page;
}

// One notice, large, with the way back to its tab.
Node* BuildDetailPage(Node* panel, const UiKit& kit, NoticePopupManager& board) {
    Node* page = UiKit::Place(panel, "DetailPage", {0, -40}, {1300, 600});
    auto* picture = kit.Picture(UiKit::Place(page, "Picture", {0, 60}, {1000, 480}), "panel_dark", UiKit::kInk);
    picture->preserveAspect = true;
    picture->raycastTarget = false;
    board.detailImage = picture;
    board.detailTitle = UiKit::Label(page, "Title", "", {60, -230}, {800, 60}, 40, UiKit::kGold, true);
    Handle<NoticePopupManager> target(&board);
    kit.Button(page, "Back", "BACK", {-520, -230}, {220, 80}, "button_dark")->onClick.Subscribe([target] {
        if (target) target->CloseNotice();
    });
    return page;
}

UiKit KitOf(const art::ArtLibrary& art) {
    // The kit looks pictures up through a reference to the library, so the library must outlive
    // every copy of the kit, including the one held by the support button template.
    return UiKit([&art](std::string_view name) { return art.Get(name); });
}

} // namespace

NoticePopupManager* BuildNoticeBoard(Node& parent, const UiKit& kit, int hotSlots, int noticeSlots) {
    Node* veil = kit.Popup(&parent, "Notices", {1400, 940}, "NOTICES");
    Node* panel = veil->Find("Panel");
    // The board sits on the veil itself, so showing the popup enables it and starts a load, and
    // hiding it cancels whatever requests are still running.
    auto* board = veil->AddComponent<NoticePopupManager>();

    Node* tabs = UiKit::Place(panel, "Tabs", {0, 320}, {760, 96});
    auto* marker = tabs->AddComponent<TopButtonNotice>();
    marker->bg = kit.Picture(tabs, "button_green", UiKit::kFelt);
    // Same order as the tabs: index 0 is green for Hots and index 1 is blue for Notice. The bar
    // starts out green, matching the page that is visible first.
    marker->clickSprites = {kit.Picture("button_green"), kit.Picture("button_blue")};

    // The order of these pages is fixed by the tabs, which pass their own index to OpenPopup: 0
    // must be the hot page and 1 the notice page.
    board->popups.emplace_back(BuildPage(panel, kit, "HotsPage", hotSlots, *board, true));
    board->popups.emplace_back(BuildPage(panel, kit, "NoticePage", noticeSlots, *board, false));
    board->popups[1]->SetActive(false);
    // Taken before the detail page is added, so the size, 2 at this point, is the index that page
    // is about to get.
    board->detailPage = static_cast<int>(board->popups.size());
    board->popups.emplace_back(BuildDetailPage(panel, kit, *board));
    board->popups.back()->SetActive(false);

    Handle<NoticePopupManager> target(board);
    Handle<TopButtonNotice> markerH(marker);
    const char* names[] = {"Hots", "Notice"};
    for (int i = 0; i < 2; ++i) {
        // The two tabs stand at x = -190 and x = 190; with a width of 360 they leave a gap of 20
        // between them.
        platform::Button* tab = kit.Button(tabs, names[i], names[i], {-190.f + 380.f * static_cast<float>(i), 0},
                                           {360, 84}, "button_dark");
        tab->onClick.Subscribe([target, markerH, i] {
            if (target) target->OpenPopup(i);
            if (markerH) markerH->ClickButton(i);
        });
    }
    Handle<Node> veilH(veil);
    kit.Button(panel, "Close", "CLOSE", {0, -400}, {300, 84}, "button_dark")->onClick.Subscribe([veilH] {
        if (veilH) veilH->SetActive(false);
    });
    // Inside a build the lifecycle calls wait until the outermost build ends. Hiding the veil
    // before then means the board is not enabled, and sends no request, until it is first shown.
    veil->SetActive(false);
    return board;
}

NoticePopupManager* BuildNoticeBoard(Node& parent, const art::ArtLibrary& art) {
    return BuildNoticeBoard(parent, KitOf(art));
}

Node* BuildSupportButton(Node& parent, const UiKit& kit) {
    // The channel's downloaded picture replaces the button's own, so the
    // button is the square icon and its name sits to the right of it, where
    // the picture cannot cover it.
    Node* button = UiKit::Place(&parent, "Channel", {0, 0}, {110, 110});
    kit.Picture(button, "button_dark", UiKit::kSlate)->preserveAspect = true;
    // The label comes first: the list fills the first child's text.
    platform::Text* label = UiKit::Label(button, "Label", "", {285, 0}, {440, 80}, 34, UiKit::kPale, true);
    label->alignment = platform::TextAnchor::MiddleLeft;
    // The name takes the pointer too; the press reaches the button above it.
    label->raycastTarget = true;
    button->AddComponent<platform::Button>();
    return button;
}

GameSupport* BuildSupportPanel(Node& parent, const UiKit& kit, Handle<Node> shopList) {
    Node* veil = kit.Popup(&parent, "Support", {900, 860}, "SUPPORT");
    Node* panel = veil->Find("Panel");
    Node* list = UiKit::Place(panel, "List", {0, 0}, {560, 560});
    auto* column = list->AddComponent<platform::VerticalLayoutGroup>();
    column->spacing = 20;
    column->childAlignment = platform::TextAnchor::UpperLeft;
    Handle<Node> veilH(veil);
    kit.Button(panel, "Close", "CLOSE", {0, -350}, {300, 84}, "button_dark")->onClick.Subscribe([veilH] {
        if (veilH) veilH->SetActive(false);
    });
    veil->SetActive(false);

    // The component gets a node of its own outside the veil. On the hidden popup it would never
    // start, and closing the popup would cancel its downloads; here it fills the list while the
    // popup is closed.
    auto* support = parent.CreateChild("SupportContacts")->AddComponent<GameSupport>();
    // Setting these after AddComponent is early enough, because Start, which reads them, waits for
    // the component's first update pass.
    support->content = list;
    support->contentshop = shopList;
    // The template outlives this call: it keeps its own copy of the kit.
    support->btn = [kit](Node& where) { return BuildSupportButton(where, kit); };
    return support;
}

GameSupport* BuildSupportPanel(Node& parent, const art::ArtLibrary& art, Handle<Node> shopList) {
    return BuildSupportPanel(parent, KitOf(art), std::move(shopList));
}

} // namespace notices
