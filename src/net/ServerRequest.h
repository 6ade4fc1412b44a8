#pragma once
// ServerRequest: the direct request that screens make from their own tasks,
// and the remote picture fetch. Every request to the game server goes through
// here, so the session rules live in one place: requests other than the login
// carry "Authorization: Bearer <token>" when a session token is stored, and
// requests that move money or state carry a fresh Idempotency-Key (see
// IdempotentRequests).
//
// A screen's task reads:
//
//     Form form;
//     form.AddField("userid", GameAPIs::GetUserID());
//     auto body = co_await ServerRequest::Post(*this, GameAPIs::walatandchipsAPi, std::move(form));
//     if (!body) co_return;                          // transport failure: nothing happens
//     auto reply = platform::FromJson<Reply>(*body);
//     if (!reply) co_return;                         // not the record: nothing happens
//     if (reply->status == "success") ...
//
// No request sets a time limit of its own; the HTTP client's defaults bound a
// stuck exchange. A keyed request that got no answer at all (a connection
// failure) is sent once more with the same key; nothing else is retried.

#include "net/Form.h"
#include "platform/Picture.h"
#include "platform/Task.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Behaviour;
class Image;
class Node;
template <class T>
class Handle;
}

class ServerRequest {
public:
    // The POST of a form with the session header where it belongs.
    static platform::HttpRequest MakePost(std::string url, const Form& form);

    // Sends the request on the owner's engine. A missing HTTP client is a
    // connection failure.
    static platform::Task<platform::HttpResponse> Send(platform::Behaviour& owner, platform::HttpRequest request);

    // The reply body of a successful exchange; nothing on a connection
    // failure, an HTTP error status or a reply that could not be read.
    static platform::Task<std::optional<std::string>> Post(platform::Behaviour& owner, std::string url, Form form,
                                                           std::vector<platform::HttpHeader> headers = {});
    static platform::Task<std::optional<std::string>> Get(platform::Behaviour& owner, std::string url);

    // Downloads and decodes a picture (http, https or file://); nullptr on any
    // failure, so the image keeps what it showed.
    static platform::Task<platform::PictureRef> DownloadPicture(platform::Behaviour& owner, std::string url);
    // The remote image fetch: the downloaded picture replaces the image's; on
    // any failure the image keeps what it showed. Nothing is cached, so two
    // fetches into one image end with whichever finishes last.
    static platform::Task<> DownloadImage(platform::Behaviour& owner, std::string MediaUrl,
                                          platform::Handle<platform::Image> image);
    // The shop's variant: the picture goes to the image of the first child of
    // the second child of the given node (the icon inside a payment button).
    static platform::Task<> DownloadShopImage(platform::Behaviour& owner, std::string MediaUrl,
                                              platform::Handle<platform::Node> button);

    // "Error: " and the description, as the request channel hands failures on.
    static std::string ErrorText(const platform::HttpResponse& response);
    // The server's clock replies carry the moment they were made at, in
    // milliseconds since the epoch, in this header; nothing when absent or
    // not a number.
    static constexpr const char* kServerTimeHeader = "X-Server-Time-Ms";
    static std::optional<int64_t> ServerTimeMs(const platform::HttpResponse& response);
};
