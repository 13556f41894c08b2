// Entity event benchmarks, each against a reference in the same run:
//   firing        an event source with 1, 4 or 16 zero-delay connections to
//                 fixed modules (one event made and called per connection)
//                 against a plain connection list doing the same: each
//                 connection's creator asked for a new event (owned by a
//                 std::unique_ptr, as it may outlive the firing when
//                 delayed), its delay checked and the event called on the
//                 target (ratio; the hits checked equal). Cost units, not
//                 aims, as they make no event: as many plain virtual calls
//                 (ratio_bare) and a libsigc++ signal with as many slots
//                 (ratio_sigc). Reports the allocations per firing where
//                 they can be counted
//   queue         EventDeliver add and deliver of n elements against
//                 std::priority_queue push and pop of the same keys
//   remove        removeForEntity with 100,000 queued elements (a tenth for
//                 the removed entity) against a std::vector remove_if
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <sigc++/sigc++.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <queue>
#include <random>
#include <vector>

#include "core/AllocationCount.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "event/EventDeliver.h"
#include "event/EventSource.h"
#include "server/ServerCore.h"

namespace {

using namespace QelGame;

struct Counter : EntityModul {
    explicit Counter(EntityClass* owner) : EntityModul(owner) {}
    int hits = 0;
};

struct CountEvent : Event {
    void directCall(EntityInterface*, Entity*, EntityModul* m) override { ++static_cast<Counter*>(m)->hits; }
};

struct CountCreator : EventCreator {
    Event* createEvent(EntityInterface*) override { return new CountEvent(); }
    int getParamCount() override { return 0; }
    CQelString getParamName(int) override { return CQelString(); }
    int getParamType(int) override { return 0; }
    void setParamSource(int, CQelOB*) override {}
};

struct BenchEntity : EntityInterface {
    explicit BenchEntity(ServerCore* s) : EntityInterface(s) {}
};

// The reference's callee: each call counts in the callee, as a module
// counts the events it is called with.
struct Callee {
    virtual ~Callee() = default;
    virtual void call(int& n)
    {
        ++hits;
        ++n;
    }
    int hits = 0;
};

// The plain connection list: an event made by the connection's creator per
// connection and firing, called at once when its delay is 0.
struct PlainEvent {
    virtual ~PlainEvent() = default;
    virtual void call(BenchEntity* from, Counter* target) = 0;
};

struct PlainCountEvent : PlainEvent {
    void call(BenchEntity*, Counter* target) override { ++target->hits; }
};

struct PlainCreator {
    virtual ~PlainCreator() = default;
    // Not inlined into the firing, where the compiler would drop the new
    // and delete of an event it can see whole.
    [[gnu::noinline]] virtual std::unique_ptr<PlainEvent> make(BenchEntity*)
    {
        return std::make_unique<PlainCountEvent>();
    }
};

struct PlainConnection {
    PlainCreator* creator;
    Counter* target;
    double delay;
};

void plainFire(const std::vector<PlainConnection>& connections, BenchEntity* from)
{
    for (const PlainConnection& c : connections) {
        // Hidden from the compiler, as a connection's creator is only known
        // at run time: the event is made through the table and on the heap.
        PlainCreator* creator = c.creator;
        benchmark::DoNotOptimize(creator);
        std::unique_ptr<PlainEvent> event = creator->make(from);
        if (!event || std::isnan(c.delay))
            continue;
        if (c.delay == 0)
            event->call(from, c.target);
    }
}

void BM_EventSourceFiring_vs_virtual(benchmark::State& state)
{
    const int connections = static_cast<int>(state.range(0));
    ServerCore server;
    qel_refptr<EntityClass> cls(new EntityClass(&server, u"Bench"));
    auto* target = new Counter(cls.get());
    auto* source = new EventSource(cls.get(), nullptr);
    qel_refptr<CountCreator> creator(new CountCreator());
    for (int i = 0; i < connections; ++i)
        source->addEventToModul(target, creator.get(), 0.0, 0.0);
    cls->compile();
    qel_refptr<BenchEntity> entity(new BenchEntity(&server));
    entity->setEntity(cls.get());

    auto* plainTarget = new Counter(cls.get());
    PlainCreator plainCreator;
    std::vector<PlainConnection> plainConnections(static_cast<size_t>(connections),
                                                  PlainConnection{&plainCreator, plainTarget, 0.0});

    std::vector<std::unique_ptr<Callee>> callees;
    for (int i = 0; i < connections; ++i)
        callees.push_back(std::make_unique<Callee>());
    sigc::signal<void, int&> signal;
    for (int i = 0; i < connections; ++i)
        signal.connect(sigc::mem_fun(*callees[static_cast<size_t>(i)], &Callee::call));

    constexpr int firings = 1000;
    PairTimer timer;
    double sigcTime = 0, bare = 0;
    int plain = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (int f = 0; f < firings; ++f)
                source->sendEvents(entity.get());
        });
        timer.ref += PairTimer::time([&] {
            for (int f = 0; f < firings; ++f)
                plainFire(plainConnections, entity.get());
        });
        bare += PairTimer::time([&] {
            for (int f = 0; f < firings; ++f)
                for (auto& c : callees) {
                    // Hidden from the compiler: every call is made through
                    // the table and its count stored, not folded into one
                    // sum over the loop.
                    Callee* callee = c.get();
                    benchmark::DoNotOptimize(callee);
                    callee->call(plain);
                }
            benchmark::DoNotOptimize(plain);
        });
        sigcTime += PairTimer::time([&] {
            for (int f = 0; f < firings; ++f)
                signal.emit(plain);
            benchmark::DoNotOptimize(plain);
        });
    }
    timer.report(state, firings);
    state.counters["ratio_bare"] = timer.ours > 0 ? bare / timer.ours : 0;
    state.counters["ratio_sigc"] = timer.ours > 0 ? sigcTime / timer.ours : 0;
    if (testsupport::allocationCountAvailable()) {
        testsupport::startAllocationCount();
        for (int f = 0; f < firings; ++f)
            source->sendEvents(entity.get());
        state.counters["allocs_per_firing"] = static_cast<double>(testsupport::stopAllocationCount()) / firings;
    }
    if (target->hits == 0)
        state.SkipWithError("no event arrived");
    // Ours fired as often as the plain list, and once more where the
    // allocations were counted.
    else if (int64_t(target->hits) !=
             int64_t(plainTarget->hits) + (testsupport::allocationCountAvailable() ? firings * connections : 0))
        state.SkipWithError("the plain connection list's events do not match ours");
    // Every plain call and every slot call (the signal's slots call the same
    // callees) was made.
    int64_t calls = 0;
    for (const auto& c : callees)
        calls += c->hits;
    if (calls != 2 * int64_t(state.iterations()) * firings * connections)
        state.SkipWithError("the plain virtual calls were not all made");
}
BENCHMARK(BM_EventSourceFiring_vs_virtual)->Arg(1)->Arg(4)->Arg(16);

void BM_EventDeliver_vs_priority_queue(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    ServerCore server;
    EventDeliver* queue = server.getEventDeliver();
    std::mt19937 rng(7);
    std::vector<double> delays(static_cast<size_t>(n));
    for (double& d : delays)
        d = static_cast<double>(rng() % 1000) * 0.01;
    std::vector<qel_refptr<DeliverElement>> elements;
    for (int i = 0; i < n; ++i)
        elements.emplace_back(new DeliverElement());
    using Key = std::pair<double, int>;
    PairTimer timer;
    for (auto _ : state) {
        server.setGameTime(0);
        timer.ours += PairTimer::time([&] {
            for (int i = 0; i < n; ++i)
                queue->addElementIn(elements[static_cast<size_t>(i)].get(), delays[static_cast<size_t>(i)]);
            server.setGameTime(100);
            queue->deliverDue();
        });
        timer.ref += PairTimer::time([&] {
            std::priority_queue<Key, std::vector<Key>, std::greater<Key>> ref;
            for (int i = 0; i < n; ++i)
                ref.emplace(delays[static_cast<size_t>(i)], i);
            while (!ref.empty()) {
                benchmark::DoNotOptimize(ref.top());
                ref.pop();
            }
        });
        if (queue->getCount() != 0)
            state.SkipWithError("queue not drained");
    }
    timer.report(state, n);
}
BENCHMARK(BM_EventDeliver_vs_priority_queue)->Arg(1000)->Arg(100000);

void BM_RemoveForEntity_vs_remove_if(benchmark::State& state)
{
    constexpr int n = 100000;
    ServerCore server;
    EventDeliver* queue = server.getEventDeliver();
    qel_refptr<BenchEntity> gone(new BenchEntity(&server)), stays(new BenchEntity(&server));
    qel_refptr<CountEvent> event(new CountEvent());
    PairTimer timer;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i)
            queue->addEventIn(event.get(), stays.get(), i % 10 == 0 ? gone.get() : stays.get(), nullptr,
                              static_cast<double>(i % 977));
        std::vector<std::pair<double, Entity*>> ref;
        for (int i = 0; i < n; ++i)
            ref.emplace_back(static_cast<double>(i % 977), i % 10 == 0 ? gone.get() : stays.get());
        state.ResumeTiming();
        timer.ours += PairTimer::time([&] { queue->removeForEntity(gone.get()); });
        timer.ref += PairTimer::time([&] {
            ref.erase(std::remove_if(ref.begin(), ref.end(), [&](const auto& e) { return e.second == gone.get(); }),
                      ref.end());
            std::make_heap(ref.begin(), ref.end());
        });
        state.PauseTiming();
        if (queue->getCount() != n - n / 10)
            state.SkipWithError("wrong number removed");
        queue->clear();
        state.ResumeTiming();
    }
    timer.report(state, n);
}
BENCHMARK(BM_RemoveForEntity_vs_remove_if)->Unit(benchmark::kMillisecond);

} // namespace
