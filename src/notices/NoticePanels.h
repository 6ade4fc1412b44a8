#pragma once
// NoticePanels: the notice board and the support contacts as a scene places
// them, in the client's look. Call inside Engine::Build. The board reloads
// each time its popup is shown; the support component loads its lists once,
// at its first activation, so build it under a node that becomes active with
// the menu. Paths below the parent:
//
//   Notices                          the board popup (NoticePopupManager), hidden
//     Panel/Tabs/{Hots,Notice}       tab buttons; TopButtonNotice on Tabs
//     Panel/HotsPage/Slot<i>/{Picture,Title}, Panel/NoticePage/Slot<i>/...
//     Panel/Close
//   Support                          the support popup, hidden
//     Panel/List                     one button per channel
//     Panel/Close
//   SupportContacts                  GameSupport (always active)

#include "platform/Handle.h"
#include "uikit/UiKit.h"

namespace art {
class ArtLibrary;
}
namespace platform {
class Node;
}
class GameSupport;
class NoticePopupManager;

namespace notices {

NoticePopupManager* BuildNoticeBoard(platform::Node& parent, const UiKit& kit, int hotSlots = 6,
                                     int noticeSlots = 6);
NoticePopupManager* BuildNoticeBoard(platform::Node& parent, const art::ArtLibrary& art);

// The button template of a support channel: a picture, its label as first
// child, and a Button.
platform::Node* BuildSupportButton(platform::Node& parent, const UiKit& kit);

// shopList is the shop's support list, when the shop is built; the panel's
// own list is built here.
GameSupport* BuildSupportPanel(platform::Node& parent, const UiKit& kit,
                               platform::Handle<platform::Node> shopList = {});
GameSupport* BuildSupportPanel(platform::Node& parent, const art::ArtLibrary& art,
                               platform::Handle<platform::Node> shopList = {});

} // namespace notices
