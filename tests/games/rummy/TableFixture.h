#pragma once
// A rummy table on one device: a headless engine with its own connection to
// a shared in-process room hub, the table built by the scene builder, and the
// table log captured.

#include "backend/headless/HeadlessPlatform.h"
#include "games/rummy/CardManager.h"
#include "games/rummy/CardView.h"
#include "games/rummy/RummyController.h"
#include "games/rummy/RummyTable.h"
#include "games/rummy/TableLog.h"
#include "games/rummy/TurnManager.h"
#include "lobby/GameManager.h"
#include "platform/Node.h"
#include "platform/rooms/InProcessRoomClient.h"
#include "platform/rooms/RoomHub.h"
#include "platform/std/Random.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/Text.h"

#include <memory>
#include <string>
#include <vector>

namespace rummytest {

using platform::Node;
using platform::RoomEvent;
using platform::RoomPayload;
using platform::RoomReceivers;

// Collects the table log while alive.
struct LogCapture {
    std::vector<std::string> lines;
    TableLog::Sink previous;
    LogCapture() {
        previous = TableLog::SetSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { TableLog::SetSink(std::move(previous)); }
};

struct Device {
    // The connection outlives the engine, whose teardown unsubscribes the table.
    platform::InProcessRoomClient client;
    platform::HeadlessPlatform platform;
    std::vector<RoomEvent> events;  // every event this device received
    RummyTable table;

    Device(platform::RoomHub& hub, int playerIndex, const std::string& room = "Room_1", uint64_t seed = 7)
        : client(hub) {
        platform.engine().Rng() = platform::Random(seed);
        client.Attach(platform.engine());
        client.eventReceived.Subscribe([this](const RoomEvent& e) { events.push_back(e); });
        client.Connect({});
        Frame();
        client.JoinLobby();
        Frame();
        client.JoinOrCreateRoom(room, {4, true});
        Frame();
        client.SetLocalProperties({{"PlayerIndex", int32_t{playerIndex}}});
        Frame();
    }
    platform::Engine& engine() { return platform.engine(); }
    void Frame() { platform.Frame(); }
    void Advance(double seconds, double dt = platform::HeadlessPlatform::kFrameSeconds) {
        platform.Advance(seconds, dt);
    }
    // Builds the table; its first frame runs the opening deal.
    void BuildTable(int seats = 4) {
        // The lobby's table-size choice, as the rummy scene reads it.
        GameManager::isTwo = seats == 2;
        engine().Build([&] {
            Node* root = engine().CreateRoot("Scene");
            table = RummyTable::Build(*root, {}, seats);
        });
    }
    CardManager& cards() { return *table.cardManager; }
    RummyController& match() { return *table.controller; }
    TurnManager& turns() { return *table.turnManager; }

    int EventsWithCode(int code) const {
        int n = 0;
        for (const auto& e : events) n += e.code == code;
        return n;
    }
    // Card views still in play under a node, in child order.
    static std::vector<CardView*> CardsUnder(const Node* parent) {
        std::vector<CardView*> out;
        for (int i = 0; i < parent->ChildCount(); ++i) {
            Node* child = parent->GetChild(i);
            if (child->IsDestroyed()) continue;
            if (auto* v = child->GetComponent<CardView>()) out.push_back(v);
        }
        return out;
    }
    std::vector<CardView*> HandCards() const { return CardsUnder(table.handRow); }
    std::vector<CardView*> OpenPileCards() const { return CardsUnder(table.openPile); }
    int BotCards() {
        int n = 0;
        for (int i = 0; i < CardManager::kBotSlots; ++i)
            if (BotHand* h = cards().GetBotHand(i)) n += static_cast<int>(h->cards.size());
        return n;
    }
    // Puts a face-up card on the open pile, as a finished drop leaves it.
    CardView* PutOnOpenPile(CardData::Rank rank, CardData::Suit suit) {
        Node* node = engine().Build([&] { return cards().cardTemplate(*table.openPile); });
        auto* card = node->GetComponent<CardView>();
        card->SetFromRaiseEvent(nullptr, rank, suit);
        card->IscardOnOpenDeck = true;
        return card;
    }
};

// A deck as "rank/suit" texts, to compare the decks of two devices.
inline std::vector<std::string> Faces(const CardDeck& deck) {
    std::vector<std::string> out;
    for (const auto& c : deck.cards)
        out.push_back(std::to_string(int(c->cardRank)) + "/" + std::to_string(int(c->cardSuit)));
    return out;
}

inline CardRef Card(const CardManager& m, CardData::Rank r, CardData::Suit s) { return m.FindCardInDeckCopy(r, s); }

} // namespace rummytest
