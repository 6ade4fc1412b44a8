#pragma once
// ShowGamesApi: builds the lobby's row of game icons from the server's game
// list. The list decides only how many icons appear: for n entries the
// first n icon templates are copied into the row, each calling the lobby
// controller's OpenGame with its position; a list longer than the templates
// stops at the last template. Without UseAPI, or when the request fails or
// is refused, the row keeps the icons the scene put there.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Task.h"
#include "platform/json/JsonRecord.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {
class Node;
}

class ShowGamesApi : public platform::Behaviour {
public:
    // Builds one icon under the row and returns it; its Button (on the icon
    // or below it) is wired here.
    using IconTemplate = std::function<platform::Node*(platform::Node& parent)>;

    struct GameData {
        std::string id, name;
        JSON_FIELDS(GameData, id, name)
    };
    struct GamesList {
        std::string status;
        std::vector<GameData> games;
        JSON_FIELDS(GamesList, status, games)
    };

    // Supplied by the scene.
    bool UseAPI = true;
    std::vector<IconTemplate> icons;
    platform::Handle<platform::Node> iconHolder;

    void ShowAvailableGames();
    void SpawnGamesIons(const std::vector<GameData>& list);

protected:
    void Start() override { ShowAvailableGames(); }

private:
    static platform::Task<> LoadGames(ShowGamesApi* self);
};
