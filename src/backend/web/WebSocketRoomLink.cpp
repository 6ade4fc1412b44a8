/*
 * Joins polled C++ calls to a WebSocket that lives in the page's JavaScript. Open passes the
 * address and auth message to the page and keeps the number it returns; later calls use that
 * number to find the link in Module.webRoomLinks. Socket events change just the page's record of
 * the link, and Receive empties its inbox when polled, so no browser event calls into C++.
 */
#include "backend/web/WebSocketRoomLink.h"

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <utility>

namespace web {

// The page keeps each socket with its inbox and what waits for the open.
EM_JS(int, web_room_open, (const char* url, const char* firstMessage), {
    const links = Module.webRoomLinks || (Module.webRoomLinks = new Map());
    const id = (Module.webRoomNext = (Module.webRoomNext || 0) + 1);
    const link = { inbox: [], waiting: [UTF8ToString(firstMessage)], closed: false, socket: null };
    links.set(id, link);
    try {
        link.socket = new WebSocket(UTF8ToString(url));
    } catch (e) {
        // The constructor throws on an address it cannot use. The link stays registered as closed,
        // so the caller gets a valid id and learns of the failure from web_room_closed.
        link.closed = true;
        return id;
    }
    link.socket.onopen = () => {
        for (const text of link.waiting) link.socket.send(text);
        link.waiting = [];
    };
    link.socket.onmessage = (e) => { if (typeof e.data === "string") link.inbox.push(e.data); };
    link.socket.onclose = () => { link.closed = true; };
    return id;
});

EM_JS(void, web_room_send, (int id, const char* text), {
    const link = Module.webRoomLinks.get(id);
    if (!link || link.closed) return;
    if (link.socket.readyState === WebSocket.CONNECTING) link.waiting.push(UTF8ToString(text));
    else if (link.socket.readyState === WebSocket.OPEN) link.socket.send(UTF8ToString(text));
});

// The next message that arrived (the caller frees it), or null.
EM_JS(char*, web_room_next, (int id), {
    const link = Module.webRoomLinks.get(id);
    return link && link.inbox.length ? webNewString(link.inbox.shift()) : 0;
});

EM_JS(int, web_room_closed, (int id), {
    const link = Module.webRoomLinks.get(id);
    return !link || link.closed ? 1 : 0;
});

EM_JS(void, web_room_close, (int id), {
    const link = Module.webRoomLinks.get(id);
    if (!link) return;
    Module.webRoomLinks.delete(id);
    if (link.socket) {
        // The handlers go first because the close event comes later, when the link has already
        // left the map.
        link.socket.onopen = link.socket.onmessage = link.socket.onclose = null;
        link.socket.close();
    }
});

WebSocketRoomLink::WebSocketRoomLink(std::string url) : url_(std::move(url)) {}

WebSocketRoomLink::~WebSocketRoomLink() {
    if (id_) web_room_close(id_);
}

std::string WebSocketRoomLink::HubAddress(const std::string& baseUrl) {
    std::string rest;
    std::string scheme;
    if (baseUrl.rfind("https://", 0) == 0) {
        scheme = "wss://";
        rest = baseUrl.substr(8);
    } else if (baseUrl.rfind("http://", 0) == 0) {
        scheme = "ws://";
        rest = baseUrl.substr(7);
    } else {
        return {};
    }
    if (rest.empty() || rest.front() == '/') return {};
    if (rest.back() != '/') rest += '/';
    return scheme + rest + "socket";
}

platform::RoomLinkFactory WebSocketRoomLink::To(std::string url) {
    return [url = std::move(url)] { return std::make_unique<WebSocketRoomLink>(url); };
}

void WebSocketRoomLink::Open(const std::string& token) {
    // A second Open does nothing, even after the socket has closed, since id_ is not reset.
    if (id_) return;
    const std::string auth = nlohmann::json{{"op", "auth"}, {"token", token}}.dump();
    id_ = web_room_open(url_.c_str(), auth.c_str());
}

void WebSocketRoomLink::Send(std::string text) {
    if (id_) web_room_send(id_, text.c_str());
}

// Returns true when the link is closed or was never opened. The inbox is emptied before the closed
// flag is read, so messages that came before the close are still delivered.
bool WebSocketRoomLink::Receive(std::deque<std::string>& arrived) {
    if (!id_) return true;
    while (char* text = web_room_next(id_)) {
        arrived.emplace_back(text);
        std::free(text);
    }
    return web_room_closed(id_) != 0;
}

} // namespace web
