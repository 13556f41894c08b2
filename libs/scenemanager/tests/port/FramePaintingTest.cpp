// Frame painting of the system port: which instances a pass paints, in which
// order, with which kind and cycle; the paint list's capacity, the cycle cap,
// the pass number, the frame log, lights, special painters and finalisers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/LogCapture.h"
#include "port/PortFixture.h"
#include "scene/VoxelTree.h"

using namespace scenemanager;
using porttest::NotingMesh;
using porttest::Painting;
using porttest::PortFixture;

namespace {

// Runs paint passes through a port fixture and compares what its meshes, lights, painters and log
// noted with the expected order and count. A test places instances, calls paint with a stage and a
// set of flags, then reads the list of paintings, whose entries carry the instance, kind and
// cycle. That list grows from pass to pass, so tests that paint again clear it first where they
// compare a whole pass. Flag 1 asks for opaque instances, 16 for transparent ones, 2 for deferred
// ones and 8 for lights. The camera stays at the origin unless a test translates the view stack.
TEST(FramePainting, StageOnePaintsEveryOpaqueAndTransparentInstanceOnceWithKindFive)
{
    // Both structures: the voxel tree lists each box in several leaves.
    qel_refptr<SceneManagerStructure> structures[] = {
        new SimpleSceneManagerStructure(),
        VoxelTreeStructure::create(nullptr, 256, 16, 256, CVector3(1.0f, 1.0f, 1.0f)).get(),
    };
    for (const auto& structure : structures) {
        PortFixture f(structure.get());
        SceneInstance* opaque = f.place(f.mesh(kPaintOpaque), 0.0f, 0.0f, 4.0f);
        SceneInstance* transparent = f.place(f.mesh(kPaintTransparent), 1.0f, 0.0f, 5.0f);
        SceneInstance* both = f.place(f.mesh(kPaintOpaque | kPaintTransparent), -1.0f, 0.0f, 6.0f);
        // The deferred instance is missing from the expected list below: stage one must leave it
        // out under the flags 1 and 16.
        f.place(f.mesh(kPaintDeferred), 0.0f, 1.0f, 5.0f);

        f.port.paint(1, 1 | 16, nullptr);

        std::vector<SceneInstance*> got = f.paintedInstances();
        // Sorting both lists by address takes the painting order out of the comparison but keeps
        // duplicates, so an instance painted once per leaf, or once per flag, still makes the
        // lists differ.
        std::sort(got.begin(), got.end());
        std::vector<SceneInstance*> want{opaque, transparent, both};
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        for (const Painting& p : f.painted)
            EXPECT_EQ(p.kind, 5);
        // Every instance the walk reached counts as visited.
        EXPECT_FALSE(f.port.hasChangedInstances(&opaque, 1));
        EXPECT_FALSE(f.port.hasChangedInstances(&both, 1));
    }
}

TEST(FramePainting, OpaqueNearestFirstTransparentFarthestFirst)
{
    PortFixture f;
    // One mesh of both kinds lets the same two instances answer either flag, so only the order can
    // differ between the two passes.
    NotingMesh* mesh = f.mesh(kPaintOpaque | kPaintTransparent);
    SceneInstance* far = f.place(mesh, 0.0f, 0.0f, 10.0f);
    SceneInstance* near = f.place(mesh, 0.0f, 0.0f, 2.0f);

    f.port.paint(0, 1, nullptr);
    // An assertion that ends the test is needed here, because the next line indexes the first
    // painting.
    ASSERT_EQ(f.paintedInstances(), (std::vector<SceneInstance*>{near, far}));
    EXPECT_EQ(f.painted[0].kind, kPaintOpaque);

    f.painted.clear();
    f.port.paint(0, 16, nullptr);
    ASSERT_EQ(f.paintedInstances(), (std::vector<SceneInstance*>{far, near}));
    EXPECT_EQ(f.painted[0].kind, kPaintTransparent);
}

// Voxel blocks and far meshes all sit at the identity, so the camera is at
// the same distance from each instance's origin; among them the nearer box
// goes first and the far view's backdrop last, or the other way round for
// the farthest-first order. Origins at other distances still decide first.
TEST(FramePainting, AtTheSameDistanceTheNearerBoxGoesFirstAndTheBackdropLast)
{
    PortFixture f;
    // Places a mesh at the origin whose box spans z0 to z1, so that such instances tie on origin
    // distance and differ only in box and backdrop flag.
    const auto boxed = [&](float z0, float z1, bool backdrop) {
        NotingMesh* mesh = f.mesh(kPaintOpaque | kPaintTransparent);
        mesh->setBox(CBox(-1.0f, -1.0f, z0, 1.0f, 1.0f, z1));
        mesh->setBackdrop(backdrop);
        return f.place(mesh, 0.0f, 0.0f, 0.0f);
    };
    // The placing order differs from both expected orders, so a pass that kept the insertion order
    // would fail.
    SceneInstance* far = boxed(20.0f, 21.0f, false);
    SceneInstance* farView = boxed(-200.0f, 200.0f, true); // holds the camera
    SceneInstance* near = boxed(2.0f, 3.0f, false);
    SceneInstance* around = boxed(-1.0f, 5.0f, false); // holds the camera
    SceneInstance* middle = boxed(8.0f, 9.0f, false);
    NotingMesh* unit = f.mesh(kPaintOpaque | kPaintTransparent);
    SceneInstance* placed = f.place(unit, 0.0f, 0.0f, 30.0f); // its origin 30 away

    f.port.paint(0, 1, nullptr);
    // The box distances are 0 for around, 2 for near, 8 for middle and 20 for far. The backdrop
    // comes after them although its box holds the camera too, so the flag outranks the box
    // distance. The last one has a box near its origin 30 away and still follows the backdrop,
    // because the origin distance is compared before either.
    EXPECT_EQ(f.paintedInstances(), (std::vector<SceneInstance*>{around, near, middle, far, farView, placed}));
    f.painted.clear();
    f.port.paint(0, 16, nullptr);
    EXPECT_EQ(f.paintedInstances(), (std::vector<SceneInstance*>{placed, farView, far, middle, near, around}));
}

TEST(FramePainting, SortOrdersAreStrictWeakOrdersWithNaNLast)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {nan, 3.0f, -inf, 0.0f, nan, inf, 3.0f, -2.0f};
    // Sixteen elements in all: eight with differing distances, then eight tied at 3.0 that pair
    // four box distances with both backdrop flags. NaN and repeated values are included because a
    // plain float comparison breaks the ordering rules exactly there, and std::sort has undefined
    // behaviour with such a comparator.
    std::vector<SCollectionElement> elements;
    for (float v : values)
        elements.push_back({nullptr, v});
    // Equal distances ordered by the backdrop flag and the box distance.
    for (float box : {nan, 1.0f, 0.0f, nan})
        for (bool backdrop : {false, true})
            elements.push_back({nullptr, 3.0f, box, backdrop});
    // Both orders must pass the same checks; the farthest-first one is not simply the other
    // reversed, since NaN goes last in each.
    for (auto less : {&nearerFirst, &fartherFirst}) {
        for (const SCollectionElement& a : elements) {
            EXPECT_FALSE(less(a, a));
            for (const SCollectionElement& b : elements) {
                EXPECT_FALSE(less(a, b) && less(b, a));
                // Incomparability is transitive: equivalent elements compare
                // alike with every third one.
                if (!less(a, b) && !less(b, a)) {
                    for (const SCollectionElement& c : elements)
                        EXPECT_EQ(less(a, c), less(b, c));
                }
            }
        }
        std::vector<SCollectionElement> sorted = elements;
        std::sort(sorted.begin(), sorted.end(), less);
        // Just two elements have a NaN distance. The NaN box distances belong to elements at
        // distance 3.0, which must sort among the finite ones.
        EXPECT_TRUE(std::isnan(sorted.end()[-2].distance) && std::isnan(sorted.end()[-1].distance));
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), less));
    }

    // A degenerate instance matrix gives a NaN distance: painted last.
    PortFixture f;
    NotingMesh* mesh = f.mesh(kPaintOpaque);
    SceneInstance* normal = f.place(mesh, 0.0f, 0.0f, 3.0f);
    SceneInstance* broken = f.place(mesh, 0.0f, 0.0f, 1.0f);
    // Without the NaN this instance would be the nearer one, at 1 against 3, and would be painted
    // first.
    broken->inverse.m[3] = nan;
    f.port.paint(0, 1, nullptr);
    EXPECT_EQ(f.paintedInstances(), (std::vector<SceneInstance*>{normal, broken}));
}

TEST(FramePainting, RepeatFlagPaintsAgainInTheNextCycleAndTheCycleCountIsCapped)
{
    PortFixture f;
    NotingMesh* once = f.mesh(kPaintOpaque);
    // A count of 1 asks for one further cycle, so the instance is painted in cycles 0 and 1.
    once->repeats = 1;
    SceneInstance* instance = f.place(once, 0.0f, 0.0f, 2.0f);
    f.place(f.mesh(kPaintOpaque), 0.0f, 0.0f, 3.0f);

    f.port.paint(0, 1, nullptr);
    std::vector<uint32_t> cycles;
    for (const Painting& p : f.painted)
        if (p.instance == instance)
            cycles.push_back(p.cycle);
    EXPECT_EQ(cycles, (std::vector<uint32_t>{0, 1}));
    // Two paintings of the repeating instance and one of its neighbour: only the instance that
    // asked goes into the second cycle.
    EXPECT_EQ(f.painted.size(), 3u);
    // The nodes must be back in the pool after the pass, or later passes would run out of them.
    EXPECT_EQ(f.port.getPaintListCount(), 0);

    // An instance that always asks again ends the pass at the cap, logged once.
    testsupport::LogCapture log;
    // A negative count never runs out, so only the port's cap can end the pass.
    once->repeats = -1;
    for (int pass = 0; pass < 2; ++pass) {
        f.painted.clear();
        f.port.paint(0, 1, nullptr);
        // The repeating instance is painted once in each of the kMaxCycles cycles, and the
        // neighbour adds the one extra painting in the first.
        EXPECT_EQ(f.painted.size(), SystemPort::kMaxCycles + 1);
    }
    // One message for two capped passes: the port remembers that it has logged, so a mesh like
    // this cannot flood the log every frame.
    EXPECT_EQ(log.countContaining("cycles"), 1);
}

TEST(FramePainting, PaintListOfThousandNodesDropsTheFarthestAndLogsOnce)
{
    // The second argument sets the number of paint list nodes, one fewer than the instances placed
    // below.
    PortFixture f(nullptr, 1000);
    NotingMesh* mesh = f.mesh(kPaintOpaque);
    std::vector<SceneInstance*> instances;
    // Distances run from 1.00 to 11.00 in steps of 0.01, so the last instance is clearly the
    // farthest and the one to be dropped.
    for (int i = 0; i < 1001; ++i)
        instances.push_back(f.place(mesh, 0.0f, 0.0f, 1.0f + 0.01f * static_cast<float>(i)));
    SceneInstance* farthest = instances.back();
    PaintListNode stale;
    // Stands for a node left from an earlier pass. An instance that gets no node must have its
    // pointer cleared, or it would keep pointing at a node that is not its own.
    farthest->paintListNode = &stale;

    testsupport::LogCapture log;
    f.port.paint(0, 1, nullptr);
    std::vector<SceneInstance*> painted = f.paintedInstances();
    EXPECT_EQ(painted.size(), 1000u);
    EXPECT_EQ(std::count(painted.begin(), painted.end(), farthest), 0);
    EXPECT_EQ(farthest->paintListNode, nullptr);
    // The second pass overflows the list again; the message must still be there only once.
    f.port.paint(0, 1, nullptr);
    EXPECT_EQ(log.countContaining("paint list"), 1);

    // The default pool holds a full collection.
    PortFixture wide;
    EXPECT_EQ(wide.port.getPaintListCapacity(), SystemPort::kCollectionCapacity);
}

TEST(FramePainting, PassNumberWrapsToZeroAfterTheLimit)
{
    PortFixture f;
    // Starting one below the limit shows that the limit itself is still a valid number and that
    // the wrap comes on the raise after it.
    f.port.setPassNumber(SystemPort::kPassNumberLimit - 1);
    EXPECT_EQ(f.port.raisePassNumber(), SystemPort::kPassNumberLimit);
    EXPECT_EQ(f.port.raisePassNumber(), 0u);
    EXPECT_EQ(f.port.raisePassNumber(), 1u);
}

TEST(FramePainting, SimpleStructureCullsNothingAndTheVoxelTreeCullsBehindTheCamera)
{
    PortFixture simple;
    NotingMesh* mesh = simple.mesh(kPaintOpaque);
    // One instance lies behind the camera and the next far out to the side; the simple structure
    // hands over both.
    simple.place(mesh, 0.0f, 0.0f, -20.0f);
    simple.place(mesh, 500.0f, 0.0f, 5.0f);
    simple.port.paint(0, 1, nullptr);
    EXPECT_EQ(simple.painted.size(), 2u);

    PortFixture voxel(VoxelTreeStructure::create(nullptr, 256, 16, 256, CVector3(1.0f, 1.0f, 1.0f)).get());
    NotingMesh* m = voxel.mesh(kPaintOpaque);
    SceneInstance* ahead = voxel.place(m, 20.0f, 5.0f, 25.0f);
    voxel.place(m, 20.0f, 5.0f, 5.0f);
    voxel.port.selectMatrixStack(SystemPort::kViewStack);
    // The view matrix moves the world against the camera, hence the negated position. Relative to
    // it, one instance is 10 ahead and the other 10 behind.
    voxel.port.translate(-20.0f, -5.0f, -15.0f); // camera at (20, 5, 15) looking along +z
    voxel.port.paint(0, 1, nullptr);
    EXPECT_EQ(voxel.paintedInstances(), (std::vector<SceneInstance*>{ahead}));
}

// Camera at (20, 5, 15) looking along +z (60 degrees, 4:3, far 10): the
// view's right edge meets the far face 7.70 to the side. A unit box just
// beyond that corner lies outside no single plane of the view, but every
// corner of the view lies beside it: it is not collected, unless that test
// is off.
TEST(FramePainting, ABoxBesideTheViewsCornerIsNotCollected)
{
    PortFixture f(VoxelTreeStructure::create(nullptr, 256, 16, 256, CVector3(1.0f, 1.0f, 1.0f)).get());
    NotingMesh* mesh = f.mesh(kPaintOpaque);
    SceneInstance* ahead = f.place(mesh, 20.0f, 5.0f, 25.0f);
    // A unit box centred here spans 7.8 to 8.8 sideways and 9.8 to 10.8 ahead of the camera. It
    // starts before the far plane at 10, and at depth 10.8 the widening view reaches 8.3 to the
    // side, so neither plane alone rejects it.
    SceneInstance* beside = f.place(mesh, 20.0f + 8.3f, 5.0f, 15.0f + 10.3f);
    // Half the far face is 10 * tan(30 degrees) = 5.77 high and, times 4/3, 7.70 wide, just short
    // of the box's near side at 7.8.
    f.port.setPerspective(60.0f, 4.0f / 3.0f, 1.0f, 10.0f);
    f.port.selectMatrixStack(SystemPort::kViewStack);
    f.port.translate(-20.0f, -5.0f, -15.0f);
    f.port.paint(0, 1, nullptr);
    EXPECT_EQ(f.paintedInstances(), (std::vector<SceneInstance*>{ahead}));

    f.painted.clear();
    f.port.setCornerCulling(false);
    f.port.paint(0, 1, nullptr);
    // The box passes the plane tests and is now collected. It follows the other because its origin
    // is about 13.2 away against 10.
    EXPECT_EQ(f.paintedInstances(), (std::vector<SceneInstance*>{ahead, beside}));
}

TEST(FramePainting, FrameLogNamesThePassAndEachInstancePainted)
{
    PortFixture f;
    f.place(f.mesh(kPaintOpaque, u"SKYMESH"), 0.0f, 0.0f, 2.0f);
    qel_refptr<testsupport::RecordingFrameLog> log = new testsupport::RecordingFrameLog;
    f.port.setFrameLog(log.get());
    f.port.paint(2, 1, nullptr);
    // The numbers in the first line are the stage and the flags as passed to paint.
    EXPECT_EQ(log->lines,
              (std::vector<std::string>{"SystemPort::paint(2, 1) <br>", "New Stage<br>", "Paint (SKYMESH)<br>"}));
    // The maps' pass (stage one, one collection, no cycles) names what it painted too.
    log->lines.clear();
    f.port.paint(1, 1, nullptr);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"SystemPort::paint(1, 1) <br>", "Paint (SKYMESH)<br>"}));
}

// Counts its calls and notes the stage the port reports while the painter runs, since the port is
// back at stage 0 once paint returns. The initial -1 matches no stage used here, so a painter that
// was never called shows up.
struct Special : CSpecialPainter {
    void paintInstead(SceneManager* sceneManager) override
    {
        ++calls;
        stage = static_cast<SystemPort*>(sceneManager)->getStage();
    }
    int calls = 0;
    int32_t stage = -1;
};

TEST(FramePainting, SpecialPainterReplacesThePassAndTheCanvasIsRestored)
{
    PortFixture f;
    f.place(f.mesh(kPaintOpaque), 0.0f, 0.0f, 2.0f);
    f.canvas.setMatrixMode(0);
    // A transform other than the identity, so that a pass which merely reset the matrix instead of
    // restoring it would be noticed.
    f.canvas.translate(CVector3(1.0f, 2.0f, 3.0f));
    const CMatrix before = f.canvas.getModelViewTransform();
    qel_refptr<Special> special = new Special;

    f.port.paint(3, 1 | 16, special.get());
    EXPECT_EQ(special->calls, 1);
    EXPECT_EQ(special->stage, 3);
    // The painter takes the place of the whole pass, so the opaque instance in view is not painted
    // although flag 1 asks for it.
    EXPECT_TRUE(f.painted.empty());
    EXPECT_EQ(f.port.getStage(), 0);
    EXPECT_TRUE(f.canvas.getModelViewTransform() == before);

    // An object of any other class is ignored: the pass paints as usual.
    qel_refptr<ReferenceQelOB> other = new ReferenceQelOB;
    f.port.paint(3, 1, other.get());
    EXPECT_EQ(f.painted.size(), 1u);
}

TEST(FramePainting, LightsAreHandedToTheRenderModeOncePerPassGlobalViewFirst)
{
    PortFixture f(VoxelTreeStructure::create(nullptr, 256, 16, 256, CVector3(1.0f, 1.0f, 1.0f)).get());
    BaseView* global = f.port.createView(0);
    BaseView* light = f.port.createView(0);
    // The box reaches over several leaves, so the walk meets this view more than once and must
    // still hand it over a single time.
    f.port.updateViewBox(light, 20.0f, 5.0f, 25.0f, 8.0f, 8.0f, 8.0f); // listed in several leaves
    // Makes this view the global one. It has been given no box, yet it must come first in the
    // list.
    f.port.setPaintCallback(global);
    f.port.selectMatrixStack(SystemPort::kViewStack);
    f.port.translate(-20.0f, -5.0f, -15.0f);

    f.port.paint(4, 8, nullptr);
    EXPECT_EQ(f.mode->lights, (std::vector<SceneView*>{global, light}));
}

// Writes its calls into a list that it does not own. The painter, particle and cycle object types
// below write into the same list, so their notes form one sequence and the order between them can
// be compared.
struct Finalizer : CPaintCustomFinalizer {
    explicit Finalizer(std::vector<std::string>* out) : notes(out) {}
    void finishFrame(SceneManager*, int32_t stage, int32_t flags) override
    {
        notes->push_back("frame " + std::to_string(stage) + " " + std::to_string(flags));
    }
    void finishDeferred(SceneManager*, int32_t stage, int32_t flags) override
    {
        notes->push_back("deferred " + std::to_string(stage) + " " + std::to_string(flags));
    }
    std::vector<std::string>* notes;
};

struct NotingPainter : DeferredPainter {
    NotingPainter(SceneCore* owner, std::vector<std::string>* out) : DeferredPainter(owner), notes(out) {}
    void paint() override { notes->push_back("painter.paint"); }
    void reset() override { notes->push_back("painter.reset"); }
    std::vector<std::string>* notes;
};

struct NotingParticles : CParticleController {
    explicit NotingParticles(std::vector<std::string>* out) : notes(out) {}
    void renderParticles(bool) override { notes->push_back("particles"); }
    std::vector<std::string>* notes;
};

struct NotingCycleObject : CycleObject {
    explicit NotingCycleObject(std::vector<std::string>* out) : notes(out) {}
    // The conversion to int drops the fraction, which keeps the note a short exact string such as
    // "camera -7".
    void setCameraPosition(const CVector3& p) override { notes->push_back("camera " + std::to_string(int(p.z))); }
    std::vector<std::string>* notes;
};

TEST(FramePainting, DeferredCyclesRunAroundThePainterAndTheFinaliserFollowsEachPart)
{
    PortFixture f;
    std::vector<std::string> notes;
    f.port.setDeferredPainter(new NotingPainter(&f.port, &notes));
    f.port.setParticleController(new NotingParticles(&notes));
    f.port.addCycleObject(new NotingCycleObject(&notes));
    NotingMesh* deferred = f.mesh(kPaintDeferred);
    // One repeat gives two deferred cycles, so the expected block of four notes appears twice.
    deferred->repeats = 1;
    f.place(deferred, 0.0f, 0.0f, 2.0f);
    f.port.selectMatrixStack(SystemPort::kViewStack);
    f.port.translate(0.0f, 0.0f, 7.0f); // camera at z = -7
    qel_refptr<Finalizer> finalizer = new Finalizer(&notes);

    f.port.paint(3, 1 | 2, finalizer.get());
    const std::vector<std::string> cycle{"painter.reset", "particles", "painter.paint", "camera -7"};
    // Flags 1 | 2 give the second 3. The finaliser's frame note comes before any deferred work,
    // even with no opaque instance to paint, and its deferred note comes once after the last
    // cycle, not after each.
    std::vector<std::string> want{"frame 3 3"};
    want.insert(want.end(), cycle.begin(), cycle.end());
    want.insert(want.end(), cycle.begin(), cycle.end());
    want.push_back("deferred 3 3");
    EXPECT_EQ(notes, want);
    ASSERT_EQ(f.painted.size(), 2u);
    EXPECT_EQ(f.painted[1].kind, kPaintDeferred);
    // The repeat must reach the mesh as cycle 1, which is how a mesh can tell its second painting
    // from its first.
    EXPECT_EQ(f.painted[1].cycle, 1u);
}

} // namespace
