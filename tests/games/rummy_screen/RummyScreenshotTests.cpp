// The rummy table drawn offscreen by the SDL backend after a scripted
// opening: the deal, a first group, picks and drops of every seat, with a
// card back caught in flight.

#include "art/ArtLibrary.h"
#include "backend/sdl/SdlBackend.h"
#include "games/rummy/CardManager.h"
#include "games/rummy/CardView.h"
#include "games/rummy/RummyController.h"
#include "games/rummy/RummyTable.h"
#include "games/rummy/TurnManager.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/picture/PictureCodec.h"
#include "platform/rooms/InProcessRoomClient.h"
#include "platform/rooms/RoomHub.h"
#include "platform/std/Random.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

using platform::Node;

TEST(RummyScreenshot, AScriptedOpeningLooksLikeACardTable) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    art::ArtLibrary art;
    platform::RoomHub hub;
    platform::InProcessRoomClient rooms(hub);
    platform::Engine engine;
    backend::SdlOptions options;
    options.offscreen = true;
    options.audio = false;
    std::string error;
    auto sdl = backend::SdlBackend::Create(options, &error);
    ASSERT_TRUE(sdl) << error;
    sdl->Attach(engine);
    engine.Rng() = platform::Random(2024);
    rooms.Attach(engine);
    auto frame = [&] {
        sdl->PumpEvents();
        engine.Frame(1.0 / 60);
    };
    auto advance = [&](double seconds) {
        for (int i = 0; i < int(seconds * 60 + 0.5); ++i) frame();
    };
    rooms.Connect({});
    frame();
    rooms.JoinLobby();
    frame();
    rooms.JoinOrCreateRoom("Room_42", {1, true});
    frame();
    rooms.SetLocalProperties({{"PlayerIndex", int32_t{1}}});
    frame();

    RummyTable table;
    engine.Build([&] {
        Node* root = engine.CreateRoot("Rummy");
        root->StretchToParent();
        table = RummyTable::Build(*root, [&](std::string_view name) { return art.Get(name); }, 4);
    });
    CardManager& cards = *table.cardManager;
    advance(2.1);  // the deal, and the computer seats' first cards
    ASSERT_EQ(cards.playerHand.cards.size(), 13u);

    // Group the first three cards of the row.
    for (int i = 0; i < 3; ++i) table.handRow->GetChild(i)->GetComponent<CardView>()->isCardUp = true;
    cards.GroupSelectedCards();
    table.turnManager->turnDuration = 8;  // short turns keep the rendered frames few
    table.turnManager->StartNextTurn(0);
    advance(1);
    cards.PickMe();
    advance(1);
    // Drop the first card of the second group by hand.
    cards.selectedCard = table.handRow->GetChild(4)->GetComponent<CardView>();
    table.controller->isCardDroped = true;
    cards.DropZone(table.openPile);
    table.controller->isMyTurn = false;
    // Run to the middle of seat 2's turn: seat 1 has picked and dropped.
    advance(6 + 8 + 5);
    // Seat 2 drops a card it holds; then a pick of seat 3 from the closed
    // pile is caught in flight.
    ASSERT_FALSE(cards.GetBotHand(2)->cards.empty());
    CardRef dropped = cards.GetBotHand(2)->cards.back();
    cards.GetBotHand(2)->cards.pop_back();
    cards.Raise(RummyController::DropCardByBot,
                {int32_t(dropped->cardRank), int32_t(dropped->cardSuit), int32_t{2}}, platform::RoomReceivers::All);
    advance(0.7);
    ASSERT_NE(cards.TopOfOpenPile(), nullptr);
    cards.Raise(RummyController::pickCardByBotCloseDeck, {int32_t{3}}, platform::RoomReceivers::All);
    advance(0.25);

    std::string path = (std::filesystem::temp_directory_path() / ("rummy_table_" + std::to_string(getpid()) + ".png")).string();
    if (const char* keep = std::getenv("RUMMY_SCREENSHOT")) path = keep;
    frame();
    ASSERT_TRUE(sdl->SaveScreenshot(path));
    sdl->Present();
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    auto shot = platform::DecodePicture(bytes, "shot");
    if (!std::getenv("RUMMY_SCREENSHOT")) std::filesystem::remove(path);
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->Width(), 1280);

    // Reference pixels (1920x1080, centre 0,0, y up) to screenshot pixels.
    auto at = [&](float x, float y) {
        uint32_t px = shot->PixelAt(int((x + 960) * 1280 / 1920), int((540 - y) * 720 / 1080));
        return std::array<int, 3>{int(px >> 24), int((px >> 16) & 0xff), int((px >> 8) & 0xff)};
    };
    struct Probe {
        const char* what;
        float x, y;
        bool (*check)(std::array<int, 3>);
    };
    auto paper = [](std::array<int, 3> c) { return c[0] > 190 && c[1] > 185 && c[2] > 160; };
    const Probe probes[] = {
        {"felt in the corner", -950, -530, [](std::array<int, 3> c) { return c[1] > c[0] + 20 && c[1] > c[2]; }},
        {"a face-up card on the open pile", 120, 100, paper},
    };
    for (const auto& p : probes) {
        auto c = at(p.x, p.y);
        EXPECT_TRUE(p.check(c)) << p.what << ": " << c[0] << " " << c[1] << " " << c[2];
    }
    // The hand row: mostly card paper along a line through its lower half.
    int paperPixels = 0, samples = 0;
    for (float x = -380; x <= 380; x += 4, ++samples) paperPixels += paper(at(x, -385));
    EXPECT_GT(paperPixels * 2, samples) << paperPixels << " of " << samples;
    EXPECT_EQ(table.setLabel->text.rfind("Set ", 0), 0u);
    EXPECT_GE(table.seats[3]->ChildCount() + table.closedPile->ChildCount(), 4) << "a card back in flight";

    // DECLARE asks first, then the result shows every seat's hand.
    auto shoot = [&](const char* keepVariable, const char* name) {
        std::string file = (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()) + ".png")).string();
        if (const char* keep = std::getenv(keepVariable)) file = keep;
        frame();
        EXPECT_TRUE(sdl->SaveScreenshot(file));
        sdl->Present();
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
        if (!std::getenv(keepVariable)) std::filesystem::remove(file);
        return platform::DecodePicture(data, name);
    };
    // Paper of a small card face at a point of the screenshot's reference frame.
    auto paperIn = [&](const std::shared_ptr<platform::Picture>& picture, float x0, float x1, float y) {
        int hits = 0;
        for (float x = x0; x <= x1; x += 4) {
            uint32_t px = picture->PixelAt(int((x + 960) * 1280 / 1920), int((540 - y) * 720 / 1080));
            hits += (px >> 24) > 190 && ((px >> 16) & 0xff) > 185 && ((px >> 8) & 0xff) > 160;
        }
        return hits;
    };
    table.declareButton->onClick.Invoke();
    auto asked = shoot("RUMMY_DECLARE_SCREENSHOT", "rummy_declare_");
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(table.declarePanel->ActiveSelf());
    EXPECT_GT(paperIn(asked, -500, 0, 74), 40) << "the hand's small cards on the confirmation";
    table.confirmDeclareButton->onClick.Invoke();
    auto result = shoot("RUMMY_RESULT_SCREENSHOT", "rummy_result_");
    ASSERT_NE(result, nullptr);
    EXPECT_GT(paperIn(result, -500, 0, 234), 40) << "the local hand on the result panel";
    EXPECT_GT(paperIn(result, -510, -460, 234 - 150), 5) << "a computer seat's card";
}

} // namespace
