#pragma once
// testMyapi: asks the server's clock at the start of every round. It listens
// to `onTimeStart` while it is active; each time, it posts an empty form to
// the timer endpoint and starts the countdown of its FunTTimeManager with the
// seconds left in the server's minute. A failed request, or a reply that is
// not a time of day, leaves the countdown stopped: nothing retries.
//
// Scene-supplied: timeManager.

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Task.h"

class FunTTimeManager;

class testMyapi : public platform::Behaviour {
public:
    platform::Handle<FunTTimeManager> timeManager;

    void GetResultNumber();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    static platform::Task<> PostServerRequestNumber(testMyapi* self);

    platform::SubscriptionId subscription_ = 0;
};
