/*
 * Serves the operator's page, where pending deposits and withdrawals are listed and decided.
 * Handle either opens a session from a password or checks the token sent with a form, lets Decide
 * carry out the pressed button, and answers with the lists as they stand afterwards. The token
 * travels in a hidden field of each row's form, while the database holds only its digest. Button
 * values are the contract between DecisionForm and Decide.
 */
#include "payments/OperatorPage.h"

#include "base/Secrets.h"
#include "base/ServerContext.h"
#include "db/Database.h"
#include "http/Form.h"
#include "payments/Deposits.h"
#include "payments/HtmlPage.h"
#include "payments/PaymentEndpoints.h"
#include "payments/Withdrawals.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

constexpr const char* kBanner = "OPERATOR REVIEW";

Reply Page(const std::string& body, int status = 200)
{
    return Reply::Page(HtmlPage::Document("Operator review", kBanner, body), status);
}

// The message is optional and escaped here, so callers pass plain text. Callers that refuse
// something pass 403; a first visit gets 200.
Reply LoginForm(const ServerContext& server, const std::string& message = {}, int status = 200)
{
    std::string body = "<h1>Operator review</h1>";
    if (!message.empty())
        body += "<p class=\"no\">" + HtmlPage::Escape(message) + "</p>";
    body += "<form method=\"post\" action=\"" + HtmlPage::Escape(server.baseAddress) + OperatorPage::kPath
          + "\"><p><input type=\"password\" name=\"password\" placeholder=\"Operator password\" autofocus></p>"
            "<p><button class=\"ok\" type=\"submit\">Show pending requests</button></p></form>";
    return Page(body, status);
}

// A form of one decision: the session token, a note and the buttons.
std::string DecisionForm(const ServerContext& server, const std::string& token, const std::string& kind, std::int64_t id,
                         const char* yes, const char* yesAction, const char* no)
{
    // A browser sends only the button that was pressed, so one form carries both choices: for
    // deposit 12, do is "approve-deposit:12" or "reject-deposit:12". The kind has to match the
    // action names in Decide. The token goes in unescaped, as Handle accepts only hex digits from
    // a request.
    std::string value = std::to_string(id);
    return "<form method=\"post\" action=\"" + HtmlPage::Escape(server.baseAddress) + OperatorPage::kPath
         + "\"><input type=\"hidden\" name=\"token\" value=\"" + token + "\">"
         + "<input name=\"note\" placeholder=\"note\" size=\"14\"> "
         + "<button class=\"ok\" name=\"do\" value=\"" + yesAction + ":" + value + "\">" + yes + "</button> "
         + "<button class=\"no\" name=\"do\" value=\"reject-" + kind + ":" + value + "\">" + no + "</button></form>";
}

// The page is built in full before anything is returned, so a database error halfway gives an
// error reply and not a shortened list.
Reply Lists(const ServerContext& server, Database& database, const std::string& token, const std::string& message)
{
    std::string body = "<h1>Pending requests</h1>";
    if (!message.empty())
        body += "<p>" + HtmlPage::Escape(message) + "</p>";
    body += "<h2>Deposits</h2><table><tr><th>#</th><th>Phone</th><th>Method</th><th>Transaction / UTR</th>"
            "<th>Chips</th><th>State</th><th>Sent</th><th>Screenshot</th><th></th></tr>";
    // Both open states are listed, including gateway deposits still Pending, for which Approve
    // answers that they cannot be decided in their state. The join leaves out a deposit whose user
    // row is missing.
    Statement deposits = database.Prepare(
        "SELECT deposits.id, users.phone, method, tid, deposits.amount + deposits.bonus, status, deposits.created_at, image "
        "FROM deposits JOIN users ON users.id = deposits.user_id WHERE status IN ('Pending', 'Proccessing') "
        "ORDER BY deposits.id");
    for (;;) {
        auto step = deposits.Step();
        if (step == Statement::Result::Error)
            return Reply::ServerTrouble();
        if (step == Statement::Result::Done)
            break;
        // Indexes follow the SELECT above. Text columns are escaped because they go straight into
        // markup.
        body += "<tr><td>" + std::to_string(deposits.Int(0)) + "</td><td>" + HtmlPage::Escape(deposits.Text(1))
              + "</td><td>" + HtmlPage::Escape(deposits.Text(2)) + "</td><td>" + HtmlPage::Escape(deposits.Text(3))
              + "</td><td>" + Money::FormatHundredths(deposits.Int(4)) + "</td><td>" + HtmlPage::Escape(deposits.Text(5))
              + "</td><td>" + PaymentEndpoints::DateText(deposits.Int(6)) + "</td><td>"
              + HtmlPage::Escape(deposits.Text(7)) + "</td><td>"
              + DecisionForm(server, token, "deposit", deposits.Int(0), "Approve", "approve-deposit", "Reject")
              + "</td></tr>";
    }
    body += "</table><h2>Withdrawals</h2><table><tr><th>#</th><th>Phone</th><th>Chips</th><th>Pay to</th>"
            "<th>Asked</th><th></th></tr>";
    Statement withdrawals = database.Prepare(
        "SELECT withdrawals.id, users.phone, amount, upi_id, bank_name, bank_acc, bank_ifsc, withdrawals.created_at "
        "FROM withdrawals JOIN users ON users.id = withdrawals.user_id WHERE status = 'Pending' ORDER BY withdrawals.id");
    for (;;) {
        auto step = withdrawals.Step();
        if (step == Statement::Result::Error)
            return Reply::ServerTrouble();
        if (step == Statement::Result::Done)
            break;
        // An empty bank name marks a UPI payout; otherwise bank name, account and code are joined
        // by spaces. The result is escaped below as one text.
        std::string payTo = withdrawals.Text(4).empty()
                              ? "UPI " + withdrawals.Text(3)
                              : withdrawals.Text(4) + " " + withdrawals.Text(5) + " " + withdrawals.Text(6);
        body += "<tr><td>" + std::to_string(withdrawals.Int(0)) + "</td><td>" + HtmlPage::Escape(withdrawals.Text(1))
              + "</td><td>" + Money::FormatHundredths(withdrawals.Int(2)) + "</td><td>" + HtmlPage::Escape(payTo)
              + "</td><td>" + PaymentEndpoints::DateText(withdrawals.Int(7)) + "</td><td>"
              + DecisionForm(server, token, "withdrawal", withdrawals.Int(0), "Paid", "paid-withdrawal", "Reject")
              + "</td></tr>";
    }
    body += "</table><p class=\"note\">Screenshots are kept in the server's deposits folder.</p>";
    return Page(body);
}

// Runs "<action>:<id>"; the outcome for the page.
std::string Decide(const ServerContext& server, Database& database, const std::string& what, const std::string& note)
{
    // Without a colon, action takes the whole text and digits stays empty, which the next check
    // turns into "Unknown request".
    auto colon = what.find(':');
    std::string action = what.substr(0, colon);
    std::string digits = colon == std::string::npos ? std::string() : what.substr(colon + 1);
    // At most 18 digits keeps the number below the 64-bit limit of 9223372036854775807, so stoll
    // cannot throw; signs and spaces are refused too.
    if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos)
        return "Unknown request";
    std::int64_t id = std::stoll(digits);
    // A decision without a note still leaves a reason on record.
    std::string reason = note.empty() ? "by operator" : note;
    std::int64_t now = server.Now();
    // Trouble leaves the switch and reaches the last return. AlreadyDone depends on the button:
    // Credit gives it for a Paid deposit, Reject for a rejected one.
    auto depositText = [&](Deposits::Outcome outcome, const char* done) -> std::string {
        switch (outcome) {
        case Deposits::Outcome::Done: return "Deposit " + digits + " " + done;
        case Deposits::Outcome::AlreadyDone: return "Deposit " + digits + " was already decided";
        case Deposits::Outcome::NotAllowed: return "Deposit " + digits + " cannot be decided in its state";
        case Deposits::Outcome::Unknown: return "Deposit " + digits + " does not exist";
        case Deposits::Outcome::Trouble: break;
        }
        return "Deposit " + digits + " could not be changed";
    };
    // Outcomes not named here share the general failure text through the default.
    auto withdrawalText = [&](Withdrawals::Outcome outcome, const char* done) -> std::string {
        switch (outcome) {
        case Withdrawals::Outcome::Done: return "Withdrawal " + digits + " " + done;
        case Withdrawals::Outcome::NotPending: return "Withdrawal " + digits + " is not pending";
        case Withdrawals::Outcome::Unknown: return "Withdrawal " + digits + " does not exist";
        default: break;
        }
        return "Withdrawal " + digits + " could not be changed";
    };
    if (action == "approve-deposit")
        return depositText(Deposits::Credit(database, id, reason, now), "credited");
    if (action == "reject-deposit")
        return depositText(Deposits::Reject(database, id, reason, now), "rejected");
    if (action == "paid-withdrawal")
        return withdrawalText(Withdrawals::MarkPaid(database, id, reason, now), "marked paid");
    if (action == "reject-withdrawal")
        return withdrawalText(Withdrawals::Reject(database, id, reason, now), "rejected, amount returned");
    return "Unknown request";
}

}  // namespace

// A password in the form takes precedence over a token, and a login request shows the lists
// without running any decision sent with it.
Reply OperatorPage::Handle(const ServerContext& server, Database& database, const Form& form)
{
    const std::string& password = server.config.operatorPassword;
    // An empty configured password switches the page off. This has to come before the comparison
    // below, which an empty typed password would otherwise match.
    if (password.empty())
        return Reply::Page(HtmlPage::Document("Operator review", kBanner, "<h1>The operator page is off</h1>"), 404);
    std::int64_t now = server.Now();

    if (const std::string* typed = form.Find("password")) {
        // The time this comparison takes does not tell how much of the password was right.
        if (!Secrets::EqualInConstantTime(*typed, password))
            return LoginForm(server, "Wrong password", 403);
        std::string token = Secrets::NewToken();
        Statement open = database.Prepare("INSERT INTO operator_sessions(token_hash, expires_at) VALUES(?1, ?2)");
        // Only the digest is stored, so the table alone does not yield a usable token. The end
        // time is fixed at login and later requests do not extend it.
        open.BindBlob(1, Secrets::Digest(token)).Bind(2, now + kSessionSeconds);
        // Each login clears out ended sessions. The condition is the exact opposite of the one
        // used to find a live session, so no live row is removed.
        Statement prune = database.Prepare("DELETE FROM operator_sessions WHERE expires_at <= ?1");
        prune.Bind(1, now);
        if (!prune.Run() || !open.Run())
            return Reply::ServerTrouble();
        return Lists(server, database, token, "");
    }

    const std::string* token = form.Find("token");
    // Checks the shape before any lookup, and also ensures that the token can be written back into
    // the forms unescaped. A missing or malformed token just shows the login form.
    if (!token || token->size() != 64 || token->find_first_not_of("0123456789abcdef") != std::string::npos)
        return LoginForm(server);
    Statement live = database.Prepare("SELECT 1 FROM operator_sessions WHERE token_hash = ?1 AND expires_at > ?2");
    live.BindBlob(1, Secrets::Digest(*token)).Bind(2, now);
    auto found = live.Step();
    if (found == Statement::Result::Error)
        return Reply::ServerTrouble();
    // No row covers both an unknown token and one past its end; the operator sees the same message
    // for each.
    if (found == Statement::Result::Done)
        return LoginForm(server, "The operator session has ended; enter the password again", 403);

    std::string message;
    // The decision runs before the lists are read, so a decided request is already gone from the
    // page that reports it. A form without "do" only refreshes the lists.
    if (const std::string* what = form.Find("do")) {
        const std::string* note = form.Find("note");
        message = Decide(server, database, *what, note ? *note : std::string());
    }
    return Lists(server, database, *token, message);
}

}  // namespace gameserver
