// Curve editor benchmark against a reference in the same run:
//   repaint 10,000 keys   QelAnimationViewControl::paintModel of a float curve
//                         of 10,000 keys (the keys are sorted on every paint,
//                         as on every command) on a canvas that draws nothing,
//                         against std::sort of the same keys, already sorted
//   sort 10,000 keys      the key list's sortPoints alone, against the same
//                         std::sort
// Both sides are timed per iteration; the counters are ours_ns, ref_ns and
// ratio = ref / ours (above 1: ours is faster).
// The repaint's reference (the sort alone) does less work than ours: a cost
// unit, not a competitor, hence "CostUnit" in its name.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "BenchSupport.h"
#include "animation/AniPoint.h"
#include "animation/AnimationData.h"
#include "animation/ValueGenerators.h"
#include "canvas/Canvas.h"
#include "curve-editor/AnimationGraphicModel.h"
#include "curve-editor/AnimationViewControl.h"
#include "graphic-editor/Selection.h"
#include "graphic-editor/Transform.h"

namespace {

// A canvas that takes every call and draws nothing.
class NullCanvas : public CQelCanvas {
public:
    void setModelViewMatrix(const CMatrix&) override {}
    void setProjectionMatrix(const CMatrix&) override {}
    void setTextureMatrix(int, const CMatrix&) override {}
    int getWidth() override { return 1024; }
    int getHeight() override { return 768; }
};

constexpr int kKeys = 10000;

struct Curve {
    Curve()
    {
        source = new CAnimationSource_float();
        CAnimationClass* value = source->getAnimatedValue();
        keys = qel_curve::keyList(value->getCurrentAnimation());
        keys->clearPoints();
        for (int i = 0; i < kKeys; ++i) {
            qel_refptr<CAniPoint> p = value->createPoint();
            p->Time = i * 0.01;
            dynamic_cast<CAniValuePoint<float>*>(p.get())->Value = static_cast<float>((i * 37) % 100) * 0.04f;
            keys->addPoint(p.get());
        }
        for (int i = 0; i < kKeys; ++i)
            sorted.push_back(keys->getPoint(i));
        transform = new QelStdTransform();
        transform->setViewWidth(1024);
        transform->setViewHeight(768);
        transform->setZoom(16.0f);
        selection = new QelDefaultSelectionInterface();
        control = new QelAnimationViewControl();
        control->setCanvas(&canvas);
        control->setTransform(transform.get());
        control->setAnimation(value->getCurrentAnimation());
        control->setSelection(selection.get());
    }
    void sortReference()
    {
        std::sort(sorted.begin(), sorted.end(), [](CAniPoint* a, CAniPoint* b) { return a->Time < b->Time; });
    }

    NullCanvas canvas;
    qel_refptr<CAnimationSource_float> source;
    CAnimationDataPoints* keys = nullptr;
    std::vector<CAniPoint*> sorted;
    qel_refptr<QelStdTransform> transform;
    qel_refptr<QelDefaultSelectionInterface> selection;
    qel_refptr<QelAnimationViewControl> control;

    // Both sides hold every key in the order of its time.
    bool sameOrder() const
    {
        if (keys->getPointCount() != kKeys || sorted.size() != static_cast<size_t>(kKeys))
            return false;
        for (int i = 0; i < kKeys; ++i)
            if (keys->getPoint(i) != sorted[static_cast<size_t>(i)] || (i > 0 && sorted[i - 1]->Time > sorted[i]->Time))
                return false;
        return true;
    }
};

void BM_CurveRepaint10000Keys_CostUnitSort(benchmark::State& state)
{
    QuietLog quiet;
    Curve curve;
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            curve.control->paintModel(false);
            benchmark::ClobberMemory();
        });
        timer.ref += PairTimer::time([&] {
            curve.sortReference();
            benchmark::DoNotOptimize(curve.sorted.data());
            benchmark::ClobberMemory();
        });
    }
    if (!curve.sameOrder()) {
        state.SkipWithError("the key list and the sorted reference hold other keys or orders");
        return;
    }
    timer.report(state, kKeys);
}
BENCHMARK(BM_CurveRepaint10000Keys_CostUnitSort);

void BM_CurveSort10000Keys(benchmark::State& state)
{
    Curve curve;
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            curve.keys->sortPoints();
            benchmark::ClobberMemory();
        });
        timer.ref += PairTimer::time([&] {
            curve.sortReference();
            benchmark::DoNotOptimize(curve.sorted.data());
            benchmark::ClobberMemory();
        });
    }
    if (!curve.sameOrder()) {
        state.SkipWithError("the key list and the sorted reference hold other keys or orders");
        return;
    }
    timer.report(state, kKeys);
}
BENCHMARK(BM_CurveSort10000Keys);

} // namespace
