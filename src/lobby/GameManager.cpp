/*
 * Drives the lobby from a single controller held in a static handle; a later copy destroys its own
 * node on waking. Server replies supply the colour game's address and the win banner's texts, room
 * events lead from a table-size choice to the Rummy scene, and a spawned game screen takes the
 * place of the menu canvas. Callbacks from requests and events test a handle first, so a late one
 * does nothing once the controller is gone. SetRoomPlayer must run before OpenGameInScene, which
 * reads the size it stored.
 */
#include "lobby/GameManager.h"

#include "net/AddressRules.h"

#include <iostream>

#include "net/GameAPIs.h"
#include "net/ServerRequestHelper.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/host/Host.h"
#include "platform/http/UrlEncode.h"
#include "platform/rooms/RoomService.h"
#include "platform/std/Random.h"
#include "platform/tween/Animator.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <optional>

namespace {

bool IsFailure(const std::string& reply) { return reply.rfind("Error:", 0) == 0; }

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// The whole text must be one number that fits an int: "42" gives 42 and "-7" gives -7, while
// "42x", " 42", "+42", an empty text and "99999999999" give nullopt.
std::optional<int> DecimalInt(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

void SetText(const platform::Handle<platform::Text>& text, const std::string& value) {
    if (text) text->text = value;
}

} // namespace

void GameManager::Awake() {
    // Only a different live controller makes this one step aside. Start and OnEnable repeat the
    // check, so a copy that still receives those calls neither sends requests nor subscribes.
    if (gameManager && gameManager.Get() != this) {
        engine().Destroy(&node());
        return;
    }
    gameManager = this;
}

void GameManager::Start() {
    if (gameManager.Get() != this) return;
    // Runs before the request so that the buttons match the address held now, which is empty by
    // default; a successful reply calls it again.
    ShowColorGameReady();
    LoadColorGame();
    isColorGameOpen = false;
    Invoke("CallUserNote", kFirstNoteDelay, [this] { CallUserNote(); });
}

void GameManager::OnDestroy() {
    // A copy that is being destroyed must not clear the handle of the controller that stays.
    if (gameManager.Get() == this) gameManager.Reset();
    if (colorRequest_) colorRequest_->RemoveAllListeners();
    if (noteRequest_) noteRequest_->RemoveAllListeners();
}

void GameManager::OnEnable() {
    if (gameManager.Get() != this) return;
    platform::Handle<GameManager> self(this);
    if (joinRoomEvent)
        joinSubscription_ = joinRoomEvent->Subscribe([self] {
            if (self) self->OpenRummyGame();
        });
    if (joinRoomFailedEvent)
        joinFailedSubscription_ = joinRoomFailedEvent->Subscribe([self] {
            if (self) self->RoomFailedJoin();
        });
    // Keeps the very service it subscribed to, so that OnDisable unsubscribes from the same one.
    if ((queueRooms_ = engine().services().rooms))
        queueSubscription_ = queueRooms_->queueChanged.Subscribe([self](const platform::RoomQueue& queue) {
            if (self) self->ShowRummyQueue(queue);
        });
}

void GameManager::OnDisable() {
    if (joinRoomEvent && joinSubscription_) joinRoomEvent->Unsubscribe(joinSubscription_);
    if (joinRoomFailedEvent && joinFailedSubscription_) joinRoomFailedEvent->Unsubscribe(joinFailedSubscription_);
    joinSubscription_ = joinFailedSubscription_ = 0;
    if (queueRooms_ && queueSubscription_) queueRooms_->queueChanged.Unsubscribe(queueSubscription_);
    queueRooms_ = nullptr;
    queueSubscription_ = 0;
    CancelInvoke("RummyCountdown");
}

void GameManager::SetRoomPlayer(bool val) {
    homeFromRummy = true;
    isTwo = val;
}

void GameManager::OpenGameInScene(const std::string&) {
    platform::RoomService* rooms = engine().services().rooms;
    if (!rooms || !rooms->IsConnected()) return;
    if (!rooms->InLobby()) {
        // Outside the lobby this press only joins it; the next one enters.
        rooms->JoinLobby();
        return;
    }
    // The panel goes up before either way of joining; OpenRummyGame or RoomFailedJoin takes it
    // down again.
    if (rummyloading) rummyloading->SetActive(true);
    // A table with people where the service deals them; a room of one
    // against the device's computer seats where it does not.
    if (rooms->JoinMatch(isTwo ? 2 : 4, rummyJokers)) {
        if (rummyPlayersText) rummyPlayersText->text = "";
        if (rummyCountdownText) rummyCountdownText->text = "";
        return;
    }
    std::string room = "Room_" + std::to_string(engine().Rng().Next(999) + 1);
    rooms->JoinOrCreateRoom(room, {kRummyRoomPlayers, true});
}

void GameManager::ShowRummyQueue(const platform::RoomQueue& queue) {
    std::string names;
    for (const std::string& name : queue.players) names += (names.empty() ? "" : ", ") + name;
    if (rummyPlayersText)
        rummyPlayersText->text = "Joined " + std::to_string(queue.players.size()) + " of " +
                                 std::to_string(queue.seats) + ": " + names;
    // An absolute game time is stored, so late ticks cannot add up to drift: 5000 ms reported at
    // time 12 gives 17.
    queueStartsAt_ = engine().Time().time + queue.startsInMs / 1000.0;
    ShowRummyCountdown();
    platform::Handle<GameManager> self(this);
    CancelInvoke("RummyCountdown");
    InvokeRepeating("RummyCountdown", 0.25, 0.25, [self] {
        if (self) self->ShowRummyCountdown();
    });
}

void GameManager::ShowRummyCountdown() {
    // Rounds up, so 4.75 s left reads 5. The tiny subtraction keeps a rounding error such as
    // 4.0000000001 from reading 5 instead of 4, and max holds the count at 0 once the time has
    // passed.
    const int left = std::max(0, static_cast<int>(std::ceil(queueStartsAt_ - engine().Time().time - 1e-9)));
    if (rummyCountdownText)
        rummyCountdownText->text = "The table starts in " + std::to_string(left) +
                                   " s; computer players take the empty seats.";
    if (left == 0) CancelInvoke("RummyCountdown");
}

void GameManager::OpenRummyGame() {
    CancelInvoke("RummyCountdown");
    if (rummyloading) rummyloading->SetActive(false);
    engine().LoadScene(RummyGameName);
}

void GameManager::RoomFailedJoin() {
    if (rummyloading) rummyloading->SetActive(false);
}

void GameManager::OpenGame(int gameId) {
    // Hides each panel but the one asked for, so an id that matches no index, such as -1, closes
    // them all.
    for (size_t i = 0; i < games.size(); ++i)
        if (games[i]) games[i]->SetActive(static_cast<int>(i) == gameId);
}

void GameManager::SpawnGame(int num) {
    // The sign is tested before the cast, since -1 as size_t would be a huge index. An empty
    // template is refused here too, before the current screen is destroyed.
    if (num < 0 || static_cast<size_t>(num) >= gameTemplates.size() || !gameTemplates[num]) return;
    platform::Node* parent = gameLayer ? gameLayer.Get() : &node();
    // One game screen at a time: a second spawn replaces the first.
    if (spawnGameRef) engine().Destroy(spawnGameRef.Get());
    spawnGameRef = engine().Build([&] { return gameTemplates[num](*parent); });
    if (mainCanvus) mainCanvus->SetEnabled(false);
}

void GameManager::CloseSpwnGame() {
    if (mainCanvus) mainCanvus->SetEnabled(true);
    if (spawnGameRef) engine().Destroy(spawnGameRef.Get());
    spawnGameRef.Reset();
}

std::string GameManager::ColorGameAddress(std::string_view link, std::string_view phone, std::string_view password) {
    // The link is taken to have no query of its own, since the phone opens one. Phone 12 and
    // password a&b add ?phone=12&pass=a%26b to it.
    std::string url(link);
    url += "?phone=";
    url += platform::UrlEncode(phone);
    url += "&pass=";
    url += platform::UrlEncode(password);
    return url;
}

void GameManager::LoadColorGame() {
    // The helper and its listener are made once and reused, so calling this again sends a new
    // request without handling each reply twice.
    if (!colorRequest_) {
        colorRequest_ = ServerRequestHelper::Create();
        colorRequest_->OnRequestComplete.Subscribe(
            [self = platform::Handle<GameManager>(this)](const std::string& reply, ServerRequestHelper::Tag) {
                if (self) self->OnColorGameReply(reply);
            });
    }
    colorRequest_->SendRequestToServer(Form(), GameAPIs::colorGameAPi, this);
}

void GameManager::OnColorGameReply(const std::string& reply) {
    // A failed or unsuccessful reply leaves the address as it was.
    if (IsFailure(reply)) return;
    auto record = platform::FromJson<MyStruct>(reply);
    if (!record || record->status != "success") return;
    colorGameUrl = ColorGameAddress(record->link, GameAPIs::GetUserPhone(), GameAPIs::GetUserPassword());
    ShowColorGameReady();
}

void GameManager::ShowColorGameReady() {
    for (auto& button : colorGameButtons)
        if (button) button->interactable = !IsBlank(colorGameUrl);
    for (auto& node : shownWithColorGame)
        if (node) node->SetActive(!IsBlank(colorGameUrl));
}

void GameManager::OpenColor() {
    if (IsBlank(colorGameUrl)) return;
    // The address carries the password in its query.
    if (!AddressRules::IsPrivateChannel(colorGameUrl)) {
        std::cerr << "lobby: the colour game's address is not https, so it is not opened (it carries the password)\n";
        return;
    }
    isColorGameOpen = true;
    if (auto* host = engine().services().host) host->OpenUrl(colorGameUrl);
}

void GameManager::CallUserNote() {
    // The delay of 0 asks at once, so with the first call 8 s after Start the requests go out at
    // 8, 28, 48 s and so on.
    InvokeRepeating("PlayUserNoteAnim", 0, kNotePeriod, [this] { PlayUserNoteAnim(); });
}

void GameManager::PlayUserNoteAnim() {
    if (!noteRequest_) {
        noteRequest_ = ServerRequestHelper::Create();
        noteRequest_->OnRequestComplete.Subscribe(
            [self = platform::Handle<GameManager>(this)](const std::string& reply, ServerRequestHelper::Tag) {
                if (self) self->OnUserNoteReply(reply);
            });
    }
    noteRequest_->SendRequestToServer(Form(), GameAPIs::blinkAnimationUserNoteAPi, this);
}

void GameManager::OnUserNoteReply(const std::string& reply) {
    if (IsFailure(reply)) return;
    auto record = platform::FromJson<MyStruct>(reply);
    if (!record || record->status != "success") return;
    // A note whose id is not a decimal integer is not a note: nothing shows
    // and no hide is scheduled.
    std::optional<int> id = DecimalInt(record->data.id);
    if (!id) return;
    // Replies 7, 7, 8 fill the banner for the first 7 and for the 8. lastuserId is kept when the
    // banner hides, so polling the same win does not flash it again.
    if (*id != lastuserId) {
        lastuserId = *id;
        SetText(uername, record->data.name);
        SetText(userGame, record->data.game);
        SetText(userAmount, record->data.amount);
        if (userNoteAnim) userNoteAnim->SetActive(true);
    }
    // A request sent at 8 s and answered at once starts the closing at 16 s and hides the banner
    // at 17 s, before the next request at 28 s.
    Invoke("StopuserNote", kNoteShownSeconds, [this] { StopuserNote(); });
}

void GameManager::StopuserNote() {
    if (userNoteAnim) {
        if (auto* animator = userNoteAnim->GetComponent<platform::Animator>()) animator->Play("Stop");
    }
    // Waits the 1 s that the "Stop" animation takes, so the banner is not switched off halfway
    // through.
    Invoke("HIdeuserNote", kNoteClosingSeconds, [this] { HIdeuserNote(); });
}

void GameManager::HIdeuserNote() {
    SetText(uername, "");
    SetText(userGame, "");
    SetText(userAmount, "");
    if (userNoteAnim) userNoteAnim->SetActive(false);
}
