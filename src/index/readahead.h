#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

// One thread beside the caller that does its jobs in the order they came,
// while the caller takes the results in that same order: reading files
// overlaps with writing what came of them. The caller keeps the number of
// jobs not yet taken small, so the results waiting stay few. A job holds
// copies of what it needs, never a reference into the caller.
namespace collection {

template <class T>
class ReadAhead {
public:
    ReadAhead() = default;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The jobs not begun are dropped; the one under way ends first.
    ~ReadAhead()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_quit = true;
            m_jobs.clear();
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

    void post(std::function<T()> job)
    {
        std::packaged_task<T()> task(std::move(job));
        m_results.push_back(task.get_future());
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(task));
        }
        if (!m_thread.joinable())
            m_thread = std::thread([this] { work(); });
        m_wake.notify_one();
    }

    // The result of the oldest job not taken, waited for.
    T take()
    {
        std::future<T> next = std::move(m_results.front());
        m_results.pop_front();
        return next.get();
    }

    std::size_t waiting() const { return m_results.size(); }

    // Every job not taken is let go: those not begun are not done, the
    // result of the one under way is thrown away.
    void drop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.clear();
        }
        m_results.clear();
    }

private:
    void work()
    {
        for (;;) {
            std::packaged_task<T()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
                if (m_quit)
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<T()>> m_jobs; // guarded by m_mutex
    bool m_quit = false;                        // guarded by m_mutex
    std::deque<std::future<T>> m_results;       // the caller's own
    std::thread m_thread;
};

} // namespace collection
