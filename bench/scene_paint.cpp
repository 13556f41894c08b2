// Incremental painting of the scene tree: a main group with 10,000 child
// groups (one piece of geometry each) of which 10 move every frame, against a
// main group that holds only those 10 moving groups. A paint walks only the
// queued branches, so the large tree should cost about as much as the small
// one; reported are ours_ns (the 10,000 groups), ref_ns (the 10) and
// ratio = ref / ours (near 1: the untouched groups cost nothing).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "engine/RetainedScene.h"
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
    CRetainedInstance* addInstance(CRetainedMesh*, const SInstanceSettings&, float, ReferenceQelOB*) override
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

void BM_PaintMovingGroups(benchmark::State& state)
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
        std::fprintf(stderr, "scene_paint: the two trees did not paint the same moves (%ld, %ld, %zu)\n",
                     large.scene.updates - large.warmUpdates, small.scene.updates - small.warmUpdates,
                     large.scene.instances.size());
        std::abort();
    }
    timer.report(state, 10);
}
BENCHMARK(BM_PaintMovingGroups);

} // namespace
