/*
 * Answers the player's payment requests: it lists the ways to pay, takes manual deposits and
 * withdrawal requests, credits paid gateway transactions and shows the histories. Handlers settle
 * who is asking before they act for a player, then go from cheap form checks to database reads.
 * Checks made ahead of a lock give an early answer; what counts is decided by the write that
 * follows, such as the insert in ManualDeposit or the calls to Withdrawals::Request and
 * Deposits::Credit. A deposit's tid and status tie CheckTransaction to the gateway's pages.
 * Players type whole chips, while rows and wallets hold hundredths.
 */
#include "payments/PaymentEndpoints.h"

#include <ctime>
#include <filesystem>

#include "accounts/Players.h"
#include "accounts/Sessions.h"
#include "base/Secrets.h"
#include "base/ServerContext.h"
#include "db/Database.h"
#include "http/Form.h"
#include "lobby/LobbyEndpoints.h"
#include "payments/DepositImage.h"
#include "payments/Deposits.h"
#include "payments/SandboxGateway.h"
#include "payments/UpiQr.h"
#include "payments/Withdrawals.h"
#include "protection/Protection.h"
#include "wallet/Balances.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

// Empty text needs its own test: a search for a non-digit finds nothing in it, so it would
// otherwise pass as a number. Signs, points and blanks are refused as well.
bool AllDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A whole, positive number of chips as typed (blanks around it allowed).
std::optional<std::int64_t> PositiveChips(const Form& form, const char* name, std::string& refusal)
{
    const std::string* raw = form.Find(name);
    // A missing field and one of blanks or tabs get the same answer, before the parser could call
    // the blank text a malformed amount.
    if (!raw || raw->find_first_not_of(" \t") == std::string::npos) {
        refusal = "Enter an amount";
        return std::nullopt;
    }
    auto chips = Money::ParseWholeChips(*raw);
    if (!chips) {
        refusal = "Enter a whole amount of chips";
        return std::nullopt;
    }
    // Zero parses as a whole number, so it has to be refused here; callers may rely on a returned
    // amount being at least 1. `refusal` is written just when nothing is returned.
    if (*chips <= 0) {
        refusal = "Enter an amount greater than 0";
        return std::nullopt;
    }
    return chips;
}

// Where a new screenshot goes: a fresh name of ours in the deposits folder.
std::optional<std::filesystem::path> ScreenshotFile(const ServerContext& server)
{
    std::filesystem::path folder = std::filesystem::path(server.config.dataDir) / "deposits";
    // The error_code overload reports a failure instead of throwing. A folder that exists already
    // is no failure, so this can run before each upload.
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure)
        return std::nullopt;
    // The name comes from a new token cut to 32 characters, not from the uploaded file's name, so
    // a client can neither choose the path nor aim at another deposit's picture.
    return folder / (Secrets::NewToken().substr(0, 32) + ".png");
}

// Manual deposits of player ?1 waiting for the operator.
constexpr const char* kPendingManual =
    "SELECT COUNT(*) FROM deposits WHERE user_id = ?1 AND method = 'manual' AND status = 'Pending'";

// Used twice by ManualDeposit: once as an early check, once under the player's lock. An empty
// result means the count could not be read, which callers must keep apart from a count of 0.
std::optional<std::int64_t> PendingManual(Database& database, std::int64_t userId)
{
    Statement count = database.Prepare(kPendingManual);
    count.Bind(1, userId);
    // COUNT(*) yields one row even when no deposit matches, so the lack of a row here is a
    // database failure.
    if (count.Step() != Statement::Result::Row)
        return std::nullopt;
    return count.Int(0);
}

// One wording for both cap checks in ManualDeposit, with the number taken from the constant so
// that text and rule cannot drift apart.
std::string TooManyPending()
{
    return "You already have " + std::to_string(PaymentEndpoints::kMaxPendingManualDeposits)
         + " deposits waiting for review; please wait until they are checked";
}

// The session player's rows of a history, newest first: `sql` selects the
// amount, the time, the id and the state of player ?1.
Reply History(const ServerContext& server, Database& database, const Form& form, const char* sql, const char* idKey,
              const char* stateKey)
{
    // The result holds either a refusal to send back unchanged or the player. The query is bound
    // to that player's id, so the rows do not depend on whose id the form names.
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    Statement query = database.Prepare(sql);
    query.Bind(1, std::get<Player>(acting).id);
    // Starting from an explicit array makes an empty history come out as [] and not as null.
    Reply::Json rows = Reply::Json::array();
    for (;;) {
        auto step = query.Step();
        // A read that fails halfway drops the rows gathered so far; the player gets an error
        // rather than a history that looks complete but is cut short.
        if (step == Statement::Result::Error)
            return Reply::ServerTrouble();
        if (step == Statement::Result::Done)
            return Reply::Success("").With("data", std::move(rows));
        // Columns are read by position, so a query passed in must select amount in hundredths,
        // time in seconds, id and state in this order. The id is read as text, which serves both a
        // deposit's tid and a withdrawal's numeric id.
        rows.push_back({{"amount", Money::FormatHundredths(query.Int(0))},
                        {"date", PaymentEndpoints::DateText(query.Int(1))},
                        {idKey, query.Text(2)},
                        {stateKey, query.Text(3)}});
    }
}

}  // namespace

// A missing key, a failed read and a value that is not a whole number all end in `fallback`, so
// callers cannot tell them apart.
std::int64_t PaymentEndpoints::Setting(Database& database, const char* key, std::int64_t fallback)
{
    Statement query = database.Prepare("SELECT value FROM settings WHERE key = ?1");
    query.Bind(1, std::string_view(key));
    if (query.Step() != Statement::Result::Row)
        return fallback;
    auto value = Money::ParseWholeChips(query.Text(0));
    // The test is for the presence of a value, not for its size: a stored "0" gives 0, not the
    // fallback.
    return value ? *value : fallback;
}

std::string PaymentEndpoints::DateText(std::int64_t seconds)
{
    std::time_t time = static_cast<std::time_t>(seconds);
    // localtime_r fills this local struct; plain localtime would hand out shared storage that
    // requests on other threads could overwrite.
    std::tm local{};
    localtime_r(&time, &local);
    // The format gives 19 characters for a four-digit year, well within the 32 with the closing
    // zero.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Reads the enabled methods in their sort order, then drops the sandbox's row when the server does
// not offer it. A failed read skips the filter and goes to ListReply as it is.
Reply PaymentEndpoints::PaymentGateways(const ServerContext& server, Database& database, const Form&)
{
    // The sandbox gateway lets anyone pay for nothing: development only.
    auto rows = LobbyEndpoints::Rows(database,
                                  "SELECT id, name, webview_link, img FROM payment_gateways WHERE enabled = 1 "
                                  "ORDER BY sort_order, id",
                                  [](Statement& row) {
                                      return Reply::Json{{"id", std::to_string(row.Int(0))},
                                                         {"name", row.Text(1)},
                                                         {"webview_link", row.Text(2)},
                                                         {"img", row.Text(3)}};
                                  });
    if (rows && !SandboxGateway::IsOffered(server)) {
        Reply::Json offered = Reply::Json::array();
        // The sandbox is recognised by its page path, not by its name or id, so renaming the row
        // does not bring it back into the list.
        for (auto& row : *rows)
            if (row.value("webview_link", "") != SandboxGateway::kPagePath)
                offered.push_back(std::move(row));
        rows = std::move(offered);
    }
    return LobbyEndpoints::ListReply(server, std::move(rows));
}

// Gives the first enabled code by sort order, with the lower id winning a tie.
Reply PaymentEndpoints::QrAndUpi(const ServerContext& server, Database& database, const Form&)
{
    // The QR picture is a real QR code of the UPI payment address; the
    // stored picture name is kept only should the code not be made.
    auto rows = LobbyEndpoints::Rows(database, "SELECT id, qr_img, upi_id FROM qr_codes WHERE enabled = 1 ORDER BY sort_order, id LIMIT 1",
                     [&server](Statement& row) {
                         std::string upiId = row.Text(2);
                         std::string picture = UpiQr::PictureFor(server, upiId).value_or(row.Text(1));
                         return Reply::Json{{"id", std::to_string(row.Int(0))}, {"qr_img", picture}, {"upi_id", upiId}};
                     });
    // An empty list means that no code is enabled and gets its own refusal; a failed read has no
    // list at all and is left to ListReply.
    if (rows && rows->empty())
        return Reply::Refusal("Manual deposits are not available");
    return LobbyEndpoints::ListReply(server, std::move(rows));
}

// Tells the app how its gateway payment stands and credits it if it is paid but not yet credited.
// Repeating the call is expected: after the first credit the status is no longer one that leads to
// another.
Reply PaymentEndpoints::CheckTransaction(const ServerContext& server, Database& database, const Form& form)
{
    const std::string* tid = form.Find("transaction_id");
    auto token = form.Credential("Bearer");
    // An empty bearer value counts as no token, so it cannot slip past the requireToken rule.
    bool hasToken = token && !token->empty();
    if (!hasToken && server.config.requireToken)
        return Reply::Refusal(Players::kSessionExpired);
    if (!tid || tid->empty())
        return Reply::Refusal("Missing field: transaction_id");
    if (tid->size() > 64)
        return Reply::Refusal("Unknown transaction");

    // The transaction of the session's player, in one read. Without a token
    // (a server that requires none) the transaction's own player is credited.
    Deposits::Record record;
    bool found = false;
    if (hasToken) {
        Statement query = database.Prepare(
            "SELECT deposits.id, deposits.method, deposits.status, deposits.amount, deposits.bonus FROM deposits JOIN sessions "
            "ON sessions.user_id = deposits.user_id WHERE deposits.tid = ?1 AND sessions.token_hash = ?2 "
            "AND sessions.expires_at > ?3");
        // The join ties the transaction to a session that is still valid now, so another player's
        // tid is simply not found. The token is matched by its digest, as that is what the
        // sessions table holds.
        query.Bind(1, std::string_view(*tid)).BindBlob(2, Secrets::Digest(*token)).Bind(3, server.Now());
        auto step = query.Step();
        if (step == Statement::Result::Error)
            return Reply::ServerTrouble();
        found = step == Statement::Result::Row;
        if (found) {
            record.id = query.Int(0);
            record.method = query.Text(1);
            record.status = query.Text(2);
            record.amount = query.Int(3);
            record.bonus = query.Int(4);
        } else {
            // Missed: a dead session, or no such transaction of this player.
            std::int64_t sessionPlayer = 0;
            // The joined read cannot say why it missed, so the session is looked up alone. With a
            // live session the code falls through to "Unknown transaction", which does not reveal
            // whether the tid belongs to someone else.
            auto live = Sessions::Resolve(database, *token, server.Now(), sessionPlayer);
            if (live == Statement::Result::Error)
                return Reply::ServerTrouble();
            if (live == Statement::Result::Done)
                return Reply::Refusal(Players::kSessionExpired);
        }
    } else {
        found = Deposits::ByTid(database, *tid, record);
    }
    // Manual deposits have a tid too, their UTR. Without the method test one of them could reach
    // Credit below before an operator has approved it.
    if (!found || record.method != "gateway")
        return Reply::Refusal("Unknown transaction");
    if (record.status == "Pending")
        return Reply::Refusal("The payment is not complete yet");
    if (record.status == "Failed")
        return Reply::Refusal("The payment was cancelled");
    if (record.status == "Rejected")
        return Reply::Refusal("The payment was rejected");

    // Settled already (by the gateway's notification, or an earlier check):
    // answered without taking the write lock, the same on every check.
    const std::string received = "Payment received: " + Money::FormatHundredths(record.amount + record.bonus)
                               + " chips credited";
    if (record.status == "Paid")
        return Reply::Success(received);
    std::int64_t credited = 0;
    // A transaction marked "Proccessing" comes here. The status was read without a lock, so the
    // gateway's notification may credit it in between; Credit then reports AlreadyDone and the
    // answer matches that for "Paid".
    switch (Deposits::Credit(database, record.id, "gateway payment", server.Now(), &credited)) {
    case Deposits::Outcome::Done:
        return Balances::NameStored(
            Reply::Success("Payment successful: " + Money::FormatHundredths(credited) + " chips added"), database,
            record.userId);
    case Deposits::Outcome::AlreadyDone:
        return Reply::Success(received);
    case Deposits::Outcome::NotAllowed:
    case Deposits::Outcome::Unknown:
        return Reply::Refusal("The payment cannot be credited");
    case Deposits::Outcome::Trouble:
        break;
    }
    return Reply::ServerTrouble();
}

// Records a transfer the player says was made, for an operator to review; no chips are credited
// here. The order matters: form checks, then reads, then the costly picture, and the player's lock
// last, so that it is not held while a picture is decoded.
Reply PaymentEndpoints::ManualDeposit(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "phone");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);

    const std::string* utr = form.Find("utr");
    // The UTR stays text throughout: 22 digits would not fit a 64-bit integer, and leading zeros
    // must survive.
    if (!utr || utr->size() < 10 || utr->size() > 22 || !AllDigits(*utr))
        return Reply::Refusal("Enter the UTR number of the transfer (10 to 22 digits)");
    std::string refusal;
    auto chips = PositiveChips(form, "amount", refusal);
    if (!chips)
        return Reply::Refusal(refusal);
    // Both ends are allowed: with the fallbacks, 100 and 100000 pass while 99 and 100001 are
    // refused. The range test also comes before the multiplication to hundredths, which keeps the
    // product within what the setting permits.
    std::int64_t least = Setting(database, "min_deposit", 100);
    std::int64_t most = Setting(database, "max_deposit", 100000);
    if (*chips < least || *chips > most)
        return Reply::Refusal("Deposits are from " + std::to_string(least) + " to " + std::to_string(most) + " chips");
    if (auto refusal = Protection::MayDeposit(database, player.id, *chips * Money::kHundredthsPerChip, server.Now()))
        return Reply::Refusal(*refusal);
    const Form::FilePart* image = form.File("img");
    if (!image)
        return Reply::Refusal("Attach a screenshot of the payment");

    // The search covers deposits of any player and any state, so a UTR from a rejected deposit
    // cannot be sent in again. It merely saves work; the insert settles a race.
    Statement seen = database.Prepare("SELECT 1 FROM deposits WHERE utr = ?1");
    seen.Bind(1, std::string_view(*utr));
    auto used = seen.Step();
    if (used == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (used == Statement::Result::Row)
        return Reply::Refusal("This UTR number was already submitted");

    // Early word for a player at the cap, before any picture is decoded; the
    // check that counts is the one under the inserting transaction below.
    auto waiting = PendingManual(database, player.id);
    if (!waiting)
        return Reply::ServerTrouble();
    if (*waiting >= kMaxPendingManualDeposits)
        return Reply::Refusal(TooManyPending());

    // The picture is written before its row exists, so from here each early return after a
    // successful Store has to go through `discard`, or the file would be left without a deposit.
    auto stored = ScreenshotFile(server);
    if (!stored)
        return Reply::ServerTrouble();
    // `refusal` is reused for the reason given by Store, both for a picture it will not take and
    // for when it is busy.
    switch (DepositImage::Store(image->content, *stored, refusal)) {
    case DepositImage::Outcome::Stored:
        break;
    case DepositImage::Outcome::Refused:
        return Reply::Refusal(refusal);
    case DepositImage::Outcome::Busy:
        return Reply::Refusal(refusal);
    case DepositImage::Outcome::Trouble:
        return Reply::ServerTrouble();
    }

    std::int64_t now = server.Now();
    // Removes the stored picture and passes the reply through. A failed removal is ignored, since
    // the player's answer does not depend on it.
    auto discard = [&](Reply reply) {
        std::error_code ignored;
        std::filesystem::remove(*stored, ignored);
        return reply;
    };
    // The caps again under the player's lock, so that racing deposits count
    // one another.
    Transaction transaction(database);
    if (!transaction.Began() || !database.LockPlayer(player.id))
        return discard(Reply::ServerTrouble());
    if (auto refusal = Protection::MayDeposit(database, player.id, *chips * Money::kHundredthsPerChip, now))
        return discard(Reply::Refusal(*refusal));
    // Say two deposits wait and two more requests arrive together. Both saw 2 above and went on;
    // the first to get the lock makes it 3, and the second now counts 3 and is refused.
    waiting = PendingManual(database, player.id);
    if (!waiting)
        return discard(Reply::ServerTrouble());
    if (*waiting >= kMaxPendingManualDeposits)
        return discard(Reply::Refusal(TooManyPending()));
    // The UTR fills both tid and utr, so the history can show it as the transaction id. The bonus
    // is not named and takes the column's default.
    Statement insert = database.Prepare(
        "INSERT INTO deposits(user_id, method, tid, utr, amount, image, status, created_at, updated_at) "
        "VALUES(?1, 'manual', ?2, ?2, ?3, ?4, 'Pending', ?5, ?5) ON CONFLICT DO NOTHING");
    insert.Bind(1, player.id).Bind(2, std::string_view(*utr)).Bind(3, *chips * Money::kHundredthsPerChip);
    // Just the file name is stored, not the folder, so rows stay valid if the data folder moves.
    insert.Bind(4, stored->filename().string()).Bind(5, now);
    if (!insert.Run())
        return discard(Reply::ServerTrouble());
    // Another request with the same UTR got in first.
    if (database.Changes() == 0)
        return discard(Reply::Refusal("This UTR number was already submitted"));
    if (!transaction.Commit())
        return discard(Reply::ServerTrouble());
    // The client shows a success toast only for this exact message.
    return Reply::Success("success");
}

// Checks what the player's record can answer at once, then leaves the real decision to
// Withdrawals::Request. The wallet in `player` was read earlier and may have changed since, which
// is why NotEnough is handled again below.
Reply PaymentEndpoints::Withdraw(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "phone");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    if (player.isBounded != 1)
        return Reply::Refusal("Bind your phone number before withdrawing");

    std::string refusal;
    auto chips = PositiveChips(form, "amount", refusal);
    if (!chips)
        return Reply::Refusal(refusal);
    std::int64_t least = Setting(database, "min_withdrawal", 100);
    if (*chips < least)
        return Reply::Refusal("The smallest withdrawal is " + std::to_string(least) + " chips");
    std::int64_t hundredths = *chips * Money::kHundredthsPerChip;
    // Compared with the winnings alone: chips in other wallets do not raise the limit.
    if (hundredths > player.winningWallet)
        return Reply::Refusal("You can withdraw up to " + Money::FormatHundredths(player.winningWallet)
                              + " chips of winnings");
    // Bank details count when name, account and IFSC are all filled in. An account without its
    // IFSC is no destination, but a UPI id by itself is enough.
    bool bank = !player.bankName.empty() && !player.bankAcc.empty() && !player.bankIfsc.empty();
    if (!bank && player.upiId.empty())
        return Reply::Refusal("Add your bank details or UPI id in your profile first");

    switch (Withdrawals::Request(database, player.id, hundredths, server.Now())) {
    case Withdrawals::Outcome::Done:
        return Balances::NameStored(Reply::Success("Withdrawal of " + std::to_string(*chips) + " chips requested"),
                                    database, player.id);
    case Withdrawals::Outcome::AlreadyPending:
        return Reply::Refusal("You already have a withdrawal waiting for review");
    case Withdrawals::Outcome::NotEnough:
        return Reply::Refusal("Not enough winnings to withdraw " + std::to_string(*chips) + " chips");
    // Outcomes not named above are answered as server trouble, so a newly added one would land
    // here too.
    default:
        break;
    }
    return Reply::ServerTrouble();
}

// Amount and bonus appear as one sum, the chips the deposit is worth in total. Sorting by id keeps
// a firm order for rows created within the same second.
Reply PaymentEndpoints::DepositHistory(const ServerContext& server, Database& database, const Form& form)
{
    return History(server, database, form,
                   "SELECT amount + bonus, created_at, tid, status FROM deposits WHERE user_id = ?1 "
                   "ORDER BY id DESC LIMIT 100",
                   "tid", "status");
}

Reply PaymentEndpoints::WithdrawalHistory(const ServerContext& server, Database& database, const Form& form)
{
    // The client reads a withdrawal's state under the key "staus".
    return History(server, database, form,
                   "SELECT amount, created_at, id, status FROM withdrawals WHERE user_id = ?1 "
                   "ORDER BY id DESC LIMIT 100",
                   "id", "staus");
}

}  // namespace gameserver
