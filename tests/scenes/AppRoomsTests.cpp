#include "SceneFixture.h"

#include "games/rummy/RummyMultiplayer.h"
#include "platform/rooms/RoomService.h"

namespace scenetest {
namespace {

TEST_F(SceneFixture, TheAppsRoomConnectionIsInTheLobbyWithNoPlayerIndexOnceLoggedIn) {
    StartApp();
    platform::RoomService* rooms = app->Engine().services().rooms;
    ASSERT_EQ(rooms, &app->Rooms());
    ASSERT_TRUE(RummyMultiplayer::Instance);
    // Before a login the hub turns the connection away; the login opens it again.
    ASSERT_TRUE(Settle());
    LogInByHand(kDemoPhone, kDemoPassword);
    ASSERT_TRUE(Until([&] { return MenuShown(); }));
    for (int i = 0; i < 600 && !rooms->InLobby(); ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(rooms->InLobby());
    EXPECT_EQ(RummyMultiplayer::LocalPlayerIndex(rooms), -1);
}

} // namespace
} // namespace scenetest
