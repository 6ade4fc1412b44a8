/*
 * Builds, sends and unpacks the HTTP requests of the game. Post builds its request with MakePost,
 * which adds the session token and idempotency key, while Get and DownloadPicture build theirs
 * directly and add neither. All three go through Send, which decides on a second attempt by the
 * presence of the key header. Each runs as a coroutine, so anything used after an await must still
 * be valid by then.
 */
#include "net/ServerRequest.h"

#include "net/GameAPIs.h"
#include "net/IdempotentRequests.h"
#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Image.h"
#include "platform/http/HttpAwait.h"
#include "platform/picture/PictureCodec.h"

#include <charconv>

platform::HttpRequest ServerRequest::MakePost(std::string url, const Form& form) {
    // Compared before the url is moved into the request. Login goes out without the bearer token,
    // so one left from an earlier session is not sent along with it.
    bool isLogin = url == GameAPIs::loginAPi;
    platform::HttpRequest request = platform::HttpRequest::Post(std::move(url));
    for (const auto& field : form.Fields()) {
        // One file is enough to turn every text field into a multipart part, since a request has a
        // single body format.
        if (form.Files().empty()) request.AddField(field.name, field.value);
        else request.AddTextPart(field.name, field.value);
    }
    for (const auto& file : form.Files()) request.AddFilePart(file.name, file.filename, file.contentType, file.bytes);
    // The store is tested first because GetSessionToken needs one; without it the request simply
    // carries no token.
    if (!isLogin && GameAPIs::Store()) {
        std::string token = GameAPIs::GetSessionToken();
        if (!token.empty()) request.AddHeader("Authorization", "Bearer " + token);
    }
    // Each request made here is one player action, so it gets a key of its own.
    if (IdempotentRequests::ChangesState(request.url))
        request.AddHeader(IdempotentRequests::kHeader, IdempotentRequests::NewKey());
    return request;
}

platform::Task<platform::HttpResponse> ServerRequest::Send(platform::Behaviour& owner, platform::HttpRequest request) {
    platform::HttpClient* client = owner.engine().services().http;
    // A missing client is reported as a failed connection, so callers handle it like any other
    // failed request.
    if (!client) co_return platform::HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "no HTTP client");
    if (!request.FindHeader(IdempotentRequests::kHeader)) co_return co_await platform::HttpAwait(*client, std::move(request));
    // A keyed request that got no answer goes once more with the same key:
    // the server acts on a key once, so a repeat of one that did arrive only
    // fetches its reply.
    platform::HttpRequest again = request;
    // The request is moved away here, which is why the copy had to be taken before. The copy
    // carries the same headers, key included.
    platform::HttpResponse response = co_await platform::HttpAwait(*client, std::move(request));
    // Only ConnectionError leads to the second attempt; any other outcome is returned as it is.
    // The second response is final, whatever it says.
    if (response.outcome != platform::HttpOutcome::ConnectionError) co_return response;
    co_return co_await platform::HttpAwait(*client, std::move(again));
}

platform::Task<std::optional<std::string>> ServerRequest::Post(platform::Behaviour& owner, std::string url, Form form,
                                                               std::vector<platform::HttpHeader> headers) {
    platform::HttpRequest request = MakePost(std::move(url), form);
    // Extra headers are added after MakePost has set the token and key, so they come on top of
    // those.
    for (auto& h : headers) request.AddHeader(std::move(h.name), std::move(h.value));
    platform::HttpResponse response = co_await Send(owner, std::move(request));
    // Every kind of failure becomes nullopt, while a good reply with an empty body is an empty
    // string. A caller that needs the status or ErrorText has to use Send itself.
    if (!response.Ok()) co_return std::nullopt;
    co_return std::move(response.body);
}

platform::Task<std::optional<std::string>> ServerRequest::Get(platform::Behaviour& owner, std::string url) {
    platform::HttpRequest request = platform::HttpRequest::Get(std::move(url));
    platform::HttpResponse response = co_await Send(owner, std::move(request));
    if (!response.Ok()) co_return std::nullopt;
    co_return std::move(response.body);
}

platform::Task<platform::PictureRef> ServerRequest::DownloadPicture(platform::Behaviour& owner, std::string url) {
    // The url is copied, not moved, because DecodePicture still needs it after the download.
    platform::HttpRequest request = platform::HttpRequest::Picture(url);
    platform::HttpResponse response = co_await Send(owner, std::move(request));
    if (!response.Ok()) co_return nullptr;
    co_return platform::DecodePicture(response.Bytes(), url);
}

platform::Task<> ServerRequest::DownloadImage(platform::Behaviour& owner, std::string MediaUrl,
                                            platform::Handle<platform::Image> image) {
    platform::PictureRef picture = co_await DownloadPicture(owner, std::move(MediaUrl));
    // The handle is tested after the await, since the image may have gone while the download ran.
    // On failure the old sprite stays.
    if (picture && image) image->sprite = std::move(picture);
}

platform::Task<> ServerRequest::DownloadShopImage(platform::Behaviour& owner, std::string MediaUrl,
                                                platform::Handle<platform::Node> button) {
    platform::PictureRef picture = co_await DownloadPicture(owner, std::move(MediaUrl));
    if (!picture || !button) co_return;
    // The icon is expected at child 1, then its child 0. A button built otherwise is left
    // unchanged, so reordering the children in the scene stops its picture from appearing.
    platform::Node* holder = button->GetChild(1);
    platform::Node* icon = holder ? holder->GetChild(0) : nullptr;
    if (auto* image = icon ? icon->GetComponent<platform::Image>() : nullptr) image->sprite = std::move(picture);
}

std::optional<int64_t> ServerRequest::ServerTimeMs(const platform::HttpResponse& response) {
    const std::string* text = response.FindHeader(kServerTimeHeader);
    if (!text || text->empty()) return std::nullopt;
    int64_t value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole header must be one number that fits 64 bits. "170ms" parses as 170 but stops
    // before the end, so it gives nothing instead of a wrong time.
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

std::string ServerRequest::ErrorText(const platform::HttpResponse& response) {
    std::string description = response.error;
    // The client's own error text comes first, then the status, then the outcome's name. With no
    // error text, status 404 gives "Error: HTTP/1.1 404"; status 0 means no status to show, so the
    // outcome is named.
    if (description.empty() && response.statusCode != 0)
        description = "HTTP/1.1 " + std::to_string(response.statusCode);
    if (description.empty()) description = platform::ToString(response.outcome);
    return "Error: " + description;
}
