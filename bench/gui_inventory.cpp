// The inventory box: painting cost against the number of entries.
//
// BM_InventoryBoxPaint_CostUnitHundredEntries: an inventory box of 10,000 entries painted once per
// iteration, against the same box with 100 entries as the reference. Both
// boxes are 200 x 300 pixels with cells of 32 (six columns, ten visible
// rows), so both show the same 60 cells; only the visible rows may cost,
// and the ratio (reference / ours) stays near 1. The set-up paints each
// scene once and stops with an error unless both drew the same number of
// entry cells.
//
// Both draw on the recording canvas of the test support with the test font
// "FixedTest" (its journal is cleared before every frame) and need no skin.
// Reported: ours_ns, ref_ns per iteration and ratio = reference / ours
// (above 1: ours is faster); items = entries held by the big box.
// The reference (the same cells of a box of 100 entries) is a cost unit, not a
// competitor, hence "CostUnit" in the name.
#include <string>

#include "BenchSupport.h"
#include "bitmap/QelBitmap.h"
#include "canvas/RecordingCanvas.h"
#include "core/RefPtr.h"
#include "desktop/Desktop.h"
#include "font/FixedTestFont.h"
#include "font/QelFont.h"
#include "form/Form.h"
#include "inventory/InventoryBox.h"
#include "inventory/InventoryElement.h"
#include "text/NumberFormat.h"

namespace {

constexpr int kBigBox = 10000;
constexpr int kSmallBox = 100;

struct Scene {
    testsupport::FixedTestFontInstall font;
    testsupport::RecordingCanvas canvas;
    qel_refptr<CEDesktop> desktop;
    qel_refptr<CQelBitmap> icon;
    CEInventoryBox* box = nullptr;

    explicit Scene(int entries)
    {
        canvas.Font()->setName(CQelString(testsupport::kFixedTestFontName));
        desktop = new CEDesktop(&canvas);
        auto* form = new CEForm(desktop.get(), nullptr, nullptr);
        form->setBounds(0, 0, 960, 720);
        form->show(false);
        icon = canvas.CreateCBitmap();
        icon->setSize(16, 16, 3);
        box = new CEInventoryBox(desktop.get(), form);
        box->setFixedRows(0);
        box->setBounds(0, 0, 200, 300);
        for (int i = 0; i < entries; ++i) {
            auto* e = new CEInventoryBoxString();
            e->itemName = fromInt(i);
            e->key = e->itemName;
            e->count = i % 7;
            e->bitmapOverride = icon;
            box->addElement(e);
        }
        frame();
    }
    ~Scene() { desktop = nullptr; }

    // The box's own paint: the form has no painter to paint its children.
    void frame()
    {
        canvas.clearJournal();
        box->paint();
    }
    size_t cellsDrawn() const { return canvas.journal().withBitmap(icon.get()).size(); }
};

void BM_InventoryBoxPaint_CostUnitHundredEntries(benchmark::State& state)
{
    QuietLog quiet;
    Scene big(kBigBox), small(kSmallBox);
    big.frame();
    small.frame();
    if (big.cellsDrawn() != small.cellsDrawn() || big.cellsDrawn() == 0) {
        state.SkipWithError(("the boxes drew " + std::to_string(big.cellsDrawn()) + " and " +
                             std::to_string(small.cellsDrawn()) + " cells")
                                .c_str());
        return;
    }
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { big.frame(); });
        timer.ref += PairTimer::time([&] { small.frame(); });
    }
    timer.report(state, kBigBox);
}
BENCHMARK(BM_InventoryBoxPaint_CostUnitHundredEntries);

} // namespace
