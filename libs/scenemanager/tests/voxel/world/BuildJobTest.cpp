// Building jobs on a world controller's storage through the storage-backed
// build helper: tiles and slabs, the checking phase (world voxels above and
// below floorY, entities, the plant's voxel), the writing phase, structures
// that keep the world, boxes that reach big segments that are not loaded,
// the box cap and the slice records handed to the structure.
#include <gtest/gtest.h>

#include <vector>

#include "containers/Array3DYContainer.h"
#include "support/StorageBuildHelper.h"
#include "support/VoxelWorldFixture.h"
#include "voxel/world/BuildJob.h"

namespace {

constexpr uint32_t kPlant = 50;
constexpr uint32_t kWood = 17;
const CIVector3 kAnchor(20, 500, 20);

class BuildJobTest : public scenetest::VoxelWorldFixture {
protected:
    void SetUp() override
    {
        VoxelWorldFixture::SetUp();
        storage()->createBigSegment(CIVector2(0, 0));
        helper = new scenetest::StorageBuildHelper(controller.get());
        resetWorld();
    }
    // Air around the anchor, the plant at the anchor, ground below y 500;
    // nothing recorded.
    void resetWorld()
    {
        fill(CIntBox(0, 480, 0, 64, 540, 64), TOstrelData(0, 0, 0));
        fill(CIntBox(0, 480, 0, 64, 500, 64), TOstrelData(2, 0, 0));
        set(kAnchor, TOstrelData(kPlant, 0, 0));
        helper->asked.clear();
        helper->written.clear();
    }
    void fill(const CIntBox& box, const TOstrelData& cell)
    {
        qel_refptr<Array3DYContainer<TOstrelData>> c(new Array3DYContainer<TOstrelData>);
        c->m_origin = box.m_min;
        c->m_array.setSize(box.size());
        c->m_array.fill(cell);
        storage()->setVoxelArray(box, CIVector3(), c.get(), false, false, true, CIntBox(), 0, false, nullptr);
    }
    void set(const CIVector3& p, const TOstrelData& cell) { fill(CIntBox(p, p.add(CIVector3(1, 1, 1))), cell); }
    uint32_t typeAt(const CIVector3& p) { return helper->getData(p).getType(); }

    // A 9 x 10 x 6 trunk-and-crown of wood from (18, 500, 18), type 36
    // outside a cross-shaped core.
    qel_refptr<scenetest::ScriptedPostElement> tree(const CIntBox& box = CIntBox(18, 500, 18, 27, 510, 24))
    {
        return qel_refptr<scenetest::ScriptedPostElement>(new scenetest::ScriptedPostElement(box, [](const CIVector3& p) {
            return (p.x == 20 || p.z == 20) ? TOstrelData(kWood, 0, 0)
                                            : TOstrelData(COzeGenerateBuildJob::kKeepType, 0, 0);
        }));
    }
    qel_refptr<COzeGenerateBuildJob> job(CGeneratePostElement* source, int32_t floorY = 501)
    {
        return qel_refptr<COzeGenerateBuildJob>(new COzeGenerateBuildJob(source, kAnchor, TOstrelData(kPlant, 0, 0), floorY));
    }
    // Steps until the job ends; the number of steps.
    int run(COzeGenerateBuildJob* j, int limit = 100)
    {
        int n = 1;
        while (j->step(helper.get()) && n < limit)
            ++n;
        return n;
    }

    qel_refptr<scenetest::StorageBuildHelper> helper;
};

TEST_F(BuildJobTest, ANineByTenBySixStructureTakesSixStepsAndReplacesThePlant)
{
    qel_refptr<scenetest::ScriptedPostElement> source = tree();
    qel_refptr<COzeGenerateBuildJob> j = job(source.get());
    EXPECT_EQ(j->getTilesX(), 3);
    EXPECT_EQ(j->getTilesZ(), 2);
    EXPECT_EQ(j->getTilesPerSlab(), 6);
    EXPECT_EQ(j->getSlabCount(), 3);
    EXPECT_EQ(j->getTileBox(5).m_max.x, 27);

    // Three checking steps, then three writing steps; every slab is made
    // twice.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(j->step(helper.get())) << i;
        EXPECT_TRUE(helper->written.empty());
    }
    EXPECT_FALSE(j->isChecking());
    EXPECT_EQ(typeAt(kAnchor), kPlant);
    EXPECT_TRUE(j->step(helper.get()));
    // The plant's voxel is cleared first, then the tiles are written.
    ASSERT_FALSE(helper->written.empty());
    EXPECT_EQ(helper->written[0], CIntBox(kAnchor, kAnchor.add(CIVector3(1, 1, 1))));
    EXPECT_TRUE(j->step(helper.get()));
    EXPECT_FALSE(j->step(helper.get()));
    EXPECT_EQ(source->applied, 6);
    for (int y = 500; y < 510; ++y) {
        EXPECT_EQ(typeAt(CIVector3(20, y, 23)), kWood) << y;
        EXPECT_EQ(typeAt(CIVector3(26, y, 20)), kWood) << y;
        EXPECT_EQ(typeAt(CIVector3(21, y, 21)), 0u) << y;
    }
    EXPECT_EQ(typeAt(CIVector3(27, 505, 20)), 0u);
}

TEST_F(BuildJobTest, WorldVoxelsAtOrAboveFloorYCancelTheCheck)
{
    struct Case {
        CIVector3 voxel;
        bool cancels;
    } cases[] = {
        {{20, 505, 23}, true},   // in a wood cell of the structure
        {{20, 501, 20}, true},   // at floorY
        {{21, 505, 21}, false},  // where the structure keeps the world
        {{22, 500, 20}, false},  // in a wood cell below floorY
    };
    for (const Case& c : cases) {
        resetWorld();
        set(c.voxel, TOstrelData(2, 0, 0));
        qel_refptr<scenetest::ScriptedPostElement> source = tree();
        qel_refptr<COzeGenerateBuildJob> j = job(source.get());
        const int steps = run(j.get());
        EXPECT_EQ(steps, c.cancels ? (c.voxel.y < 504 ? 1 : 2) : 6) << c.voxel.x << " " << c.voxel.y;
        // A built structure puts its wood where the plant stood.
        EXPECT_EQ(typeAt(kAnchor), c.cancels ? kPlant : kWood);
        EXPECT_EQ(helper->written.empty(), c.cancels);
    }
}

TEST_F(BuildJobTest, AnEntityCancelsTheCheckButOnlySkipsItsTileWhileWriting)
{
    // An entity over tile (0, 0) (voxels 18..21 x 18..21), slab 1.
    const CBox entity(18.1f * 0.25f, 505 * 0.25f, 18.1f * 0.25f, 19.0f * 0.25f, 506 * 0.25f, 19.0f * 0.25f);
    {
        helper->entities.push_back(entity);
        qel_refptr<scenetest::ScriptedPostElement> source = tree();
        qel_refptr<COzeGenerateBuildJob> j = job(source.get());
        EXPECT_EQ(run(j.get()), 2);
        EXPECT_TRUE(helper->written.empty());
    }
    helper->entities.clear();
    qel_refptr<scenetest::ScriptedPostElement> source = tree();
    qel_refptr<COzeGenerateBuildJob> j = job(source.get());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(j->step(helper.get()));
    helper->entities.push_back(entity);
    EXPECT_TRUE(j->step(helper.get()));
    EXPECT_TRUE(j->step(helper.get()));
    EXPECT_FALSE(j->step(helper.get()));
    // Slab 1 of tile (0, 0) stays air, the same tile's other slabs and the
    // other tiles of slab 1 are built.
    EXPECT_EQ(typeAt(CIVector3(20, 505, 18)), 0u);
    EXPECT_EQ(typeAt(CIVector3(20, 502, 18)), kWood);
    EXPECT_EQ(typeAt(CIVector3(20, 505, 22)), kWood);
    EXPECT_EQ(typeAt(CIVector3(24, 505, 20)), kWood);
}

TEST_F(BuildJobTest, AReplacedPlantCancelsBeforeAnythingIsWritten)
{
    qel_refptr<scenetest::ScriptedPostElement> source = tree();
    qel_refptr<COzeGenerateBuildJob> j = job(source.get());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(j->step(helper.get()));
    set(kAnchor, TOstrelData(kPlant + 1, 0, 0));
    helper->written.clear();
    EXPECT_FALSE(j->step(helper.get()));
    EXPECT_TRUE(helper->written.empty());
    EXPECT_EQ(typeAt(kAnchor), kPlant + 1);
    EXPECT_EQ(typeAt(CIVector3(20, 505, 23)), 0u);
}

TEST_F(BuildJobTest, AStructureThatKeepsTheWorldFinishesAfterTwiceItsSlabs)
{
    qel_refptr<scenetest::ScriptedPostElement> source(new scenetest::ScriptedPostElement(
        CIntBox(30, 500, 30, 40, 513, 35), [](const CIVector3&) { return TOstrelData(36, 0, 0); }));
    qel_refptr<COzeGenerateBuildJob> j = job(source.get());
    EXPECT_EQ(j->getSlabCount(), 4);
    EXPECT_EQ(run(j.get()), 8);
    EXPECT_TRUE(helper->asked.empty());
    // Only the plant's voxel was written.
    ASSERT_EQ(helper->written.size(), 1u);
    EXPECT_EQ(typeAt(kAnchor), 0u);
}

TEST_F(BuildJobTest, BoxesReachingUnloadedBigSegmentsAndOversizedBoxesAreRefused)
{
    // Into big segment (-1, 0), which is not loaded.
    qel_refptr<scenetest::ScriptedPostElement> across = tree(CIntBox(-4, 500, 18, 6, 510, 24));
    qel_refptr<COzeGenerateBuildJob> j = job(across.get());
    EXPECT_FALSE(j->step(helper.get()));
    EXPECT_EQ(across->applied, 0);
    EXPECT_TRUE(helper->asked.empty());
    // With it loaded the same box checks.
    storage()->createBigSegment(CIVector2(-1, 0));
    fill(CIntBox(-8, 480, 0, 0, 540, 64), TOstrelData(0, 0, 0));
    j = job(across.get());
    EXPECT_TRUE(j->step(helper.get()));

    // A box wider than the cap is refused at its first step.
    qel_refptr<scenetest::ScriptedPostElement> huge = tree(CIntBox(0, 500, 0, 300, 510, 10));
    j = job(huge.get());
    EXPECT_TRUE(j->isRefused());
    EXPECT_FALSE(j->step(helper.get()));
    EXPECT_EQ(huge->applied, 0);
    qel_refptr<scenetest::ScriptedPostElement> empty = tree(CIntBox(5, 500, 5, 5, 510, 9));
    EXPECT_TRUE(job(empty.get())->isRefused());
}

TEST_F(BuildJobTest, TheStructureReadsTheSunPositionOfEveryColumn)
{
    qel_refptr<scenetest::ScriptedPostElement> source = tree();
    qel_refptr<COzeGenerateBuildJob> j = job(source.get());
    ASSERT_TRUE(j->step(helper.get()));
    EXPECT_EQ(source->sliceWidth, 10);
    EXPECT_EQ(source->sliceDepth, 7);
    EXPECT_EQ(source->sliceOrigin, CIVector2(18, 18));
    const float voxel = controller->getVoxelSize();
    EXPECT_FLOAT_EQ(source->firstSlice.climate, controller->getSunPosition(CVector3(18 * voxel, 0.0f, 18 * voxel)));
    EXPECT_FLOAT_EQ(source->firstSlice.heightTop, 256.0f);
    // The extra row and column keep their defaults.
    EXPECT_FLOAT_EQ(source->lastSlice.climate, 0.5f);
    EXPECT_FLOAT_EQ(source->lastSlice.baseLevel, 96.0f);
}

} // namespace
