#pragma once

/*
 * SessionListener: told when a player's sessions may have ended (a logout, a
 * login that replaced or pushed out a token, a password change), so that
 * whatever holds a connection under one of them can look again. It is
 * called from the request workers and must not block.
 */

#include <cstdint>

namespace gameserver {

class SessionListener {
public:
    virtual ~SessionListener() = default;
    virtual void SessionsChanged(std::int64_t userId) = 0;
};

}  // namespace gameserver
