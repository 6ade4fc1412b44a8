/*
 * Serves the operator's password-protected review page, where pending deposits and withdrawals are
 * listed and decided, and the screenshots shown in that list. Serve takes a request through fixed
 * stages: password sign-in, session lookup, the form token, then logout or a decision, and finally
 * the lists. A session is a random token kept in the browser's cookie, while the database holds
 * only its digest and expiry; the form token is derived from the same session token, so it needs
 * no storage. Decisions go through Deposits and Withdrawals, and replies leave through Guarded.
 */
#include "payments/OperatorPage.h"

#include <filesystem>
#include <fstream>

#include "accounts/LoginThrottle.h"
#include "base/Secrets.h"
#include "base/ServerContext.h"
#include "db/Database.h"
#include "http/Form.h"
#include "payments/Deposits.h"
#include "http/HtmlPage.h"
#include "payments/PaymentEndpoints.h"
#include "payments/Withdrawals.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

constexpr const char* kBanner = "OPERATOR REVIEW";

// A stored screenshot's name is ours: 32 hexadecimal digits and ".png".
bool IsScreenshotName(const std::string& name)
{
    // The length is 32 + 4 = 36. The first character outside the hex set must be at index 32,
    // which is the dot of ".png", so the 32 before it are all lowercase hex digits. Such a name
    // can hold no slash, which matters because Screenshot joins it to a directory.
    return name.size() == 36 && name.ends_with(".png")
        && name.find_first_not_of("0123456789abcdef") == 32;
}

// The link carries the deposit's id, not the file name; Screenshot looks the name up again. A
// deposit without a well-formed name shows a dash.
std::string ScreenshotCell(const ServerContext& server, std::int64_t id, const std::string& image)
{
    if (!IsScreenshotName(image))
        return "&mdash;";
    std::string address = HtmlPage::Escape(server.baseAddress) + OperatorPage::kScreenshotPath + "?id=" + std::to_string(id);
    return "<a href=\"" + address + "\" target=\"_blank\" rel=\"noopener\"><img src=\"" + address
         + "\" alt=\"screenshot of deposit " + std::to_string(id)
         + "\" style=\"max-width:160px;max-height:160px;display:block\"></a>";
}

Reply Page(const std::string& body, int status = 200)
{
    return Reply::Page(HtmlPage::Document("Operator review", kBanner, body), status);
}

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

// A form of one decision: the form's token, a note and the buttons.
std::string DecisionForm(const ServerContext& server, const std::string& csrf, const std::string& kind, std::int64_t id,
                         const char* yes, const char* yesAction, const char* no)
{
    // For kind "deposit" and id 12 the buttons send "approve-deposit:12" or "reject-deposit:12",
    // which Decide takes apart. The accepting action is passed in whole because withdrawals use
    // "paid-withdrawal" instead. The csrf value goes in unescaped, as it is plain hex from
    // CsrfFor.
    std::string value = std::to_string(id);
    return "<form method=\"post\" action=\"" + HtmlPage::Escape(server.baseAddress) + OperatorPage::kPath
         + "\"><input type=\"hidden\" name=\"csrf\" value=\"" + csrf + "\">"
         + "<input name=\"note\" placeholder=\"note\" size=\"14\"> "
         + "<button class=\"ok\" name=\"do\" value=\"" + yesAction + ":" + value + "\">" + yes + "</button> "
         + "<button class=\"no\" name=\"do\" value=\"reject-" + kind + ":" + value + "\">" + no + "</button></form>";
}

// Builds both tables afresh from the database. An error in the middle of either query drops the
// half-built page, so the operator never sees a shortened list that looks complete.
Reply Lists(const ServerContext& server, Database& database, const std::string& csrf, const std::string& message)
{
    std::string body = "<h1>Pending requests</h1>";
    if (!message.empty())
        body += "<p>" + HtmlPage::Escape(message) + "</p>";
    body += "<h2>Deposits</h2><table><tr><th>#</th><th>Phone</th><th>Method</th><th>Transaction / UTR</th>"
            "<th>Chips</th><th>State</th><th>Sent</th><th>Screenshot</th><th></th></tr>";
    // The sum of amount and bonus is the figure Credit would add to the wallet, so the operator
    // approves the full effect.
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
        // Column numbers follow the SELECT above. Text columns are escaped before they enter the
        // page, and a column added to the query must be too.
        body += "<tr><td>" + std::to_string(deposits.Int(0)) + "</td><td>" + HtmlPage::Escape(deposits.Text(1))
              + "</td><td>" + HtmlPage::Escape(deposits.Text(2)) + "</td><td>" + HtmlPage::Escape(deposits.Text(3))
              + "</td><td>" + Money::FormatHundredths(deposits.Int(4)) + "</td><td>" + HtmlPage::Escape(deposits.Text(5))
              + "</td><td>" + PaymentEndpoints::DateText(deposits.Int(6)) + "</td><td>"
              + ScreenshotCell(server, deposits.Int(0), deposits.Text(7)) + "</td><td>"
              + DecisionForm(server, csrf, "deposit", deposits.Int(0), "Approve", "approve-deposit", "Reject")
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
        // An empty bank name marks a UPI withdrawal; otherwise the bank's name, account and IFSC
        // are joined with spaces. The result is escaped as a whole below.
        std::string payTo = withdrawals.Text(4).empty()
                              ? "UPI " + withdrawals.Text(3)
                              : withdrawals.Text(4) + " " + withdrawals.Text(5) + " " + withdrawals.Text(6);
        body += "<tr><td>" + std::to_string(withdrawals.Int(0)) + "</td><td>" + HtmlPage::Escape(withdrawals.Text(1))
              + "</td><td>" + Money::FormatHundredths(withdrawals.Int(2)) + "</td><td>" + HtmlPage::Escape(payTo)
              + "</td><td>" + PaymentEndpoints::DateText(withdrawals.Int(7)) + "</td><td>"
              + DecisionForm(server, csrf, "withdrawal", withdrawals.Int(0), "Paid", "paid-withdrawal", "Reject")
              + "</td></tr>";
    }
    body += "</table><form method=\"post\" action=\"" + HtmlPage::Escape(server.baseAddress) + OperatorPage::kPath
          + "\"><input type=\"hidden\" name=\"csrf\" value=\"" + csrf
          + "\"><p><button name=\"logout\" value=\"1\">Log out</button></p></form>";
    return Page(body);
}

// Runs "<action>:<id>"; the outcome for the page.
std::string Decide(const ServerContext& server, Database& database, const std::string& what, const std::string& note)
{
    auto colon = what.find(':');
    // Without a colon, substr takes the whole text as the action, but digits is then empty and the
    // request is refused below.
    std::string action = what.substr(0, colon);
    std::string digits = colon == std::string::npos ? std::string() : what.substr(colon + 1);
    // Eighteen digits give at most 999999999999999999, which fits in 64 bits, so stoll cannot
    // overflow and throw. Signs and spaces are refused as non-digits.
    if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos)
        return "Unknown request";
    std::int64_t id = std::stoll(digits);
    // An empty note is replaced, so the deposit and its ledger row still say who decided.
    std::string reason = note.empty() ? "by operator" : note;
    std::int64_t now = server.Now();
    // The caller supplies only the wording for success; Trouble leaves the switch and gets the
    // general text after it.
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
    auto withdrawalText = [&](Withdrawals::Outcome outcome, const char* done) -> std::string {
        switch (outcome) {
        case Withdrawals::Outcome::Done: return "Withdrawal " + digits + " " + done;
        case Withdrawals::Outcome::NotPending: return "Withdrawal " + digits + " is not pending";
        case Withdrawals::Outcome::Unknown: return "Withdrawal " + digits + " does not exist";
        default: break;
        }
        return "Withdrawal " + digits + " could not be changed";
    };
    // gatewayConfirmed stays false here. A gateway deposit that is still 'Pending' appears in the
    // list, yet approving it answers "cannot be decided in its state"; rejecting it works.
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

// The page must never be framed, cached or kept in history with its lists.
Reply Guarded(Reply reply)
{
    // Older browsers know only X-Frame-Options, newer ones follow frame-ancestors, so both are
    // sent.
    reply.WithHeader("X-Frame-Options", "DENY")
        .WithHeader("Content-Security-Policy", "frame-ancestors 'none'")
        .WithHeader("Cache-Control", "no-store");
    return reply;
}

// The cookie's path: the base address's own path and the page's.
std::string CookiePath(const ServerContext& server)
{
    // The search for the first slash starts after "://", so the scheme's own slashes are skipped.
    // A base address whose path is /game/ gives /game/ followed by kPath, and one without a path
    // gives / followed by kPath. Browsers send the cookie only to this path and those below it, so
    // the screenshot address has to lie there for its session check to succeed.
    std::string_view base = server.baseAddress;
    auto scheme = base.find("://");
    auto slash = base.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
    std::string path = slash == std::string_view::npos ? "/" : std::string(base.substr(slash));
    return path + OperatorPage::kPath;
}

std::string SessionCookie(const ServerContext& server, const std::string& value, std::int64_t maxAge)
{
    // Logout passes an empty value with a maxAge of 0, which makes the browser drop the cookie.
    // Name and path must be the same as at sign-in, or the old cookie would stay.
    std::string cookie = std::string(OperatorPage::kCookie) + "=" + value + "; Path=" + CookiePath(server)
                       + "; Max-Age=" + std::to_string(maxAge) + "; HttpOnly; SameSite=Strict";
    // Set only for https, because browsers do not return a Secure cookie over plain http.
    if (server.baseAddress.starts_with("https://"))
        cookie += "; Secure";
    return cookie;
}

// The session token of the request's cookie, when it has a well-formed one.
std::optional<std::string> CookieToken(const Form& form)
{
    const std::string* header = form.Header("cookie");
    if (!header)
        return std::nullopt;
    std::string_view rest = *header;
    // The equals sign is part of the compared text, so a cookie whose name merely begins with ours
    // does not match.
    const std::string name = std::string(OperatorPage::kCookie) + "=";
    while (!rest.empty()) {
        // For the last pair there is no semicolon: end is npos, substr takes all that is left, and
        // the loop stops after it.
        auto end = rest.find(';');
        std::string_view pair = rest.substr(0, end);
        while (!pair.empty() && pair.front() == ' ')
            pair.remove_prefix(1);
        if (pair.starts_with(name)) {
            std::string token(pair.substr(name.size()));
            // The first cookie of our name decides. If its value is not 64 lowercase hex digits,
            // later ones are not tried and the request counts as having no session.
            if (token.size() == 64 && token.find_first_not_of("0123456789abcdef") == std::string::npos)
                return token;
            return std::nullopt;
        }
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return std::nullopt;
}

// The token each decision form carries: bound to the session, unknown to
// any other site.
std::string CsrfFor(const std::string& token) { return Secrets::HmacSha256Hex(token, "operator-csrf"); }

// None covers a missing, malformed, unknown or expired token alike and leads to the login form.
// Trouble is kept apart so a database error is not shown as an ended session.
enum class Session { Live, None, Trouble };

Session FindSession(const ServerContext& server, Database& database, const Form& form, std::string& token)
{
    auto cookie = CookieToken(form);
    if (!cookie)
        return Session::None;
    Statement live = database.Prepare("SELECT 1 FROM operator_sessions WHERE token_hash = ?1 AND expires_at > ?2");
    // The lookup goes by digest, since the token itself is not stored. A session ends at the very
    // second of expires_at, which agrees with the "<=" in SignIn's pruning.
    live.BindBlob(1, Secrets::Digest(*cookie)).Bind(2, server.Now());
    auto found = live.Step();
    if (found == Statement::Result::Error)
        return Session::Trouble;
    if (found == Statement::Result::Done)
        return Session::None;
    // Filled in only for a live session, so callers may derive the form token from it only after
    // Session::Live.
    token = *cookie;
    return Session::Live;
}

Reply SignIn(const ServerContext& server, Database& database, const Form& form, const std::string& typed)
{
    std::int64_t now = server.Now();
    // The wait is checked before the password, so while it runs even the right password gets 429.
    // An empty result means the throttle could not be read, and sign-in stops there rather than
    // going on without it.
    auto wait = LoginThrottle::WaitFor(database, OperatorPage::kThrottleSubject, form.Peer(), now);
    if (!wait)
        return Reply::ServerTrouble();
    if (*wait > 0)
        return LoginForm(server, LoginThrottle::WaitMessage(*wait), 429);
    if (!Secrets::EqualInConstantTime(typed, server.config.operatorPassword)) {
        // The failure must be recorded before the answer goes out; if that fails, the reply is
        // ServerTrouble and does not say whether the password was right.
        if (!LoginThrottle::RecordFailure(database, server.config, OperatorPage::kThrottleSubject, form.Peer(), now))
            return Reply::ServerTrouble();
        return LoginForm(server, "Wrong password", 403);
    }
    if (!LoginThrottle::RecordSuccess(database, OperatorPage::kThrottleSubject))
        return Reply::ServerTrouble();
    std::string token = Secrets::NewToken();
    Statement open = database.Prepare("INSERT INTO operator_sessions(token_hash, expires_at) VALUES(?1, ?2)");
    open.BindBlob(1, Secrets::Digest(token)).Bind(2, now + OperatorPage::kSessionSeconds);
    Statement prune = database.Prepare("DELETE FROM operator_sessions WHERE expires_at <= ?1");
    prune.Bind(1, now);
    // Expired sessions are cleared at each sign-in, before the new row goes in. Should the insert
    // then fail, no cookie is sent.
    if (!prune.Run() || !open.Run())
        return Reply::ServerTrouble();
    // The browser has no cookie yet, so the form token is derived from the new token directly. The
    // cookie is added even if Lists ended in ServerTrouble, because the session row already
    // exists.
    Reply lists = Lists(server, database, CsrfFor(token), "");
    lists.WithHeader("Set-Cookie", SessionCookie(server, token, OperatorPage::kSessionSeconds));
    return lists;
}

Reply Serve(const ServerContext& server, Database& database, const Form& form)
{
    // An empty operator password switches the page off. This must come before sign-in, where an
    // empty typed password would otherwise be compared with the empty setting.
    if (server.config.operatorPassword.empty())
        return Reply::Page(HtmlPage::Document("Operator review", kBanner, "<h1>The operator page is off</h1>"), 404);
    bool isPost = form.Method() == "POST";
    // Secrets are read from a POST body only, never from the address.
    if (isPost) {
        // A password field takes precedence over everything else in the POST, so signing in again
        // works whether or not a session is live.
        if (const std::string* typed = form.Find("password"))
            return SignIn(server, database, form, *typed);
    }
    std::string token;
    switch (FindSession(server, database, form, token)) {
    case Session::Trouble:
        return Reply::ServerTrouble();
    case Session::None:
        // A decision or logout sent after the session ended gets an explanation and 403, and
        // nothing is carried out; any other request gets the plain form.
        if (isPost && (form.Find("do") || form.Find("logout")))
            return LoginForm(server, "The operator session has ended; enter the password again", 403);
        return LoginForm(server);
    case Session::Live:
        break;
    }
    std::string csrf = CsrfFor(token);
    // Requests other than POST only show the lists, so following a link can never decide anything.
    if (!isPost)
        return Lists(server, database, csrf, "");
    const std::string* sent = form.Find("csrf");
    // This one check stands before both logout and decisions; any new action belongs after it.
    if (!sent || !Secrets::EqualInConstantTime(*sent, csrf))
        return Page("<h1>Request refused</h1><p>The form was not sent from this page; nothing was changed.</p>"
                    "<p><a href=\"" + HtmlPage::Escape(server.baseAddress) + OperatorPage::kPath
                        + "\">Back to the pending requests</a></p>",
                    403);
    if (form.Find("logout")) {
        // Deleting the row is what ends the session: a copy of the cookie kept elsewhere stops
        // working too. The cookie is cleared only once that has succeeded.
        Statement end = database.Prepare("DELETE FROM operator_sessions WHERE token_hash = ?1");
        end.BindBlob(1, Secrets::Digest(token));
        if (!end.Run())
            return Reply::ServerTrouble();
        Reply signIn = LoginForm(server, "Logged out");
        signIn.WithHeader("Set-Cookie", SessionCookie(server, "", 0));
        return signIn;
    }
    std::string message;
    // Reached only when the form is not a logout. Without a "do" field nothing is decided and the
    // lists are simply shown.
    if (const std::string* what = form.Find("do")) {
        const std::string* note = form.Find("note");
        message = Decide(server, database, *what, note ? *note : std::string());
    }
    // Queried after the decision, so a request just settled is already gone from the table.
    return Lists(server, database, csrf, message);
}

}  // namespace

Reply OperatorPage::Handle(const ServerContext& server, Database& database, const Form& form)
{
    return Guarded(Serve(server, database, form));
}

// Sends one deposit's picture under the same session rule as the page, but answers with refusals
// instead of a login form. No form token is asked for, since nothing is changed.
Reply OperatorPage::Screenshot(const ServerContext& server, Database& database, const Form& form)
{
    if (server.config.operatorPassword.empty())
        return Guarded(Reply::Refusal("The operator page is off", 404));
    std::string token;
    switch (FindSession(server, database, form, token)) {
    case Session::Trouble:
        return Guarded(Reply::ServerTrouble());
    case Session::None:
        return Guarded(Reply::Refusal("Log in on the operator page first", 403));
    case Session::Live:
        break;
    }
    const std::string* id = form.Find("id");
    // The same digit rule as in Decide, so stoll below gets a number that fits.
    if (!id || id->empty() || id->size() > 18 || id->find_first_not_of("0123456789") != std::string::npos)
        return Guarded(Reply::Refusal("No such screenshot", 404));
    Statement query = database.Prepare("SELECT image FROM deposits WHERE id = ?1");
    query.Bind(1, std::stoll(*id));
    auto step = query.Step();
    if (step == Statement::Result::Error)
        return Guarded(Reply::ServerTrouble());
    // A deposit that does not exist leaves the name empty, which IsScreenshotName refuses; it is
    // answered like a deposit without a screenshot.
    std::string name = step == Statement::Result::Row ? query.Text(0) : std::string();
    if (!IsScreenshotName(name))
        return Guarded(Reply::Refusal("No such screenshot", 404));
    std::ifstream in(std::filesystem::path(server.config.dataDir) / "deposits" / name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set without end-of-file and is refused
    // here; an existing but empty one is caught by the next check.
    if (!in.good() && !in.eof())
        return Guarded(Reply::Refusal("No such screenshot", 404));
    if (bytes.empty())
        return Guarded(Reply::Refusal("No such screenshot", 404));
    return Guarded(Reply::File(std::move(bytes), "image/png"));
}

}  // namespace gameserver
