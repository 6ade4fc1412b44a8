#pragma once
// WithDrawManager: asks the server to pay out an amount. A player whose
// phone is not bound gets the phone-binding panel instead of the withdrawal
// panel. The amount is sent as typed (the server checks it against the
// winnings and its minimum); any reply other than a transport failure shows
// its message as a toast, closes the panel and empties the amount.
//
// Scene-supplied: phoneBindPanel, withDrawPanel, amounttxt (integer input).

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Task.h"
#include "platform/json/JsonRecord.h"

#include <string>

namespace platform {
class InputField;
class Node;
}

class WithDrawManager : public platform::Behaviour {
public:
    struct UserData {
        std::string status, message;
        JSON_FIELDS(UserData, status, message)
    };

    platform::Handle<platform::Node> phoneBindPanel, withDrawPanel;
    platform::Handle<platform::InputField> amounttxt;

    void OpenPopup();
    void WithDrawAmount();

protected:
    void Awake() override;

private:
    static platform::Task<> WithDrawTask(WithDrawManager* self, std::string amount);
};
