#pragma once

/*
 * LobbyEndpoints: the lobby's content, read from the editable tables that the
 * schema seeds: games, the colour-game link, the big-win notes, notices,
 * support channels, play chips, shop packs, payment methods and the deposit
 * code. None of them acts for a player; their forms are empty.
 */

namespace gameserver {

class Database;
class Form;
class Reply;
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
    static Reply PaymentGateways(const ServerContext& server, Database& database, const Form& form);
    static Reply QrAndUpi(const ServerContext& server, Database& database, const Form& form);
};

}  // namespace gameserver
