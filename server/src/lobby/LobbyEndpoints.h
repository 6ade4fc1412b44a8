#pragma once

/*
 * LobbyEndpoints: the lobby's content, read from the editable tables that the
 * schema seeds: games, the colour-game link, the big-win notes, notices,
 * support channels, play chips and shop packs. None of them acts for a
 * player; their forms are empty.
 */

#include <optional>

#include "db/Database.h"
#include "http/Reply.h"

namespace gameserver {

class Form;
struct ServerContext;

class LobbyEndpoints {
public:
    static constexpr int kHotsSlots = 6;
    static constexpr int kNoticeSlots = 6;

    static Reply Games(const ServerContext& server, Database& database, const Form& form);
    static Reply ColourGameLink(const ServerContext& server, Database& database, const Form& form);
    static Reply UserNote(const ServerContext& server, Database& database, const Form& form);
    static Reply Notices(const ServerContext& server, Database& database, const Form& form);
    static Reply SupportList(const ServerContext& server, Database& database, const Form& form);
    static Reply PlayChips(const ServerContext& server, Database& database, const Form& form);
    static Reply ShopChips(const ServerContext& server, Database& database, const Form& form);

    // Runs `sql` and turns each row into an object with `make`; nothing on failure.
    template <class Make>
    static std::optional<Reply::Json> Rows(Database& database, const char* sql, Make make)
    {
        Reply::Json rows = Reply::Json::array();
        Statement query = database.Prepare(sql);
        for (;;) {
            auto step = query.Step();
            if (step == Statement::Result::Error)
                return std::nullopt;
            if (step == Statement::Result::Done)
                return rows;
            rows.push_back(make(query));
        }
    }
    // The rows under `key` with the address of the picture folder; server
    // trouble without rows.
    static Reply ListReply(const ServerContext& server, std::optional<Reply::Json> rows, const char* key = "data");
};

}  // namespace gameserver
