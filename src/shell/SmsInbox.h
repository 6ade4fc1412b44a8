#pragma once
// SmsInbox: the messages that reach the desktop's stand-in phone. The
// embedded server posts them from its worker threads; the banner takes them
// on the main thread once per frame.

#include <deque>
#include <mutex>
#include <string>
#include <vector>

class SmsInbox {
public:
    void Post(std::string text) {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(text));
    }
    std::vector<std::string> Take() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> taken(std::make_move_iterator(waiting_.begin()), std::make_move_iterator(waiting_.end()));
        waiting_.clear();
        return taken;
    }

private:
    std::mutex mutex_;
    std::deque<std::string> waiting_;
};
