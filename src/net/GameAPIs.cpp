/*
 * Fills in the endpoint addresses and turns each session or balance accessor into a direct read or
 * write of the preference store. Configure has to run first: until then the addresses are empty
 * and Prefs has no store to return. No value is cached here, so what one screen writes is what the
 * next one reads.
 */
#include "net/GameAPIs.h"

#include "platform/prefs/CredentialStore.h"
#include "platform/prefs/PreferenceStore.h"

#include <cassert>

namespace {

// Pairs an address string with its path so that one loop can fill them all. The pointer refers to
// a static member of GameAPIs, which outlives the table.
struct Endpoint {
    std::string* field;
    const char* path;
};

// The accessors below all come through here and need a store. Code that may run without one tests
// GameAPIs::Store() for null first, as ClientSeed and CommitmentStore do.
platform::PreferenceStore& Prefs() {
    assert(GameAPIs::Store() && "call GameAPIs::Configure at start-up");
    return *GameAPIs::Store();
}

} // namespace

// The store is borrowed, not owned, and must outlive every later accessor call. A second call
// recomputes the addresses, but a copy of an address taken earlier keeps the old base.
void GameAPIs::Configure(std::string baseAddress, platform::PreferenceStore* store) {
    baseUrl = std::move(baseAddress);
    store_ = store;
    // The spelling of a path matters beyond the server: IdempotentRequests compares it, capitals
    // included, with its own list. Changing "Wallet/withdraw" here alone would send withdrawals
    // without a key, and so without the second attempt in ServerRequest::Send. A new endpoint
    // needs a row here as well as a field in the header, or its address stays empty.
    const Endpoint endpoints[] = {
        {&loginAPi, "auth/login"},
        {&registerUserAPi, "Auth/register"},
        {&forGetPasswordAPi, "user/forgot_pass"},
        {&logOutAPi, "user/logout"},
        {&getOtpAPi, "Auth/send_otp"},
        {&phonBindingAPi, "Auth/bound_number"},
        {&updateProfileAPi, "user/profile"},
        {&showGamesAPi, "game_settings/games"},
        {&colorGameAPi, "Game_settings/cpg_link"},
        {&blinkAnimationUserNoteAPi, "Game_settings/user_note"},
        {&noticeAndHotAPi, "Game_settings/notices"},
        {&gameSupportAPi, "Game_settings/support_list"},
        {&walatandchipsAPi, "wallet"},
        {&walletToFreezAPi, "Wallet/wallet_to_freeze"},
        {&freezToWalletAPi, "Wallet/freeze_to_wallet"},
        {&showShopChipsAPi, "Game_settings/shop_chips"},
        {&paymentMethodsAPi, "Game_settings/payment_gateways"},
        {&getQrUpiAPi, "Game_settings/get_qr_upi"},
        {&manualPayAPi, "Wallet/deposit"},
        {&transectionAPi, "Gateway/check_transaction"},
        {&withDrawAPi, "Wallet/withdraw"},
        {&depositeHistoryAPi, "wallet/deposits"},
        {&widDrawHistoryAPi, "wallet/wid_records"},
        {&dailyBounsAPi, "Daily_bonus"},
        {&bounsClaimAPi, "Daily_bonus/claim_amount"},
        {&referAndWinAPi, "Game_settings/lvl_inc_setting"},
        {&firstBounsAPi, "Reffer_earn/my_bonus"},
        {&referEarnRefreeAPi, "Reffer_earn/direct_team"},
        {&referEarnRankAPi, "Reffer_earn/rank"},
        {&bounRecordAllAPi, "Reffer_earn/bonus_records_all"},
        {&sepecificRecordBounsAPi, "Reffer_earn/my_bonus_records"},
        {&referEarnClaimBounsAPi, "Reffer_earn/claim_bonus"},
        {&gameLinkAPi, "Reffer_earn/reffer_text"},
        {&getSpinValuesAPi, "Game_settings/spin_values"},
        {&spinWinAPi, "Wallet/spin_winning"},
        {&turnamentImagesAPi, "tournament"},
        {&turnamentRegisterAPi, "tournament/register"},
        {&turnamentDetailesAPi, "tournament/details"},
        {&turnamentMyTicketAPi, "tournament/my_tickets"},
        {&turnamentRankDataAPi, "tournament/rank_data"},
        {&myturnamentListAPi, "tournament/my_tournaments"},
        {&myturnamentrewardDataAPi, "tournament/reward_data"},
        {&timerApi, "Dragon_tiger/timer"},
        {&previousResultsAPi, "Dragon_tiger/results"},
        {&withDrawCardsAPi, "Dragon_tiger/show_card"},
        {&placeBettingAPi, "dragon_tiger/place_bet"},
        {&afterWinAPi, "dragon_tiger/update_period"},
        {&playchipAPi, "Game_settings/play_chips"},
        {&aviatorGameStartApi, "Aviator/game_starts_in"},
        {&aviatorPreResultsApi, "Aviator/results"},
        {&aviatorcrash_atApi, "Aviator/crash_at"},
        {&aviatorBetApi, "Aviator/place_bet"},
        {&aviatorCashOutApi, "Aviator/cash_out"},
        {&funTargetTimerApi, "Funtarget/timer"},
        {&funTargetFinalresultApi, "Funtarget/show_result"},
        {&funTargetplaceBetApi, "Funtarget/place_bet"},
        {&funTargetLastTenResultsApi, "Funtarget/results"},
        {&funTargetTotalBetApi, "Funtarget/total_bets"},
        {&funTargetWinBetApi, "Funtarget/win_bets"},
    };
    // The parts are joined with no slash added: a base ending in "/v1/" gives "/v1/wallet", while
    // one ending in "/v1" would give "/v1wallet".
    for (const Endpoint& e : endpoints) *e.field = baseUrl + e.path;
}

// The id is part of the keys under which commitments and round seeds are kept, so another player
// on the same device does not find this one's. RoundSeeds takes 0 or less as nobody logged in.
int32_t GameAPIs::GetUserID() { return Prefs().GetInt(user_id); }
std::string GameAPIs::GetUserPhone() { return Prefs().GetString(user_Phone); }

std::string GameAPIs::GetUserPassword() {
    return Prefs().Credentials().Get(user_Password).value_or(std::string{});
}
void GameAPIs::SetUserPassword(std::string_view password) {
    platform::CredentialStore& credentials = Prefs().Credentials();
    // An empty password removes the entry, and GetUserPassword then returns an empty string, just
    // as when none was ever set.
    if (password.empty()) credentials.Delete(user_Password);
    else if (credentials.KeepsPasswords()) credentials.Set(user_Password, password);
    else credentials.SetForThisRun(user_Password, password);
}

void GameAPIs::SetUserName(std::string_view user) { Prefs().SetString(user_name, user); }
std::string GameAPIs::GetUserName() { return Prefs().GetString(user_name); }
void GameAPIs::SetUserUPId(std::string_view upid) { Prefs().SetString(user_upid, upid); }
std::string GameAPIs::GetUserUPID() { return Prefs().GetString(user_upid); }
// With 120 stored, AddUserChips(50) leaves 50, not 170.
void GameAPIs::AddUserChips(float chips) { Prefs().SetFloat(user_Chips, chips); }
float GameAPIs::GetUserChips() { return Prefs().GetFloat(user_Chips); }
// Kept as a value of its own: writing the deposit chips or the winnings does not recompute it, so
// the caller has to store the new sum too.
void GameAPIs::AddUserPlayChips(float chips) { Prefs().SetFloat(user_PlayChips, chips); }
float GameAPIs::GetUserPlayChips() { return Prefs().GetFloat(user_PlayChips); }
// Whole chips only: a fractional argument is cut on conversion, 12.7 becoming 12, unlike the float
// balances above.
void GameAPIs::AddUserWinningChips(int32_t chips) { Prefs().SetInt(user_WinChips, chips); }
int32_t GameAPIs::GetUserWinChips() { return Prefs().GetInt(user_WinChips); }
void GameAPIs::AddUserFreezChips(int32_t chips) { Prefs().SetInt(user_FreezChips, chips); }
int32_t GameAPIs::GetUserFreezChips() { return Prefs().GetInt(user_FreezChips); }
void GameAPIs::AddUserbouns(int32_t chips) { Prefs().SetInt(user_bouns, chips); }
int32_t GameAPIs::GetUserBouns() { return Prefs().GetInt(user_bouns); }
void GameAPIs::SetAvatarID(int32_t id) { Prefs().SetInt(avatar_Id, id); }
int32_t GameAPIs::GetAvatarID() { return Prefs().GetInt(avatar_Id); }

std::string GameAPIs::GetSessionToken() {
    return Prefs().Credentials().Get(session_Token).value_or(std::string{});
}
void GameAPIs::SetSessionToken(std::string_view token) {
    // With the token deleted, GetSessionToken returns an empty string, and ServerRequest::MakePost
    // then leaves out the Authorization header.
    if (token.empty()) Prefs().Credentials().Delete(session_Token);
    else Prefs().Credentials().Set(session_Token, token);
}
