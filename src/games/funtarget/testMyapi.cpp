/*
 * Asks the server for the seconds left whenever onTimeStart fires, and starts the countdown with
 * the answer.
 */
#include "games/funtarget/testMyapi.h"

#include "games/funtarget/FunTTimeManager.h"
#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"

void testMyapi::OnEnable() {
    platform::Handle<testMyapi> self(this);
    subscription_ = FunTTimeManager::onTimeStart.Subscribe([self] {
        if (self) self->GetResultNumber();
    });
}

void testMyapi::OnDisable() {
    // The event is static and can outlive this component, so the subscription has to be removed
    // here.
    FunTTimeManager::onTimeStart.Unsubscribe(subscription_);
    subscription_ = 0;
}

void testMyapi::GetResultNumber() { StartTask(PostServerRequestNumber(this)); }

platform::Task<> testMyapi::PostServerRequestNumber(testMyapi* self) {
    platform::HttpRequest request = ServerRequest::MakePost(GameAPIs::funTargetTimerApi, Form());
    platform::HttpResponse reply = co_await ServerRequest::Send(*self, std::move(request));
    if (!reply.Ok()) co_return;
    auto seconds = FunTTimeManager::SecondsLeft(reply);
    // The handle is tested after the wait, as the manager may be gone by then; an unreadable time
    // starts no countdown.
    if (!seconds || !self->timeManager) co_return;
    self->timeManager->StartCountdown(*seconds);
}
