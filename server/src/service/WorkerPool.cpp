/*
 * Runs posted functions on a set of threads that share one queue guarded by a mutex. Post appends
 * and wakes one thread, Run takes from the front, and Stop raises the flag, joins the threads and
 * then destroys what is left.
 */
#include "service/WorkerPool.h"

namespace gameserver {

WorkerPool::WorkerPool(int count)
{
    for (int i = 0; i < count; ++i)
        threads.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() { Stop(); }

void WorkerPool::Post(std::function<void()> work)
{
    {
        std::lock_guard lock(mutex);
        if (stopping)
            return;
        queue.push_back(std::move(work));
    }
    wake.notify_one();
}

void WorkerPool::Stop()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    // A joined thread is no longer joinable, so the destructor can repeat an earlier Stop.
    for (auto& thread : threads)
        if (thread.joinable())
            thread.join();
    {
        std::lock_guard lock(mutex);
        dropped.swap(queue);
    }
    // Dropped outside the lock: their destructors may answer held replies.
    dropped.clear();
}

void WorkerPool::Run()
{
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping)
                return;
            work = std::move(queue.front());
            queue.pop_front();
        }
        // Runs unlocked so other threads can post and take work meanwhile. Work must not throw: an
        // exception leaving a thread ends the process.
        work();
    }
}

}  // namespace gameserver
