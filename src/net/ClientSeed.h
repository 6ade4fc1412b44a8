#pragma once
// ClientSeed: this device's client seed, 32 random bytes made here and kept
// in the preference store as 64 lower-case hex digits. It is mixed into the
// draws the player asks for (the bonus wheel), so the server cannot know a
// draw's result when it commits to its own seed. The player may see it,
// type one of their own or have a new one made.

#include <optional>
#include <string>
#include <string_view>

class ClientSeed {
public:
    static constexpr const char* kKey = "ClientSeed";

    // The seed in use, made now when there is none (empty without a store).
    static std::string Current();
    // Keeps `hex` (64 hexadecimal digits, either case) as the seed; false
    // for anything else.
    static bool Set(std::string_view hex);
    // Makes and keeps a new random seed.
    static std::string Renew();
    // `hex` in lower case when it is a seed, else nothing.
    static std::optional<std::string> Normalised(std::string_view hex);
};
