#pragma once

/*
 * FairnessEndpoints: what anyone may read to check the rounds of a game.
 *
 * `fairness/epoch` (`game`, optional `round_id`) answers the signed epoch
 * covering that round, or the game's latest one: its fields, the exact
 * `signed` text and its Ed25519 `signature` (hex). The `public_key` it names
 * is informative only; a checker uses the key it carries.
 */

#include "http/Reply.h"

namespace gameserver {

class Database;
class Form;
struct ServerContext;

class FairnessEndpoints {
public:
    static Reply Epoch(const ServerContext& server, Database& database, const Form& form);
};

}  // namespace gameserver
