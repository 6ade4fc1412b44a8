#pragma once
// GameManager: the lobby controller behind the main menu. It shows one game
// panel at a time, spawns game screens from templates (each visit gets a
// fresh copy, drawn on its own layer while the menu canvas stops drawing),
// opens the external colour game in the browser with the player's phone and
// password, and runs the user-note banner: 8 s after the lobby starts and
// then every 20 s it asks for the latest notable win and flashes a new one
// for 8 s before its closing animation.
//
// The colour-game address carries the phone and the password as query
// values; both are percent-encoded so that characters such as "&" or "#" in
// a password can neither add parameters nor cut the address short. The
// parameter names and their order are what the colour-game site expects.
//
// The first controller created is `gameManager`; a later copy removes its
// own node when it wakes.

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/rooms/RoomService.h"
#include "platform/json/JsonRecord.h"
#include "platform/ui/Button.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Canvas;
class Node;
class Text;
}
class ServerRequestHelper;

class GameManager : public platform::Behaviour {
public:
    // Builds a fresh game screen under the parent and returns its root.
    using GameTemplate = std::function<platform::Node*(platform::Node& parent)>;

    static inline platform::Handle<GameManager> gameManager;
    static inline bool isColorGameOpen = false;
    static inline bool isTwo = false;
    static inline bool homeFromRummy = false;

    static constexpr double kFirstNoteDelay = 8;
    static constexpr double kNotePeriod = 20;
    static constexpr double kNoteShownSeconds = 8;
    static constexpr double kNoteClosingSeconds = 1;

    struct MyStruct {
        struct Data {
            std::string id, name, game, amount;
            JSON_FIELDS(Data, id, name, game, amount)
        };
        std::string status, link;
        Data data;
        JSON_FIELDS(MyStruct, status, link, data)
    };

    // Supplied by the scene.
    platform::Handle<platform::Canvas> mainCanvus;
    std::vector<platform::Handle<platform::Node>> games;
    std::vector<GameTemplate> gameTemplates;
    // Where spawned game screens go: a layer of its own, drawn while the
    // menu canvas is off.
    platform::Handle<platform::Node> gameLayer;
    platform::Handle<platform::Node> userNoteAnim;
    platform::Handle<platform::Text> uername, userGame, userAmount;

    std::string colorGameUrl;
    platform::Handle<platform::Node> spawnGameRef;
    int lastuserId = -1;

    void OpenGame(int gameId);
    void SpawnGame(int num);
    void CloseSpwnGame();
    void LoadColorGame();
    void OpenColor();
    void PlayUserNoteAnim();
    void CallUserNote();
    void StopuserNote();
    void HIdeuserNote();
    // Drops the address built for the previous player, so that after a
    // logout the button stays inert until the next player's link arrives.
    void ForgetColorGame() {
        colorGameUrl.clear();
        ShowColorGameReady();
    }
    // Buttons that open the colour game: they look disabled until the
    // player's address has arrived.
    std::vector<platform::Handle<platform::Button>> colorGameButtons;
    // Shown only while the player's address is there (the header's button:
    // a button that can never act is not shown at all, as the tile is not).
    std::vector<platform::Handle<platform::Node>> shownWithColorGame;
    void ShowColorGameReady();

    // The Rummy entry: the table-size buttons call SetRoomPlayer, the Rummy
    // play control OpenGameInScene; OpenRummyGame and RoomFailedJoin answer
    // the room connection while the lobby is active.
    std::string RummyGameName = "Rummy";
    platform::Handle<platform::Node> rummyloading;
    // The room connection's join events, supplied by the scene.
    platform::Event<>* joinRoomEvent = nullptr;
    platform::Event<>* joinRoomFailedEvent = nullptr;
    static constexpr int kRummyRoomPlayers = 1;
    // Where the room service deals tables with people, the table-size
    // buttons wait for one: the waiting panel lists who has joined and
    // counts down to the start (computer seats fill the rest).
    platform::Handle<platform::Text> rummyPlayersText, rummyCountdownText;
    // The joker option of a table with people; a room of one keeps the plain rules.
    bool rummyJokers = false;
    void ShowRummyQueue(const platform::RoomQueue& queue);
    void SetRoomPlayer(bool val);
    void OpenGameInScene(const std::string& gameScene);
    void OpenRummyGame();
    void RoomFailedJoin();

    // The colour-game address for a link and the player's credentials.
    static std::string ColorGameAddress(std::string_view link, std::string_view phone, std::string_view password);

protected:

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void OnColorGameReply(const std::string& reply);
    void OnUserNoteReply(const std::string& reply);

    std::shared_ptr<ServerRequestHelper> colorRequest_, noteRequest_;
    platform::SubscriptionId joinSubscription_ = 0, joinFailedSubscription_ = 0, queueSubscription_ = 0;
    platform::RoomService* queueRooms_ = nullptr;
    double queueStartsAt_ = 0;  // game time
    void ShowRummyCountdown();
};
