// Scene meshes and instance painting: triangle-mesh boxes and flags, the
// distance limit, material replacements, part lookup, level-of-detail choice
// with its offset, the instance filter, and which meshes cast shadows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "math/Noise.h"
#include "scene/FixedBoxCollection.h"
#include "scene/Instance.h"
#include "scene/Mesh.h"
#include "scene/RecordingSceneManager.h"
#include "scene/SceneCore.h"
#include "shader/forward/SceneShader.h"

using namespace scenemanager;
using testsupport::FixedBoxCollection;

namespace {

// Runs meshes and their instances against a recording canvas, so that painting can be read back as
// text entries in the canvas's journal. The helpers build upwards: material() gives a shader a
// pass mask and a recording interface, part() joins a box collection to a material, and place()
// makes an instance of a mesh and hands it to the core. A painting test then sets the view state
// on the core (reference position, masks, level range, level of detail), calls paint() on the
// instance itself and counts entries with draws(). The tests that paint levels of detail use dummy
// meshes and NamedPainter instead, which notes the name of the mesh painted.
class Meshes : public ::testing::Test {
protected:
    // A material whose shader has the paint-kind flags and a recording
    // interface for stage 0.
    qel_refptr<PixelMaterial> material(int32_t flags, int32_t id, const std::string& name)
    {
        qel_refptr<Shader> shader = core.createShader();
        shader->setPassMask(flags);
        shader->setShaderInterface(0, new testsupport::RecordingShaderInterface(&canvas.journal(), name));
        return qel_refptr<PixelMaterial>(core.createMaterial(shader.get(), new testsupport::NamedParameters(name), id));
    }

    // The 3 given to the box collection is its vertex count, which the first test adds up. The
    // collection journals under the part's name, so parts that a test counts separately need
    // different names.
    MeshPart part(const CBox& box, PixelMaterial* m, const std::string& name)
    {
        MeshPart p;
        p.collection = new FixedBoxCollection(box, 3, &canvas.journal(), name);
        p.material = m;
        return p;
    }

    // The mesh is set before the core adopts the instance. The returned pointer is for use while
    // the core holds the instance; loops that place one per case give it back with
    // releaseInstance().
    SceneInstance* place(BaseMesh* mesh, const TMeshDescription& d = TMeshDescription())
    {
        SceneInstance* instance = mesh->createInstance(d);
        instance->setMesh(mesh);
        core.adoptInstance(instance);
        return instance;
    }

    // rfind with start position 0 matches at the front of the entry or not at all, so this counts
    // entries that begin with "name.draw". The count covers the whole journal since it was last
    // cleared.
    int draws(const std::string& name) const
    {
        int n = 0;
        for (const std::string& c : canvas.journal().calls(name + ".draw"))
            n += c.rfind(name + ".draw", 0) == 0;
        return n;
    }

    // Declared before the core, which takes its address: members are built in this order and
    // destroyed in reverse, so the canvas outlives the core.
    testsupport::RecordingCanvas canvas;
    SceneCore core{&canvas, new SimpleSceneManagerStructure()};
};

// Records which mesh painted, for the level tests.
class NamedPainter : public DummyMeshHandler {
public:
    // The cast is unchecked: a DummyMesh given this painter must carry NamedParameters as its user
    // object.
    void paintDummy(ReferenceQelOB* user, int32_t /*kind*/) override
    {
        painted.push_back(static_cast<testsupport::NamedParameters*>(user)->name);
    }
    // Grows by one name per call and is not emptied here, so a test clears it before each paint
    // and compares the whole list with a single name.
    std::vector<std::string> painted;
};

} // namespace

TEST_F(Meshes, TriangleMeshBoxFlagsAndCountsComeFromItsParts)
{
    // With no parts the box stays inverted, minimum above maximum, so that the first box merged
    // into it would replace it entirely.
    qel_refptr<TriMesh> empty = new TriMesh(&core);
    empty->setParts({});
    EXPECT_EQ(empty->getBoundingBox(), CBox(1e7f, 1e7f, 1e7f, -1e7f, -1e7f, -1e7f));

    qel_refptr<PixelMaterial> opaque = material(1, 7, "opaque");
    qel_refptr<PixelMaterial> glass = material(4, 8, "glass");
    qel_refptr<TriMesh> mesh = new TriMesh(&core);
    // The user value widens the joined part boxes on every side: the two halves join to 0..1 on
    // each axis, and 0.5 makes that -0.5..1.5.
    mesh->setUserValue(0.5f);
    mesh->setParts({part(CBox(0, 0, 0, 1, 0.5f, 1), opaque.get(), "a"), part(CBox(0, 0.5f, 0, 1, 1, 1), glass.get(), "b")});
    EXPECT_EQ(mesh->getBoundingBox(), CBox(-0.5f, -0.5f, -0.5f, 1.5f, 1.5f, 1.5f));
    // The render flags are the parts' pass masks joined, 1 | 4 = 5, and the vertices are summed, 3
    // + 3 = 6. findPart() goes by material id and gives null for an id that no part has.
    EXPECT_EQ(mesh->getRenderFlags(), 5);
    EXPECT_EQ(mesh->getVertexCount(), 6);
    EXPECT_EQ(mesh->findPart(8), glass.get());
    EXPECT_EQ(mesh->findPart(9), nullptr);
}

// Whether a mesh casts decides whether the lights' shadow maps hear of its
// instances: only an opaque part whose depth-pass interface (the 2D maps' or
// the cube faces') says so makes it cast; a shader without either interface
// says nothing and counts as casting. A level-of-detail mesh casts when any
// of its meshes does; an instance with a material replacement counts as
// casting, whatever its mesh.
TEST_F(Meshes, OnlyOpaqueMaterialsThatDrawInADepthPassMakeAMeshCast)
{
    // None leaves the stage without an interface, which differs from Not, an interface that
    // answers no. A stage left empty does not outvote a Not on the other one: "2D maps, not
    // casting" expects false.
    enum Depth { None, Casting, Not };
    struct Case {
        const char* name;
        int32_t flags;
        Depth maps, cubes;
        bool casts;
    };
    for (const Case& c : {Case{"no depth interface", 1, None, None, true},
                          Case{"2D maps, casting", 1, Casting, None, true},
                          Case{"2D maps, not casting", 1, Not, None, false},
                          Case{"cube faces only, casting", 1, None, Casting, true},
                          Case{"neither says so", 1, Not, Not, false},
                          Case{"transparent", 2, Casting, Casting, false}}) {
        SCOPED_TRACE(c.name);
        qel_refptr<Shader> shader = core.createShader();
        shader->setPassMask(c.flags);
        // Stage 1 holds the interface for the 2D maps and stage 5 the one for the cube faces.
        for (const auto& [stage, depth] : {std::pair{1, c.maps}, std::pair{5, c.cubes}})
            if (depth != None) {
                auto* face = new testsupport::RecordingShaderInterface(&canvas.journal(), "depth");
                face->casts = depth == Casting;
                shader->setShaderInterface(stage, face);
            }
        qel_refptr<PixelMaterial> m = core.createMaterial(shader.get(), new testsupport::NamedParameters("m"), 1);
        qel_refptr<TriMesh> mesh = new TriMesh(&core);
        mesh->setParts({part(CBox(0, 0, 0, 1, 1, 1), m.get(), "a")});
        EXPECT_EQ(mesh->castsShadow(), c.casts);
        // With a single level the level-of-detail mesh has to give the same answer as the mesh it
        // wraps.
        qel_refptr<LODMesh> lod = new LODMesh(&core);
        lod->addLevel(mesh.get(), 64.0f);
        EXPECT_EQ(lod->castsShadow(), c.casts);
    }

    // A material that is opaque but whose depth interface declines, for a mesh that does not cast.
    // The second mesh uses material(), which fills stage 0 alone, so it casts for want of a depth
    // interface.
    qel_refptr<Shader> shader = core.createShader();
    shader->setPassMask(1);
    auto* face = new testsupport::RecordingShaderInterface(&canvas.journal(), "depth");
    face->casts = false;
    shader->setShaderInterface(1, face);
    qel_refptr<PixelMaterial> quiet = core.createMaterial(shader.get(), new testsupport::NamedParameters("q"), 1);
    qel_refptr<TriMesh> still = new TriMesh(&core);
    still->setParts({part(CBox(0, 0, 0, 1, 1, 1), quiet.get(), "a")});
    qel_refptr<TriMesh> casting = new TriMesh(&core);
    casting->setParts({part(CBox(0, 0, 0, 1, 1, 1), material(1, 2, "c").get(), "c")});
    qel_refptr<LODMesh> lod = new LODMesh(&core);
    // The mesh that does not cast goes in first, so an answer taken from the first level alone
    // would fail here.
    lod->addLevel(still.get(), 64.0f);
    lod->addLevel(casting.get(), 128.0f);
    EXPECT_TRUE(lod->castsShadow());

    SceneInstance* instance = place(still.get());
    EXPECT_FALSE(instance->castsShadow());
    instance->addReplacement(quiet.get(), material(1, 3, "r").get());
    EXPECT_TRUE(instance->castsShadow());
}

// Two pixel materials with the same integer id made for two engine
// materials whose addresses differ only above bit 31: the lookup by source
// tells them apart.
TEST_F(Meshes, PartLookupBySourceComparesTheWholeAddress)
{
    // Both ids are 1, so a lookup by id could not separate these parts.
    qel_refptr<PixelMaterial> a = material(1, 1, "a");
    qel_refptr<PixelMaterial> b = material(1, 1, "b");
    // These addresses are made up and must never be dereferenced; they serve as keys. Cut to 32
    // bits both would be 0x1000, and the search for high would then stop at the first part and
    // return a instead of b.
    const auto* low = reinterpret_cast<const void*>(uintptr_t(0x1000));
    const auto* high = reinterpret_cast<const void*>(uintptr_t(0x1000) | (uintptr_t(1) << 40));
    MeshPart pa = part(CBox(0, 0, 0, 1, 1, 1), a.get(), "a");
    pa.source = low;
    MeshPart pb = part(CBox(0, 0, 0, 1, 1, 1), b.get(), "b");
    pb.source = high;
    qel_refptr<TriMesh> mesh = new TriMesh(&core);
    mesh->setParts({pa, pb});
    EXPECT_EQ(mesh->findPartFor(high), b.get());
    EXPECT_EQ(mesh->findPartFor(low), a.get());
    qel_refptr<LODMesh> lod = new LODMesh(&core);
    // A level may have no mesh; the lookup has to pass over it and go on to the next one.
    lod->addLevel(nullptr, 5.0f);
    lod->addLevel(mesh.get(), 10.0f);
    EXPECT_EQ(lod->findPartFor(high), b.get());
}

// A level is wanted from the margin before its range to the margin past
// it: on each side of a switch distance both levels are.
TEST_F(Meshes, ALevelIsWantedWithinTheMarginOfItsRange)
{
    // Bit i of the result stands for level i. The ranges are 0 to 16, 16 to 50, 50 to 89, and from
    // 89 on without an end, as 500 still wants level 3. The levels need no meshes, since the
    // distances alone decide.
    qel_refptr<LODMesh> lod = new LODMesh(&core);
    for (float distance : {16.0f, 50.0f, 89.0f, 125.0f})
        lod->addLevel(nullptr, distance);
    const float m = LODMesh::kLevelWantMargin;
    struct Case {
        float d;
        uint32_t wanted;
    };
    // A widened range includes its start and excludes its end: at 16 - m level 1 joins level 0
    // (0b0011), and at 16 + m level 0 has dropped out (0b0010).
    for (const Case& c : {Case{0.0f, 0b0001}, Case{16.0f - m - 0.01f, 0b0001}, Case{16.0f - m, 0b0011},
                          Case{16.0f + m - 0.01f, 0b0011}, Case{16.0f + m, 0b0010}, Case{50.0f, 0b0110},
                          Case{89.0f - m, 0b1100}, Case{89.0f + m, 0b1000}, Case{500.0f, 0b1000}})
        EXPECT_EQ(lod->wantedLevelsAt(c.d), c.wanted) << c.d;
}

// The distance runs from the reference position to the box, not to its centre: the face at x = 1
// is 25 away from x = 26. A limit of 20 therefore hides the instance and 30 shows it, while a
// negative limit means none.
TEST_F(Meshes, AnInstanceBeyondItsMaximumDistanceIsNotPainted)
{
    qel_refptr<PixelMaterial> opaque = material(1, 1, "opaque");
    qel_refptr<TriMesh> mesh = new TriMesh(&core);
    mesh->setParts({part(CBox(0, 0, 0, 1, 1, 1), opaque.get(), "box")});
    core.setReferencePosition(CVector3(26.0f, 0.5f, 0.5f)); // 25 from the box
    struct Case {
        float maxDistance;
        int draws;
    };
    for (const Case& c : {Case{20.0f, 0}, Case{-1.0f, 1}, Case{30.0f, 1}}) {
        // Without this, draws from the previous case would be counted again.
        canvas.journal().clear();
        TMeshDescription d;
        d.m_maxdistance = c.maxDistance;
        SceneInstance* instance = place(mesh.get(), d);
        instance->paint(kPaintOpaque);
        EXPECT_EQ(draws("box"), c.draws) << c.maxDistance;
        core.releaseInstance(instance);
    }
}

// Painting the opaque kind draws part "a" (mask 1) and skips "b" (mask 4). The replacement is
// looked up by the part's own material and applied in its place, so the journal shows red once and
// opaque not at all.
TEST_F(Meshes, PaintingDrawsOnlyPartsOfTheKindWithTheInstancesReplacements)
{
    qel_refptr<PixelMaterial> opaque = material(1, 1, "opaque");
    qel_refptr<PixelMaterial> glass = material(4, 2, "glass");
    qel_refptr<PixelMaterial> red = material(1, 3, "red");
    qel_refptr<PixelMaterial> blue = material(1, 4, "blue");
    qel_refptr<TriMesh> mesh = new TriMesh(&core);
    mesh->setParts({part(CBox(0, 0, 0, 1, 1, 1), opaque.get(), "a"), part(CBox(0, 0, 0, 1, 1, 1), glass.get(), "b")});
    SceneInstance* instance = place(mesh.get());
    instance->addReplacement(opaque.get(), red.get());
    instance->addReplacement(opaque.get(), blue.get()); // the first one stays
    EXPECT_EQ(instance->materialFor(opaque.get()), red.get());
    instance->paint(kPaintOpaque);
    EXPECT_EQ(draws("a"), 1);
    EXPECT_EQ(draws("b"), 0);
    EXPECT_EQ(canvas.journal().calls("red.applyMaterial").size(), 1u);
    EXPECT_TRUE(canvas.journal().calls("opaque.applyMaterial").empty());
    // One removal leaves nothing behind, because the second addReplacement() for the same material
    // was not stored. Without an entry, materialFor() returns the material it was asked about.
    instance->removeReplacement(opaque.get());
    EXPECT_EQ(instance->getReplacementCount(), 0);
    EXPECT_EQ(instance->materialFor(opaque.get()), opaque.get());
}

// The instance needs a mask bit in common with the core's 0x6, a level from 2 to 5 with both ends
// included, and its visible flag set. Each failing case breaks one of these: levels 1 and 6, mask
// 0x1 (0x1 & 0x6 is 0), and the hidden instance.
TEST_F(Meshes, TheInstanceFilterChecksMaskVisibilityAndLevelRange)
{
    qel_refptr<PixelMaterial> opaque = material(1, 1, "opaque");
    qel_refptr<TriMesh> mesh = new TriMesh(&core);
    mesh->setParts({part(CBox(0, 0, 0, 1, 1, 1), opaque.get(), "box")});
    struct Case {
        int32_t level, mask;
        bool visible;
        int draws;
    };
    core.setVisibilityMask(0x6);
    core.setLevelRange(2, 5);
    for (const Case& c : {Case{2, 0x2, true, 1}, Case{5, 0x4, true, 1}, Case{1, 0x2, true, 0},
                          Case{6, 0x2, true, 0}, Case{3, 0x1, true, 0}, Case{3, 0x2, false, 0}}) {
        canvas.journal().clear();
        TMeshDescription d;
        // The description's mesh mode carries the level and its mesh flags carry the mask.
        d.m_meshmode = c.level;
        d.m_meshflags = c.mask;
        SceneInstance* instance = place(mesh.get(), d);
        instance->setVisible(c.visible);
        instance->paint(kPaintOpaque);
        EXPECT_EQ(draws("box"), c.draws) << c.level << " " << c.mask;
        core.releaseInstance(instance);
    }
}

TEST_F(Meshes, LevelOfDetailChoosesByDistancePlusItsNoiseOffset)
{
    // The offset is drawn from the noise, so the seed is set before the mesh is made; otherwise
    // the value expected below would not be repeatable.
    setNoiseSeed(0);
    NamedPainter painter;
    qel_refptr<LODMesh> lod = new LODMesh(&core);
    qel_refptr<DummyMesh> near = new DummyMesh(&core, CBox(-1, -1, -1, 1, 1, 1), &painter,
                                               new testsupport::NamedParameters("near"));
    qel_refptr<DummyMesh> far = new DummyMesh(&core, CBox(-1, -1, -1, 1, 1, 1), &painter,
                                              new testsupport::NamedParameters("far"));
    lod->addLevel(near.get(), 10.0f);
    lod->addLevel(far.get(), 30.0f);
    EXPECT_NEAR(lod->getLodOffset(), 0.6408955f, 1e-6f);
    // chooseLevel() takes a distance that already includes the offset. A switch distance belongs
    // to the next level, so 10 gives level 1, and anything past the last distance stays on the
    // last level.
    EXPECT_EQ(lod->chooseLevel(5.0f), 0);
    EXPECT_EQ(lod->chooseLevel(10.0f), 1);
    EXPECT_EQ(lod->chooseLevel(100.0f), 1);

    SceneInstance* instance = place(lod.get());
    const float offset = lod->getLodOffset();
    struct Case {
        float d;
        bool lodOn;
        const char* painted;
    };
    for (const Case& c : {Case{5.0f, true, "near"}, Case{10.0f, true, "far"}, Case{100.0f, true, "far"},
                          Case{100.0f, false, "near"}}) {
        painter.painted.clear();
        core.setLevelOfDetail(c.lodOn);
        // Painting adds the offset to the measured distance, so it is taken off here. For d = 10
        // the eye is about 9.36 from the face at x = 1, and 9.36 + 0.64 reaches the switch. With
        // level of detail off, level 0 is painted even at 100.
        core.setReferencePosition(CVector3(1.0f + c.d - offset, 0.0f, 0.0f));
        instance->paint(kPaintOpaque);
        EXPECT_EQ(painter.painted, std::vector<std::string>{c.painted}) << c.d;
    }
    lod->setAlwaysFirstLevel(true);
    EXPECT_EQ(lod->chooseLevel(100.0f), 0);
}

TEST_F(Meshes, TheLevelIsChosenByTheDistanceToTheBoundsWhileCullingKeepsTheWholeBox)
{
    // Level 1's geometry reaches 2 units beyond the space the mesh stands
    // for (x up to 1), as a voxel block's coarse seams reach into its
    // neighbour.
    setNoiseSeed(0);
    NamedPainter painter;
    qel_refptr<DummyMesh> near = new DummyMesh(&core, CBox(-1, -1, -1, 1, 1, 1), &painter,
                                               new testsupport::NamedParameters("near"));
    qel_refptr<DummyMesh> far = new DummyMesh(&core, CBox(-1, -1, -1, 3, 1, 1), &painter,
                                              new testsupport::NamedParameters("far"));
    // Builds the same two levels with or without distance bounds, so the box that distances are
    // measured to is the one difference between the results.
    const auto make = [&](bool bounded) {
        qel_refptr<LODMesh> lod = new LODMesh(&core);
        if (bounded)
            lod->setDistanceBounds(CBox(-1, -1, -1, 1, 1, 1));
        lod->addLevel(near.get(), 10.0f);
        lod->addLevel(far.get(), 30.0f);
        return lod;
    };
    qel_refptr<LODMesh> bounded = make(true), whole = make(false);
    EXPECT_EQ(bounded->getBoundingBox(), CBox(-1, -1, -1, 3, 1, 1));
    EXPECT_EQ(bounded->getDistanceBox(), CBox(-1, -1, -1, 1, 1, 1));
    EXPECT_EQ(whole->getDistanceBox(), whole->getBoundingBox());
    // Equal offsets let one eye position serve both meshes in the loop below.
    EXPECT_EQ(bounded->getLodOffset(), whole->getLodOffset());
    SceneInstance* boundedInstance = place(bounded.get());
    SceneInstance* wholeInstance = place(whole.get());
    const float offset = bounded->getLodOffset();
    struct Case {
        float d; // the eye's distance from the bounds' +x face, plus the offset
        const char* bounded;
        const char* whole; // measured to the box: 2 nearer
    };
    // At 11 the bounded mesh measures 11 and switches, while the other measures to x = 3, gets 9
    // and stays near. At 12.5 it gets 10.5, so both have switched.
    for (const Case& c : {Case{5.0f, "near", "near"}, Case{11.0f, "far", "near"}, Case{12.5f, "far", "far"},
                          Case{40.0f, "far", "far"}}) {
        core.setReferencePosition(CVector3(1.0f + c.d - offset, 0.0f, 0.0f));
        for (auto [instance, expected] : {std::pair{boundedInstance, c.bounded}, std::pair{wholeInstance, c.whole}}) {
            painter.painted.clear();
            instance->paint(kPaintOpaque);
            EXPECT_EQ(painter.painted, std::vector<std::string>{expected}) << c.d;
        }
    }

    // Bounds that miss the mesh (nothing of it inside) leave the whole box.
    qel_refptr<LODMesh> apart = new LODMesh(&core);
    apart->setDistanceBounds(CBox(10, 10, 10, 12, 12, 12));
    apart->addLevel(near.get(), 10.0f);
    EXPECT_EQ(apart->getDistanceBox(), apart->getBoundingBox());
}
