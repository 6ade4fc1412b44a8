#pragma once
// GameAPIs: the catalogue every screen consults. It holds the server's base
// address and the full address of every endpoint (base + a fixed path, sent
// exactly as written, mixed capitals included), the preference keys of the
// stored session and balances with their accessors, and the player's bank
// details, which live in memory only.
//
// The accessors act on the preference store at once; the password and the
// session token live in the store's protected credential store, the password
// only where that store may keep one (else in memory for the run). The `Add`
// accessors overwrite: the server is the only authority over balances.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class PreferenceStore;
}

class GameAPIs {
public:
    // Sets the base address (ending in "/") and the store, and computes every
    // endpoint address.
    static void Configure(std::string baseAddress, platform::PreferenceStore* store);
    static platform::PreferenceStore* Store() { return store_; }

    static inline std::string baseUrl;

    // Endpoints.
    static inline std::string loginAPi, registerUserAPi, forGetPasswordAPi, logOutAPi, getOtpAPi,
        phonBindingAPi, updateProfileAPi, showGamesAPi, colorGameAPi, blinkAnimationUserNoteAPi,
        noticeAndHotAPi, gameSupportAPi, walatandchipsAPi, walletToFreezAPi, freezToWalletAPi,
        showShopChipsAPi, paymentMethodsAPi, getQrUpiAPi, manualPayAPi, transectionAPi, withDrawAPi,
        depositeHistoryAPi, widDrawHistoryAPi, dailyBounsAPi, bounsClaimAPi, referAndWinAPi, firstBounsAPi,
        referEarnRefreeAPi, referEarnRankAPi, bounRecordAllAPi, sepecificRecordBounsAPi,
        referEarnClaimBounsAPi, gameLinkAPi, getSpinValuesAPi, spinWinAPi, turnamentImagesAPi,
        turnamentRegisterAPi, turnamentDetailesAPi, turnamentMyTicketAPi, turnamentRankDataAPi,
        myturnamentListAPi, myturnamentrewardDataAPi, timerApi, previousResultsAPi, withDrawCardsAPi,
        placeBettingAPi, afterWinAPi, playchipAPi, aviatorGameStartApi, aviatorPreResultsApi,
        aviatorcrash_atApi, aviatorBetApi, aviatorCashOutApi, funTargetTimerApi, funTargetFinalresultApi,
        funTargetplaceBetApi, funTargetLastTenResultsApi, funTargetTotalBetApi, funTargetWinBetApi;

    // Preference keys.
    static constexpr const char* user_id = "User_Id";
    static constexpr const char* user_Phone = "User_phone";
    static constexpr const char* user_Password = "User_password";
    static constexpr const char* user_name = "User_Name";
    static constexpr const char* user_upid = "User_Upid";
    static constexpr const char* user_Chips = "User_Chips";
    static constexpr const char* user_WinChips = "User_WinChips";
    static constexpr const char* user_FreezChips = "User_FreezChips";
    static constexpr const char* user_bouns = "User_bouns";
    // Deposit chips and winnings together: what a table lets the player stake.
    static constexpr const char* user_PlayChips = "User_PlayChips";
    static constexpr const char* avatar_Id = "Avatar_ID";
    static constexpr const char* login_Done = "login_done";
    static constexpr const char* phoneBinding_Done = "phoneBind_done";
    // The session token of the logged-in player, in the credential store.
    static constexpr const char* session_Token = "Session_token";

    // Process-wide bank details, never persisted.
    static inline std::string bankName, bankAcountNumber, bankIFSEID;

    static int32_t GetUserID();
    static std::string GetUserPhone();
    static std::string GetUserPassword();
    static void SetUserPassword(std::string_view password);
    static void SetUserName(std::string_view user);
    static std::string GetUserName();
    static void SetUserUPId(std::string_view upid);
    static std::string GetUserUPID();
    static void AddUserChips(float chips);
    static float GetUserChips();
    static void AddUserPlayChips(float chips);
    static float GetUserPlayChips();
    static void AddUserWinningChips(int32_t chips);
    static int32_t GetUserWinChips();
    static void AddUserFreezChips(int32_t chips);
    static int32_t GetUserFreezChips();
    static void AddUserbouns(int32_t chips);
    static int32_t GetUserBouns();
    static void SetAvatarID(int32_t id);
    static int32_t GetAvatarID();

    static std::string GetSessionToken();
    static void SetSessionToken(std::string_view token);

private:
    static inline platform::PreferenceStore* store_ = nullptr;
};
