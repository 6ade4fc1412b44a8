/*
 * Checks how the server's game list fills a row of icons and which panel each icon opens. IconRow
 * adds five panels, an icon row and a set of icon templates to the lobby fixture. A test queues a
 * reply for the list, lets it settle, and then reads the names in the row or invokes an icon's
 * click. The click leads back into the lobby controller, which shows the panel.
 */
#include "LobbyFixture.h"

#include "lobby/ShowGamesApi.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

namespace lobbytest {
namespace {

struct IconRow : LobbyFixture {
    Node* row = nullptr;
    Node* ownIcon = nullptr;
    ShowGamesApi* api = nullptr;
    std::vector<Node*> panels;

    explicit IconRow(bool useApi = true, int templates = 3) {
        // Five panels against three templates by default, so the click test also covers panels
        // that have no icon.
        for (int i = 0; i < 5; ++i) {
            panels.push_back(menu->CreateChild("Panel" + std::to_string(i)));
            lobby->games.push_back(panels.back());
        }
        engine.Build([&] {
            row = menu->CreateChild("Row");
            // An icon that belongs to the row from the beginning; the spawned ones must be added
            // after it and must not replace it.
            ownIcon = row->CreateChild("SceneIcon");
            api = row->AddComponent<ShowGamesApi>();
            api->UseAPI = useApi;
            api->iconHolder = row;
            for (int i = 0; i < templates; ++i)
                api->icons.push_back([i](Node& parent) {
                    // The index is captured by value, because the template runs long after the
                    // loop variable is gone.
                    Node* icon = parent.CreateChild("Icon" + std::to_string(i));
                    // The button sits on a child, not on the icon's root, so the click has to be
                    // attached to a button found further down.
                    icon->CreateChild("Face")->AddComponent<platform::Button>();
                    return icon;
                });
        });
    }
    std::vector<std::string> RowNames() const {
        std::vector<std::string> names;
        for (const auto& child : row->Children()) names.push_back(child->Name());
        return names;
    }
    static HttpResponse Games(int n) {
        std::string list;
        // Ids start at 1 and are sent as strings, and a comma goes before each entry but the
        // first: Games(2) lists the ids "1" and "2".
        for (int i = 0; i < n; ++i) list += (i ? "," : "") + std::string(R"({"id":")") + std::to_string(i + 1) + R"(","name":"G"})";
        return HttpResponse::Success(R"({"status":"success","games":[)" + list + "]}");
    }
};

TEST(ShowGamesApi, TheListDecidesHowManyTemplatesAppearInOrder) {
    struct Case {
        const char* label;
        bool useApi;
        HttpResponse reply;
        std::vector<std::string> row;
    };
    // The number of icons is the smaller of entries and templates: 2 entries give 2 icons, 5
    // entries with 3 templates give 3. A refusal adds none even though it carries a list, and so
    // does a games field that is an object instead of an array.
    const Case cases[] = {
        {"two entries", true, IconRow::Games(2), {"SceneIcon", "Icon0", "Icon1"}},
        {"more entries than templates", true, IconRow::Games(5), {"SceneIcon", "Icon0", "Icon1", "Icon2"}},
        {"empty list", true, IconRow::Games(0), {"SceneIcon"}},
        {"without UseAPI", false, IconRow::Games(3), {"SceneIcon"}},
        {"refusal", true, HttpResponse::Success(R"({"status":"failed","games":[{"id":"1","name":"G"}]})"), {"SceneIcon"}},
        {"transport failure", true, HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "x"), {"SceneIcon"}},
        {"not the record", true, HttpResponse::Success(R"({"status":"success","games":{"id":"1"}})"), {"SceneIcon"}},
    };
    for (const Case& c : cases) {
        IconRow f(c.useApi);
        f.transport->QueueReplyFor(GameAPIs::showGamesAPi, c.reply);
        f.Settle();
        EXPECT_EQ(f.RowNames(), c.row) << c.label;
        // The request goes out once even without UseAPI; in that case the reply just adds no
        // icons.
        EXPECT_EQ(f.Sent(GameAPIs::showGamesAPi), 1) << c.label;
    }
}

TEST(ShowGamesApi, EachIconOpensTheGamePanelOfItsPosition) {
    IconRow f;
    f.transport->QueueReplyFor(GameAPIs::showGamesAPi, IconRow::Games(3));
    f.Settle();
    // Going backwards, each click also has to hide the panel opened by the one before.
    for (int i = 2; i >= 0; --i) {
        auto* button = f.row->Find("Icon" + std::to_string(i) + "/Face")->GetComponent<platform::Button>();
        button->onClick.Invoke();
        // The panel follows the icon's position, not the id in the list: icon 0 has id "1" and
        // opens panel 0.
        for (int p = 0; p < 5; ++p) EXPECT_EQ(f.panels[p]->ActiveSelf(), p == i) << "icon " << i << " panel " << p;
    }
}

} // namespace
} // namespace lobbytest
