/*
 * Handles the account requests: sign-in, registration, password reset and change, logout, one-time
 * codes, phone binding and profile edits. Each handler reads and checks its form fields first,
 * then works on the worker's database connection, and answers with a Reply: a refusal with a
 * readable reason, ServerTrouble for a fault, or success. Handlers for a signed-in player begin
 * with Players::ActingFor, which yields either the player or the reply to return. Slow password
 * hashing runs under a HashGate slot and before a transaction opens, and a one-time code is spent
 * in the same transaction as the change it permits. After a committed or completed change to
 * sessions, SessionsChanged is called with the player's id.
 */
#include "accounts/AccountEndpoints.h"

#include <optional>
#include <variant>

#include "db/Database.h"
#include "http/Form.h"
#include "accounts/LoginThrottle.h"
#include "accounts/OneTimeCodes.h"
#include "accounts/PasswordPolicy.h"
#include "accounts/Players.h"
#include "accounts/SmsSender.h"
#include "http/Reply.h"
#include "base/Secrets.h"
#include "base/ServerContext.h"
#include "accounts/Sessions.h"

namespace gameserver {

namespace {

// An unknown phone and a wrong password share this one text, so a login reply does not tell which
// of the two it was.
constexpr const char* kBadLogin = "Invalid phone number or password";

// Reads the optional "otp" field; refuses when a code is required and absent.
std::optional<Reply> ReadCode(const ServerContext& server, const Form& form, std::string& otp)
{
    if (auto refusal = form.Read("otp", FieldKind::Otp, otp))
        return Reply::Refusal(*refusal);
    // With requireOtp off an empty code passes here and SpendCode then skips its check; a code
    // that was sent is still checked in both modes.
    if (otp.empty() && server.config.requireOtp)
        return Reply::Refusal("Enter the OTP sent to your phone");
    return std::nullopt;
}

// Spends the code inside `transaction` when one was given. A miss is
// committed (only the miss counter has been written) and refused.
std::optional<Reply> SpendCode(const ServerContext& server, Database& database, Transaction& transaction,
                               const std::string& phone, const std::string& otp)
{
    // Callers run ReadCode first, so an empty code gets this far only when requireOtp is off.
    if (otp.empty())
        return std::nullopt;
    // This runs inside the caller's open transaction, so an accepted code is used up only if the
    // caller commits. When a later step fails, the rollback makes the code usable again.
    auto check = OneTimeCodes::Consume(database, phone, otp, server.Now());
    if (check == OneTimeCodes::Check::Accepted)
        return std::nullopt;
    // The caller returns on any refusal without committing, and its Transaction would then roll
    // back. Without the commit here the miss would never be counted and wrong codes could be tried
    // without limit.
    if (check == OneTimeCodes::Check::Failed || !transaction.Commit())
        return Reply::ServerTrouble();
    return Reply::Refusal(OneTimeCodes::Describe(check));
}

// A new password's hash, or the refusal: a weak password, a busy server or
// a fault.
std::variant<std::string, Reply> HashFor(const ServerContext& server, const std::string& password)
{
    // The policy comes before the slot, so a weak password is refused without using hashing
    // capacity.
    if (auto refusal = PasswordPolicy::Refusal(server.config, password))
        return Reply::Refusal(*refusal);
    // The slot is held until this function returns, so a caller must have let go of its own slot
    // first or one request would occupy two.
    HashGate::Slot slot(server.hashGate);
    if (!slot.Acquired())
        return Reply::Refusal(HashGate::kBusy);
    auto hash = Secrets::HashPassword(password, server.config.passwordOpsLimit, server.config.passwordMemLimit);
    if (!hash)
        return Reply::ServerTrouble();
    return std::move(*hash);
}

}  // namespace

// Signs a player in with phone and password and hands out a session token. The order matters: the
// app's own credential, the fields, the throttle, the password, and only then any change to
// sessions. A refusal at one step leaves the later ones untouched.
Reply AccountEndpoints::Login(const ServerContext& server, Database& database, const Form& form)
{
    // The header holds Base64 of "name:secret". A missing header, undecodable text and a wrong
    // value all get the same refusal, and the constant-time comparison keeps the reply time from
    // showing how much of the value was right.
    auto credential = form.Credential("Basic");
    auto decoded = credential ? Secrets::DecodeBase64(*credential) : std::nullopt;
    if (!decoded || !Secrets::EqualInConstantTime(*decoded, server.credentialBytes))
        return Reply::Refusal("This app is not allowed to sign in; please update it");

    std::string phone;
    if (auto refusal = form.Read("phone", FieldKind::Phone, phone))
        return Reply::Refusal(*refusal);
    const std::string* password = form.Find("password");
    if (!password || password->empty())
        return Reply::Refusal("Missing field: password");

    // During a wait nothing is checked, so guessing gains nothing from it.
    std::int64_t now = server.Now();
    // No value means the lookup failed, 0 means no wait is due, and a positive number is the
    // seconds left. The same `now` serves the throttle and the sessions below, so one request sees
    // one moment.
    auto wait = LoginThrottle::WaitFor(database, phone, form.Peer(), now);
    if (!wait)
        return Reply::ServerTrouble();
    if (*wait > 0)
        return Reply::Refusal(LoginThrottle::WaitMessage(*wait));

    Player player;
    auto found = Players::ByPhone(database, phone, player);
    if (found == Statement::Result::Error)
        return Reply::ServerTrouble();
    // An unknown phone is checked against a stand-in hash, so that its
    // refusal takes as long as a wrong password's.
    bool matches = false;
    {
        // The block ends the slot right after the check, so the database work that follows does
        // not keep other logins from hashing.
        HashGate::Slot slot(server.hashGate);
        if (!slot.Acquired())
            return Reply::Refusal(HashGate::kBusy);
        const std::string& hash = found == Statement::Result::Row ? player.passwordHash : server.dummyPasswordHash;
        matches = Secrets::VerifyPassword(hash, *password) && found == Statement::Result::Row;
    }
    if (!matches) {
        // Failures for unknown phones are counted too. With the default settings five failures are
        // free, then the waits run 30, 60, 120, 240 and 480 seconds, and stay at 900 because the
        // next doubling, 960, is over the limit.
        if (!LoginThrottle::RecordFailure(database, server.config, phone, form.Peer(), now))
            return Reply::ServerTrouble();
        return Reply::Refusal(kBadLogin);
    }
    if (!LoginThrottle::RecordSuccess(database, phone))
        return Reply::ServerTrouble();

    // The client hands in the token of its previous login, which this one
    // replaces; a token of another player is left alone.
    if (const std::string* previous = form.Find("previous_token"); previous && !previous->empty()) {
        std::int64_t owner = 0;
        // A token that resolves to no session is simply ignored; only a database error or a failed
        // revoke stops the login.
        auto resolved = Sessions::Resolve(database, *previous, now, owner);
        if (resolved == Statement::Result::Error
            || (resolved == Statement::Result::Row && owner == player.id && !Sessions::Revoke(database, *previous)))
            return Reply::ServerTrouble();
    }
    // The replaced session is revoked before this, so it does not count towards maxSessions. With
    // five live sessions and a limit of five, revoking one leaves four, the new one is the fifth,
    // and no other device is signed out.
    auto token = Sessions::Create(database, player.id, now, server.config.sessionTtlSeconds, server.config.maxSessions);
    if (!token)
        return Reply::ServerTrouble();
    // The replaced token, or the oldest one pushed out, may hold room connections.
    server.SessionsChanged(player.id);
    Reply::Json data = {
        {"id", std::to_string(player.id)}, {"name", player.name},         {"is_bounded", player.isBounded},
        {"bank_name", player.bankName},    {"bank_acc", player.bankAcc}, {"bank_ifsc", player.bankIfsc},
    };
    return Reply::Success("Login successful").With("token", *token).With("data", std::move(data));
}

// Creates an account. The phone is looked up twice: once early, to refuse cheaply before the slow
// hash, and once under the lock, where the answer can no longer change before the insert.
Reply AccountEndpoints::Register(const ServerContext& server, Database& database, const Form& form)
{
    std::string name, phone, password, inviteCode, otp;
    if (auto refusal = form.Read("phone", FieldKind::Phone, phone))
        return Reply::Refusal(*refusal);
    if (auto refusal = form.Read("password", FieldKind::Password, password))
        return Reply::Refusal(*refusal);
    if (auto refusal = form.Read("name", FieldKind::Name, name))
        return Reply::Refusal(*refusal);
    if (auto refusal = form.Read("invite_code", FieldKind::InviteCode, inviteCode))
        return Reply::Refusal(*refusal);
    if (auto refusal = ReadCode(server, form, otp))
        return *refusal;

    Player existing;
    auto taken = Players::ByPhone(database, phone, existing);
    if (taken == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (taken == Statement::Result::Row)
        return Reply::Refusal("This phone number is already registered");

    // Hashing is slow by design, so it happens before the write lock is taken.
    auto hashed = HashFor(server, password);
    if (auto* refusal = std::get_if<Reply>(&hashed))
        return *refusal;
    const std::string& hash = std::get<std::string>(hashed);

    // Racing registrations of one phone meet here, so the second is told the
    // phone is taken.
    Transaction transaction(database);
    // The lock name contains the phone, for example "phone:9000000001", so registrations of
    // different phones ask for different names.
    if (!transaction.Began() || !database.LockName("phone:" + phone))
        return Reply::ServerTrouble();
    taken = Players::ByPhone(database, phone, existing);
    if (taken == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (taken == Statement::Result::Row)
        return Reply::Refusal("This phone number is already registered");
    // The code is spent after the second lookup, so someone told that the phone is taken has not
    // used up a code.
    if (auto refusal = SpendCode(server, database, transaction, phone, otp))
        return *refusal;
    // The result is not checked here, so from this point on an invite code cannot cause a refusal.
    std::int64_t inviter = Players::InviterOf(database, inviteCode);
    // Create returns 0 on failure. The commit is then skipped, and the rollback also undoes the
    // spending of the code.
    if (Players::Create(database, phone, name, hash, inviter, server.Now()) == 0 || !transaction.Commit())
        return Reply::ServerTrouble();
    return Reply::Success("Registration successful");
}

// Sets a new password for a player who proves ownership of the phone with a code instead of the
// old password. The new hash, the spent code and the end of all sessions are committed together or
// not at all.
Reply AccountEndpoints::ForgotPassword(const ServerContext& server, Database& database, const Form& form)
{
    std::string phone, password, otp;
    if (auto refusal = form.Read("phone", FieldKind::Phone, phone))
        return Reply::Refusal(*refusal);
    if (auto refusal = form.Read("password", FieldKind::Password, password))
        return Reply::Refusal(*refusal);
    if (auto refusal = ReadCode(server, form, otp))
        return *refusal;

    Player player;
    auto found = Players::ByPhone(database, phone, player);
    if (found == Statement::Result::Error)
        return Reply::ServerTrouble();
    // Done means the query ended without a row. Testing it before HashFor saves a hash for a phone
    // that has no account.
    if (found == Statement::Result::Done)
        return Reply::Refusal("No account uses this phone number");
    auto hashed = HashFor(server, password);
    if (auto* refusal = std::get_if<Reply>(&hashed))
        return *refusal;
    const std::string& hash = std::get<std::string>(hashed);

    Transaction transaction(database);
    if (!transaction.Began())
        return Reply::ServerTrouble();
    if (auto refusal = SpendCode(server, database, transaction, phone, otp))
        return *refusal;
    // The numbers tie each value to its placeholder, not to its position in the text: ?1 is the id
    // although it stands last.
    Statement update = database.Prepare("UPDATE users SET password_hash = ?2 WHERE id = ?1");
    update.Bind(1, player.id).Bind(2, hash);
    // Whoever knew the old password is signed out everywhere.
    if (!update.Run() || !Sessions::RevokeAll(database, player.id) || !transaction.Commit())
        return Reply::ServerTrouble();
    // Called only after the commit, so no notice goes out for a change that was rolled back.
    server.SessionsChanged(player.id);
    return Reply::Success("Password changed, please log in");
}

Reply AccountEndpoints::Logout(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "phone");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    // A request accepted without a token has no session to end, and still gets the success reply.
    if (auto token = form.Credential("Bearer")) {
        std::int64_t owner = 0;
        auto resolved = Sessions::Resolve(database, *token, server.Now(), owner);
        if (resolved == Statement::Result::Error)
            return Reply::ServerTrouble();
        // Only a session of the acting player is revoked. A token that no longer resolves is no
        // error, since the session is already gone.
        if (resolved == Statement::Result::Row && owner == std::get<Player>(acting).id
            && !Sessions::Revoke(database, *token))
            return Reply::ServerTrouble();
        server.SessionsChanged(std::get<Player>(acting).id);
    }
    return Reply::Success("Logged out");
}

// Replaces the password of a signed-in player who also knows the current one. The session that
// made the request survives, so its token is needed beyond identifying the player.
Reply AccountEndpoints::ChangePassword(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "phone");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    // ActingFor may let a request through without a token when requireToken is off, but
    // RevokeOthers below must know which session to keep.
    auto token = form.Credential("Bearer");
    if (!token)
        return Reply::Refusal("Session expired, please log in again");
    const std::string* old = form.Find("old_password");
    if (!old || old->empty())
        return Reply::Refusal("Missing field: old_password");
    std::string password;
    if (auto refusal = form.Read("password", FieldKind::Password, password))
        return Reply::Refusal(*refusal);

    bool matches = false;
    {
        // This slot ends with the block, before HashFor asks for its own. Holding both could leave
        // the request waiting on itself when there is only one slot.
        HashGate::Slot slot(server.hashGate);
        if (!slot.Acquired())
            return Reply::Refusal(HashGate::kBusy);
        matches = Secrets::VerifyPassword(player.passwordHash, *old);
    }
    if (!matches)
        return Reply::Refusal("The current password is not right");
    // `old` has just been verified, so comparing the plain texts is enough to catch an unchanged
    // password without another slow hash.
    if (password == *old)
        return Reply::Refusal("Choose a password you have not used here");
    auto hashed = HashFor(server, password);
    if (auto* refusal = std::get_if<Reply>(&hashed))
        return *refusal;

    Transaction transaction(database);
    if (!transaction.Began())
        return Reply::ServerTrouble();
    Statement update = database.Prepare("UPDATE users SET password_hash = ?2 WHERE id = ?1");
    update.Bind(1, player.id).Bind(2, std::get<std::string>(hashed));
    // The session that asked stays; whoever else knew the old password is signed out.
    if (!update.Run() || !Sessions::RevokeOthers(database, player.id, *token) || !transaction.Commit())
        return Reply::ServerTrouble();
    server.SessionsChanged(player.id);
    return Reply::Success("Password changed");
}

// Issues a code for a phone and sends it by SMS. The refusals and the success carry the "OTP" and
// "phone" fields, left empty where there is nothing to tell, so clients can read both; only
// ServerTrouble goes without them.
Reply AccountEndpoints::SendOtp(const ServerContext& server, Database& database, const Form& form)
{
    std::string phone;
    if (auto refusal = form.Read("phone", FieldKind::Phone, phone))
        return Reply::Refusal(*refusal).With("OTP", "").With("phone", "");

    std::string code;
    std::int64_t wait = 0;
    std::int64_t now = server.Now();
    // By default 10 sends an hour for one client address and 30 a minute for the whole server. The
    // limit per phone is not passed in.
    OneTimeCodes::Limits limits{server.config.otpPerAddressPerHour, server.config.otpPerMinute};
    switch (OneTimeCodes::Issue(database, phone, form.Peer(), limits, now, code, wait)) {
    case OneTimeCodes::Outcome::Issued:
        break;
    case OneTimeCodes::Outcome::TooSoon:
        return Reply::Refusal("Please wait " + std::to_string(wait) + " seconds before requesting another OTP")
            .With("OTP", "")
            .With("phone", phone);
    case OneTimeCodes::Outcome::TooMany:
        return Reply::Refusal("Too many OTP requests for this phone number, please try again later")
            .With("OTP", "")
            .With("phone", phone);
    case OneTimeCodes::Outcome::AddressBusy:
        return Reply::Refusal("Too many OTP requests from this network, please try again later")
            .With("OTP", "")
            .With("phone", phone);
    case OneTimeCodes::Outcome::ServerBusy:
        return Reply::Refusal("OTP service is busy, please try again in a minute").With("OTP", "").With("phone", phone);
    case OneTimeCodes::Outcome::Failed:
        return Reply::ServerTrouble();
    }
    // A missing sender counts as a failed send. The code was issued before sending, so it is
    // withdrawn here, with the same `now` that Issue was given.
    if (!server.sms || !server.sms->Send(phone, SmsSender::CodeMessage(code))) {
        if (!OneTimeCodes::Withdraw(database, phone, now))
            return Reply::ServerTrouble();
        return Reply::Refusal("The OTP could not be sent, please try again later").With("OTP", "").With("phone", phone);
    }
    // Only development mode may echo the code (the start-up refuses it otherwise).
    bool echo = server.config.developmentMode && server.config.otpInReply;
    // With otpInReply on but developmentMode off, `echo` is false and "OTP" is an empty string.
    return Reply::Success("OTP sent").With("OTP", echo ? code : "").With("phone", phone);
}

Reply AccountEndpoints::BindPhone(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "phone");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    std::string deviceId, fcmId, otp;
    if (auto refusal = form.Read("deviceid", FieldKind::DeviceId, deviceId))
        return Reply::Refusal(*refusal);
    if (auto refusal = form.Read("fcmid", FieldKind::FcmId, fcmId))
        return Reply::Refusal(*refusal);
    if (auto refusal = ReadCode(server, form, otp))
        return *refusal;

    Transaction transaction(database);
    if (!transaction.Began())
        return Reply::ServerTrouble();
    // The code is checked against the phone stored for the player, not against a number taken from
    // the form. It shares the transaction with the update, so a failed update does not cost the
    // player the code.
    if (auto refusal = SpendCode(server, database, transaction, player.phone, otp))
        return *refusal;
    Statement update = database.Prepare("UPDATE users SET is_bounded = 1, device_id = ?2, fcm_id = ?3 WHERE id = ?1");
    update.Bind(1, player.id).Bind(2, deviceId).Bind(3, fcmId);
    if (!update.Run() || !transaction.Commit())
        return Reply::ServerTrouble();
    return Reply::Success("Phone number bound to this device");
}

Reply AccountEndpoints::UpdateProfile(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    std::string name, upiId, bankAcc, bankName, bankIfsc;
    if (auto refusal = form.Read("name", FieldKind::Name, name))
        return Reply::Refusal(*refusal);
    // Of the fields read here, the name is the only one this method itself refuses when empty.
    if (name.empty())
        return Reply::Refusal("Enter Name");
    if (auto refusal = form.Read("upi_id", FieldKind::UpiId, upiId))
        return Reply::Refusal(*refusal);
    if (auto refusal = form.Read("bank_acc", FieldKind::BankAccount, bankAcc))
        return Reply::Refusal(*refusal);
    if (auto refusal = form.Read("bank_name", FieldKind::BankName, bankName))
        return Reply::Refusal(*refusal);
    if (auto refusal = form.Read("bank_ifsc", FieldKind::BankIfsc, bankIfsc))
        return Reply::Refusal(*refusal);

    // All five columns are written every time, so a field that was read as empty replaces the
    // stored value. A single statement takes effect whole or not at all, so no Transaction is
    // needed.
    Statement update = database.Prepare(
        "UPDATE users SET name = ?2, upi_id = ?3, bank_acc = ?4, bank_name = ?5, bank_ifsc = ?6 WHERE id = ?1");
    update.Bind(1, std::get<Player>(acting).id).Bind(2, name).Bind(3, upiId).Bind(4, bankAcc).Bind(5, bankName).Bind(6, bankIfsc);
    if (!update.Run())
        return Reply::ServerTrouble();
    return Reply::Success("Profile updated");
}

}  // namespace gameserver
