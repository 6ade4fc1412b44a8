/*
 * Runs the operator's commands on deposits and withdrawals and turns the outcome into an exit
 * code: 0 for success, 1 for a failed or refused action, 2 for wrong usage. RunAdmin opens and
 * migrates the database before it looks at the area word, then either prints a list or passes one
 * id and a note to Deposits or Withdrawals. Those report whether the change was made, and the code
 * here translates their outcome into a message. Results go to `out`, complaints to `err`.
 */
#include "gameserver/Admin.h"

#include <ctime>
#include <filesystem>

#include "db/Database.h"
#include "db/Schema.h"
#include "payments/Deposits.h"
#include "payments/PaymentEndpoints.h"
#include "payments/Withdrawals.h"
#include "service/ServerSchema.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

constexpr const char* kAdminUsage =
    "usage: gameserver [--config FILE] [--data-dir DIR] admin deposits list [all] | approve ID [NOTE] | reject ID [NOTE]\n"
    "       gameserver [--config FILE] [--data-dir DIR] admin withdrawals list [all] | paid ID [NOTE] | reject ID [NOTE]\n";

std::optional<std::int64_t> ParseId(const std::string& text)
{
    // Eighteen digits, at most 999999999999999999, fit a signed 64-bit number, so stoll cannot
    // throw for range. A sign, a space or a letter fails the digit test.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(text);
}

int ListDeposits(Database& database, bool all, std::FILE* out)
{
    // Columns are read by position below, so a change to the SELECT order must be carried into the
    // Text and Int calls. Without `all`, ?1 is 0 and the status test alone decides.
    Statement query = database.Prepare(
        "SELECT deposits.id, users.phone, method, tid, deposits.amount + deposits.bonus, status, image, deposits.created_at, note "
        "FROM deposits JOIN users ON users.id = deposits.user_id "
        "WHERE ?1 = 1 OR status IN ('Pending', 'Proccessing') ORDER BY deposits.id");
    query.Bind(1, all ? 1 : 0);
    std::fprintf(out, "%-6s %-10s %-8s %-36s %12s %-12s %-19s %s\n", "id", "phone", "method", "tid / utr", "chips",
                 "status", "created", "screenshot / note");
    for (;;) {
        auto step = query.Step();
        // The error text is left on the database for RunAdmin to print. Rows already written stay
        // written, so a list can be cut short and end with code 1.
        if (step == Statement::Result::Error)
            return 1;
        if (step == Statement::Result::Done)
            return 0;
        // The last column joins image and note with a slash only when both are there; either one
        // alone stands by itself.
        std::string extra = query.Text(6);
        if (!query.Text(8).empty())
            extra += (extra.empty() ? "" : " / ") + query.Text(8);
        std::fprintf(out, "%-6lld %-10s %-8s %-36s %12s %-12s %-19s %s\n", static_cast<long long>(query.Int(0)),
                     query.Text(1).c_str(), query.Text(2).c_str(), query.Text(3).c_str(),
                     Money::FormatHundredths(query.Int(4)).c_str(), query.Text(5).c_str(),
                     PaymentEndpoints::DateText(query.Int(7)).c_str(), extra.c_str());
    }
}

int ListWithdrawals(Database& database, bool all, std::FILE* out)
{
    Statement query = database.Prepare(
        "SELECT withdrawals.id, users.phone, amount, status, upi_id, bank_name, bank_acc, bank_ifsc, "
        "withdrawals.created_at, note FROM withdrawals JOIN users ON users.id = withdrawals.user_id "
        "WHERE ?1 = 1 OR status = 'Pending' ORDER BY withdrawals.id");
    query.Bind(1, all ? 1 : 0);
    std::fprintf(out, "%-6s %-10s %12s %-9s %-19s %s\n", "id", "phone", "chips", "status", "created", "pay to / note");
    for (;;) {
        auto step = query.Step();
        if (step == Statement::Result::Error)
            return 1;
        if (step == Statement::Result::Done)
            return 0;
        // An empty bank name is what selects the UPI id; otherwise the bank's name, account and
        // IFSC are joined by spaces.
        std::string payTo = query.Text(5).empty() ? "UPI " + query.Text(4)
                                                  : query.Text(5) + " " + query.Text(6) + " " + query.Text(7);
        if (!query.Text(9).empty())
            payTo += " / " + query.Text(9);
        std::fprintf(out, "%-6lld %-10s %12s %-9s %-19s %s\n", static_cast<long long>(query.Int(0)), query.Text(1).c_str(),
                     Money::FormatHundredths(query.Int(2)).c_str(), query.Text(3).c_str(),
                     PaymentEndpoints::DateText(query.Int(8)).c_str(), payTo.c_str());
    }
}

}  // namespace

int RunAdmin(const ServerConfig& config, const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err)
{
    if (arguments.size() < 2) {
        std::fputs(kAdminUsage, err);
        return 2;
    }
    const std::string& area = arguments[0];
    const std::string& action = arguments[1];
    std::string path = config.DatabaseTarget();
    std::string error;
    auto database = Database::Open(path, error);
    // The config's clock wins when one is set, otherwise the system time is used. One reading
    // serves both the migration and the decision on the payment.
    std::int64_t now = config.nowSeconds ? config.nowSeconds() : static_cast<std::int64_t>(std::time(nullptr));
    if (!database || !Schema::Migrate(*database, ServerSchema::Steps(), now, error)) {
        std::fprintf(err, "gameserver admin: %s\n", error.c_str());
        return 1;
    }
    bool isDeposits = area == "deposits";
    if (!isDeposits && area != "withdrawals") {
        std::fputs(kAdminUsage, err);
        return 2;
    }
    if (action == "list") {
        // A third word other than `all` is ignored and gives the short list.
        bool all = arguments.size() > 2 && arguments[2] == "all";
        int code = isDeposits ? ListDeposits(*database, all, out) : ListWithdrawals(*database, all, out);
        if (code != 0)
            std::fprintf(err, "gameserver admin: %s\n", database->LastError().c_str());
        return code;
    }
    // A missing id and a malformed one are treated alike. This comes after `list`, which takes no
    // id.
    auto id = arguments.size() > 2 ? ParseId(arguments[2]) : std::nullopt;
    if (!id) {
        std::fputs(kAdminUsage, err);
        return 2;
    }
    std::string note;
    // The words after the id become one note: `reject 12 wrong number` passes on "wrong number".
    for (std::size_t i = 3; i < arguments.size(); ++i)
        note += (note.empty() ? "" : " ") + arguments[i];
    if (note.empty())
        note = "by operator";

    // The switches below set one of these two, which picks the closing message: `done` leads to
    // exit code 0, `refused` to 1.
    const char* done = nullptr;
    const char* refused = nullptr;
    if (isDeposits && (action == "approve" || action == "reject")) {
        std::int64_t credited = 0;
        auto outcome = action == "approve" ? Deposits::Credit(*database, *id, note, now, &credited)
                                           : Deposits::Reject(*database, *id, note, now);
        switch (outcome) {
        case Deposits::Outcome::Done: done = action == "approve" ? "credited" : "rejected"; break;
        case Deposits::Outcome::AlreadyDone: refused = "was already decided"; break;
        case Deposits::Outcome::NotAllowed: refused = "cannot be decided in its state"; break;
        case Deposits::Outcome::Unknown: refused = "does not exist"; break;
        case Deposits::Outcome::Trouble: refused = "could not be changed (database trouble)"; break;
        }
        // Approval prints its own line because it also reports the credited amount; the other
        // successes share the message at the end.
        if (done && action == "approve") {
            std::fprintf(out, "deposit %lld credited: %s chips\n", static_cast<long long>(*id),
                         Money::FormatHundredths(credited).c_str());
            return 0;
        }
    } else if (!isDeposits && (action == "paid" || action == "reject")) {
        auto outcome = action == "paid" ? Withdrawals::MarkPaid(*database, *id, note, now)
                                        : Withdrawals::Reject(*database, *id, note, now);
        switch (outcome) {
        case Withdrawals::Outcome::Done: done = action == "paid" ? "marked paid" : "rejected, amount returned"; break;
        case Withdrawals::Outcome::NotPending: refused = "is not pending"; break;
        case Withdrawals::Outcome::Unknown: refused = "does not exist"; break;
        // The default also leaves `refused` set for an outcome added later, which matters because
        // the final message prints it as a string.
        default: refused = "could not be changed (database trouble)"; break;
        }
    } else {
        // This also catches an action that belongs to the other area, such as `deposits paid 5`.
        std::fputs(kAdminUsage, err);
        return 2;
    }
    const char* what = isDeposits ? "deposit" : "withdrawal";
    if (done) {
        std::fprintf(out, "%s %lld %s\n", what, static_cast<long long>(*id), done);
        return 0;
    }
    std::fprintf(err, "gameserver admin: %s %lld %s\n", what, static_cast<long long>(*id), refused);
    return 1;
}

}  // namespace gameserver
