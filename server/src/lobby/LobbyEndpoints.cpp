#include "lobby/LobbyEndpoints.h"

#include "db/Database.h"
#include "wallet/Money.h"
#include "http/Reply.h"
#include "base/ServerContext.h"

namespace gameserver {

Reply LobbyEndpoints::ListReply(const ServerContext& server, std::optional<Reply::Json> rows, const char* key)
{
    if (!rows)
        return Reply::ServerTrouble();
    return Reply::Success("").With(key, std::move(*rows)).With("img_path", server.pictureAddress);
}

Reply LobbyEndpoints::Games(const ServerContext&, Database& database, const Form&)
{
    auto rows = Rows(database, "SELECT id, name FROM games WHERE enabled = 1 ORDER BY sort_order, id", [](Statement& row) {
        // The id is sent as text because the list may also hold the entry "colour", whose id is
        // not a number; this way the client meets one type.
        return Reply::Json{{"id", std::to_string(row.Int(0))}, {"name", row.Text(1)}};
    });
    if (!rows)
        return Reply::ServerTrouble();
    // The colour game is a site of its own: listed only where it is configured.
    Statement link = database.Prepare("SELECT 1 FROM settings WHERE key = 'cpg_link' AND value <> ''");
    auto configured = link.Step();
    if (configured == Statement::Result::Error)
        return Reply::ServerTrouble();
    // The query yields a row only for a non-empty link, so a missing setting and an empty one both
    // leave the entry out, matching the refusal in ColourGameLink. The entry is appended after the
    // sorted games, so `sort_order` does not move it.
    if (configured == Statement::Result::Row)
        rows->push_back(Reply::Json{{"id", "colour"}, {"name", "Colour Game"}});
    return Reply::Success("").With("games", std::move(*rows));
}

Reply LobbyEndpoints::ColourGameLink(const ServerContext&, Database& database, const Form&)
{
    Statement query = database.Prepare("SELECT value FROM settings WHERE key = 'cpg_link'");
    auto step = query.Step();
    if (step == Statement::Result::Error)
        return Reply::ServerTrouble();
    // A missing row is folded into the empty link, so one check below covers both cases.
    std::string link = step == Statement::Result::Row ? query.Text(0) : std::string();
    // Without a configured site the client's button stays inert.
    if (link.empty())
        return Reply::Refusal("The colour game is not available");
    return Reply::Success("").With("link", link);
}

Reply LobbyEndpoints::UserNote(const ServerContext&, Database& database, const Form&)
{
    // The latest real win; the seeded notes only while there is none.
    Statement query = database.Prepare(
        "SELECT id, name, game, amount FROM user_notes ORDER BY CASE WHEN bet_id IS NULL THEN 1 ELSE 0 END, id DESC "
        "LIMIT 1");
    auto step = query.Step();
    if (step == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (step == Statement::Result::Done)
        return Reply::Refusal("No recent wins");
    Reply::Json note = {{"id", std::to_string(query.Int(0))},
                        {"name", query.Text(1)},
                        {"game", query.Text(2)},
                        {"amount", Money::FormatHundredths(query.Int(3))}};
    return Reply::Success("").With("data", std::move(note));
}

Reply LobbyEndpoints::Notices(const ServerContext& server, Database& database, const Form&)
{
    // Shared by both queries, which must therefore select title, category and img in this order.
    auto entry = [](Statement& row) {
        return Reply::Json{{"title", row.Text(0)}, {"category", row.Text(1)}, {"img", row.Text(2)}};
    };
    // The limit of 6 must agree with kHotsSlots. With a larger limit, a seventh entry would land
    // at position 6, which is the first "Notice" slot.
    auto hots = Rows(database,
                     "SELECT title, category, img FROM notices WHERE enabled = 1 AND category = 'Hots' "
                     "ORDER BY sort_order, id LIMIT 6",
                     entry);
    auto notices = Rows(database,
                        "SELECT title, category, img FROM notices WHERE enabled = 1 AND category = 'Notice' "
                        "ORDER BY sort_order, id LIMIT 6",
                        entry);
    // Both lists are needed: if one query fails, the whole reply is server trouble instead of half
    // a list.
    if (!hots || !notices)
        return Reply::ServerTrouble();
    // The client puts the entry at position p into "Hots" slot p and into
    // "Notice" slot p - 6, so the notices must start at position 6. Entries
    // of no category fill the gap; the client skips them.
    Reply::Json data = std::move(*hots);
    // With 4 hots and 2 notices, two blank entries fill positions 4 and 5, and the notices take 6
    // and 7, eight entries in all. Without notices nothing needs aligning, so no blanks are added.
    if (!notices->empty())
        while (data.size() < static_cast<std::size_t>(kHotsSlots))
            data.push_back(Reply::Json{{"title", ""}, {"category", ""}, {"img", ""}});
    for (auto& notice : *notices)
        data.push_back(std::move(notice));
    return ListReply(server, std::move(data));
}

Reply LobbyEndpoints::SupportList(const ServerContext& server, Database& database, const Form&)
{
    return ListReply(server, Rows(database,
                                  "SELECT name, link, img FROM support_channels WHERE enabled = 1 ORDER BY sort_order, id",
                                  [](Statement& row) {
                                      return Reply::Json{{"name", row.Text(0)}, {"link", row.Text(1)}, {"img", row.Text(2)}};
                                  }));
}

Reply LobbyEndpoints::PlayChips(const ServerContext& server, Database& database, const Form&)
{
    return ListReply(server, Rows(database, "SELECT id, img, amount FROM play_chips WHERE enabled = 1 ORDER BY sort_order, id",
                                  [](Statement& row) {
                                      // Here `amount` is a JSON number while the id is text;
                                      // ShopChips sends its amounts as text. Making the two alike
                                      // would change the types the client receives.
                                      return Reply::Json{
                                          {"id", std::to_string(row.Int(0))}, {"img", row.Text(1)}, {"amount", row.Int(2)}};
                                  }));
}

Reply LobbyEndpoints::ShopChips(const ServerContext& server, Database& database, const Form&)
{
    return ListReply(server,
                     Rows(database, "SELECT id, amount, principle FROM shop_chips WHERE enabled = 1 ORDER BY sort_order, id",
                          [](Statement& row) {
                              return Reply::Json{{"id", std::to_string(row.Int(0))},
                                                 {"amount", std::to_string(row.Int(1))},
                                                 {"principle", std::to_string(row.Int(2))}};
                          }));
}

}  // namespace gameserver
