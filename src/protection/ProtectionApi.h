#pragma once
// ProtectionApi: the addresses of the protection endpoints, under the
// catalogue's base address, and the one toast every protection screen shows
// for a reply.

#include <string>
#include <string_view>

namespace protection {

struct ProtectionApi {
    static std::string Url(std::string_view path);
    static std::string HistoryRounds() { return Url("history/rounds"); }
    static std::string FairnessEpoch() { return Url("fairness/epoch"); }
    static std::string FairnessRound() { return Url("fairness/round"); }
    static std::string Limits() { return Url("player/limits"); }
    static std::string SelfExclude() { return Url("player/self_exclude"); }
    static std::string Session() { return Url("player/session"); }
};

} // namespace protection
