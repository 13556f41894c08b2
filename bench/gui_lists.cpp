// The collection controls against plain containers.
//
// BM_TreeViewScrollPaint: a tree view of 10,000 items (100 expanded top-level
// groups of 99 leaves; the tree draws no row for its root) painted once per iteration while its vertical
// bar moves by 997 pixels a frame, so every frame is a full layout (every
// shown item measured, the rows in view drawn and recorded as hit entries).
// Reference: walking a std::vector of the same texts with their depths in
// display order and measuring each with the same canvas, which gives the
// same content size. The set-up paints one frame and stops with an error
// unless the tree's content width and height equal the reference's.
//
// BM_ListBoxFill: appending 100,000 entries to an empty list box, against
// std::vector::push_back of the same records (text, user data, check mark)
// into an empty vector. The set-up fills both once and stops with an error
// unless they hold the same texts in the same order.
//
// Both draw on the recording canvas of the test support with the test font
// "FixedTest" (its journal is cleared before every frame) and need no skin.
// Reported: ours_ns, ref_ns per iteration and ratio = reference / ours
// (above 1: ours is faster); items = tree items painted or entries added.
#include <algorithm>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "canvas/RecordingCanvas.h"
#include "control/ListBox.h"
#include "control/ScrollBar.h"
#include "control/TreeView.h"
#include "core/RefPtr.h"
#include "desktop/Desktop.h"
#include "font/FixedTestFont.h"
#include "font/QelFont.h"
#include "form/Form.h"
#include "painter/StdListPainters.h"
#include "text/TextConvert.h"
#include "window/Window.h"

namespace {

constexpr int kGroups = 100;
constexpr int kLeaves = 99;
constexpr int kTreeItems = kGroups * (kLeaves + 1);
// The list grows by 20 entries at a time, so a fill costs time quadratic in
// its length; under AddressSanitizer (the smoke run of the test build) that
// took 13 s a fill, so the smoke run fills a tenth.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kListEntries = 10000;
#else
constexpr int kListEntries = 100000;
#endif
constexpr float kTreeFontSize = 8.0f;

struct Gui {
    testsupport::FixedTestFontInstall font;
    testsupport::RecordingCanvas canvas;
    qel_refptr<CEDesktop> desktop;
    CEForm* form = nullptr;

    Gui()
    {
        canvas.Font()->setName(CQelString(testsupport::kFixedTestFontName));
        desktop = new CEDesktop(&canvas);
        form = new CEForm(desktop.get(), nullptr, nullptr);
        form->setBounds(0, 0, 960, 720);
        form->show(false);
    }
    ~Gui() { desktop = nullptr; }
};

// ---------------------------------------------------------------------------
struct TreeScene : Gui {
    struct SRow {
        CQelString text;
        int depth;
    };

    CETreeView* tree = nullptr;
    std::vector<SRow> rows; // the reference: the shown items in display order
    float position = 0.0f;

    TreeScene()
    {
        tree = new CETreeView(desktop.get(), form, nullptr);
        tree->setBounds(20, 20, 400, 600);
        for (int g = 0; g < kGroups; ++g) {
            const CQelString groupText = fromUtf8("Group " + std::to_string(g));
            CETreeItem* group = tree->addItem(nullptr, groupText, nullptr);
            rows.push_back({groupText, 0});
            for (int l = 0; l < kLeaves; ++l) {
                const CQelString leafText = fromUtf8("Leaf " + std::to_string(g) + "." + std::to_string(l));
                tree->addItem(group, leafText, nullptr);
                rows.push_back({leafText, 1});
            }
            tree->expand(group);
        }
    }

    // One frame: the bar moves on, the tree paints (a full layout).
    void ours()
    {
        CEScrollBar* bar = tree->getVerticalBar();
        position += 997.0f;
        if (position > bar->getMax())
            position = 0.0f;
        bar->setPosition(position);
        canvas.clearJournal();
        tree->paint();
    }

    // The content size of the shown rows, measured as the tree measures them:
    // each row's text right of its expand box, one line height per level.
    CIVector2 reference()
    {
        CQelFont* font = canvas.Font();
        const float old = font->getSize();
        font->setSize(kTreeFontSize);
        const int h = static_cast<int>(canvas.TextHeight());
        int right = 0;
        for (const SRow& row : rows)
            right = std::max(right, row.depth * h + h + static_cast<int>(canvas.TextWidth(row.text)));
        font->setSize(old);
        return CIVector2(right + 4, static_cast<int>(rows.size()) * h + 4);
    }
};

void BM_TreeViewScrollPaint(benchmark::State& state)
{
    QuietLog quiet;
    TreeScene scene;
    scene.tree->paint(); // measures the content, so the bar gets its range
    scene.ours();
    const CIVector2 ref = scene.reference();
    const CIVector2 ours(scene.tree->getContentWidth(), scene.tree->getContentHeight());
    if (!(ours == ref) || static_cast<int>(scene.rows.size()) != kTreeItems) {
        state.SkipWithError(("the content sizes differ: " + std::to_string(ours.x) + " x " + std::to_string(ours.y) +
                             " against " + std::to_string(ref.x) + " x " + std::to_string(ref.y))
                                .c_str());
        return;
    }
    PairTimer timer;
    CIVector2 sink;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { scene.ours(); });
        timer.ref += PairTimer::time([&] { sink = scene.reference(); });
        benchmark::DoNotOptimize(sink);
    }
    timer.report(state, kTreeItems);
}
BENCHMARK(BM_TreeViewScrollPaint);

// ---------------------------------------------------------------------------
struct SEntry {
    CQelString text;
    void* userData;
    bool checked;
};

void BM_ListBoxFill(benchmark::State& state)
{
    QuietLog quiet;
    Gui gui;
    CEListBox* list = new CEListBox(gui.desktop.get(), gui.form, new CEStdListBoxPainter());
    std::vector<CQelString> texts;
    texts.reserve(kListEntries);
    for (int i = 0; i < kListEntries; ++i)
        texts.push_back(fromUtf8("Entry " + std::to_string(i)));

    auto fillOurs = [&] {
        for (const CQelString& text : texts)
            list->addItem(text);
    };
    std::vector<SEntry> plain;
    auto fillRef = [&] {
        for (const CQelString& text : texts)
            plain.push_back(SEntry{text, nullptr, false});
    };

    fillOurs();
    fillRef();
    bool same = list->getItemCount() == static_cast<int>(plain.size());
    for (int i = 0; same && i < kListEntries; ++i)
        same = list->getItemText(i) == plain[static_cast<size_t>(i)].text;
    if (!same) {
        state.SkipWithError("the list box and the vector hold different entries");
        return;
    }
    PairTimer timer;
    for (auto _ : state) {
        list->clear();
        std::vector<SEntry>().swap(plain);
        timer.ours += PairTimer::time(fillOurs);
        timer.ref += PairTimer::time(fillRef);
        benchmark::DoNotOptimize(plain.data());
    }
    timer.report(state, kListEntries);
}
BENCHMARK(BM_ListBoxFill)->Unit(benchmark::kMillisecond);

} // namespace
