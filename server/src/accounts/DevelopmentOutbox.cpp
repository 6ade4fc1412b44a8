/*
 * Keeps recent messages in memory behind one mutex and serves them to a polling client. Post
 * numbers and stores a message, After copies out the newer ones, and Read builds the JSON reply
 * from that copy, so the lock is not held meanwhile.
 */
#include "accounts/DevelopmentOutbox.h"

#include "accounts/SmsSender.h"
#include "base/ServerContext.h"
#include "http/Form.h"
#include "http/Reply.h"

namespace gameserver {

void DevelopmentOutbox::Post(const std::string& phone, const std::string& text)
{
    std::lock_guard lock(mutex);
    messages.push_back({++last, phone, text});
    // Dropping from the front leaves the numbering alone: after 51 posts, messages 2 to 51 remain.
    while (messages.size() > kKept)
        messages.pop_front();
}

std::vector<DevelopmentOutbox::Message> DevelopmentOutbox::After(std::int64_t seq) const
{
    std::lock_guard lock(mutex);
    std::vector<Message> newer;
    for (const auto& m : messages)
        if (m.seq > seq)
            newer.push_back(m);
    return newer;
}

Reply DevelopmentOutbox::Read(const ServerContext& server, Database&, const Form& form)
{
    if (!server.config.developmentMode || !server.developmentOutbox)
        return Reply::Refusal("This feature is not available");
    std::int64_t after = 0;
    if (const std::string* text = form.Find("after"); text && !text->empty()) {
        // Eighteen digits always fit a signed 64-bit number, so stoll cannot throw here; a minus
        // sign fails the digit test.
        if (text->size() > 18 || text->find_first_not_of("0123456789") != std::string::npos)
            return Reply::Refusal("after must be a sequence number");
        after = std::stoll(*text);
    }
    Reply::Json list = Reply::Json::array();
    for (const auto& m : server.developmentOutbox->After(after))
        list.push_back({{"seq", m.seq}, {"phone", SmsSender::MaskedPhone(m.phone)}, {"text", m.text}});
    return Reply::Success("Development SMS").With("messages", std::move(list));
}

}  // namespace gameserver
