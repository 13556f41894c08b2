// Game client benchmarks, each against a reference in the same run:
//   hud_frame  one steady-state frame of the client over a HUD tree of 100
//              bridges (a form with 33 check boxes, 33 progress bars and 33
//              labels): every bridge reads its element's visible, enabled
//              and value sources for the player and keeps its widget in
//              step; against a flat walk over the same value sources into a
//              plain array. Reports ratio = ref / ours (above 1: ours is
//              faster) and, outside sanitizer builds, the heap allocations
//              of one frame (allocs_per_frame).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <vector>

#include "control/CheckBox.h"
#include "control/Label.h"
#include "control/ProgressBar.h"
#include "core/AllocationCount.h"
#include "hud/HUDControls.h"
#include "hud/HUDDisplays.h"
#include "hud/HUDLabels.h"
#include "support/ClientWorld.h"
#include "window/Window.h"

namespace {

using namespace QelGame;

constexpr int kEach = 33;

struct HUDFrameWorld : gametest::ClientWorld {
    HUDFrameWorld()
    {
        HUDForm* f = form(u"status", false, &shown);
        for (int i = 0; i < kEach; ++i) {
            auto* box = element<HUDCheckBox>(u"box", f);
            box->setVisible(&shown);
            boxes.push_back(box);
            auto* bar = element<HUDProgressBar>(u"bar", f);
            bar->setMinimumSource(&low);
            bar->setMaximumSource(&high);
            bar->setValueSource(&value);
            bar->setVisible(&shown);
            bars.push_back(bar);
            auto* label = element<HUDLabel>(u"label", f);
            label->setText(&caption);
            label->setVisible(&shown);
            labels.push_back(label);
        }
        bind();
        client->think(5); // past the fade-in; every widget made and shown
    }
    // What the frame must show: every widget in step with its element.
    bool inStep()
    {
        BaseHUDBridge* formBridge = root()->getChild(0);
        if (!formBridge || formBridge->getChildCount() != 3 * kEach)
            return false;
        for (int i = 0; i < kEach; ++i) {
            auto* box = dynamic_cast<CECheckBox*>(formBridge->getChild(3 * i)->getWidget());
            auto* bar = dynamic_cast<CEProgressBar*>(formBridge->getChild(3 * i + 1)->getWidget());
            auto* label = formBridge->getChild(3 * i + 2)->getWidget();
            if (!box || !bar || !label || box->isChecked() != boxes[size_t(i)]->getValue(player) ||
                bar->getPosition() != value.value || !(label->getText() == caption.value) || !label->isVisible())
                return false;
        }
        return true;
    }

    gametest::FixedValue<bool> shown{true};
    gametest::FixedValue<float> low{0}, high{100}, value{25};
    gametest::FixedValue<CQelString> caption{CQelString(u"Stone")};
    std::vector<HUDCheckBox*> boxes;
    std::vector<HUDProgressBar*> bars;
    std::vector<HUDLabel*> labels;
};

void BM_HUDFrame_vs_flat_walk(benchmark::State& state)
{
    QuietLog quiet;
    HUDFrameWorld w;
    if (!w.inStep()) {
        state.SkipWithError("the HUD tree is not in step with its elements after set-up");
        return;
    }
    // The reference reads the same sources for the same entity into plain
    // records, as a hand-written HUD without widgets would.
    struct Flat {
        bool visible, enabled, checked;
        float minimum, maximum, position;
        const char16_t* text;
        int length;
    };
    std::vector<Flat> flat(size_t(3 * kEach + 1));
    Entity* player = w.player;
    auto flatWalk = [&] {
        size_t k = 0;
        flat[k].visible = w.shown.getValue(player);
        ++k;
        for (int i = 0; i < kEach; ++i) {
            Flat& b = flat[k++];
            b.visible = w.boxes[size_t(i)]->getVisibleValue(player);
            b.enabled = w.boxes[size_t(i)]->getEnabledValue(player);
            b.checked = w.boxes[size_t(i)]->getValue(player);
            Flat& p = flat[k++];
            p.visible = w.bars[size_t(i)]->getVisibleValue(player);
            p.enabled = w.bars[size_t(i)]->getEnabledValue(player);
            p.minimum = w.bars[size_t(i)]->getMinimum(player);
            p.maximum = w.bars[size_t(i)]->getMaximum(player);
            p.position = w.bars[size_t(i)]->getValue(player);
            Flat& l = flat[k++];
            l.visible = w.labels[size_t(i)]->getVisibleValue(player);
            l.enabled = w.labels[size_t(i)]->getEnabledValue(player);
            const CQelString text = w.labels[size_t(i)]->getCaption(player);
            l.text = text.c_str();
            l.length = text.length();
        }
    };

    long allocations = -1;
    if (testsupport::allocationCountAvailable()) {
        testsupport::startAllocationCount();
        w.client->think(1.0 / 60);
        allocations = testsupport::stopAllocationCount();
    }

    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { w.client->think(1.0 / 60); });
        timer.ref += PairTimer::time(flatWalk);
    }
    benchmark::DoNotOptimize(flat.data());
    if (!w.inStep()) {
        state.SkipWithError("the timed frames left the HUD out of step");
        return;
    }
    timer.report(state, 3 * kEach + 1);
    if (allocations >= 0)
        state.counters["allocs_per_frame"] = static_cast<double>(allocations);
}
BENCHMARK(BM_HUDFrame_vs_flat_walk)->Unit(benchmark::kMicrosecond);

} // namespace
