// The reference pool of the job benchmarks: std::thread workers taking
// tasks (std::function) from a deque around one condition variable.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs posted tasks on n threads, which take them in the order they were posted. Destruction does
// not drain the queue: a running task is finished, but tasks still waiting are dropped.
class ReferencePool {
public:
    explicit ReferencePool(int n)
    {
        for (int i = 0; i < n; ++i)
            m_threads.emplace_back([this] { loop(); });
    }
    ~ReferencePool()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Set under the mutex, so a worker that has just tested the condition but is not yet
            // asleep cannot miss the wake-up.
            m_stop = true;
        }
        m_cv.notify_all();
        for (auto& t : m_threads)
            t.join();
    }
    void post(std::function<void()> task)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_cv.notify_one();
    }

private:
    void loop()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_cv.wait(lock, [&] { return m_stop || !m_tasks.empty(); });
                if (m_stop)
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            // Runs with the lock released, so other workers can take tasks meanwhile and a task
            // may itself call post().
            task();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    bool m_stop = false;
};
