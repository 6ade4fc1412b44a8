/*
 * Copies the values of one ticket into the labels of its row, as plain strings.
 */
#include "promo/MyTickData.h"

#include "platform/ui/Text.h"

// All eight parameters are strings, so the compiler accepts them in any order; callers must keep
// to this one. A label that is not set is skipped and the others are still written.
void MyTickData::SetValues(const std::string& tickedId_,
                           const std::string& tornamentType_,
                           const std::string& ticketType_,
                           const std::string& collectionTime_,
                           const std::string& expireTime_,
                           const std::string& status_,
                           const std::string& tornamentId_,
                           const std::string& userId_) {
    if (tickedId) tickedId->text = tickedId_;
    if (tornamentType) tornamentType->text = tornamentType_;
    if (ticketType) ticketType->text = ticketType_;
    if (collectionTime) collectionTime->text = collectionTime_;
    if (expireTime) expireTime->text = expireTime_;
    if (status) status->text = status_;
    if (tornamentId) tornamentId->text = tornamentId_;
    if (userId) userId->text = userId_;
}
