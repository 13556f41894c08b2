// Sources over undo-watched values, each against a reference in the same run:
//   float set            a write through CFloatValueSource (document guard,
//                        timed step, comparison, first-change rule, change
//                        notices reaching the source's own listener) against
//                        the plain watched assignment of a value nobody
//                        watches (ratio) and a raw store (ratio_raw)
//   register / destroy   100,000 sources made on distinct values and released
//                        again against the same inserts and erases of
//                        (address, listener) pairs in std::unordered_multimap
//                        (ratio); ratio_registry compares the undo control's
//                        register/unregister alone with the same reference
// Every benchmark reports ours_ns, ref_ns and ratio = ref / ours (above 1:
// ours is faster).
// The float set's references (a plain store nobody watches) do less work than
// ours: cost units, hence "CostUnit" in its name.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "core/RefPtr.h"
#include "gui-description/ValueSource.h"
#include "undo/UndoControl.h"
#include "undo/Watched.h"

namespace {

constexpr TSourceAccess kAccess{};

// A document attached for the benchmark, with one open step that already
// records the values, so that every timed write joins it.
struct AttachedDocument {
    AttachedDocument() : document(new CUndoDocument())
    {
        CUndoControl::getCurrent()->attachDocument(document.get());
    }
    ~AttachedDocument() { CUndoControl::getCurrent()->detachDocument(document.get()); }
    qel_refptr<CUndoDocument> document;
};

void BM_WatchedFloatSet_CostUnitPlainStore(benchmark::State& state)
{
    QuietLog quiet;
    AttachedDocument attached;
    constexpr int kWrites = 1000;
    CWatchedValue<double> watched(0.0), plain(0.0);
    double raw = 0.0;
    qel_refptr<CFloatValueSource> source = new CFloatValueSource(&watched);
    // The same values land in all three.
    for (int i = 0; i < kWrites; ++i) {
        source->setValue(kAccess, i);
        plain = i;
    }
    if (watched.get() != plain.get())
        state.SkipWithError("the source and the plain assignment disagree");
    PairTimer t, rawTimer;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            for (int i = 0; i < kWrites; ++i)
                source->setValue(kAccess, i & 1 ? 0.5 * i : -0.5 * i);
        });
        t.ref += PairTimer::time([&] {
            for (int i = 0; i < kWrites; ++i)
                plain = i & 1 ? 0.5 * i : -0.5 * i;
        });
        rawTimer.ref += PairTimer::time([&] {
            for (int i = 0; i < kWrites; ++i) {
                raw = i & 1 ? 0.5 * i : -0.5 * i;
                benchmark::DoNotOptimize(raw);
            }
        });
    }
    if (watched.get() != plain.get() || watched.get() != raw)
        state.SkipWithError("the three stores disagree");
    t.report(state, kWrites);
    state.counters["ratio_raw"] = t.ours > 0 ? rawTimer.ref / t.ours : 0;
}
BENCHMARK(BM_WatchedFloatSet_CostUnitPlainStore)->Unit(benchmark::kMicrosecond);

void BM_RegisterDestroySources(benchmark::State& state)
{
    QuietLog quiet;
    const int n = static_cast<int>(state.range(0));
    CUndoControl* control = CUndoControl::getCurrent();
    std::vector<CWatchedValue<int>> values(static_cast<size_t>(n));
    std::vector<qel_refptr<CIntValueSource>> sources;
    sources.reserve(values.size());
    std::unordered_multimap<const void*, CUndoListener*> reference;
    qel_refptr<CUndoChangeEvents> listener = new CUndoChangeEvents();
    // One round of each side first, so that the timed rounds find the heap
    // and the tables grown as in a running program.
    auto makeAndRelease = [&] {
        for (CWatchedValue<int>& value : values)
            sources.emplace_back(new CIntValueSource(&value));
        sources.clear();
    };
    auto insertAndErase = [&] {
        for (CWatchedValue<int>& value : values)
            reference.emplace(value.address(), listener.get());
        for (CWatchedValue<int>& value : values)
            reference.erase(value.address());
    };
    makeAndRelease();
    insertAndErase();
    PairTimer t, registry;
    for (auto _ : state) {
        t.ours += PairTimer::time(makeAndRelease);
        t.ref += PairTimer::time(insertAndErase);
        registry.ours += PairTimer::time([&] {
            for (CWatchedValue<int>& value : values)
                control->registerListener(value.address(), listener.get(), nullptr);
            for (CWatchedValue<int>& value : values)
                control->unregisterListener(value.address(), listener.get());
        });
        if (control->getListenerCount(values.front().address()) != 0 || !reference.empty())
            state.SkipWithError("registrations left behind");
    }
    t.report(state, n);
    state.counters["ratio_registry"] = registry.ours > 0 ? t.ref / registry.ours : 0;
}
BENCHMARK(BM_RegisterDestroySources)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
