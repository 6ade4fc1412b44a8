#pragma once

/*
 * WalletEndpoints: the balances and the safe.
 *
 * A transfer between the wallet and the safe is one conditional UPDATE that
 * moves the amount only if the source covers it, plus two ledger rows, in one
 * transaction: concurrent transfers can never overdraw, and a refused one
 * changes nothing.
 */

namespace gameserver {

class Database;
class Form;
class Reply;
struct ServerContext;

class WalletEndpoints {
public:
    static Reply Balances(const ServerContext& server, Database& database, const Form& form);
    static Reply WalletToSafe(const ServerContext& server, Database& database, const Form& form);
    static Reply SafeToWallet(const ServerContext& server, Database& database, const Form& form);
};

}  // namespace gameserver
