#pragma once
// Multicast events. Subscribers are called in subscription order. The list a
// call walks is a snapshot taken when the call starts, so subscribing or
// unsubscribing from inside a handler is safe and takes effect for the next
// call; the snapshot is shared, not copied, so a call allocates nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

using SubscriptionId = uint64_t;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    SubscriptionId Subscribe(Handler handler) {
        auto next = list_ ? std::make_shared<List>(*list_) : std::make_shared<List>();
        SubscriptionId id = ++lastId_;
        next->push_back({id, std::make_shared<Handler>(std::move(handler))});
        list_ = std::move(next);
        return id;
    }

    // Removing an id that is not subscribed does nothing.
    void Unsubscribe(SubscriptionId id) {
        if (!list_) return;
        auto next = std::make_shared<List>();
        next->reserve(list_->size());
        for (const auto& entry : *list_)
            if (entry.first != id) next->push_back(entry);
        list_ = next->empty() ? nullptr : std::move(next);
    }

    void Invoke(const Args&... args) const {
        std::shared_ptr<const List> snapshot = list_;
        if (!snapshot) return;
        for (const auto& entry : *snapshot) (*entry.second)(args...);
    }

    void Clear() { list_.reset(); }
    size_t Count() const { return list_ ? list_->size() : 0; }

private:
    using List = std::vector<std::pair<SubscriptionId, std::shared_ptr<Handler>>>;
    std::shared_ptr<const List> list_;
    SubscriptionId lastId_ = 0;
};

} // namespace platform
