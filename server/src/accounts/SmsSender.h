#pragma once

/*
 * SmsSender: how a one-time code reaches the player's phone.
 *
 * In development mode the message goes to the program that embeds the server
 * (ServerConfig::deliverSms), which stands in for the phone, or to the console
 * when nobody asked for it. Otherwise it goes to the SMS gateway configured
 * in the settings, and nowhere else: no reply and no log line carries a code.
 */

#include <memory>
#include <string>

namespace gameserver {

struct ServerConfig;
class Console;
class DevelopmentOutbox;

class SmsSender {
public:
    virtual ~SmsSender() = default;

    // Hands the message on; false when it could not be (the caller refuses
    // the request so the player can ask again).
    virtual bool Send(const std::string& phone, const std::string& text) const = 0;

    // The sender the settings ask for. `console` outlives it. In development
    // mode every message also goes into `outbox`, when there is one.
    static std::shared_ptr<const SmsSender> For(const ServerConfig& config, const Console& console,
                                                std::shared_ptr<DevelopmentOutbox> outbox = nullptr);

    // The text of a code message, as the phone shows it.
    static std::string CodeMessage(const std::string& code);
    // "90******01": enough of a phone for a log line.
    static std::string MaskedPhone(const std::string& phone);
};

}  // namespace gameserver
