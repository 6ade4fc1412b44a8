#pragma once
// ServerRequestHelper: the request channel. A screen makes one, subscribes its
// handler to OnRequestComplete and sends a form; the channel posts it as a
// task of the owner and hands every completed reply of this channel to every
// subscribed handler, with the tag the sender gave. Transport failures arrive
// as "Error: " and a description, never as the error reply's body.
//
// The channel is shared: the running request keeps it alive, so a screen may
// drop its reference right after sending.

#include "net/Form.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Task.h"

#include <memory>
#include <string>

namespace platform {
class Behaviour;
class Node;
}

class ServerRequestHelper : public std::enable_shared_from_this<ServerRequestHelper> {
public:
    using Tag = platform::Handle<platform::Node>;

    static std::shared_ptr<ServerRequestHelper> Create() { return std::shared_ptr<ServerRequestHelper>(new ServerRequestHelper()); }

    platform::Event<std::string, Tag> OnRequestComplete;

    // Sends only when mono is present, active and enabled now; otherwise
    // nothing is sent and no handler is ever called for this call.
    void SendRequestToServer(Form form, std::string apiUrl, platform::Behaviour* mono, platform::Node* obj = nullptr);
    void RemoveAllListeners();

private:
    ServerRequestHelper() = default;
    static platform::Task<> PostServerRequest(std::shared_ptr<ServerRequestHelper> self, platform::Behaviour* owner,
                                              std::string apiURL, Form form, Tag GO);

    platform::Handle<platform::Behaviour> owner_;
};
