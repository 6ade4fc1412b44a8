/*
 * Judges a new password in two steps, first its length in characters and then its guessability
 * through libpwquality, and returns the message of the first step that refuses.
 */
#include "accounts/PasswordPolicy.h"

#include <pwquality.h>

#include <mutex>

#include "gameserver/ServerConfig.h"
#include <algorithm>

namespace gameserver {

namespace {

// The dictionary check goes through cracklib, which keeps static state.
std::mutex checkerMutex;

}  // namespace

std::optional<std::string> PasswordPolicy::Refusal(const ServerConfig& config, std::string_view password)
{
    // Counts UTF-8 characters, not bytes, by skipping continuation bytes (10xxxxxx): a two-byte
    // letter counts once.
    std::size_t length = 0;
    for (unsigned char c : password)
        if ((c & 0xC0) != 0x80)
            ++length;
    if (length < static_cast<std::size_t>(std::max(1, config.passwordMinLength)))
        return "Password must be at least " + std::to_string(config.passwordMinLength) + " characters";

    // The checker needs a terminated string, which a string_view does not promise.
    std::string text(password);
    std::lock_guard lock(checkerMutex);
    pwquality_settings_t* settings = pwquality_default_settings();
    if (!settings)
        return "The server is busy, please try again";
    // Length is ours to decide; the checker judges guessability only.
    pwquality_set_int_value(settings, PWQ_SETTING_MIN_LENGTH, 6);
    pwquality_set_int_value(settings, PWQ_SETTING_DICT_CHECK, 1);
    int score = pwquality_check(settings, text.c_str(), nullptr, nullptr, nullptr);
    pwquality_free_settings(settings);
    // A negative result is an error code and refuses the password; the height of a passing score
    // is not used.
    if (score >= 0)
        return std::nullopt;
    return std::string("This password is too easy to guess, please choose another");
}

}  // namespace gameserver
