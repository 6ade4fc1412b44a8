/*
 * Maps HTTP requests to endpoint handlers and writes their replies as JSON. Install registers the
 * health, picture and catch-all routes; a catch-all request goes to Dispatch, which looks its path
 * up in a fixed table, turns its parts and parameters into a Form and runs the handler.
 * Exceptions, and error statuses that come without a body, are given a JSON reply by the two
 * handlers set last. The route lambdas keep references to the server, the pool and the pictures,
 * so these must outlive the HTTP server.
 */
#include "Router.h"

#include <httplib.h>

#include <array>
#include <string_view>
#include <unordered_map>

#include "AccountEndpoints.h"
#include "ConnectionPool.h"
#include "Form.h"
#include "LobbyEndpoints.h"
#include "PictureSet.h"
#include "Reply.h"
#include "ServerContext.h"
#include "WalletEndpoints.h"

namespace gameserver {

namespace {

using Endpoint = Reply (*)(const ServerContext&, Database&, const Form&);

// Built once, on the first call. Keys are compared with case, so "auth/login" is found and
// "Auth/login" is not; the mixed spelling of the prefixes is part of the protocol and must stay as
// it is.
const std::unordered_map<std::string_view, Endpoint>& Endpoints()
{
    static const std::unordered_map<std::string_view, Endpoint> endpoints = {
        {"auth/login", &AccountEndpoints::Login},
        {"Auth/register", &AccountEndpoints::Register},
        {"user/forgot_pass", &AccountEndpoints::ForgotPassword},
        {"user/logout", &AccountEndpoints::Logout},
        {"Auth/send_otp", &AccountEndpoints::SendOtp},
        {"Auth/bound_number", &AccountEndpoints::BindPhone},
        {"user/profile", &AccountEndpoints::UpdateProfile},
        {"wallet", &WalletEndpoints::Balances},
        {"Wallet/wallet_to_freeze", &WalletEndpoints::WalletToSafe},
        {"Wallet/freeze_to_wallet", &WalletEndpoints::SafeToWallet},
        {"game_settings/games", &LobbyEndpoints::Games},
        {"Game_settings/cpg_link", &LobbyEndpoints::ColourGameLink},
        {"Game_settings/user_note", &LobbyEndpoints::UserNote},
        {"Game_settings/notices", &LobbyEndpoints::Notices},
        {"Game_settings/support_list", &LobbyEndpoints::SupportList},
        {"Game_settings/play_chips", &LobbyEndpoints::PlayChips},
        {"Game_settings/shop_chips", &LobbyEndpoints::ShopChips},
        {"Game_settings/payment_gateways", &LobbyEndpoints::PaymentGateways},
        {"Game_settings/get_qr_upi", &LobbyEndpoints::QrAndUpi},
    };
    return endpoints;
}

// Endpoints the client knows that come with later features.
constexpr std::array<std::string_view, 40> kComingLater = {
    "Wallet/deposit",
    "Gateway/check_transaction",
    "Wallet/withdraw",
    "wallet/deposits",
    "wallet/wid_records",
    "Daily_bonus",
    "Daily_bonus/claim_amount",
    "Game_settings/lvl_inc_setting",
    "Reffer_earn/my_bonus",
    "Reffer_earn/direct_team",
    "Reffer_earn/rank",
    "Reffer_earn/bonus_records_all",
    "Reffer_earn/my_bonus_records",
    "Reffer_earn/claim_bonus",
    "Reffer_earn/reffer_text",
    "Game_settings/spin_values",
    "Wallet/spin_winning",
    "tournament",
    "tournament/register",
    "tournament/details",
    "tournament/my_tickets",
    "tournament/rank_data",
    "tournament/my_tournaments",
    "tournament/reward_data",
    "Dragon_tiger/timer",
    "Dragon_tiger/results",
    "Dragon_tiger/show_card",
    "dragon_tiger/place_bet",
    "dragon_tiger/update_period",
    "Aviator/game_starts_in",
    "Aviator/results",
    "Aviator/crash_at",
    "Aviator/place_bet",
    "Aviator/cash_out",
    "Funtarget/timer",
    "Funtarget/show_result",
    "Funtarget/place_bet",
    "Funtarget/results",
    "Funtarget/total_bets",
    "Funtarget/win_bets",
};

// Tells a feature that is not there yet from a mistyped path, so that Dispatch can answer the two
// differently.
bool ComesLater(std::string_view path)
{
    for (std::string_view known : kComingLater) {
        if (path == known)
            return true;
        // The tournament details and rewards take "/<id>" after the path.
        bool takesId = known == "tournament/details" || known == "tournament/reward_data";
        // At least one character must follow the slash: "tournament/details" has 18, so
        // "tournament/details/7" with 20 passes the length test, while "tournament/details/" with
        // 19 does not.
        if (takesId && path.size() > known.size() + 1 && path.substr(0, known.size()) == known && path[known.size()] == '/')
            return true;
    }
    return false;
}

void Send(httplib::Response& response, const Reply& reply)
{
    response.status = reply.HttpStatus();
    response.set_content(reply.Text(), "application/json");
}

Form FormOf(const httplib::Request& request)
{
    std::map<std::string, std::string, std::less<>> fields;
    // Text parts of a multipart form count as fields; file parts do not.
    for (const auto& [name, part] : request.files)
        if (part.filename.empty())
            fields.emplace(name, part.content);
    // emplace keeps a key that is already there, so a text part wins over a parameter of the same
    // name, and the first of several equal names wins over the later ones.
    for (const auto& [name, value] : request.params)
        fields.emplace(name, value);
    return Form(std::move(fields), request.get_header_value("Authorization"));
}

void Dispatch(ServerContext& server, ConnectionPool& pool, const httplib::Request& request, httplib::Response& response,
              bool isPost)
{
    // The table's keys have no leading slash: "/wallet" is looked up as "wallet". The view points
    // into request.path, which outlives this call.
    std::string_view path = request.path;
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    auto found = Endpoints().find(path);
    // The path is judged before the method, so a GET of an unknown path gets 404 and only a GET of
    // a known endpoint gets 405.
    if (found == Endpoints().end()) {
        if (ComesLater(path))
            Send(response, Reply::Refusal("This feature is not available yet"));
        else
            Send(response, Reply::Refusal("Unknown endpoint", 404));
        return;
    }
    if (!isPost) {
        Send(response, Reply::Refusal("Send this request as a form POST", 405));
        return;
    }
    Form form = FormOf(request);
    Database& database = pool.Acquire();
    Reply reply = found->second(server, database, form);
    // The database's own error text goes to the console only; the client sees just what the
    // handler put into the reply.
    if (reply.HttpStatus() >= 500)
        server.console.Error(std::string(path) + ": database step failed: " + database.LastError());
    Send(response, reply);
}

// Statuses without a case are split at 500: 503 gives "Internal server error", 403 gives "Request
// refused".
const char* ErrorMessageFor(int status)
{
    switch (status) {
    case 400:
        return "Bad request";
    case 404:
        return "Unknown endpoint";
    case 405:
        return "Method not allowed";
    case 413:
        return "The request is too large";
    case 414:
        return "The address is too long";
    default:
        return status >= 500 ? "Internal server error" : "Request refused";
    }
}

}  // namespace

void Router::Install(httplib::Server& http, ServerContext& server, ConnectionPool& pool, const PictureSet& pictures)
{
    auto health = [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); };
    http.Get("/health", health);
    http.Post("/health", health);

    // The pattern takes exactly one path segment. "/images/a/b.png" does not match and falls
    // through to the catch-all, which answers 404.
    http.Get(R"(/images/([^/]+))", [&pictures](const httplib::Request& request, httplib::Response& response) {
        auto picture = pictures.Load(request.matches[1].str());
        if (!picture) {
            Send(response, Reply::Refusal("No such picture", 404));
            return;
        }
        // A picture replaced under the same name may still be shown from a cache for up to an
        // hour.
        response.set_header("Cache-Control", "public, max-age=3600");
        response.set_content(std::move(picture->bytes), picture->contentType);
    });

    // httplib takes the first route that matches, in order of registration, so the catch-alls must
    // stay after the health and picture routes.
    http.Post(".*", [&server, &pool](const httplib::Request& request, httplib::Response& response) {
        Dispatch(server, pool, request, response, true);
    });
    http.Get(".*", [&server, &pool](const httplib::Request& request, httplib::Response& response) {
        Dispatch(server, pool, request, response, false);
    });

    // httplib calls this for every error status, including those that Dispatch set itself. The
    // test for an empty body keeps the endpoint's own message from being overwritten.
    http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty())
            Send(response, Reply::Refusal(ErrorMessageFor(response.status), response.status));
    });
    // Rethrowing is the only way to read the exception's text. The null test matters because
    // rethrowing a null pointer is undefined, and a fault that is not a std::exception keeps the
    // text "unknown fault".
    http.set_exception_handler([&server](const httplib::Request& request, httplib::Response& response, std::exception_ptr fault) {
        std::string what = "unknown fault";
        try {
            if (fault)
                std::rethrow_exception(fault);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        server.console.Error(request.path + ": " + what);
        Send(response, Reply::Refusal("Internal server error", 500));
    });
}

}  // namespace gameserver
