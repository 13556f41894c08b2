// Registration benchmarks, against a reference in the same run:
//   lookups   CRTTIManager::createObject's lookup (findCreator) of every
//             registered class code, in a shuffled order, against a
//             std::unordered_map of the same codes (ratio); a miss path of
//             createObject (an unregistered code) is timed the same way
//             (ratio_miss). describe_ms is the time the module store took to
//             describe the registered module types (the first
//             describeRegisteredModuls of the process; 0 registrars when
//             another area described them first), describe_registrars how
//             many it described.
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "io/ClassRegistry.h"
#include "store/GeneralStore.h"

namespace {

struct CodeHash {
    size_t operator()(const SCode& c) const
    {
        uint64_t h = static_cast<uint32_t>(c.word0);
        h = h * 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(c.word1) << 16 | c.word2);
        for (uint8_t b : c.bytes)
            h = (h ^ b) * 0x100000001B3ull;
        return static_cast<size_t>(h);
    }
};

struct DescribeTime {
    double ms = 0;
    int registrars = 0;
};

DescribeTime describeOnce()
{
    static const DescribeTime measured = [] {
        QuietLog quiet;
        QelGame::EntityGeneralStore* store = QelGame::EntityGeneralStore::getInstance();
        DescribeTime t;
        t.registrars = store->getRegistrarCount();
        t.ms = PairTimer::time([&] { store->describeRegisteredModulsDetached(); }) / 1e6;
        return t;
    }();
    return measured;
}

void BM_CreateObjectLookup_vs_unordered_map(benchmark::State& state)
{
    CRTTIManager* registry = CRTTIManager::getInstance();
    std::unordered_map<SCode, CClassRTTI*, CodeHash> reference;
    std::vector<SCode> codes;
    for (int i = 0; i < registry->getCreatorCount(); ++i) {
        CClassRTTI* creator = registry->getCreator(i);
        if (reference.emplace(creator->getObjectCode(), creator).second)
            codes.push_back(creator->getObjectCode());
    }
    std::mt19937 rng(11);
    std::vector<SCode> order;
    for (int round = 0; round < 8; ++round)
        order.insert(order.end(), codes.begin(), codes.end());
    std::shuffle(order.begin(), order.end(), rng);
    const SCode missing(0x7FFFFF01);

    PairTimer timer;
    double oursMiss = 0, refMiss = 0;
    size_t found = 0, foundRef = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (const SCode& code : order)
                found += registry->findCreator(code) != nullptr;
        });
        timer.ref += PairTimer::time([&] {
            for (const SCode& code : order) {
                auto it = reference.find(code);
                foundRef += it != reference.end() && it->second;
            }
        });
        oursMiss += PairTimer::time([&] {
            for (size_t i = 0; i < order.size(); ++i)
                benchmark::DoNotOptimize(registry->createObject(missing, nullptr));
        });
        refMiss += PairTimer::time([&] {
            for (size_t i = 0; i < order.size(); ++i) {
                auto it = reference.find(missing);
                benchmark::DoNotOptimize(it == reference.end() ? nullptr : it->second->createInstance(nullptr));
            }
        });
    }
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(foundRef);
    timer.report(state, static_cast<double>(order.size()));
    state.counters["ratio_miss"] = oursMiss > 0 ? refMiss / oursMiss : 0;
    state.counters["codes"] = static_cast<double>(codes.size());
    const DescribeTime describe = describeOnce();
    state.counters["describe_ms"] = describe.ms;
    state.counters["describe_registrars"] = describe.registrars;
    if (found != foundRef || codes.empty())
        state.SkipWithError("the registry and the reference disagree");
}
BENCHMARK(BM_CreateObjectLookup_vs_unordered_map);

} // namespace
