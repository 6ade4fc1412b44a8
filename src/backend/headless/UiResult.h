#pragma once
// Results of the UI driver's actions and queries: values, never exceptions,
// with a readable reason when something could not be done.

#include <string>

namespace platform {

struct UiResult {
    bool ok = false;
    std::string error;
    // Path of the element that caught the pointer, when there was one.
    std::string receiver;
    explicit operator bool() const { return ok; }
};

template <class T>
struct UiValue {
    bool ok = false;
    std::string error;
    T value{};
    explicit operator bool() const { return ok; }
};

} // namespace platform
