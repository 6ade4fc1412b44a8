#pragma once

/*
 * DevelopmentOutbox: the last development SMS, for a client that stands in
 * for the phone but does not embed the server (the browser client's banner).
 *
 * Only a development-mode server has one (SmsSender puts every message into
 * it); `dev/sms` with `after` (the last sequence number seen, 0 at first)
 * answers the newer messages as {seq, phone (masked), text}; outside
 * development mode it refuses like any unknown feature.
 */

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace gameserver {

class Database;
class Form;
class Reply;
struct ServerContext;

class DevelopmentOutbox {
public:
    static constexpr std::size_t kKept = 50;

    struct Message {
        std::int64_t seq = 0;
        std::string phone;
        std::string text;
    };

    void Post(const std::string& phone, const std::string& text);
    std::vector<Message> After(std::int64_t seq) const;

    static Reply Read(const ServerContext& server, Database& database, const Form& form);

private:
    mutable std::mutex mutex;
    std::deque<Message> messages;
    std::int64_t last = 0;
};

}  // namespace gameserver
