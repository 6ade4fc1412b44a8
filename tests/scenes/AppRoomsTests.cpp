#include "SceneFixture.h"

#include "platform/rooms/RoomService.h"

namespace scenetest {
namespace {

TEST_F(SceneFixture, TheAppHandsTheEngineARoomServicePolledByItsFrames) {
    StartApp();
    platform::RoomService* rooms = app->Engine().services().rooms;
    ASSERT_EQ(rooms, &app->Rooms());
    int connected = 0;
    rooms->connected.Subscribe([&] { ++connected; });
    ASSERT_TRUE(rooms->Connect({"app", "eu"}));
    EXPECT_EQ(connected, 0);
    Frames(1);
    EXPECT_EQ(connected, 1);
    EXPECT_TRUE(rooms->IsConnected());
}

} // namespace
} // namespace scenetest
