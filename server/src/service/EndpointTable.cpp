/*
 * Tells, for a request path, which handler serves it and which rules apply to it. Handlers sit in
 * two maps, one for ordinary endpoints and one for held ones, while the rules are constant lists
 * of paths that small lookups scan. Comparison is exact, capitals included, and a path missing
 * from a list silently gets that list's default, so an endpoint must be spelt the same wherever it
 * appears. Only the tournament details and rewards take an id after the path; Find, MetricName and
 * ComesLater each deal with that themselves.
 */
#include "service/EndpointTable.h"

#include <array>
#include <span>
#include <utility>
#include <unordered_map>

#include "accounts/AccountEndpoints.h"
#include "games/Contributions.h"
#include "games/FairnessEndpoints.h"
#include "accounts/DevelopmentOutbox.h"
#include "games/GameEndpoints.h"
#include "games/aviator/AviatorEndpoints.h"
#include "games/dragontiger/DragonTigerEndpoints.h"
#include "games/funtarget/FunTargetEndpoints.h"
#include "lobby/LobbyEndpoints.h"
#include "promo/DailyBonus.h"
#include "promo/Referrals.h"
#include "promo/SpinWheel.h"
#include "promo/Tournaments.h"
#include "payments/GatewayNotify.h"
#include "payments/OperatorPage.h"
#include "payments/PaymentEndpoints.h"
#include "payments/SandboxGateway.h"
#include "protection/ProtectionEndpoints.h"
#include "wallet/WalletEndpoints.h"

namespace gameserver {

namespace {

// Built on the first call, which the language makes safe when several threads arrive at once, and
// only read afterwards. The keys are views of literals and class constants, so a lookup copies no
// text. Capitals are part of the key: "Wallet/deposit" and "wallet/deposits" follow the client's
// spelling, and "wallet/deposit" would find nothing. A path entered twice would keep just one of
// its handlers without any complaint.
const std::unordered_map<std::string_view, EndpointHandler>& Handlers()
{
    static const std::unordered_map<std::string_view, EndpointHandler> handlers = {
        {"auth/login", &AccountEndpoints::Login},
        {"Auth/register", &AccountEndpoints::Register},
        {"user/forgot_pass", &AccountEndpoints::ForgotPassword},
        {"user/logout", &AccountEndpoints::Logout},
        {"user/change_password", &AccountEndpoints::ChangePassword},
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
        {"Game_settings/payment_gateways", &PaymentEndpoints::PaymentGateways},
        {"Game_settings/get_qr_upi", &PaymentEndpoints::QrAndUpi},
        {"Daily_bonus", &DailyBonus::Calendar},
        {"Daily_bonus/claim_amount", &DailyBonus::Claim},
        {"Game_settings/lvl_inc_setting", &Referrals::Levels},
        {"Reffer_earn/my_bonus", &Referrals::Summary},
        {"Reffer_earn/direct_team", &Referrals::Team},
        {"Reffer_earn/rank", &Referrals::Ranking},
        {"Reffer_earn/bonus_records_all", &Referrals::AllRecords},
        {"Reffer_earn/my_bonus_records", &Referrals::RecentRecords},
        {"Reffer_earn/claim_bonus", &Referrals::Claim},
        {"Reffer_earn/reffer_text", &Referrals::InvitationText},
        {"Game_settings/spin_values", &SpinWheel::Values},
        {"Wallet/spin_winning", &SpinWheel::Win},
        {"promo/spin", &SpinWheel::Spin},
        {"promo/spin_state", &SpinWheel::State},
        {"tournament", &Tournaments::Current},
        {"tournament/register", &Tournaments::Register},
        {"tournament/rank_data", &Tournaments::Ranking},
        {"tournament/my_tickets", &Tournaments::MyTickets},
        {"tournament/my_tournaments", &Tournaments::MyTournaments},
        {"tournament/details", &Tournaments::Details},
        {"tournament/reward_data", &Tournaments::Rewards},
        {"history/rounds", &GameEndpoints::HistoryRounds},
        {"dev/clock", &GameEndpoints::DevClock},
        {"fairness/epoch", &FairnessEndpoints::Epoch},
        {"fairness/round", &FairnessEndpoints::RoundRecord},
        {"fairness/contribute", &Contributions::Contribute},
        {FairnessEndpoints::kVerifyPath, &FairnessEndpoints::VerifyPage},
        {"dev/sms", &DevelopmentOutbox::Read},
        {"Dragon_tiger/timer", &DragonTigerEndpoints::Timer},
        {"Dragon_tiger/results", &DragonTigerEndpoints::Results},
        {"Dragon_tiger/show_card", &DragonTigerEndpoints::ShowCard},
        {"dragon_tiger/place_bet", &DragonTigerEndpoints::PlaceBet},
        {"dragon_tiger/cancel_bet", &DragonTigerEndpoints::CancelBet},
        {"dragon_tiger/update_period", &DragonTigerEndpoints::UpdatePeriod},
        {"dragon_tiger/round", &DragonTigerEndpoints::CurrentRound},
        {"dragon_tiger/road", &DragonTigerEndpoints::Road},
        {"Funtarget/timer", &FunTargetEndpoints::Timer},
        {"Funtarget/show_result", &FunTargetEndpoints::ShowResult},
        {"Funtarget/results", &FunTargetEndpoints::Results},
        {"fun_target/hot_cold", &FunTargetEndpoints::HotCold},
        {"Funtarget/place_bet", &FunTargetEndpoints::PlaceBet},
        {"Funtarget/total_bets", &FunTargetEndpoints::TotalBets},
        {"Funtarget/win_bets", &FunTargetEndpoints::WinBets},
        {"Aviator/game_starts_in", &AviatorEndpoints::StartsIn},
        {"Aviator/results", &AviatorEndpoints::Results},
        {"Aviator/place_bet", &AviatorEndpoints::PlaceBet},
        {"Aviator/cash_out", &AviatorEndpoints::CashOut},
        {"Aviator/top_wins", &AviatorEndpoints::TopWins},
        {"Gateway/check_transaction", &PaymentEndpoints::CheckTransaction},
        {"Wallet/deposit", &PaymentEndpoints::ManualDeposit},
        {"Wallet/withdraw", &PaymentEndpoints::Withdraw},
        {"wallet/deposits", &PaymentEndpoints::DepositHistory},
        {"wallet/wid_records", &PaymentEndpoints::WithdrawalHistory},
        {SandboxGateway::kPagePath, &SandboxGateway::Page},
        {SandboxGateway::kPayPath, &SandboxGateway::Pay},
        {SandboxGateway::kCancelPath, &SandboxGateway::Cancel},
        {OperatorPage::kPath, &OperatorPage::Handle},
        {OperatorPage::kScreenshotPath, &OperatorPage::Screenshot},
        {GatewayNotify::kPath, &GatewayNotify::Handle},
        {"player/limits", &ProtectionEndpoints::Limits},
        {"player/self_exclude", &ProtectionEndpoints::SelfExclude},
        {"player/session", &ProtectionEndpoints::Session},
    };
    return handlers;
}

// Held endpoints have a handler type of their own and so need a second map. A path belongs in one
// map or the other: Find does not see these entries and FindHeld does not see the ordinary ones.
const std::unordered_map<std::string_view, HeldEndpointHandler>& HeldHandlers()
{
    static const std::unordered_map<std::string_view, HeldEndpointHandler> handlers = {
        {"Aviator/crash_at", &AviatorEndpoints::CrashAtHeld},
        {"Aviator/live_bets", &AviatorEndpoints::LiveBetsHeld},
    };
    return handlers;
}

// Paths whose form carries a file part.
constexpr std::array<std::string_view, 1> kUploadPaths = {"Wallet/deposit"};

// Paths whose body is signed by its sender (see payments/GatewayNotify.h).
constexpr std::array<std::string_view, 1> kSignedPaths = {GatewayNotify::kPath};

// Paths whose handler also answers a GET.
constexpr std::array<std::string_view, 6> kGetPaths = {
    "Funtarget/timer",
    "Funtarget/show_result",
    SandboxGateway::kPagePath,
    OperatorPage::kPath,
    OperatorPage::kScreenshotPath,
    FairnessEndpoints::kVerifyPath,
};

// Paths whose handler only reads, whatever it is sent: the I/O threads answer
// them on a read-only connection of their own, without a hand-off to a
// worker (a write there fails). The game state reads catch up on rounds
// first; when that finds something to write (a round to make or settle, a
// flight under way) the request goes to a worker after all. Nothing that
// awards or sweeps belongs here, nor fairness/epoch (asking for an epoch
// whose salt window has closed fixes its salt).
constexpr std::array<std::string_view, 31> kReadOnlyPaths = {
    "Dragon_tiger/results",
    "dragon_tiger/road",
    "Dragon_tiger/show_card",
    "dragon_tiger/round",
    "Funtarget/show_result",
    "Funtarget/results",
    "fun_target/hot_cold",
    "Funtarget/win_bets",
    "Aviator/game_starts_in",
    "Aviator/results",
    "history/rounds",
    "wallet",
    "game_settings/games",
    "Game_settings/cpg_link",
    "Game_settings/user_note",
    "Game_settings/notices",
    "Game_settings/support_list",
    "Game_settings/play_chips",
    "Game_settings/shop_chips",
    "Game_settings/payment_gateways",
    "Daily_bonus",
    "Game_settings/lvl_inc_setting",
    "Reffer_earn/reffer_text",
    "Game_settings/spin_values",
    "fairness/round",
    "Aviator/top_wins",
    "wallet/deposits",
    "wallet/wid_records",
    "player/session",
    "Dragon_tiger/timer",
    "Funtarget/timer",
};

// Paths that move money or change state. A request to one of them that
// carries an Idempotency-Key acts once per (player, key); the client sends a
// fresh key per player action on the same list of its own.
constexpr std::array<std::string_view, 23> kStateChangingPaths = {
    "Auth/send_otp",
    "Auth/register",
    "auth/login",
    "user/forgot_pass",
    "user/profile",
    "Auth/bound_number",
    "Wallet/wallet_to_freeze",
    "Wallet/freeze_to_wallet",
    "Wallet/deposit",
    "Wallet/withdraw",
    "Daily_bonus/claim_amount",
    "Reffer_earn/claim_bonus",
    "Wallet/spin_winning",
    "promo/spin",
    "tournament/register",
    "dragon_tiger/place_bet",
    "dragon_tiger/cancel_bet",
    "Aviator/place_bet",
    "Aviator/cash_out",
    "Funtarget/place_bet",
    "Gateway/check_transaction",
    "player/limits",
    "player/self_exclude",
};

// State-changing paths whose reply is not kept InTransaction (see Keeping).
constexpr std::array<std::pair<std::string_view, EndpointTable::Keeping>, 5> kKeepings = {{
    {"Auth/send_otp", EndpointTable::Keeping::AfterWork},
    {"Auth/register", EndpointTable::Keeping::FromFirstTransaction},
    {"user/forgot_pass", EndpointTable::Keeping::FromFirstTransaction},
    {"Wallet/deposit", EndpointTable::Keeping::FromFirstTransaction},
    {"auth/login", EndpointTable::Keeping::InMemory},
}};

// Every path of the client's catalogue. A path here without a handler answers
// "not available yet"; areas add handlers, this list stays as it is.
constexpr std::array kCatalogue = {
    "auth/login",
    "Auth/register",
    "user/forgot_pass",
    "user/logout",
    "Auth/send_otp",
    "Auth/bound_number",
    "user/profile",
    "wallet",
    "Wallet/wallet_to_freeze",
    "Wallet/freeze_to_wallet",
    "game_settings/games",
    "Game_settings/cpg_link",
    "Game_settings/user_note",
    "Game_settings/notices",
    "Game_settings/support_list",
    "Game_settings/play_chips",
    "Game_settings/shop_chips",
    "Game_settings/payment_gateways",
    "Game_settings/get_qr_upi",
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

}  // namespace

// Returns null for an unknown path and also for a held one, so a caller has to ask FindHeld before
// it treats a path as unknown. "tournament/details/17" is caught by its prefix, while plain
// "tournament/details" goes through the map to the same handler.
EndpointHandler EndpointTable::Find(std::string_view path)
{
    // The tournament details and rewards name their tournament after a "/";
    // the handler reads and checks the id.
    if (path.starts_with("tournament/details/"))
        return &Tournaments::Details;
    // The closing "/" belongs to the prefix, so a longer word such as "tournament/reward_data2" is
    // not taken for a tournament id and falls through to the map.
    if (path.starts_with("tournament/reward_data/"))
        return &Tournaments::Rewards;
    auto found = Handlers().find(path);
    return found == Handlers().end() ? nullptr : found->second;
}

// Null means that the path is not held, which is the normal case for ordinary endpoints and says
// nothing about whether Find knows it.
HeldEndpointHandler EndpointTable::FindHeld(std::string_view path)
{
    auto found = HeldHandlers().find(path);
    return found == HeldHandlers().end() ? nullptr : found->second;
}

// The names of all endpoints, ordinary and held, from which Dispatch sets up its metrics. The
// order is that of the hash maps and must not be relied on. Tournament paths appear without an id,
// in the form MetricName reduces them to.
std::vector<std::string> EndpointTable::Paths()
{
    std::vector<std::string> paths;
    for (const auto& [path, handler] : Handlers())
        paths.emplace_back(path);
    for (const auto& [path, handler] : HeldHandlers())
        paths.emplace_back(path);
    return paths;
}

// Reduces a request path to one of a fixed set of names, so that ids and mistyped paths cannot add
// ever more counters. The result views the table's own text or a literal, never `path`, and so
// stays valid after the request is gone.
std::string_view EndpointTable::MetricName(std::string_view path)
{
    // "tournament/details/42" counts as "tournament/details". The length is compared first, which
    // keeps the index of the "/" inside the path; the bare path fails that test and is found in
    // the map below.
    for (std::string_view withId : {std::string_view("tournament/details"), std::string_view("tournament/reward_data")})
        if (path.size() > withId.size() && path.starts_with(withId) && path[withId.size()] == '/')
            return withId;
    auto found = Handlers().find(path);
    if (found != Handlers().end())
        return found->first;
    auto held = HeldHandlers().find(path);
    // "other" gathers each path that neither map knows. It is not among the names Paths returns.
    return held != HeldHandlers().end() ? held->first : std::string_view("other");
}

// True for a path whose form may bring a file. The capital matters here: "Wallet/deposit" takes an
// upload, while the history at "wallet/deposits" does not.
bool EndpointTable::TakesUpload(std::string_view path)
{
    for (std::string_view entry : kUploadPaths)
        if (entry == path)
            return true;
    return false;
}

// A new endpoint accepts POST only until it is added to kGetPaths as well, since a handler's entry
// in the map says nothing about the method. "Funtarget/timer" is listed, for instance, and
// "Dragon_tiger/timer" is not.
bool EndpointTable::AcceptsGet(std::string_view path)
{
    for (std::string_view entry : kGetPaths)
        if (entry == path)
            return true;
    return false;
}

// Only tells that the path is one with a signed body; no signature is computed or compared here.
bool EndpointTable::ChecksSignature(std::string_view path)
{
    for (std::string_view entry : kSignedPaths)
        if (entry == path)
            return true;
    return false;
}

// Endpoints::Handle asks this to choose between the I/O thread and a worker. An unlisted path
// gives false and goes to a worker, where writing is possible, so forgetting an entry costs speed,
// whereas a wrong entry puts a writing handler on a read-only connection.
bool EndpointTable::ReadsOnly(std::string_view path)
{
    for (std::string_view entry : kReadOnlyPaths)
        if (entry == path)
            return true;
    return false;
}

// The span views a constant array with static lifetime, so callers may keep it.
std::span<const std::string_view> EndpointTable::ReadOnlyPaths() { return kReadOnlyPaths; }

// Decides whether an Idempotency-Key has a meaning for the path. No path stands both here and in
// the read-only list, and a new endpoint should keep it that way: a handler that writes cannot be
// served from a read connection.
bool EndpointTable::ChangesState(std::string_view path)
{
    for (std::string_view entry : kStateChangingPaths)
        if (entry == path)
            return true;
    return false;
}

// How the reply to a state-changing request is kept for a repeat with the same key.
// "Auth/send_otp" gives AfterWork and "auth/login" InMemory, while "Wallet/withdraw" has no entry
// and gives InTransaction.
EndpointTable::Keeping EndpointTable::KeepsReply(std::string_view path)
{
    for (const auto& [entry, keeping] : kKeepings)
        if (entry == path)
            return keeping;
    // Paths that change nothing end up here too, so the answer has a meaning only where
    // ChangesState is true.
    return Keeping::InTransaction;
}

// These four are also in kStateChangingPaths. A path added here needs its entry there as well,
// spelt with the same capitals.
bool EndpointTable::KeyedByPhone(std::string_view path)
{
    return path == "Auth/send_otp" || path == "Auth/register" || path == "auth/login" || path == "user/forgot_pass";
}

// Tells a path the client knows but the server does not serve from one that nobody knows; the
// first is answered "not available yet", the second 404. Taking a handler out of the maps while
// its path stays in the catalogue therefore changes the answer to "not available yet".
bool EndpointTable::ComesLater(std::string_view path)
{
    // The name to look for in the catalogue. It differs from `path` only when a tournament id has
    // been cut off.
    std::string_view known = path;
    // The tournament details and rewards take "/<id>" after the path.
    for (std::string_view withId : {std::string_view("tournament/details"), std::string_view("tournament/reward_data")}) {
        // The extra 1 asks for at least one character after the "/". "tournament/details" has 18
        // characters, so "tournament/details/7" with 20 passes, while "tournament/details/" with
        // 19 is left as it is and is not found in the catalogue.
        if (path.size() > withId.size() + 1 && path.substr(0, withId.size()) == withId && path[withId.size()] == '/')
            known = withId;
    }
    // The catalogue holds plain C strings; naming the loop variable a string_view makes the
    // comparison one of text and not of pointers. The handlers are then looked up with the full
    // `path`, because Find deals with the id itself.
    for (std::string_view entry : kCatalogue)
        if (entry == known)
            return !Find(path) && !FindHeld(path);
    return false;
}

}  // namespace gameserver
