/*
 * Chooses how a message leaves the server and holds the two senders that need no network. For
 * picks one by the settings, and callers then use it through the common Send without knowing which
 * it is. The helpers for the message text and the masked phone are shared by the senders and the
 * outbox.
 */
#include "accounts/SmsSender.h"

#include <functional>

#include "accounts/DevelopmentOutbox.h"
#include "accounts/SmsGateway.h"
#include "base/Console.h"
#include "gameserver/ServerConfig.h"

namespace gameserver {

namespace {

// Development mode: the embedding program, else the console, is the phone.
class DevelopmentSms : public SmsSender {
public:
    DevelopmentSms(std::function<void(const std::string&, const std::string&)> deliver, const Console& console,
                   std::shared_ptr<DevelopmentOutbox> outbox)
        : deliver(std::move(deliver)), console(console), outbox(std::move(outbox))
    {
    }

    bool Send(const std::string& phone, const std::string& text) const override
    {
        // The outbox gets its copy first and independently of the callback, so both can show the
        // same message.
        if (outbox)
            outbox->Post(phone, text);
        // An empty std::function tests false; calling it would throw, so the console takes over.
        if (deliver)
            deliver(phone, text);
        else
            console.Info("SMS to " + MaskedPhone(phone) + ": " + text);
        return true;
    }

private:
    std::function<void(const std::string&, const std::string&)> deliver;
    const Console& console;
    std::shared_ptr<DevelopmentOutbox> outbox;
};

// No gateway configured: every send fails, and the reason is logged once per
// attempt without the message.
class NoSms : public SmsSender {
public:
    explicit NoSms(const Console& console) : console(console) {}

    bool Send(const std::string& phone, const std::string&) const override
    {
        console.Warn("no SMS gateway is configured; a code for " + MaskedPhone(phone) + " was not sent");
        return false;
    }

private:
    const Console& console;
};

}  // namespace

std::shared_ptr<const SmsSender> SmsSender::For(const ServerConfig& config, const Console& console,
                                                std::shared_ptr<DevelopmentOutbox> outbox)
{
    // Development mode is tested first, so a gateway address in the settings is not used while it
    // is on.
    if (config.developmentMode)
        return std::make_shared<DevelopmentSms>(config.deliverSms, console, std::move(outbox));
    if (config.smsGatewayAddress.empty())
        return std::make_shared<NoSms>(console);
    return std::make_shared<SmsGateway>(config.smsGatewayAddress, config.smsGatewayToken, console);
}

std::string SmsSender::CodeMessage(const std::string& code) { return "Table Stakes: " + code + " is your code"; }

std::string SmsSender::MaskedPhone(const std::string& phone)
{
    // Below four characters the unsigned size() - 4 would wrap to a huge count, so the whole text
    // is masked instead. Ten characters give 2 shown, 6 stars and 2 shown.
    if (phone.size() < 4)
        return std::string(phone.size(), '*');
    return phone.substr(0, 2) + std::string(phone.size() - 4, '*') + phone.substr(phone.size() - 2);
}

}  // namespace gameserver
