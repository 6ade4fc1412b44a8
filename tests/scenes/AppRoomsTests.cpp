#include "SceneFixture.h"

#include "games/rummy/RummyMultiplayer.h"
#include "platform/rooms/RoomService.h"

namespace scenetest {
namespace {

TEST_F(SceneFixture, TheAppsRoomConnectionIsInTheLobbyWithNoPlayerIndex) {
    StartApp();
    platform::RoomService* rooms = app->Engine().services().rooms;
    ASSERT_EQ(rooms, &app->Rooms());
    ASSERT_TRUE(RummyMultiplayer::Instance);
    Frames(2);  // connected, then the lobby joined, each on a later frame
    EXPECT_TRUE(rooms->InLobby());
    EXPECT_EQ(RummyMultiplayer::LocalPlayerIndex(rooms), -1);
}

} // namespace
} // namespace scenetest
