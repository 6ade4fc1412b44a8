#pragma once

/*
 * WorkerPool: the threads that run endpoint handlers (SQLite calls block, so
 * they never run on an I/O thread). Work is taken in the order it was posted.
 * Stop runs no further work: what is still queued is destroyed unrun.
 */

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace gameserver {

class WorkerPool {
public:
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Post(std::function<void()> work);
    void Stop();

private:
    void Run();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
    std::vector<std::thread> threads;
};

}  // namespace gameserver
