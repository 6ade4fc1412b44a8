#pragma once
// ReferAndEarn: the refer-and-earn screen. At its first activation it shows
// its first sub-panel and loads the bonus summary (total, current,
// yesterday). Each of the four lists (direct team, ranking, all bonus
// records, own bonus records of the last 7 days or the last month) reloads
// whenever its toggle is switched on: the container is emptied when the
// request is sent and filled from the reply, one row per record; switching a
// toggle off changes nothing. The two own-record toggles share a container.
// The claim shows the server's answer as a toast and reloads nothing: the
// balance labels show the claimed chips at their next wallet load.
//
// Scene-supplied: popups (the sub-panels, in order), the summary labels
// total, yesterday and current, and per list a row template (each row
// carries a GenericDataHolder) with its container.
//
// The figures belong to the player they were loaded for: shown again after
// another player has logged in, the screen empties its lists, restores the
// scene's summary texts, shows its first sub-panel, raises playerChanged and
// loads the new player's summary.

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/json/JsonRecord.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class Node;
class Text;
class Toggle;
}
class GenericDataHolder;

class ReferAndEarn : public platform::Behaviour {
public:
    struct Data {
        std::string status, userid, id, name, total_bonus, todays_bonus, total, rank, gameid, prize, current,
            yesterday, type, from_user, date, amount;
        JSON_FIELDS(Data, status, userid, id, name, total_bonus, todays_bonus, total, rank, gameid, prize, current,
                    yesterday, type, from_user, date, amount)
    };
    struct ReferEarn {
        std::string status;
        std::string message;
        std::vector<Data> data;
        JSON_FIELDS(ReferEarn, status, message, data)
    };
    using RowTemplate = std::function<platform::Node*(platform::Node& parent)>;

    platform::Event<> playerChanged;
    std::vector<platform::Handle<platform::Node>> popups;
    platform::Handle<platform::Text> total, yesterday, current;
    RowTemplate refTemplate, rankTemplate, allRecTemplate, specificTemplate;
    platform::Handle<platform::Node> refContent, rankContent, allRecContent, specificContent;

    void BounsRequest();
    void RefreeRequest(const platform::Toggle& toggle);
    void RankRequest(const platform::Toggle& toggle);
    void AllRecordRequest(const platform::Toggle& toggle);
    void SpecificRecordRequest(const platform::Toggle& toggle);
    void SpecificRecordRequestForLastMonth(const platform::Toggle& toggle);
    void ClaimBouns();
    void OpenPopup(int id);

    void OnSummaryResponse(const std::string& response);
    void OnClaimResponse(const std::string& response);

protected:
    void OnEnable() override;
    void Start() override;

private:
    enum class List { Team, Rank, AllRecords, OwnRecords };
    void LoadList(const platform::Toggle& toggle, List list, const std::string& url, std::string duration);
    void OnListResponse(const std::string& response, List list);
    platform::Node* ContentOf(List list) const;
    const RowTemplate& TemplateOf(List list) const;

    bool started = false;
    int32_t loadedFor = 0;
    std::string sceneTotal, sceneCurrent, sceneYesterday;
};
