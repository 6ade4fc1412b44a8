#pragma once
// Coroutine tasks. A Task is lazy: nothing runs until it is started on an owner
// behaviour (Behaviour::StartTask) or awaited by another task. A started task
// is a root; the scheduler owns its frame and resumes it from the frame's task
// phase. Awaiting a child Task transfers control to it symmetrically; the child
// frame belongs to the awaiting frame, so destroying a root destroys the whole
// chain without resuming anything.
//
// Awaiters that suspend (next frame, game seconds, a request) park the root on
// its innermost frame and get a ParkToken; waking a stale token does nothing,
// so a cancelled task can never be resumed by a late timer or reply.

#include <cassert>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform {

class TaskScheduler;

using TaskId = uint64_t;

struct TaskContext {
    TaskScheduler* scheduler = nullptr;
    TaskId root = 0;
};

// Identifies one suspension of one root task.
struct ParkToken {
    TaskScheduler* scheduler = nullptr;
    TaskId root = 0;
    uint64_t sequence = 0;
    explicit operator bool() const { return scheduler != nullptr; }
};

namespace detail {

struct PromiseBase {
    TaskContext context;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    // Set while the awaiting frame is starting this one from its
    // await_suspend; a child that finishes then hands control back there
    // instead of resuming the parent from inside itself. That keeps a loop
    // of synchronously finishing children flat without relying on the
    // compiler turning symmetric transfer into a tail call, which
    // sanitizer builds do not.
    bool startingInline = false;
    bool finishedInline = false;

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> self) noexcept {
            auto& promise = self.promise();
            if (promise.startingInline) {
                promise.finishedInline = true;
                return std::noop_coroutine();
            }
            if (auto next = promise.continuation) return next;
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <class T>
struct Promise;

} // namespace detail

template <class T = void>
class [[nodiscard]] Task {
public:
    using promise_type = detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    // Hands the frame to the scheduler, which destroys it when the root ends.
    Handle Release() { return std::exchange(handle_, {}); }

    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        // Runs the child at once; the parent suspends only if the child did.
        template <class P>
        bool await_suspend(std::coroutine_handle<P> parent) noexcept {
            auto& promise = child.promise();
            promise.context = parent.promise().context;
            promise.continuation = parent;
            promise.startingInline = true;
            child.resume();
            promise.startingInline = false;
            return !promise.finishedInline;
        }
        T await_resume() {
            assert(child && "awaited an empty task");
            auto& promise = child.promise();
            if (promise.error) std::rethrow_exception(promise.error);
            if constexpr (!std::is_void_v<T>) return std::move(*promise.value);
        }
    };
    Awaiter operator co_await() && noexcept { return Awaiter{handle_}; }
    Awaiter operator co_await() & noexcept { return Awaiter{handle_}; }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

namespace detail {

template <class T>
struct Promise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object() { return Task<T>(std::coroutine_handle<Promise>::from_promise(*this)); }
    template <class U>
    void return_value(U&& v) { value.emplace(std::forward<U>(v)); }
};

template <>
struct Promise<void> : PromiseBase {
    Task<void> get_return_object() { return Task<void>(std::coroutine_handle<Promise>::from_promise(*this)); }
    void return_void() noexcept {}
};

} // namespace detail

} // namespace platform
