#pragma once

/*
 * AccountEndpoints: login, registration, password reset, logout, one-time
 * codes, phone binding and the profile.
 *
 * Login checks the app's Basic credential and the password and hands out a
 * session token; the other player actions need that token (see Players).
 * Registration, reset and binding take the optional form field "otp" and
 * check it against the code this server issued; with `requireOtp` they refuse
 * without one.
 */

namespace gameserver {

class Database;
class Form;
class Reply;
struct ServerContext;

class AccountEndpoints {
public:
    static Reply Login(const ServerContext& server, Database& database, const Form& form);
    static Reply Register(const ServerContext& server, Database& database, const Form& form);
    static Reply ForgotPassword(const ServerContext& server, Database& database, const Form& form);
    static Reply Logout(const ServerContext& server, Database& database, const Form& form);
    // Our own: `phone`, `old_password`, `password` with the session token; the
    // new password follows the registration's rules and every other session
    // of the player ends.
    static Reply ChangePassword(const ServerContext& server, Database& database, const Form& form);
    static Reply SendOtp(const ServerContext& server, Database& database, const Form& form);
    static Reply BindPhone(const ServerContext& server, Database& database, const Form& form);
    static Reply UpdateProfile(const ServerContext& server, Database& database, const Form& form);
};

}  // namespace gameserver
