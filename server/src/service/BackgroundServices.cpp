/*
 * Checks the development seed, then builds the server's background services in a fixed order and
 * returns them as one owning list. Failures travel through the shared `error` string, which must
 * be empty on entry: once it holds text, no further service is kept and the caller gets an empty
 * list.
 */
#include "service/BackgroundServices.h"

#include "base/ServerContext.h"
#include "games/Fairness.h"
#include "games/RoundRunner.h"
#include "games/aviator/AviatorRunner.h"
#include "games/dragontiger/DragonTigerGame.h"
#include "rooms/RoomSocketService.h"
#include "service/ClockCheck.h"
#include "games/funtarget/FunTargetGame.h"
#include "promo/TournamentRunner.h"

namespace gameserver {

namespace {

// Settings that make results predictable belong to development only.
bool CheckDevelopmentSettings(const ServerConfig& config, std::string& error)
{
    if (config.developmentSeed.empty())
        return true;
    if (!config.developmentMode) {
        error = "the [development] seed makes every result predictable; it is refused outside development mode";
        return false;
    }
    // The parsed bytes are dropped; the call serves here only to test that the text can be read as
    // a seed.
    if (!Fairness::FromHex(config.developmentSeed, Fairness::kSeedBytes)) {
        error = "the [development] seed must be 64 hexadecimal digits";
        return false;
    }
    return true;
}

}  // namespace

std::vector<std::unique_ptr<BackgroundService>> BackgroundServices::Start(ServerContext& server,
                                                                          const std::string& databasePath,
                                                                          std::string& error)
{
    std::vector<std::unique_ptr<BackgroundService>> services;
    if (!CheckDevelopmentSettings(server.config, error))
        return {};
    // Tournaments settle only after the last rounds of their window.
    server.catchUpGames = &RoundRunner::CatchUpAll;
    // Areas append their services here, in start order.
    auto start = [&](std::unique_ptr<BackgroundService> service) {
        // The service is built before this lambda is entered, so later constructors still run
        // after a failure; their objects are then destroyed instead of kept.
        if (error.empty())
            services.push_back(std::move(service));
    };
    start(std::make_unique<ClockCheck>(server, databasePath, error));
    start(std::make_unique<RoundRunner>(server, databasePath, DragonTigerGame::Instance(), error));
    start(std::make_unique<RoundRunner>(server, databasePath, FunTargetGame::Instance(), error));
    start(std::make_unique<AviatorRunner>(server, databasePath, error));
    start(std::make_unique<TournamentRunner>(server, databasePath, error));
    start(std::make_unique<RoomSocketService>(server, databasePath, error));
    // Leaving the scope destroys the vector, which is how services already started are stopped.
    if (!error.empty())
        return {};
    return services;
}

}  // namespace gameserver
