// The desktop client: reads the config, hands a link to a running copy or
// starts the app, and runs it in the mode asked for.

#include "app/App.h"
#include "app/AppConfig.h"
#include "app/DriveMode.h"
#include "app/FrontEnd.h"
#include "backend/desktop/DeepLinkChannel.h"

#include <csignal>
#include <iostream>

int main(int argc, char** argv) {
    FrontEnd::InstallSignalHandlers();

    auto outcome = AppConfig::Load(argc, argv, AppEnvironment::FromProcess());
    if (!outcome.config) {
        (outcome.exitCode == 0 ? std::cout : std::cerr) << outcome.message << (outcome.exitCode ? "\n" : "");
        return outcome.exitCode;
    }
    AppConfig config = std::move(*outcome.config);

    if (!config.link.empty() && !config.drive && config.screenshot.empty()) {
        using desktop::DeepLinkChannel;
        std::string error;
        auto result = DeepLinkChannel::Send(DeepLinkChannel::SocketPath(config.runtimeDir, config.dataDir),
                                            config.link, 3000, error);
        switch (result) {
        case DeepLinkChannel::SendResult::Delivered:
            std::cerr << "app: the link went to the running app\n";
            return 0;
        case DeepLinkChannel::SendResult::Refused:
            std::cerr << "app: " << error << '\n';
            return 2;
        case DeepLinkChannel::SendResult::Unsafe:
            std::cerr << "app: not handing the link over: " << error << '\n';
            return 1;
        case DeepLinkChannel::SendResult::NoListener:
            break;  // nobody is running: this start opens the link itself
        }
    }

    if (config.drive) return FrontEnd::RunDrive(std::move(config));
    if (config.headless) return FrontEnd::RunHeadless(std::move(config));
    return FrontEnd::RunWindow(std::move(config));
}
