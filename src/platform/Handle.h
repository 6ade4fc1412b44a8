#pragma once
// Weak references to engine objects. Every node and component carries a life
// token; a Handle keeps a weak link to that token next to the raw pointer and
// reads as empty once the object is destroyed, so nothing that outlives its
// target can dangle.

#include <memory>

namespace platform {

struct LifeToken {};

class Lifetime {
public:
    Lifetime() : token_(std::make_shared<LifeToken>()) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    std::weak_ptr<LifeToken> Token() const { return token_; }
    // Called when the object dies; every handle reads empty from here on.
    void Revoke() { token_.reset(); }
    bool Alive() const { return token_ != nullptr; }

private:
    std::shared_ptr<LifeToken> token_;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) {
        if (object && object->lifetime().Alive()) {
            ptr_ = object;
            token_ = object->lifetime().Token();
        }
    }
    template <class U>
    Handle(const Handle<U>& other) : ptr_(other.Get()) {
        if (ptr_) token_ = ptr_->lifetime().Token();
    }

    T* Get() const { return token_.expired() ? nullptr : ptr_; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& o) const { return Get() == o.Get(); }
    bool operator==(const T* o) const { return Get() == o; }
    void Reset() { ptr_ = nullptr; token_.reset(); }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<LifeToken> token_;
};

} // namespace platform
