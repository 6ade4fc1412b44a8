#pragma once
// DailyBounsManager: the daily bonus calendar. At its first activation it
// loads the server's calendar once and builds one day button per day from
// the template under content, in the server's order; pressing a day sends
// its claim. The server alone decides what may be claimed: the screen only
// shows the states it is given and the answer to a claim.
//
// Day states: "0" the claimable picture (greenSprite); "1" the claimed
// picture (greenclaimSprite) with the claimed mark; "2" the template look,
// not pressable; anything else the template look, pressable. A successful
// claim turns only its own button to claimed; a refusal shows the server's
// message and leaves the button as it was. Transport failures show nothing.
//
// Scene-supplied: dayButton (a button with an image; child 1 holds the day
// label, child 2 the amount label, child 3 the claimed mark, hidden), the
// pictures greenSprite, greenclaimSprite, orangeSprite (not used by the
// calendar) and content.
//
// The calendar belongs to the player it was loaded for: shown again after
// another player has logged in, the screen drops the old days and loads the
// new player's calendar.

#include "net/ServerRequestHelper.h"
#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Picture.h"
#include "platform/json/JsonRecord.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Node;
}

class DailyBounsManager : public platform::Behaviour {
public:
    struct Data {
        std::string amount;
        std::string status;
        std::string day;
        std::string id;
        JSON_FIELDS(Data, amount, status, day, id)
    };
    struct BounsData {
        std::string status;
        std::string message;
        std::vector<Data> data;
        JSON_FIELDS(BounsData, status, message, data)
    };
    using ButtonTemplate = std::function<platform::Node*(platform::Node& parent)>;

    ButtonTemplate dayButton;
    platform::PictureRef greenSprite, greenclaimSprite, orangeSprite;
    platform::Handle<platform::Node> content;
    std::shared_ptr<ServerRequestHelper> requestHandler;

    void MakeServerRequest();
    void BounsClaim(std::string BounsId, platform::Node* btn);

    void OnCalendarResponse(const std::string& response);
    void OnClaimResponse(const std::string& response, const ServerRequestHelper::Tag& btn);

protected:
    void OnEnable() override;
    void Start() override;

private:
    void AddDay(const Data& day);
    int32_t loadedFor = 0;
};
