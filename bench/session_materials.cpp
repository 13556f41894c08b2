// The session's dynamic materials: 100 signs, each a material whose group
// holds one HTML text object, whose text changes ten times a frame. Ours
// marks the material on each change and repaints each marked material once
// in the manager's think; the reference repaints the material's bitmap at
// every change, as a sign without the lazy repaint would.
// Counters: repaints per frame (expect 100) and changes per frame (1000),
// ours_ns, ref_ns per iteration and ratio = ref / ours.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <vector>

#include "canvas/RecordingCanvas.h"
#include "graphic/LocalDynamicMaterial.h"
#include "graphic/LocalSimpleGraphicObject.h"
#include "manager/LocalEntityManager.h"
#include "scenegraph/Group.h"
#include "scenegraph/World.h"
#include "support/ListEngine.h"
#include "text/NumberFormat.h"

using namespace QelGame;

namespace {

constexpr int kSigns = 100;
constexpr int kChangesPerFrame = 10;

void SignRepaintsPerFrame(benchmark::State& state)
{
    QuietLog quiet;
    testsupport::RecordingCanvas canvas{64, 64};
    qel_refptr<scenetest::ListEngine> engine(new scenetest::ListEngine());
    CWorld world(engine.get(), &canvas);
    CGroup* main = new CMainGroup(nullptr, &world);
    qel_refptr<LocalEntityManager> manager(new LocalEntityManager(nullptr, &world, main));
    struct Sign {
        LocalDynamicMaterial* material;
        qel_refptr<LocalSimpleGraphicObject> group, text;
    };
    std::vector<Sign> signs;
    for (int i = 0; i < kSigns; ++i) {
        Sign s;
        s.material = static_cast<LocalDynamicMaterial*>(
            manager->createDynamicMaterial(CQelString(u"sign") + fromInt(i), 64, 16, 1));
        s.group = static_cast<LocalSimpleGraphicObject*>(manager->createSimpleGraphicObject(0));
        s.text = static_cast<LocalSimpleGraphicObject*>(manager->createSimpleGraphicObject(1));
        s.group->addChild(s.text.get());
        s.material->setLayer(s.group.get());
        signs.push_back(std::move(s));
    }
    const auto repaints = [&] {
        int64_t n = 0;
        for (const Sign& s : signs)
            n += s.material->getRepaintCount();
        return n;
    };
    // Texts of one frame: each change differs from the last.
    std::vector<CQelString> texts;
    for (int i = 0; i < 2 * kChangesPerFrame; ++i)
        texts.push_back(CQelString(u"<b>Sign</b> line ") + fromInt(i));
    int frame = 0;
    int64_t oursRepaints = 0;
    PairTimer timer;
    for (auto _ : state) {
        const int first = (frame++ % 2) * kChangesPerFrame;
        const int64_t before = repaints();
        timer.ours += PairTimer::time([&] {
            for (int c = 0; c < kChangesPerFrame; ++c)
                for (Sign& s : signs)
                    s.text->setText(texts[size_t(first + c)]);
            manager->think(0.016);
        });
        oursRepaints += repaints() - before;
        canvas.clearJournal();
        timer.ref += PairTimer::time([&] {
            for (int c = 0; c < kChangesPerFrame; ++c)
                for (Sign& s : signs) {
                    s.text->setText(texts[size_t((first + kChangesPerFrame + c) % (2 * kChangesPerFrame))]);
                    s.material->redraw(s.material->getBitmap());
                }
        });
        // The reference's marks are not the measured frame's.
        manager->think(0.016);
        canvas.clearJournal();
    }
    const double frames = double(state.iterations());
    state.counters["repaints_per_frame"] = double(oursRepaints) / frames;
    state.counters["changes_per_frame"] = double(kSigns * kChangesPerFrame);
    if (oursRepaints != int64_t(kSigns) * state.iterations())
        state.SkipWithError("not one repaint per changed sign and frame");
    timer.report(state, kSigns * kChangesPerFrame);
    for (Sign& s : signs)
        s.material->Destroy();
    signs.clear();
    manager->destroy();
    manager = nullptr;
    delete main;
}
BENCHMARK(SignRepaintsPerFrame)->Unit(benchmark::kMicrosecond);

} // namespace
