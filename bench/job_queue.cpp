// Job throughput and latency of CThreadNormalJobQueue against a plain pool of
// std::thread workers around one condition variable, measured in the same run.
// Both sides make their jobs inside the timed region with one allocation per
// job (a counted job object for the queue, a std::function whose captures do
// not fit its small buffer for the pool), so neither is charged for memory
// the other gets for free.
// Counters: jobs per second of both and ratio = reference time / queue time
// (above 1: the queue is faster); for latency the mean round trip in
// microseconds and the same ratio.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/RefPtr.h"
#include "system/JobQueue.h"

#include "ReferencePool.h"

namespace {

using Clock = std::chrono::steady_clock;

// A small piece of work so that the hand-over, not the work, dominates.
inline uint32_t work(uint32_t seed)
{
    uint32_t x = seed;
    for (int i = 0; i < 64; ++i)
        x = x * 1664525u + 1013904223u;
    return x;
}

class WorkJob : public CBaseJob {
public:
    void executeJob(int, int) override { result = work(seed); }
    uint32_t seed = 1;
    uint32_t result = 0;
};

// Waits without sleeping, so the measured time is the hand-over's.
template <class F>
void spinUntil(F done)
{
    while (!done())
        std::this_thread::yield();
}

void BM_JobThroughput(benchmark::State& state)
{
    const int workers = static_cast<int>(state.range(0));
    const int batch = 2000;
    qel_refptr<CThreadNormalJobQueue> queue = new CThreadNormalJobQueue(workers);
    ReferencePool pool(workers);
    std::vector<qel_refptr<WorkJob>> jobs(batch);
    std::vector<uint32_t> results(batch);
    double queueSeconds = 0, referenceSeconds = 0;
    // Every job ran on both sides: each gives the result of its own seed.
    bool same = true;

    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < batch; ++i) {
            jobs[i] = new WorkJob();
            jobs[i]->seed = static_cast<uint32_t>(i);
            queue->addJob(jobs[i]);
        }
        for (auto& job : jobs)
            spinUntil([&] { return job->isFinished(); });
        auto t1 = Clock::now();

        std::atomic<int> left{batch};
        for (int i = 0; i < batch; ++i)
            pool.post([&, i] {
                results[i] = work(static_cast<uint32_t>(i));
                left.fetch_sub(1);
            });
        spinUntil([&] { return left.load() == 0; });
        auto t2 = Clock::now();

        double q = std::chrono::duration<double>(t1 - t0).count();
        queueSeconds += q;
        referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(q);
        benchmark::DoNotOptimize(jobs.back()->result);
        for (int i = 0; i < batch && same; ++i)
            same = jobs[i]->result == results[i];
    }
    if (!same) {
        state.SkipWithError("a job of the queue and of the pool gave other results");
        return;
    }
    const double total = static_cast<double>(batch) * static_cast<double>(state.iterations());
    state.counters["queue_jobs_per_s"] = total / queueSeconds;
    state.counters["reference_jobs_per_s"] = total / referenceSeconds;
    state.counters["ratio"] = referenceSeconds / queueSeconds;
    state.SetItemsProcessed(static_cast<int64_t>(total));
}
BENCHMARK(BM_JobThroughput)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_JobLatency(benchmark::State& state)
{
    qel_refptr<CThreadNormalJobQueue> queue = new CThreadNormalJobQueue(1);
    ReferencePool pool(1);
    double queueSeconds = 0, referenceSeconds = 0;
    int64_t rounds = 0;
    bool same = true;

    for (auto _ : state) {
        qel_refptr<WorkJob> job = new WorkJob();
        auto t0 = Clock::now();
        queue->addJob(job);
        spinUntil([&] { return job->isFinished(); });
        auto t1 = Clock::now();

        std::atomic<bool> done{false};
        uint32_t result = 0;
        pool.post([&] {
            result = work(1);
            done.store(true);
        });
        spinUntil([&] { return done.load(); });
        auto t2 = Clock::now();

        double q = std::chrono::duration<double>(t1 - t0).count();
        queueSeconds += q;
        referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++rounds;
        state.SetIterationTime(q);
        benchmark::DoNotOptimize(result);
        same = same && job->result == result;
    }
    if (!same) {
        state.SkipWithError("the queue's job and the pool's gave other results");
        return;
    }
    state.counters["queue_latency_us"] = queueSeconds / static_cast<double>(rounds) * 1e6;
    state.counters["reference_latency_us"] = referenceSeconds / static_cast<double>(rounds) * 1e6;
    state.counters["ratio"] = referenceSeconds / queueSeconds;
}
BENCHMARK(BM_JobLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
