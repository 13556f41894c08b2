// Entity class graph benchmarks against a reference in the same run, on a
// canvas that measures text with the test font and draws nothing:
//   rebuild     a class of 300 modules (30 trees of 10: a module, three
//               children, two grandchildren each) and 1,000 connections
//               (600 event entries, 400 linked inputs) marked changed and
//               painted: descriptions, two layout and routing passes, line
//               ends and the recording paint of every button, slot and box
//   paint       a frame of the same class without a change (no allocation:
//               the count is checked where the build can count)
// against a plain pre-order walk of the same trees over flat records of the
// boxes, rows, texts and segments, issuing the same kinds of canvas calls
// (a cost unit, not a competitor: it lays nothing out and draws no icons,
// headers or stubs of its own). Counters: ours_ns, ref_ns and
// ratio = ref / ours (above 1: ours is faster), calls per frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchSupport.h"
#include "canvas/Canvas.h"
#include "core/AllocationCount.h"
#include "font/FixedTestFont.h"
#include "font/QelFont.h"
#include "graph/EntityClassDataModel.h"
#include "model/GameCanvas.h"
#include "store/Descriptions.h"
#include "store/Instances.h"
#include "store/PropertyValues.h"
#include "undo/UndoControl.h"

namespace {

using namespace QelGame;
using namespace QelEditor;

// Swallows drawing calls and counts them. The sum over their arguments gives each call a result
// that the benchmarks hand to DoNotOptimize, so the work behind the coordinates stays alive on
// both sides.
class CountingCanvas : public CQelCanvas {
public:
    CountingCanvas() { createPenAndBrush(); }
    void setModelViewMatrix(const CMatrix&) override {}
    void setProjectionMatrix(const CMatrix&) override {}
    void setTextureMatrix(int, const CMatrix&) override {}
    int getWidth() override { return 8192; }
    int getHeight() override { return 8192; }
    void Line(float x1, float y1, float x2, float y2) override { sum += x1 + y2; ++calls; }
    void Rectangle(float x1, float y1, float x2, float y2, const DrawInfo&) override { sum += x1 + y2; ++calls; }
    void textOutChars(float x, float y, const char16_t*, int count) override { sum += x + count; ++calls; }
    // Set to zero before each side of an iteration, so after a side has run it holds the calls of
    // that one frame; sum is not reset and runs on over both sides.
    long calls = 0;
    double sum = 0;
};

// Expects a newly created description: the returned reference is what holds it from here on, so
// the caller keeps no raw pointer of its own.
qel_refptr<EntityModulNameDesc> member(EntityModulNameDesc* d, const char16_t* name)
{
    d->setName(CQelString(name));
    return qel_refptr<EntityModulNameDesc>(d);
}

// The mode alone tells inputs, properties and sources apart; the value type is float for all of
// them, so an Out can feed an In0 or In1 of the same type.
qel_refptr<EntityModulNameDesc> normal(const char16_t* name, int mode)
{
    auto* d = new EntityModulNormalPropertyDesc();
    d->setMode(mode);
    d->setType(ptFloat);
    return member(d, name);
}

// The reference's records: one per module, pre-order, with its children.
struct RefRow {
    CRect rect;
    CQelString label;
};
struct RefNode {
    CRect box;
    CQelString title;
    std::vector<RefRow> rows;
    std::vector<CRect> segments; // from (min) to (max)
    // Indices into ClassGraph::nodes rather than pointers, so they stay valid while that vector
    // grows.
    std::vector<int> children;
};

// Builds the class, paints it once and copies the resulting layout into flat records. Both
// benchmarks then time the model's paint against walkAll() over those records, on the same canvas
// and at the same zoom.
struct ClassGraph {
    ClassGraph()
    {
        control = CUndoControl::getCurrent();
        // Has to come before the first paint, because the layout measures its texts with this font
        // and the reference records copy that layout.
        canvas.Font()->setName(CQelString(testsupport::kFixedTestFontName));
        description = new EntityModulDesc();
        description->setName(CQelString(u"BenchGraphNode"));
        // These names are looked up again below when the connections are made, and the results of
        // those lookups are used directly, so a name changed here must change there too.
        for (auto& m : {normal(u"In0", pmInput), normal(u"In1", pmInput), normal(u"Gain", pmProperty),
                        normal(u"Out", pmSource), member(new EntityModulEventDesc(), u"Fire"),
                        member(new EntityModulMethodDesc(), u"Do")})
            description->getProperties().pushBack(m.get());
        // The one description serves roots, children and grandchildren alike, so it lists itself
        // as a permitted child type.
        description->getAllowChildTypes().pushBack(description.get());
        entity = new GameEntityInstance();
        for (int tree = 0; tree < 30; ++tree) {
            // Roots stand in a grid of 6 columns and 5 rows: tree 29 lands in column 5, row 4, at
            // (6000, 3600).
            EntityModulInstance* top = make(nullptr, CVector2(static_cast<float>((tree % 6) * 1200),
                                                               static_cast<float>((tree / 6) * 900)));
            for (int c = 0; c < 3; ++c) {
                EntityModulInstance* child = make(top, CVector2(0, static_cast<float>(c * 250)));
                for (int g = 0; g < 2; ++g)
                    make(child, CVector2(static_cast<float>(g * 300), 0));
            }
        }
        // Connections wait until all modules exist, since a target may come later in the list than
        // the module that refers to it. With 30 trees of 10, n is 300.
        const int n = static_cast<int>(moduls.size());
        for (int i = 0; i < n; ++i) {
            for (int k = 0; k < 2; ++k) {
                // Module 0 fires at modules 3 and 104, module 50 at 53 and 154 (353 and 454 modulo
                // 300). As 7 and 300 share no factor, each pass over k reaches every module once,
                // so each Do gets two entries, and no module ends up firing at itself.
                EntityModulInstance* target = moduls[static_cast<size_t>((i * 7 + 3 + k * 101) % n)].get();
                qel_refptr<EntityModulEventEntry> entry(new EntityModulEventEntry());
                entry->setID(dynamic_cast<EntityModulMethod*>(target->findProperty(CQelString(u"Do")))->getID());
                dynamic_cast<EntityModulEvent*>(moduls[static_cast<size_t>(i)]->findProperty(CQelString(u"Fire")))
                    ->pushBackEntry(entry.get());
                ++connections;
            }
            // The first 100 modules link both inputs and the other 200 only In0, which gives 200 +
            // 200 = 400 links.
            for (int k = 0; k < (i < 100 ? 2 : 1); ++k) {
                // Module 0 reads from modules 5 and 42. The step of 13 shares no factor with 300,
                // so the In0 links use each module's Out exactly once; here too no module is its
                // own source.
                EntityModulInstance* source = moduls[static_cast<size_t>((i * 13 + 5 + k * 37) % n)].get();
                auto* in = dynamic_cast<EntityModulNormalProperty*>(
                    moduls[static_cast<size_t>(i)]->findProperty(CQelString(k == 0 ? u"In0" : u"In1")));
                // The link is stored as the ID of the source's property, and the value type is
                // then switched to ivLink to mark the input as linked.
                in->setSource(dynamic_cast<EntityModulIDProperty*>(source->findProperty(CQelString(u"Out")))->getID());
                in->setIValueType(ivLink);
                ++connections;
            }
        }
        model = new CEntityClassDataModel(entity.get(), nullptr);
        game = new CGameCanvas();
        game->setCanvas(&canvas);
        game->setVisibleRect(CRect(-1000, -1000, 9000, 9000));
        // This paint produces the boxes, slots and lines that collect() reads next, so it must
        // stay ahead of the loop below.
        model->paint(game.get(), nullptr);
        for (EntityModulInstance* top : entity->getModuls())
            collect(top);
        // Lines of the root description belong to no module, so collect() does not meet them and
        // they are kept apart.
        for (EntityDescLine* line : model->getRootDescription()->lines)
            rootSegments.push_back(CRect(line->start->x, line->start->y, line->end->x, line->end->y));
    }
    // Lets the model go before the entity it was built on, and the modules last.
    ~ClassGraph()
    {
        model = nullptr;
        entity = nullptr;
        moduls.clear();
    }

    // A null parent makes a root, which goes to the entity; otherwise parent and child are linked
    // in both directions. Callers create a parent before its children, so moduls ends up in
    // pre-order.
    EntityModulInstance* make(EntityModulInstance* parent, const CVector2& position)
    {
        qel_refptr<EntityModulInstance> m(new EntityModulInstance(description.get()));
        m->setModulName(CQelString(u"node"));
        m->setPosition(position);
        if (parent) {
            m->setParent(parent);
            parent->pushBackChild(m.get());
        } else {
            entity->pushBackModul(m.get());
        }
        // This reference keeps the module alive for the raw pointer returned.
        moduls.push_back(m);
        return m.get();
    }

    // Copies the layout of a module and its subtree and returns the module's index. The record is
    // added before the children are visited, which gives pre-order: in the first tree the root is
    // 0, its children 1, 4 and 7, and the next root is 10.
    int collect(EntityModulInstance* m)
    {
        EntityDescription* d = model->getDescription(m);
        const int index = static_cast<int>(nodes.size());
        nodes.emplace_back();
        nodes[static_cast<size_t>(index)].box = d->box;
        nodes[static_cast<size_t>(index)].title = d->title;
        for (auto* column : {&d->leftSlots, &d->rightSlots})
            for (EntityDescriptionSlot* slot : *column)
                nodes[static_cast<size_t>(index)].rows.push_back({slot->row, slot->label});
        for (EntityDescLine* line : d->lines)
            nodes[static_cast<size_t>(index)].segments.push_back(
                CRect(line->start->x, line->start->y, line->end->x, line->end->y));
        for (EntityModulInstance* child : m->getChildren()) {
            // The recursion can reallocate nodes, so the index is fetched first and the record
            // looked up afresh; a reference held across the call would dangle.
            const int c = collect(child);
            nodes[static_cast<size_t>(index)].children.push_back(c);
        }
        if (!m->getParent())
            roots.push_back(index);
        return index;
    }

    // The reference: the same trees, pre-order, over the flat records.
    void walk(int index)
    {
        const RefNode& node = nodes[static_cast<size_t>(index)];
        const float zoom = game->getZoom();
        canvas.Rectangle(node.box.m_min.x * zoom, node.box.m_min.y * zoom, node.box.m_max.x * zoom,
                         node.box.m_max.y * zoom, di_normal());
        canvas.TextOutXY(node.box.m_min.x * zoom, node.box.m_min.y * zoom, node.title);
        for (const RefRow& row : node.rows) {
            canvas.Rectangle(row.rect.m_min.x * zoom, row.rect.m_min.y * zoom, row.rect.m_max.x * zoom,
                             row.rect.m_max.y * zoom, di_normal());
            canvas.TextOutXY(row.rect.m_min.x * zoom, row.rect.m_min.y * zoom, row.label);
        }
        for (const CRect& s : node.segments)
            canvas.Line(s.m_min.x * zoom, s.m_min.y * zoom, s.m_max.x * zoom, s.m_max.y * zoom);
        for (int child : node.children)
            walk(child);
    }
    void walkAll()
    {
        for (const CRect& s : rootSegments)
            canvas.Line(s.m_min.x, s.m_min.y, s.m_max.x, s.m_max.y);
        for (int root : roots)
            walk(root);
    }

    // Members are built in this order and destroyed in reverse, so the font is there before the
    // canvas and outlives it.
    testsupport::FixedTestFontInstall font;
    // Must stay declared before game, which is given its address, so that it is destroyed after
    // it.
    CountingCanvas canvas;
    CUndoControl* control = nullptr;
    qel_refptr<EntityModulDesc> description;
    qel_refptr<GameEntityInstance> entity;
    std::vector<qel_refptr<EntityModulInstance>> moduls;
    qel_refptr<CEntityClassDataModel> model;
    qel_refptr<CGameCanvas> game;
    std::vector<RefNode> nodes;
    std::vector<int> roots;
    std::vector<CRect> rootSegments;
    int connections = 0;
};

void BM_ClassGraphRebuild300Moduls(benchmark::State& state)
{
    QuietLog quiet;
    ClassGraph graph;
    PairTimer timer;
    long ours = 0, ref = 0;
    for (auto _ : state) {
        graph.canvas.calls = 0;
        timer.ours += PairTimer::time([&] {
            // Marking the model inside the timed part makes each iteration pay for the whole
            // rebuild; without it only the first could differ from a plain paint.
            graph.model->setChanged();
            graph.model->paint(graph.game.get(), nullptr);
        });
        ours = graph.canvas.calls;
        graph.canvas.calls = 0;
        timer.ref += PairTimer::time([&] { graph.walkAll(); });
        ref = graph.canvas.calls;
    }
    benchmark::DoNotOptimize(graph.canvas.sum);
    if (graph.model->getObjectCount() != 300 || graph.connections != 1000) {
        state.SkipWithError("the class is not 300 modules and 1,000 connections");
        return;
    }
    state.counters["calls"] = static_cast<double>(ours);
    state.counters["ref_calls"] = static_cast<double>(ref);
    state.counters["elements"] = graph.model->getElementCount();
    timer.report(state, 300);
}
BENCHMARK(BM_ClassGraphRebuild300Moduls)->Unit(benchmark::kMillisecond);

void BM_ClassGraphPaint300Moduls(benchmark::State& state)
{
    QuietLog quiet;
    ClassGraph graph;
    graph.model->paint(graph.game.get(), nullptr);
    // Stays -1 in the reported counter when the build cannot count allocations, which keeps that
    // case apart from a measured 0.
    long allocations = -1;
    if (testsupport::allocationCountAvailable()) {
        // Exactly one paint is counted, after earlier paints have done the first-time work and
        // before the timed loop, so the counting does not touch the measured times.
        testsupport::startAllocationCount();
        graph.model->paint(graph.game.get(), nullptr);
        allocations = testsupport::stopAllocationCount();
        if (allocations != 0) {
            state.SkipWithError("a paint without a change allocated");
            return;
        }
    }
    PairTimer timer;
    long ours = 0, ref = 0;
    for (auto _ : state) {
        graph.canvas.calls = 0;
        timer.ours += PairTimer::time([&] { graph.model->paint(graph.game.get(), nullptr); });
        ours = graph.canvas.calls;
        graph.canvas.calls = 0;
        timer.ref += PairTimer::time([&] { graph.walkAll(); });
        ref = graph.canvas.calls;
    }
    benchmark::DoNotOptimize(graph.canvas.sum);
    state.counters["calls"] = static_cast<double>(ours);
    state.counters["ref_calls"] = static_cast<double>(ref);
    state.counters["allocations"] = static_cast<double>(allocations);
    timer.report(state, 300);
}
BENCHMARK(BM_ClassGraphPaint300Moduls)->Unit(benchmark::kMicrosecond);

} // namespace
