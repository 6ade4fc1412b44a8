/*
 * Plays the part of a payment gateway for development: it shows a payment page, takes the press of
 * Pay or Cancel and sends the browser back to the app. The deposits row is the state these steps
 * share. Page opens it as Pending, and Finish moves it on to "Proccessing" or "Failed" with an
 * update that works from Pending alone, so the first button pressed wins. Pay then notifies the
 * merchant's side once its transaction is committed; no chips are credited by the code here.
 */
#include "payments/SandboxGateway.h"

#include "base/ServerContext.h"
#include "db/Database.h"
#include "http/Form.h"
#include "payments/Deposits.h"
#include "payments/GatewayNotify.h"
#include "http/HtmlPage.h"
#include "protection/Protection.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

// Page, Problem and Return build their pages through this, so the banner about test payments
// stands on each of them. `body` and `head` are inserted as markup, so callers escape their values
// first.
std::string Document(const std::string& title, const std::string& body, const std::string& head = {})
{
    return HtmlPage::Document(title, "SANDBOX GATEWAY \u2014 TEST PAYMENTS ONLY, NO REAL MONEY", body, head);
}

// Escapes the text itself, so callers pass plain words, including refusals from Protection.
Reply Problem(const std::string& text, int status = 400)
{
    return Reply::Page(Document("Sandbox gateway", "<h1>Payment not possible</h1><p>" + HtmlPage::Escape(text)
                                                       + "</p>"),
                       status);
}

// The page that hands the browser back to the app.
Reply Return(const std::string& tid, const char* outcome, const std::string& text)
{
    // The tid is percent-encoded as a query value; `outcome` is a fixed word from this code and
    // needs no encoding.
    std::string link = "tablestakes:payment?status=" + std::string(outcome) + "&transaction_id=" + SandboxGateway::PercentEncode(tid);
    // The link goes into HTML attributes, where its "&" must be escaped. The browser undoes this
    // when it parses the page, so the script reads the plain link back from href.
    std::string escaped = HtmlPage::Escape(link);
    std::string head = "<meta http-equiv=\"refresh\" content=\"1;url=" + escaped + "\">";
    // Three ways back: the script goes at once, the refresh follows after a second if scripts do
    // not run, and the link is there to press. The scheme with its colon is 12 characters, so
    // slice(12) leaves "payment?status=..." to put behind "/play/#". With location.replace the
    // Back button does not lead to this page again.
    std::string body = "<h1>" + HtmlPage::Escape(text) + "</h1><p>Returning to the app&hellip;</p>"
                     + "<p><a id=\"return\" href=\"" + escaped + "\">Open the app</a></p>"
                     // The browser client opens this page in a window named
                     // "tablestakes-web"; its links come back under /play/#.
                     + "<script>var link = document.getElementById('return').href;"
                       "location.replace(window.name === 'tablestakes-web' ? '/play/#' + link.slice(12) : link);</script>";
    return Reply::Page(Document("Sandbox gateway", body, head));
}

std::optional<std::int64_t> IdField(const Form& form, const char* name)
{
    const std::string* raw = form.Find(name);
    // At most 18 digits: the largest, 999999999999999999, fits a 64-bit integer, so stoll cannot
    // throw for overflow, and the digit test rules out its other exception.
    if (!raw || raw->empty() || raw->size() > 18 || raw->find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(*raw);
}

// Moves the page's transaction from Pending to `status`.
Reply Finish(const ServerContext& server, Database& database, const Form& form, const char* status, const char* outcome,
             const char* done)
{
    const std::string* tid = form.Find("transaction_id");
    if (!tid || !SandboxGateway::IsTransactionId(*tid))
        return Problem("The transaction id is not valid.");
    Statement update = database.Prepare(
        "UPDATE deposits SET status = ?2, updated_at = ?3 WHERE tid = ?1 AND method = 'gateway' AND status = 'Pending'");
    // The condition on Pending makes check and change one step. If Pay and Cancel arrive together,
    // one update changes a row and the other changes none.
    update.Bind(1, std::string_view(*tid)).Bind(2, std::string_view(status)).Bind(3, server.Now());
    if (!update.Run())
        return Reply::ServerTrouble();
    if (database.Changes() == 1)
        return Return(*tid, outcome, done);
    // No row changed: either the transaction does not exist, or it has left Pending. Reading it
    // tells the two apart.
    Deposits::Record record;
    if (!Deposits::ByTid(database, *tid, record) || record.method != "gateway")
        return Problem("This transaction is unknown.", 404);
    // A second press (or the other button) after the first: report the state.
    bool paid = record.status == "Proccessing" || record.status == "Paid";
    return Return(*tid, paid ? "paid" : "cancelled", paid ? "This payment was already made" : "This payment was cancelled");
}

}  // namespace

// Letters, digits, "-", "_", "." and the characters in `alsoKept` stay; other bytes become "%" and
// two capital hex digits. A space, byte 0x20, gives "%20", and a two-byte UTF-8 letter gives two
// such groups.
std::string SandboxGateway::PercentEncode(std::string_view text, std::string_view alsoKept)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: as a signed char, one above 127 would be negative and c >> 4
    // would index in front of the hex table.
    for (unsigned char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
                  || c == '.' || alsoKept.find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Accepts the 36-character UUID form with lowercase hex digits and hyphens at positions 8, 13, 18
// and 23. A manual deposit's tid has at most 22 digits, so it cannot pass for one of these.
bool SandboxGateway::IsTransactionId(std::string_view text)
{
    if (text.size() != 36)
        return false;
    bool nonZero = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) {
            // Notes whether a digit other than 0 occurs; the all-zero id is refused, as clients
            // that failed to make an id could share it.
            nonZero |= c != '0';
        } else {
            return false;
        }
    }
    return nonZero;
}

// Shows the pack and its buttons, and records the transaction as Pending on the first opening.
// Player, pack and tid come from the address, but the amounts are read from the pack's row, so the
// address cannot set a price.
Reply SandboxGateway::Page(const ServerContext& server, Database& database, const Form& form)
{
    if (!IsOffered(server))
        return Problem("The sandbox gateway is not offered by this server.", 404);
    auto userId = IdField(form, "userid");
    auto packId = IdField(form, "chip_id");
    const std::string* tid = form.Find("transaction_id");
    if (!userId || !packId)
        return Problem("The payment address is incomplete: a player and a pack are needed.");
    if (!tid || !IsTransactionId(*tid))
        return Problem("The transaction id is not valid.");

    Statement pack = database.Prepare("SELECT amount, principle FROM shop_chips WHERE id = ?1 AND enabled = 1");
    pack.Bind(1, *packId);
    auto found = pack.Step();
    if (found == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (found == Statement::Result::Done)
        return Problem("This chip pack is not on sale.", 404);
    // The shop lists whole chips; deposits hold hundredths, so both numbers are converted before
    // they are stored or compared.
    std::int64_t amount = pack.Int(0) * Money::kHundredthsPerChip;
    std::int64_t bonus = pack.Int(1) * Money::kHundredthsPerChip;
    Statement player = database.Prepare("SELECT 1 FROM users WHERE id = ?1");
    player.Bind(1, *userId);
    found = player.Step();
    if (found == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (found == Statement::Result::Done)
        return Problem("This player is unknown.", 404);

    // The first opening records the transaction; a reload finds it again.
    std::int64_t now = server.Now();
    {
        // The block ends the transaction before the page is built. The limit is checked on a
        // reload as well, so a page that opened earlier can be refused later.
        Transaction transaction(database);
        if (!transaction.Began() || !database.LockPlayer(*userId))
            return Reply::ServerTrouble();
        if (auto refusal = Protection::MayDeposit(database, *userId, amount, now))
            return Problem(*refusal, 403);
        Statement record = database.Prepare(
            "INSERT INTO deposits(user_id, method, tid, pack_id, amount, bonus, status, created_at, updated_at) "
            "VALUES(?1, 'gateway', ?2, ?3, ?4, ?5, 'Pending', ?6, ?6) ON CONFLICT(tid) DO NOTHING");
        record.Bind(1, *userId).Bind(2, std::string_view(*tid)).Bind(3, *packId).Bind(4, amount).Bind(5, bonus).Bind(6, now);
        if (!record.Run() || !transaction.Commit())
            return Reply::ServerTrouble();
    }
    // The insert may have done nothing because the tid exists, so the row is read back and
    // compared. If another player opens the same tid, the stored userId differs and the answer is
    // 409; a pack whose price has changed since the first opening ends the same way.
    Deposits::Record stored;
    if (!Deposits::ByTid(database, *tid, stored))
        return Reply::ServerTrouble();
    if (stored.method != "gateway" || stored.userId != *userId || stored.amount != amount || stored.bonus != bonus)
        return Problem("This transaction id belongs to another payment.", 409);

    std::string escapedTid = HtmlPage::Escape(*tid);
    std::string body =
        "<h1>Buy chips</h1><dl>"
        "<dt>Pack</dt><dd id=\"amount\">"
        + HtmlPage::Escape(Money::FormatHundredths(amount)) + " chips</dd><dt>Bonus</dt><dd id=\"bonus\">"
        + HtmlPage::Escape(Money::FormatHundredths(bonus)) + " chips</dd><dt>You get</dt><dd class=\"total\" id=\"total\">"
        + HtmlPage::Escape(Money::FormatHundredths(amount + bonus)) + " chips</dd><dt>Player id</dt><dd id=\"player\">"
        + HtmlPage::Escape(std::to_string(*userId)) + "</dd><dt>Transaction</dt><dd id=\"tid\">" + escapedTid + "</dd></dl>";
    // The buttons appear just while the transaction is Pending; a reload after a press shows text
    // instead.
    if (stored.status != "Pending") {
        body += "<p>This transaction is already " + HtmlPage::Escape(stored.status == "Failed" ? "cancelled" : "paid") + ".</p>";
    } else {
        // The forms post to full addresses built on the server's base address, and carry nothing
        // but the tid: player and amount are taken from the stored row.
        std::string base = HtmlPage::Escape(server.baseAddress);
        body += "<div class=\"buttons\">"
                "<form method=\"post\" action=\"" + base + kCancelPath + "\" style=\"flex:1;display:flex\">"
                "<input type=\"hidden\" name=\"transaction_id\" value=\"" + escapedTid + "\">"
                "<button id=\"cancel\" type=\"submit\">Cancel</button></form>"
                "<form method=\"post\" action=\"" + base + kPayPath + "\" style=\"flex:1;display:flex\">"
                "<input type=\"hidden\" name=\"transaction_id\" value=\"" + escapedTid + "\">"
                "<button id=\"pay\" type=\"submit\">Pay " + HtmlPage::Escape(Money::FormatHundredths(amount))
              + "</button></form></div>";
    }
    return Reply::Page(Document("Sandbox gateway: buy chips", body));
}

// Page, Pay and Cancel ask this first, and the list of payment methods uses it too, so the sandbox
// vanishes as a whole outside development mode.
bool SandboxGateway::IsOffered(const ServerContext& server) { return server.config.developmentMode; }

Reply SandboxGateway::Pay(const ServerContext& server, Database& database, const Form& form)
{
    if (!IsOffered(server))
        return Problem("The sandbox gateway is not offered by this server.", 404);
    const std::string* tid = form.Find("transaction_id");
    Deposits::Record record;
    // The limit is checked and the payment made under the player's lock, so
    // racing payments count one another.
    Transaction transaction(database);
    if (!transaction.Began())
        return Reply::ServerTrouble();
    // A tid that is invalid, unknown or already decided skips the lock and the limit and goes to
    // Finish, which words the answer. A second press is therefore told the payment's state and not
    // refused over a limit.
    if (tid && IsTransactionId(*tid) && Deposits::ByTid(database, *tid, record) && record.status == "Pending") {
        if (!database.LockPlayer(record.userId))
            return Reply::ServerTrouble();
        if (auto refusal = Protection::MayDeposit(database, record.userId, record.amount, server.Now()))
            return Problem(*refusal, 403);
    }
    // The row was read before the lock was taken, so its status may be stale by now; the Pending
    // condition in Finish's update is what decides.
    Reply page = Finish(server, database, form, "Proccessing", "paid", "Payment made");
    // Pages with a status under 500 are committed, refusals included, which changed nothing. If
    // the commit fails, the player must not see "Payment made".
    if (page.HttpStatus() < 500 && !transaction.Commit())
        return Reply::ServerTrouble();
    // As a real gateway does, it tells the merchant's server itself, after the
    // payment's own transaction, which the notification must not wait for; a
    // repeat after a second press credits nothing more.
    if (tid && Deposits::ByTid(database, *tid, record) && record.status == "Proccessing")
        GatewayNotify::Send(server, "sandbox",
                            GatewayNotify::Body("sandbox", *tid, "paid", Money::FormatHundredths(record.amount)));
    return page;
}

// One guarded update needs no transaction or lock of its own. It cannot undo a payment: once Pay
// has moved the row on, no Pending row matches and Finish reports it as paid.
Reply SandboxGateway::Cancel(const ServerContext& server, Database& database, const Form& form)
{
    if (!IsOffered(server))
        return Problem("The sandbox gateway is not offered by this server.", 404);
    return Finish(server, database, form, "Failed", "cancelled", "Payment cancelled");
}

}  // namespace gameserver
