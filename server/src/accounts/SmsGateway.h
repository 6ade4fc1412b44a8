#pragma once

/*
 * SmsGateway: sends each message as a form POST ("phone", "message") to the
 * gateway's address, with `Authorization: Bearer <token>` when a token is
 * set. A 2xx answer counts as sent. The call blocks its worker for at most a
 * few seconds; the message itself never reaches a log.
 */

#include <string>

#include "accounts/SmsSender.h"

namespace gameserver {

class SmsGateway : public SmsSender {
public:
    SmsGateway(std::string address, std::string token, const Console& console);

    bool Send(const std::string& phone, const std::string& text) const override;

private:
    std::string address;
    std::string token;
    const Console& console;
};

}  // namespace gameserver
