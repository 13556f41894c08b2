// Value module benchmarks: reading the result of linked vector modules.
//   chain    20 modules, each linked to the one before: an AddVector3Modul
//            adding a constant and a ScalVector3Modul scaling by one, in
//            turn, over a leaf source
//   diamond  10 AddVector3Modul, each adding the one before to itself
//   ours     getValue of the last module for an entity
//   ref      the chain: the same arithmetic written inline (a cost unit);
//            the diamond: plain nodes that also evaluate both inputs again
//            at every read (no cache), through virtual calls, with the same
//            fallback for an unlinked input and the same nesting bound (a
//            read deeper than maxValueDepth answers the zero vector), over
//            a leaf that counts its reads
//   inline   the diamond's arithmetic written inline: 10 additions, a cost
//            unit (ratio_inline)
// The set-up checks that all give the same vector and the plain diamond
// the same leaf reads. The diamond reports how often one read evaluates
// modules ("evaluations") and the leaf ("leaf_reads"): nothing is cached,
// so each level doubles them. ratio = ref / ours.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "math/Vector.h"
#include "modul/Value.h"
#include "value/ValueModul.h"
#include "value/VectorValues.h"

namespace {

using namespace QelGame;

// A leaf that counts its reads.
class CountingLeaf : public IValue<CVector3> {
public:
    explicit CountingLeaf(const CVector3& value) : value(value) {}
    CVector3 getValue(Entity* /*context*/) override
    {
        ++reads;
        return value;
    }
    CVector3 value;
    long long reads = 0;
};

// Forwards to a module and counts the reads (used only to count).
class Probe : public IValue<CVector3> {
public:
    Probe(IValue<CVector3>* inner, long long* count) : inner(inner), count(count) {}
    CVector3 getValue(Entity* context) override
    {
        ++*count;
        return inner->getValue(context);
    }
    IValue<CVector3>* inner;
    long long* count;
};

class Constant : public IValue<CVector3> {
public:
    explicit Constant(const CVector3& value) : value(value) {}
    CVector3 getValue(Entity* /*context*/) override { return value; }
    CVector3 value;
};

class Factor : public IValue<float> {
public:
    explicit Factor(float value) : value(value) {}
    float getValue(Entity* /*context*/) override { return value; }
    float value;
};

constexpr int kChain = 20;
constexpr int kDepth = 10;

CVector3 addend(int i)
{
    return CVector3(0.5f * static_cast<float>(i), -0.25f, 1.0f / static_cast<float>(i + 1));
}
float factor(int i)
{
    return 0.9f + 0.01f * static_cast<float>(i);
}

// The chain written inline: the same operations in the same order.
CVector3 chainInline(CVector3 v)
{
    for (int i = 0; i < kChain; ++i) {
        if (i % 2 == 0) {
            const CVector3 c = addend(i);
            v = CVector3(v.x + c.x, v.y + c.y, v.z + c.z);
        } else {
            v = v * factor(i);
        }
    }
    return v;
}

CVector3 diamondInline(CVector3 v)
{
    for (int i = 0; i < kDepth; ++i)
        v = CVector3(v.x + v.x, v.y + v.y, v.z + v.z);
    return v;
}

// The plain diamond's nodes. The nesting bound travels down the calls as
// the depth of the read.
struct PlainValue {
    virtual ~PlainValue() = default;
    virtual CVector3 value(void* context, int depth) = 0;
};

struct PlainCountingLeaf final : PlainValue {
    explicit PlainCountingLeaf(const CVector3& v) : v(v) {}
    CVector3 value(void* /*context*/, int /*depth*/) override
    {
        ++reads;
        return v;
    }
    CVector3 v;
    long long reads = 0;
};

struct PlainSum final : PlainValue {
    CVector3 value(void* context, int depth) override
    {
        if (++depth > maxValueDepth)
            return CVector3();
        const CVector3 x = a ? a->value(context, depth) : CVector3();
        const CVector3 y = b ? b->value(context, depth) : CVector3();
        return CVector3(x.x + y.x, x.y + y.y, x.z + y.z);
    }
    PlainValue* a = nullptr;
    PlainValue* b = nullptr;
};

bool same(const CVector3& a, const CVector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

void BM_ChainOf20VectorModules_vs_inline(benchmark::State& state)
{
    CountingLeaf leaf(CVector3(1.0f, 2.0f, 3.0f));
    std::vector<qel_refptr<EntityModul>> moduls;
    std::vector<std::unique_ptr<Constant>> constants;
    std::vector<std::unique_ptr<Factor>> factors;
    IValue<CVector3>* last = &leaf;
    for (int i = 0; i < kChain; ++i) {
        if (i % 2 == 0) {
            auto* add = new AddVector3Modul(nullptr);
            constants.push_back(std::make_unique<Constant>(addend(i)));
            add->setSource1(last);
            add->setSource2(constants.back().get());
            moduls.emplace_back(add);
            last = add;
        } else {
            auto* scal = new ScalVector3Modul(nullptr);
            factors.push_back(std::make_unique<Factor>(factor(i)));
            scal->setSource(last);
            scal->setScal(factors.back().get());
            moduls.emplace_back(scal);
            last = scal;
        }
    }
    if (!same(last->getValue(nullptr), chainInline(leaf.value))) {
        state.SkipWithError("the module chain and the inline expression disagree");
        return;
    }

    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { benchmark::DoNotOptimize(last->getValue(nullptr)); });
        timer.ref += PairTimer::time([&] {
            CVector3 base = leaf.value;
            benchmark::DoNotOptimize(base);
            benchmark::DoNotOptimize(chainInline(base));
        });
    }
    timer.report(state, kChain);
}
BENCHMARK(BM_ChainOf20VectorModules_vs_inline);

// Each module's two inputs link the one before (through a probe when
// probes are given); the last module's value.
IValue<CVector3>* buildDiamond(IValue<CVector3>* leaf, std::vector<qel_refptr<AddVector3Modul>>& moduls,
                               std::vector<std::unique_ptr<Probe>>* probes, long long* count)
{
    IValue<CVector3>* last = leaf;
    for (int i = 0; i < kDepth; ++i) {
        IValue<CVector3>* input = last;
        if (probes && i > 0) {
            probes->push_back(std::make_unique<Probe>(last, count));
            input = probes->back().get();
        }
        moduls.emplace_back(new AddVector3Modul(nullptr));
        moduls.back()->setSource1(input);
        moduls.back()->setSource2(input);
        last = moduls.back().get();
    }
    return last;
}

void BM_DiamondOfDepth10_vs_plain_nodes(benchmark::State& state)
{
    CountingLeaf leaf(CVector3(1.0f, -2.0f, 0.5f));
    std::vector<qel_refptr<AddVector3Modul>> moduls;
    IValue<CVector3>* last = buildDiamond(&leaf, moduls, nullptr, nullptr);

    // The module reads of one read of the top, counted on a probed copy.
    std::vector<qel_refptr<AddVector3Modul>> probedModuls;
    std::vector<std::unique_ptr<Probe>> probes;
    long long inner = 0;
    CountingLeaf probedLeaf(leaf.value);
    buildDiamond(&probedLeaf, probedModuls, &probes, &inner)->getValue(nullptr);
    const long long evaluations = 1 + inner;
    leaf.reads = 0;
    if (!same(last->getValue(nullptr), diamondInline(leaf.value))) {
        state.SkipWithError("the module diamond and the inline expression disagree");
        return;
    }
    const long long leafReads = leaf.reads;

    PlainCountingLeaf plainLeaf(leaf.value);
    std::vector<std::unique_ptr<PlainSum>> plainNodes;
    PlainValue* plainTop = &plainLeaf;
    for (int i = 0; i < kDepth; ++i) {
        plainNodes.push_back(std::make_unique<PlainSum>());
        plainNodes.back()->a = plainNodes.back()->b = plainTop;
        plainTop = plainNodes.back().get();
    }
    if (!same(plainTop->value(nullptr, 0), diamondInline(leaf.value)) || plainLeaf.reads != leafReads) {
        state.SkipWithError("the plain diamond reads otherwise than the module diamond");
        return;
    }

    PairTimer timer;
    double inlineNs = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { benchmark::DoNotOptimize(last->getValue(nullptr)); });
        timer.ref += PairTimer::time([&] { benchmark::DoNotOptimize(plainTop->value(nullptr, 0)); });
        inlineNs += PairTimer::time([&] {
            CVector3 base = leaf.value;
            benchmark::DoNotOptimize(base);
            benchmark::DoNotOptimize(diamondInline(base));
        });
    }
    timer.report(state, 1);
    state.counters["inline_ns"] = inlineNs / static_cast<double>(state.iterations());
    state.counters["ratio_inline"] = timer.ours > 0 ? inlineNs / timer.ours : 0;
    state.counters["evaluations"] = static_cast<double>(evaluations);
    state.counters["leaf_reads"] = static_cast<double>(leafReads);
}
BENCHMARK(BM_DiamondOfDepth10_vs_plain_nodes);

} // namespace
