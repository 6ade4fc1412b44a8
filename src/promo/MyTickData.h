#pragma once
// MyTickData: a row of the player's tournament tickets.
// Each label a row is given shows its text; the row writes nothing else.
//
// Scene-supplied: the labels tickedId, tornamentType, ticketType, collectionTime, expireTime, status, tornamentId, userId.

#include "platform/Behaviour.h"
#include "platform/Handle.h"

#include <string>

namespace platform {
class Text;
}

class MyTickData : public platform::Behaviour {
public:
    platform::Handle<platform::Text> tickedId, tornamentType, ticketType, collectionTime, expireTime, status, tornamentId, userId;

    void SetValues(const std::string& tickedId_,
                   const std::string& tornamentType_,
                   const std::string& ticketType_,
                   const std::string& collectionTime_,
                   const std::string& expireTime_,
                   const std::string& status_,
                   const std::string& tornamentId_,
                   const std::string& userId_);
};
