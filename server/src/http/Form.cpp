/*
 * Checks submitted fields against one table of rules and reads credentials from the authorization
 * text. Read looks up the raw value, trims it if the rule says so, then tests presence, length and
 * characters in that order, and returns either nothing or a message for the user. Text is proved
 * to be valid UTF-8 before its code points are decoded or counted, since those helpers do no
 * checking of their own.
 */
#include "http/Form.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace gameserver {

namespace {

enum class Alphabet { Digits, Text, Name, Token, Upi, Ifsc };

// What one kind of field must satisfy. Equal minimum and maximum lengths mean an exact length, and
// invalid is the message sent when the length or the characters do not fit.
struct FieldRule {
    FieldKind kind;
    const char* label;
    bool required;
    bool trim;
    std::size_t minLength;
    std::size_t maxLength;
    Alphabet alphabet;
    const char* invalid;
};

// The minimum length of an optional field counts only once something is entered: an empty OTP is
// accepted, but one of five digits is not. Passwords are not trimmed, so spaces at their ends are
// kept.
constexpr std::array kRules = {
    FieldRule{FieldKind::Phone, "Phone number", true, true, 10, 10, Alphabet::Digits,
              "Enter a 10-digit phone number"},
    // Length and strength of a new password are the password policy's.
    FieldRule{FieldKind::Password, "Password", true, false, 1, 128, Alphabet::Text, "Password is not valid"},
    FieldRule{FieldKind::Name, "Name", false, true, 0, 40, Alphabet::Name,
              "Name may hold only letters, digits, spaces and . , ' - & ( )"},
    FieldRule{FieldKind::InviteCode, "Invite code", false, true, 0, 32, Alphabet::Token,
              "Invite code contains characters that are not allowed"},
    FieldRule{FieldKind::Otp, "OTP", false, true, 6, 6, Alphabet::Digits, "Enter the 6-digit OTP"},
    FieldRule{FieldKind::UserId, "User id", true, true, 1, 18, Alphabet::Digits, "User id must be a number"},
    FieldRule{FieldKind::DeviceId, "Device id", true, true, 1, 64, Alphabet::Token, "Device id is not valid"},
    FieldRule{FieldKind::FcmId, "Push id", false, true, 0, 256, Alphabet::Token, "Push id is not valid"},
    FieldRule{FieldKind::UpiId, "UPI ID", true, true, 3, 100, Alphabet::Upi, "Enter a valid UPI ID (name@bank)"},
    FieldRule{FieldKind::BankName, "Bank name", true, true, 2, 60, Alphabet::Name,
              "Bank name may hold only letters, digits, spaces and . , ' - & ( )"},
    FieldRule{FieldKind::BankAccount, "Account number", true, true, 9, 18, Alphabet::Digits,
              "Account number must be 9 to 18 digits"},
    FieldRule{FieldKind::BankIfsc, "IFSC code", true, true, 11, 11, Alphabet::Ifsc, "Enter a valid 11-character IFSC code"},
    FieldRule{FieldKind::Amount, "Amount", true, true, 1, 12, Alphabet::Digits, "Enter a whole amount of chips"},
};

// A new FieldKind needs its own row in kRules. A kind without one is read by the first row, the
// rule for phone numbers.
const FieldRule& RuleFor(FieldKind kind)
{
    for (const auto& rule : kRules)
        if (rule.kind == kind)
            return rule;
    return kRules.front();
}

// The result is a view into the caller's text, so that text must outlive it.
std::string_view Trimmed(std::string_view text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Counts the bytes that start a character and skips continuation bytes (10xxxxxx), so a two-byte
// "é" counts once. This is right only for valid UTF-8.
std::size_t CodePoints(std::string_view text)
{
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Code points that are not printable letters of a name: controls, the C1
// block, invisible and direction-changing formatting, private use, specials.
bool IsHiddenOrControl(std::uint32_t point)
{
    return point < 0x20 || (point >= 0x7F && point <= 0xA0) || point == 0xAD || point == 0x061C
        || (point >= 0x2000 && point <= 0x200F) || (point >= 0x2028 && point <= 0x202F)
        || (point >= 0x205F && point <= 0x206F) || point == 0x3000 || point == 0xFEFF
        || (point >= 0xE000 && point <= 0xF8FF) || (point >= 0xFFF0 && point <= 0xFFFF) || point >= 0xE0000;
}

// Letters (any script), digits, single spaces and a little punctuation; no
// markup, no symbols, nothing invisible.
bool FitsName(std::string_view text)
{
    // Must come first: the decoder below trusts the lead byte and reads the following bytes
    // without a bounds check.
    if (!Form::IsValidUtf8(text))
        return false;
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (!IsDigit(static_cast<char>(c)) && !IsAsciiLetter(static_cast<char>(c))
                && std::string_view(" .,'-&()").find(static_cast<char>(c)) == std::string_view::npos)
                return false;
            ++i;
            continue;
        }
        // The lead byte tells how many bytes follow, and the shifted mask keeps its payload bits:
        // 0x1F, 0x0F or 0x07 for one, two or three. For "é" (C3 A9), C3 leaves 3, and 3 × 64 +
        // 0x29 gives 0xE9.
        std::size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
        std::uint32_t point = c & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        // Latin-1 symbols (×, ÷, ©...) are not letters either.
        if (IsHiddenOrControl(point) || (point < 0xC0 && point != 0xAA && point != 0xB5 && point != 0xBA)
            || point == 0xD7 || point == 0xF7)
            return false;
        i += extra + 1;
    }
    return true;
}

// Looks at characters only. Lengths and empty values are Read's business; an empty text would pass
// as Digits or Token.
bool FitsAlphabet(std::string_view text, Alphabet alphabet)
{
    switch (alphabet) {
    case Alphabet::Digits:
        for (char c : text)
            if (!IsDigit(c))
                return false;
        return true;
    case Alphabet::Text:
        if (!Form::IsValidUtf8(text))
            return false;
        // Tabs and line breaks count as control characters here and are refused.
        for (unsigned char c : text)
            if (c < 0x20 || c == 0x7F)
                return false;
        return true;
    case Alphabet::Name:
        return FitsName(text);
    case Alphabet::Token:
        for (char c : text)
            if (!IsDigit(c) && !IsAsciiLetter(c) && c != '-' && c != '_' && c != ':' && c != '.')
                return false;
        return true;
    case Alphabet::Upi: {
        auto at = text.find('@');
        // Requires exactly one "@" with something on both sides: "a@b" goes on to the character
        // checks, while "@b", "a@" and "a@b@c" fail. Dots, hyphens and underscores are allowed
        // only before it.
        if (at == std::string_view::npos || at == 0 || at + 1 == text.size() || text.find('@', at + 1) != std::string_view::npos)
            return false;
        for (char c : text.substr(0, at))
            if (!IsDigit(c) && !IsAsciiLetter(c) && c != '.' && c != '-' && c != '_')
                return false;
        for (char c : text.substr(at + 1))
            if (!IsAsciiLetter(c) && !IsDigit(c))
                return false;
        return true;
    }
    case Alphabet::Ifsc:
        // Four letters of the bank, a zero, six letters or digits of the branch.
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Only positions are judged here. Read has already turned lower-case letters into
            // capitals and checked for 11 characters.
            char c = text[i];
            bool fits = i < 4 ? (c >= 'A' && c <= 'Z') : i == 4 ? c == '0' : (IsDigit(c) || (c >= 'A' && c <= 'Z'));
            if (!fits)
                return false;
        }
        return true;
    }
    return false;
}

}  // namespace

// Null means the field was not sent; a field sent blank gives a pointer to an empty string. The
// pointer leads into fields and lasts only as long as that entry.
const std::string* Form::Find(std::string_view name) const
{
    auto found = fields.find(name);
    return found == fields.end() ? nullptr : &found->second;
}

// An empty return means success, and that includes an optional field left blank, for which out is
// empty. Otherwise the returned text is the error message.
std::optional<std::string> Form::Read(std::string_view name, FieldKind kind, std::string& out) const
{
    const FieldRule& rule = RuleFor(kind);
    // Cleared first, so a refused field does not leave an earlier value in out.
    out.clear();
    const std::string* raw = Find(name);
    std::string_view value = raw ? std::string_view(*raw) : std::string_view();
    if (rule.trim)
        value = Trimmed(value);
    if (value.empty()) {
        if (!rule.required)
            return std::nullopt;
        // A field that was sent blank asks the user to enter it by its label, while an absent one
        // is reported by its form name.
        return raw ? "Enter " + std::string(rule.label) : "Missing field: " + std::string(name);
    }
    std::string text(value);
    // Capitalised before the character check, so "abcd0123456" is accepted and handed on as
    // "ABCD0123456".
    if (rule.alphabet == Alphabet::Ifsc)
        for (char& c : text)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
    // Names and free text are measured in characters, so 40 two-byte letters fit a limit of 40.
    // Invalid UTF-8 is measured in bytes and then fails the character check, if not the length.
    bool counted = (rule.alphabet == Alphabet::Text || rule.alphabet == Alphabet::Name) && IsValidUtf8(text);
    std::size_t length = counted ? CodePoints(text) : text.size();
    // Fields of exact length skip this message, since their own says more: an 11-digit phone
    // number gets "Enter a 10-digit phone number", whereas a name of 41 letters is "too long".
    if (length > rule.maxLength && rule.minLength != rule.maxLength)
        return std::string(rule.label) + " is too long";
    if (length < rule.minLength || length > rule.maxLength || !FitsAlphabet(text, rule.alphabet))
        return std::string(rule.invalid);
    out = std::move(text);
    return std::nullopt;
}

// Returns what follows the scheme's name, which is matched without regard to ASCII case: with
// scheme "bearer", "Bearer abc" gives "abc".
std::optional<std::string> Form::Credential(std::string_view scheme) const
{
    std::string_view header = Trimmed(authorization);
    // The size test keeps the index in range. The space must follow directly, so a longer word
    // that merely begins with the scheme does not match.
    if (header.size() <= scheme.size() || header[scheme.size()] != ' ')
        return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = header[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        char s = scheme[i];
        if (s >= 'A' && s <= 'Z')
            s = static_cast<char>(s - 'A' + 'a');
        if (c != s)
            return std::nullopt;
    }
    // The header was trimmed at both ends, so something other than a blank follows the space and
    // the credential is not empty.
    return std::string(Trimmed(header.substr(scheme.size() + 1)));
}

bool Form::IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        std::uint32_t point;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            point = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            point = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            point = c & 0x07;
        } else {
            // Reached by a continuation byte with no lead byte before it, and by bytes from 0xF8
            // up, which start no sequence.
            return false;
        }
        // The last byte of the sequence is at i + extra and must lie inside the text, so a
        // sequence cut off at the end is refused before it is read.
        if (i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        // The smallest code point that needs each number of extra bytes. C0 80 decodes to 0, below
        // 0x80, and is refused as an overlong form; surrogates and values above 0x10FFFF fail as
        // well. Index 0 is never used, as ASCII bytes are passed over earlier.
        static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (point < kSmallest[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace gameserver
