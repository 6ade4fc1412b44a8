/*
 * Posts one form as a task of the given behaviour and turns the outcome into a single
 * OnRequestComplete event, with the reply body on success and an error text otherwise.
 */
#include "net/ServerRequestHelper.h"

#include "net/ServerRequest.h"
#include "platform/Behaviour.h"
#include "platform/Node.h"

void ServerRequestHelper::SendRequestToServer(Form form, std::string apiUrl, platform::Behaviour* mono,
                                              platform::Node* obj) {
    owner_ = mono;
    if (!mono || !mono->IsActiveAndEnabled()) return;
    // The coroutine takes the channel as a shared_ptr argument, so its frame owns the channel
    // until the event has been raised. An owner that goes inactive during the wait takes the task
    // with it, and then no handler is called.
    mono->StartTask(PostServerRequest(shared_from_this(), mono, std::move(apiUrl), std::move(form), Tag(obj)));
}

void ServerRequestHelper::RemoveAllListeners() { OnRequestComplete.Clear(); }

platform::Task<> ServerRequestHelper::PostServerRequest(std::shared_ptr<ServerRequestHelper> self,
                                                        platform::Behaviour* owner, std::string apiURL, Form form,
                                                        Tag GO) {
    platform::HttpRequest request = ServerRequest::MakePost(std::move(apiURL), form);
    platform::HttpResponse response = co_await ServerRequest::Send(*owner, std::move(request));
    // A reply that could not be taken in (too large) fails like a transport
    // failure rather than reaching handlers cut short.
    if (!response.Ok()) self->OnRequestComplete.Invoke(ServerRequest::ErrorText(response), GO);
    else self->OnRequestComplete.Invoke(response.body, GO);
}
