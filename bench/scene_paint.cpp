// Incremental painting of the scene tree: a main group with 10,000 child
// groups (one piece of geometry each) of which 10 move every frame, against a
// main group that holds only those 10 moving groups. A paint walks only the
// queued branches, so the large tree should cost about as much as the small
// one; reported are ours_ns (the 10,000 groups), ref_ns (the 10) and
// ratio = ref / ours (near 1: the untouched groups cost nothing).
// The references of the first two (the ten moving groups alone; the sort
// alone) do less work than ours: cost units, hence "CostUnit" in their names.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "../libs/scenemanager/tests/support/MultiTexturePort.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "engine/MultiTextureRenderMode.h"
#include "engine/OpenGLEngine.h"
#include "engine/RenderSettings.h"
#include "engine/RetainedScene.h"
#include "engine/VertexCollection.h"
#include "gl/GLCanvas.h"
#include "gl/GLSeam.h"
#include "port/SystemPort.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Group.h"
#include "scenegraph/Persistent.h"
#include "scenegraph/World.h"

namespace {

// A retained scene that only keeps what a real one must: the matrix stack and
// the instances' matrices.
class MatrixScene : public CRetainedScene {
public:
    struct Mesh : CRetainedMesh {
        bool hasVisiblePart() const override { return true; }
    };
    struct Instance : CRetainedInstance {
        CMatrix matrix;
    };

    void pushMatrix() override { stack.push_back(stack.back()); }
    void popMatrix() override { stack.pop_back(); }
    void multMatrix(const CMatrix& m) override { stack.back() = CMatrix(stack.back(), m); }
    CRetainedMesh* beginTriMesh(const CQelString&) override { return new Mesh; }
    void endTriMesh() override {}
    CRetainedInstance* addInstance(CRetainedMesh*, const SInstanceSettings&, scenemanager::InstancePaintListener*,
                                   ReferenceQelOB*) override
    {
        auto* i = new Instance;
        i->matrix = stack.back();
        instances.emplace_back(i);
        return i;
    }
    void updateInstanceTransform(CRetainedInstance* i) override
    {
        static_cast<Instance*>(i)->matrix = stack.back();
        ++updates;
    }
    void removeInstance(CRetainedInstance*) override {}
    CStructureNode* createTree() override { return nullptr; }
    CStructureNode* createInnerNode() override { return nullptr; }
    CStructureNode* createLeaf() override { return nullptr; }
    void setSplit(CStructureNode*, float, int) override {}
    void setChild(CStructureNode*, int, CStructureNode*) override {}
    void setLeafContent(CStructureNode*, int, const int32_t*) override {}
    void setBounds(CStructureNode*, const CVector3&, const CVector3&) override {}
    void finishTree(CStructureNode*) override {}

    std::vector<CMatrix> stack{CMatrix()};
    std::vector<qel_refptr<Instance>> instances;
    long updates = 0;
};

struct Tree {
    explicit Tree(int groups) : engine(new C3DEngine(nullptr)), world(engine.get(), nullptr)
    {
        world.setScene(&scene);
        main = std::make_unique<CMainGroup>(nullptr, &world);
        for (int i = 0; i < groups; ++i) {
            auto* g = new CGroup(nullptr, &world);
            g->setGroup(main.get());
            auto* p = new C3DPersistent(nullptr, &world);
            p->setGroup(g);
            g->getCoordinateSystem()->setPosition(CVector3(float(i % 100), 0.0f, float(i / 100)));
            all.push_back(g);
        }
        for (int i = 0; i < 10; ++i)
            moving.push_back(all[static_cast<size_t>(i) * all.size() / 10]);
        for (int frame = 0; frame < 3; ++frame)
            main->paint();
        warmUpdates = scene.updates;
    }
    ~Tree() { main.reset(); }

    void frame(int n)
    {
        for (CGroup* g : moving) {
            g->getCoordinateSystem()->setPosition(CVector3(float(n % 7), 1.0f, 2.0f));
            g->markChanged();
        }
        main->paint();
    }

    MatrixScene scene;
    qel_refptr<C3DEngine> engine;
    CWorld world;
    std::unique_ptr<CMainGroup> main;
    std::vector<CGroup*> all;
    std::vector<CGroup*> moving;
    long warmUpdates = 0;
};

void BM_PaintMovingGroups_CostUnitTenGroups(benchmark::State& state)
{
    QuietLog quiet;
    Tree large(10000);
    Tree small(10);
    PairTimer timer;
    int n = 0;
    for (auto _ : state) {
        ++n;
        timer.ours += PairTimer::time([&] { large.frame(n); });
        timer.ref += PairTimer::time([&] { small.frame(n); });
    }
    if (large.scene.updates - large.warmUpdates != small.scene.updates - small.warmUpdates
        || large.scene.instances.size() != 10001) { // and the main group's own
        char text[160];
        std::snprintf(text, sizeof text, "the two trees did not paint the same moves (%ld, %ld, %zu)",
                      large.scene.updates - large.warmUpdates, small.scene.updates - small.warmUpdates,
                      large.scene.instances.size());
        state.SkipWithError(text);
        return;
    }
    timer.report(state, 10);
}
BENCHMARK(BM_PaintMovingGroups_CostUnitTenGroups);

} // namespace

// Frame painting of the system port. BM_CollectSortPaintList_CostUnitSort: one opaque pass
// over 10,000 instances in the single cell (collection with the distance of
// each, sort nearest first, the paint list and one cycle of painting that
// does nothing) against std::sort of 10,000 8-byte records (index, distance)
// in the same random order; ratio = ref / ours. BM_FixedSceneGLCalls: a
// frame of 64 builder boxes painted through the port on the OpenGL window;
// reported are the GL calls and draw calls of one pass counted at the GL seam
// (gl_calls, draw_calls) and those of drawing the same boxes directly
// (ref_gl_calls); ratio = ref_gl_calls / gl_calls.
namespace {

using namespace scenemanager;

class SilentMesh : public BaseMesh {
public:
    explicit SilentMesh(SceneCore* owner) : BaseMesh(owner) { m_box = CBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f); }
    void paint(SceneInstance*, int32_t) override { ++paints; }
    bool isValid() const override { return true; }
    long paints = 0;
};

struct Record8 {
    uint32_t index;
    float distance;
};
static_assert(sizeof(Record8) == 8);

void BM_CollectSortPaintList_CostUnitSort(benchmark::State& state)
{
    QuietLog quiet;
    constexpr int kCount = 10000;
    SystemPort port(nullptr, nullptr, nullptr);
    qel_refptr<SilentMesh> mesh = new SilentMesh(&port);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-100.0f, 100.0f);
    std::vector<Record8> records;
    port.selectMatrixStack(SystemPort::kModelStack);
    for (int i = 0; i < kCount; ++i) {
        const CVector3 p(spread(random), spread(random), spread(random));
        port.loadIdentity();
        port.translateVector(p);
        port.addInstance(mesh.get(), {}, nullptr, nullptr);
        records.push_back({uint32_t(i), std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z)});
    }
    PairTimer timer;
    std::vector<Record8> work;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { port.paint(0, 1, nullptr); });
        work = records;
        timer.ref += PairTimer::time([&] {
            std::sort(work.begin(), work.end(),
                      [](const Record8& a, const Record8& b) { return a.distance < b.distance; });
        });
        benchmark::DoNotOptimize(work.data());
    }
    bool sorted = true;
    for (size_t i = 1; i < work.size(); ++i)
        sorted = sorted && work[i - 1].distance <= work[i].distance;
    if (mesh->paints != long(kCount) * long(state.iterations()) || !sorted || work.size() != size_t(kCount)) {
        char text[160];
        std::snprintf(text, sizeof text, "%ld paintings for %lld passes of %d instances, or an unsorted reference",
                      mesh->paints, static_cast<long long>(state.iterations()), kCount);
        state.SkipWithError(text);
        return;
    }
    timer.report(state, kCount);
}
BENCHMARK(BM_CollectSortPaintList_CostUnitSort);

void BM_FixedSceneGLCalls(benchmark::State& state)
{
    if (!openBenchGLWindow(state))
        return;
    QuietLog quiet;
    scenetest::MultiTexturePort rig;
    SystemPort& port = rig.port;
    CGLCanvas* canvas = rig.canvas.get();
    {
        rig.mode->bindMaterialIndexed(rig.engine->createMaterial(), 0, 0);
        qel_refptr<TriMesh> box = port.beginTriMesh(CQelString(u"box"));
        port.beginPrimitive(7);
        const float q[6][4][3] = {
            {{-.5f, -.5f, .5f}, {.5f, -.5f, .5f}, {.5f, .5f, .5f}, {-.5f, .5f, .5f}},
            {{.5f, -.5f, -.5f}, {-.5f, -.5f, -.5f}, {-.5f, .5f, -.5f}, {.5f, .5f, -.5f}},
            {{.5f, -.5f, .5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f}, {.5f, .5f, .5f}},
            {{-.5f, -.5f, -.5f}, {-.5f, -.5f, .5f}, {-.5f, .5f, .5f}, {-.5f, .5f, -.5f}},
            {{-.5f, .5f, .5f}, {.5f, .5f, .5f}, {.5f, .5f, -.5f}, {-.5f, .5f, -.5f}},
            {{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, -.5f, .5f}, {-.5f, -.5f, .5f}},
        };
        for (const auto& face : q)
            for (const auto& v : face)
                port.addVertex3(v[0], v[1], v[2]);
        port.endPrimitive();
        port.endTriMesh();
        std::vector<CMatrix> places;
        port.selectMatrixStack(SystemPort::kModelStack);
        for (int i = 0; i < 64; ++i) {
            port.loadIdentity();
            port.translate(float(i % 8) - 3.5f, float(i / 8) - 3.5f, 12.0f);
            port.addInstance(box.get(), {}, nullptr, nullptr);
            places.push_back(port.getModelStack().top().matrix);
        }
        canvas->setMatrixMode(1);
        canvas->perspective(60.0f, 4.0f / 3.0f, 0.5f, 50.0f);
        canvas->setMatrixMode(0);
        VertexCollection* collection = box->getPart(0)->collection.get();

        const auto directBoxes = [&] {
            for (const CMatrix& m : places) {
                canvas->pushMatrix();
                canvas->multMatrix(m);
                collection->draw(0, 0.0);
                canvas->popMatrix();
            }
        };
        uint64_t calls = 0, draws = 0, refCalls = 0, refDraws = 0;
        for (auto _ : state) {
            orb::gl::GLCallCounter ours;
            port.paintPass(0, 1, nullptr);
            calls += ours.calls();
            draws += ours.drawCalls();
            orb::gl::GLCallCounter ref;
            directBoxes();
            refCalls += ref.calls();
            refDraws += ref.drawCalls();
        }
        // Both sides draw every box: the same picture (the port's draw
        // calls are counted beside the direct loop's).
        size_t differing = 0;
        const bool same = samePicture(drawnPicture([&] { port.paintPass(0, 1, nullptr); }), drawnPicture(directBoxes),
                                      &differing);
        state.counters["differing_pixels"] = double(differing);
        state.counters["ref_draw_calls"] = double(refDraws) / double(state.iterations());
        if (!same) {
            state.SkipWithError("the port and the direct loop drew other pictures");
            return;
        }
        const double n = double(state.iterations());
        state.counters["gl_calls"] = double(calls) / n;
        state.counters["draw_calls"] = double(draws) / n;
        state.counters["ref_gl_calls"] = double(refCalls) / n;
        state.counters["ratio"] = calls ? double(refCalls) / double(calls) : 0.0;
    }
}
BENCHMARK(BM_FixedSceneGLCalls);

} // namespace
