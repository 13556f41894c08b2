// The object placing job and its receiver: where objects and spawn records
// are filed and what heights the receiver answers; that the placed objects do
// not depend on the number of workers or the order of the jobs; groups at
// the area's border, the group size cap, the first passing object of the
// rotated order; the placement info with its computed slope; the job
// reporting done when placing throws; and the checked object lists of the
// column records.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/LogCapture.h"
#include "io/BinaryDocument.h"
#include "io/MemoryStream.h"
#include "text/TextConvert.h"
#include "core/NoiseSeedScope.h"
#include "support/RecordingPlacedObject.h"
#include "support/VoxelWorldFixture.h"
#include "support/ZlibBytes.h"
#include "voxel/generate/PlaceObjects.h"
#include "voxel/generate/population/Distribution.h"
#include "voxel/generate/population/PlacementConditions.h"
#include "voxel/world/Landscape.h"
#include "voxel/world/SegmentData.h"

namespace {

using scenetest::RecordingPlacedObject;

// Voxel columns along one side of a column record. At 4 voxels per metre a record covers 32 m, so
// record x starts at voxel 128 * x and at 32 * x metres.
constexpr int kEdge = 128;

// Only the surface height is set, in voxels; the other fields keep what the default constructor
// gives them.
TGenerationInfo surfaceRecord(int height)
{
    TGenerationInfo g;
    g.setSurfaceHeight(uint32_t(height));
    return g;
}

// ---------------------------------------------------------------------------
// The receiver

// Columns (-1, -1) to (1, 1) inclusive; every grid at height 40 + entry,
// but the grid of record (1, 1) is missing.
struct ReceiverColumns {
    SPlacingColumns columns;
    ReceiverColumns()
    {
        // The rectangle's upper corner is exclusive, so (-1, -1, 2, 2) gives nine records. They
        // lie row by row with x running fastest: entry = (z + 1) * 3 + (x + 1), which puts record
        // (1, 0) at entry 5. With 4 voxels per metre and a height of 1024 m the world top is voxel
        // 4096.
        columns.reset(CIntRect(-1, -1, 2, 2), 4, 1024);
        for (size_t i = 0; i < columns.grids.size(); ++i)
            columns.grids[i].assign(size_t(kEdge) * kEdge, surfaceRecord(40 + int(i)));
        // The last entry is 2 * 3 + 2 = 8, record (1, 1). Its object list stays in place; only the
        // heights are gone.
        columns.grids.back().clear();
    }
};

// Positions in metres are turned into voxels by rounding down, then split into a record and an
// offset of 0 to 127 inside it. Each case names the one list that may change, and the other eight
// have to stay empty.
TEST(PlaceGenerator, FilesObjectsByColumnRecordAndDropsThemOutsideTheArea)
{
    ReceiverColumns area;
    qel_refptr<CPlaceGenerator> receiver(new CPlaceGenerator(&area.columns));
    qel_refptr<COstrelEntity> object(new COstrelEntity());
    // 300 does not fit into 8 bits, so the check of the packed word would notice an id cut to a
    // byte.
    object->setObjectID(300);
    struct Case {
        // The position is in metres, while x, y and z are the expected stored values in voxels: x
        // and z relative to the record, y from the bottom of the world.
        CVector3 position;
        int entry; // -1: dropped
        int16_t x, y, z;
    };
    // First case traced: x = -0.1 * 4 = -0.4 rounds down to voxel -1, which is record -1, offset
    // 127; z = 5 * 4 = 20 stays in record 0; the entry is (0 + 1) * 3 + (-1 + 1) = 3. Cutting
    // towards zero instead would file it in record 0. The height is rounded down the same way but
    // has no lower limit here: -2.0 is stored as -8.
    const Case cases[] = {
        {{-0.1f, 10.0f, 5.0f}, 4 - 1, 127, 40, 20},    // voxel -1: record -1, offset 127
        {{32.0f, 0.3f, 0.0f}, 5, 0, 1, 0},             // on the border: record 1, offset 0
        {{31.99f, -2.0f, -32.0f}, 1, 127, -8, 0},      // record (0, -1)
        {{-32.0f, 1.0f, 63.99f}, 6, 0, 4, 127},        // record (-1, 1)
        {{-32.01f, 1.0f, 0.0f}, -1, 0, 0, 0},          // record -2
        {{64.0f, 1.0f, 0.0f}, -1, 0, 0, 0},            // record 2
        {{0.0f, 1.0f, 64.0f}, -1, 0, 0, 0},
    };
    // Goes up with each case, so an object left over from the case before could not pass for the
    // new one.
    int variant = 0;
    for (const Case& c : cases) {
        // The receiver keeps appending to the same lists, so they are emptied before each case.
        for (auto& list : area.columns.objects)
            list.clear();
        // The answer is true for a dropped object as well, so a caller cannot tell from it whether
        // the object was filed.
        EXPECT_TRUE(receiver->addObject(object.get(), 7 + variant, c.position));
        for (int e = 0; e < 9; ++e) {
            const auto& list = area.columns.objects[size_t(e)];
            if (e != c.entry) {
                EXPECT_TRUE(list.empty()) << "entry " << e << " for x " << c.position.x;
                continue;
            }
            ASSERT_EQ(list.size(), 1u);
            // The low 16 bits hold the variant and the high 16 bits the object id.
            EXPECT_EQ(list[0].word, uint32_t(7 + variant) | (300u << 16));
            EXPECT_EQ(list[0].x, c.x);
            EXPECT_EQ(list[0].y, c.y);
            EXPECT_EQ(list[0].z, c.z);
        }
        ++variant;
    }
    // The spawn records follow their position's x and z.
    TCreateGameEntity spawn;
    // Voxel x = 128 lies in record 1 and voxel z = -1 in record -1, which is entry 0 * 3 + 2 = 2.
    // The second spawn at x = -33 is voxel -132, in record -2, and is dropped.
    spawn.position = CVector3(32.0f, 500.0f, -0.1f);
    receiver->addEntity(spawn);
    spawn.position = CVector3(-33.0f, 20.0f, 0.0f);
    receiver->addEntity(spawn);
    for (int e = 0; e < 9; ++e)
        EXPECT_EQ(area.columns.entities[size_t(e)].size(), e == 2 ? 1u : 0u) << e;
}

// A column without a known height answers with the world top, whether it lies outside the area or
// its grid is empty. The voxel query and the metre query have to agree on that.
TEST(PlaceGenerator, HeightsComeFromTheGridsAndOutsideTheAreaAreTheWorldTop)
{
    ReceiverColumns area;
    qel_refptr<CPlaceGenerator> receiver(new CPlaceGenerator(&area.columns));
    struct Case {
        int vx, vz;
        int voxels;
    };
    // The heights tell which grid was read, since grid i holds 40 + i throughout. Voxel (128, 127)
    // is in record (1, 0), entry 1 * 3 + 2 = 5, hence 45. The cases sit on the first or last
    // column of a record, where an error of one would pick a neighbour.
    const Case cases[] = {
        {-1, -1, 40},      // record (-1, -1), entry 0
        {0, -128, 41},     // record (0, -1)
        {128, 127, 45},    // record (1, 0)
        {-128, 255, 46},   // record (-1, 1)
        {128, 128, 4096},  // record (1, 1) has no grid
        {-129, 0, 4096},   // outside
        {256, 0, 4096},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(receiver->getVoxelHeight(c.vx, 0, c.vz), c.voxels) << c.vx << ", " << c.vz;
        // Half a voxel is added so that the point lies in the middle of its column and float
        // rounding cannot push it over the edge: voxel -1 becomes -0.125 m, which rounds down to
        // voxel -1 again.
        const CVector3 p((float(c.vx) + 0.5f) / 4.0f, 3.0f, (float(c.vz) + 0.5f) / 4.0f);
        // Heights in metres are voxels divided by 4, so 41 voxels give 10.25 m.
        EXPECT_FLOAT_EQ(receiver->getHeight(p), c.voxels == 4096 ? 1024.0f : float(c.voxels) / 4.0f);
    }
}

// ---------------------------------------------------------------------------
// Object lists of the column records

std::vector<unsigned char> zlibBytes(const std::vector<TObjectGenInfo>& records)
{
    return scenetest::zlibBytes(records.data(), records.size() * sizeof(TObjectGenInfo), 9);
}

// Each record differs from its neighbours in the low half of the word and in x, y and z, so a
// lost, doubled or swapped record shows in a byte comparison. The offset 127 - i stays inside a
// record for n up to 128.
std::vector<TObjectGenInfo> someRecords(int n, int id)
{
    std::vector<TObjectGenInfo> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        out[size_t(i)].word = uint32_t(i) | (uint32_t(id) << 16);
        out[size_t(i)].x = int16_t(i);
        out[size_t(i)].y = int16_t(100 + i);
        out[size_t(i)].z = int16_t(127 - i);
    }
    return out;
}

// The stored count and the packed bytes are kept apart, so they can disagree. A list is taken only
// if the bytes inflate without error to exactly count * 12 bytes; otherwise the reader returns
// false and hands out nothing.
TEST(ObjectLists, AStoredListMustInflateToTwelveBytesPerObject)
{
    const std::vector<TObjectGenInfo> three = someRecords(3, 5);
    const std::vector<unsigned char> packed = zlibBytes(three);
    // A zlib stream ends in a checksum of four bytes. With three of them gone the records
    // themselves could still be inflated, so the reader has to insist on a complete stream and not
    // just on enough output.
    std::vector<unsigned char> cut(packed.begin(), packed.end() - 3);
    std::vector<unsigned char> noise(40);
    // The first byte is 11, whose low four bits are not 8, the only compression method zlib knows,
    // so this fails at the header.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<unsigned char>(i * 37 + 11);
    struct Case {
        int count;
        const std::vector<unsigned char>* bytes;
        bool intact;
    };
    // The packed bytes inflate to 36. A count of 4 would need 48 and a count of 2 only 24, so both
    // too little and too much data are refused. With a count of 0 the list is empty and intact
    // whatever its bytes are.
    const Case cases[] = {{3, &packed, true}, {4, &packed, false}, {2, &packed, false},
                          {3, &cut, false},   {3, &noise, false},  {0, &noise, true}};
    for (const Case& c : cases) {
        ZipArray<TObjectGenInfo> list;
        list.takeCompressed(c.count, c.bytes->data(), c.bytes->size());
        std::vector<TObjectGenInfo> out;
        EXPECT_EQ(readObjectList(list, out), c.intact) << c.count << " of " << c.bytes->size();
        if (c.intact && c.count == 3) {
            EXPECT_EQ(std::memcmp(out.data(), three.data(), 36), 0);
        }
        if (!c.intact) {
            // No part of a damaged list may reach the caller, not even records that inflated
            // before the error.
            EXPECT_TRUE(out.empty());
        }
    }
    // An open list is read as it is.
    ZipArray<TObjectGenInfo> open;
    open.clear();
    open.append(three.data(), 3);
    open.beginWrite();
    std::vector<TObjectGenInfo> out;
    EXPECT_TRUE(readObjectList(open, out));
    EXPECT_EQ(out.size(), 3u);
}

// The return value tells whether the old contents were kept, not whether the new records were
// stored: they are stored in both cases. Count 3 matches the 36 inflated bytes; count 7 would need
// 84, so the old records are given up.
TEST(ObjectLists, AppendingKeepsAnIntactListAndTakesADamagedOneForEmpty)
{
    const std::vector<TObjectGenInfo> old = someRecords(3, 5);
    const std::vector<TObjectGenInfo> added = someRecords(2, 9);
    const std::vector<unsigned char> packed = zlibBytes(old);
    for (const int count : {3, 7}) {
        ZipArray<TObjectGenInfo> list;
        list.takeCompressed(count, packed.data(), packed.size());
        testsupport::LogCapture log;
        EXPECT_EQ(appendObjectList(list, added), count == 3);
        EXPECT_TRUE(log.lines.empty()) << "the caller tells which column";
        // The list is left packed on both ways through, ready to be stored.
        EXPECT_EQ(list.getState(), ZipArrayStore::StateCompressed);
        std::vector<TObjectGenInfo> out;
        ASSERT_TRUE(readObjectList(list, out));
        // Old records come first and the added ones follow in their given order.
        std::vector<TObjectGenInfo> expected = count == 3 ? old : std::vector<TObjectGenInfo>();
        expected.insert(expected.end(), added.begin(), added.end());
        ASSERT_EQ(out.size(), expected.size());
        EXPECT_EQ(std::memcmp(out.data(), expected.data(), expected.size() * sizeof(TObjectGenInfo)), 0);
        // What the array packed is plain zlib.
        std::vector<TObjectGenInfo> inflated(expected.size());
        // On input this is the room in the buffer, on return the bytes written. The buffer has
        // exactly the expected size, so a longer stream would give an error instead of Z_OK, and a
        // shorter one is caught by the size check below.
        uLongf size = uLongf(inflated.size() * sizeof(TObjectGenInfo));
        EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size, list.getCompressedBytes().getData(),
                             uLong(list.getCompressedBytes().size())),
                  Z_OK);
        EXPECT_EQ(size, uLongf(expected.size() * sizeof(TObjectGenInfo)));
    }
}

// ---------------------------------------------------------------------------
// The job over a world

class PlaceObjectsTest : public scenetest::VoxelWorldFixture {
protected:
    using Surface = std::function<TGenerationInfo(int, int)>;

    // A world of 2 halfWidth x 2 halfHeight column records, all made.
    void openWorld(int halfWidth, int halfHeight, const std::string& name)
    {
        controller->setHalfWidth(halfWidth);
        controller->setHalfHeight(halfHeight);
        ASSERT_EQ(controller->loadWorld(path("maps/" + name + ".ozemap")), 1);
        // Has to come before the column records are touched: the helpers below use the result of
        // column() without a null check.
        storage()->createAllBigSegments();
    }
    CIntRect world() const
    {
        // The upper corner is exclusive: a half width of 8 covers records -8 to 7, which is 16
        // records or 512 m.
        return CIntRect(-controller->getHalfWidth(), -controller->getHalfHeight(), controller->getHalfWidth(),
                        controller->getHalfHeight());
    }
    // Every column record gets the surface records of the voxel columns.
    void fillGrids(const Surface& surface)
    {
        const CIntRect w = world();
        for (int z = w.m_min.y; z < w.m_max.y; ++z)
            for (int x = w.m_min.x; x < w.m_max.x; ++x) {
                // The surface function gets voxel coordinates of the whole world, so neighbouring
                // records join without a seam: record -1 with cx = 127 asks for voxel -1, and
                // record 0 with cx = 0 for voxel 0.
                ZipArray2D<TGenerationInfo>& grid = column(x, z)->generationInfo();
                grid.setSize(kEdge, kEdge);
                for (int cx = 0; cx < kEdge; ++cx)
                    for (int cz = 0; cz < kEdge; ++cz)
                        grid.get(cx, cz) = surface(x * kEdge + cx, z * kEdge + cz);
                // Packs the filled grid, so a job has to unpack it again before it can read a
                // height.
                grid.compress();
            }
    }
    // Runs one job over the area with the level on this thread.
    qel_refptr<CPlaceObjects> runJob(const CIntRect& area, CDistributionLevel* level)
    {
        // executeJob and finishJob are two steps, and the records are read only after the second.
        // Running both here keeps the result free of thread timing.
        qel_refptr<CPlaceObjects> job(new CPlaceObjects(nullptr, controller.get(), area, level));
        job->executeJob(0, 1);
        job->finishJob();
        return job;
    }
    // Every record's object list and its segments' spawn positions.
    struct Placed {
        // One list per column record, with z in the outer loop and x in the inner one. Two runs
        // can therefore be compared index by index.
        std::vector<std::vector<TObjectGenInfo>> objects;
        // Record x, record z, height segment, then the position in metres.
        std::vector<std::tuple<int, int, int, float, float, float>> spawns;
        size_t objectCount() const
        {
            size_t n = 0;
            for (const auto& l : objects)
                n += l.size();
            return n;
        }
    };
    Placed placed()
    {
        Placed out;
        const CIntRect w = world();
        for (int z = w.m_min.y; z < w.m_max.y; ++z)
            for (int x = w.m_min.x; x < w.m_max.x; ++x) {
                COstrelSegmentData128* record = column(x, z);
                out.objects.emplace_back();
                // A list that cannot be read fails the test here; otherwise it would look like a
                // record without objects.
                EXPECT_TRUE(readObjectList(record->objectInfo(), out.objects.back()));
                // A record is a stack of 16 segments of 64 voxels, 1024 voxels or 256 m in all.
                for (int s = 0; s < 16; ++s)
                    for (int i = 0; i < record->getSegment(s)->getSavedEntitiesCount(); ++i) {
                        const CVector3 p = record->getSegment(s)->getSavedEntities(i)->getPosition();
                        out.spawns.emplace_back(x, z, s, p.x, p.y, p.z);
                    }
            }
        return out;
    }
    void clearPlaced()
    {
        // Takes away what a run placed but leaves the surface grids, so the next run starts on the
        // same ground. The placed counts kept by the objects are not reset here.
        const CIntRect w = world();
        for (int z = w.m_min.y; z < w.m_max.y; ++z)
            for (int x = w.m_min.x; x < w.m_max.x; ++x) {
                COstrelSegmentData128* record = column(x, z);
                record->objectInfo().clear();
                // An emptied list is packed again, the state in which appending leaves a list too.
                record->objectInfo().compress();
                for (int s = 0; s < 16; ++s)
                    record->getSegment(s)->clearSavedEntities();
            }
    }
};

// Sizes are in metres and the same on both axes. A jitter of 0 puts each candidate in the middle
// of its cell, which several tests rely on for exact positions. The group values matter only when
// single is false.
qel_refptr<CPoisonDiskDistribution> poisson(float cell, float jitter, bool single = true, int minGroup = 1,
                                            int maxGroup = 5, float radius = 10.0f)
{
    qel_refptr<CPoisonDiskDistribution> d(new CPoisonDiskDistribution());
    d->setGridSize(CVector2(cell, cell));
    d->setRandomness(CVector2(jitter, jitter));
    d->setSinglePlacement(single);
    d->setMinGroupSize(minGroup);
    d->setMaxGroupSize(maxGroup);
    d->setGroupRadius(radius);
    return d;
}

qel_refptr<COzeProbabilityCondition> probability(float p)
{
    // Decides by chance whether an object passes; with 0 the object is refused at each candidate.
    qel_refptr<COzeProbabilityCondition> c(new COzeProbabilityCondition());
    c->setProbability(p);
    return c;
}

// A level of the classes (distribution, objects) made by hand.
qel_refptr<CDistributionLevel> makeLevel(int value,
                                         const std::vector<std::pair<ReferenceQelOB*, std::vector<COstrelEntity*>>>& classes)
{
    // Goes round the controller, so a test can hand a job exactly the classes it wants, including
    // ones without objects. The order of the objects is kept, because the rotation over a class
    // counts from it.
    qel_refptr<CDistributionLevel> level(new CDistributionLevel());
    level->setLevel(value);
    for (const auto& [type, objects] : classes) {
        qel_refptr<CDistributionClass> c(new CDistributionClass());
        c->setDistributionType(type);
        for (COstrelEntity* o : objects)
            c->addEntities(o);
        // The local reference ends with this pass of the loop, so from here on the class lives
        // through the level.
        level->addClasses(c.get());
    }
    return level;
}

// Rolling ground with climate, moisture and water that vary over the world.
TGenerationInfo rollingGround(int vx, int vz)
{
    TGenerationInfo g;
    // The remainder takes the sign of the dividend, so the two terms lie in -60 to 60 and -8 to 8.
    // The height stays between 312 and 448 voxels: never negative before the cast, and on both
    // sides of the water at 400.
    g.setSurfaceHeight(uint32_t(380 + (vx * 7 + vz * 3) % 61 + (vz / 50) % 9));
    g.setWaterTop(400);
    // The offset of 4096 keeps the value from going negative, since voxels start at -1024 in the
    // world of 8 x 8. The result fits the range 0 to 4095, and the moisture below fits 0 to 63.
    g.setClimateBits(uint32_t((vz + 4096) % 4096));
    g.setMoistureBits(uint32_t((vx + 4096) % 64));
    g.setBaseSurface((vx + vz) % 3 == 0 ? 5 : 1, 0);
    return g;
}

// What is placed may depend only on the seed, the ground and the position. The test makes three
// runs over the same grids, with one worker, with eight, and with the jobs run backwards by hand,
// and compares them byte for byte.
TEST_F(PlaceObjectsTest, TheSameObjectsWithOneOrEightWorkersAndInReversedJobOrder)
{
    openWorld(8, 8, "Order");
    // Has to span all the runs, since the places and the chances are drawn from the seeded noise.
    testsupport::NoiseSeedScope seed(77);
    fillGrids(rollingGround);

    // Level 1: single trees on a fine grid, wolves on a coarse one, groups
    // of stones; level 2: bushes.
    qel_refptr<CPoisonDiskDistribution> trees = poisson(5.0f, 5.0f);
    trees->addConditions(probability(0.6f).get());
    qel_refptr<CPoisonDiskDistribution> packs = poisson(30.0f, 30.0f);
    qel_refptr<CPoisonDiskDistribution> stones = poisson(20.0f, 20.0f, false, 2, 12, 9.0f);
    qel_refptr<CPoisonDiskDistribution> bushes = poisson(8.0f, 3.0f);
    qel_refptr<COstrelEntity> tree(new COstrelEntity());
    tree->setObjectID(11);
    // The random shift is part of the comparison too: it must come out the same whichever worker
    // draws it and whenever.
    tree->setRandomOffset(CVector3(2.0f, 0.0f, 2.0f));
    qel_refptr<COstrelGameEntity> wolf(new COstrelGameEntity());
    wolf->setObjectID(12);
    wolf->setEntityClass(u"Wolf");
    qel_refptr<COstrelEntity> stoneA(new COstrelEntity()), stoneB(new COstrelEntity());
    stoneA->setObjectID(13);
    stoneB->setObjectID(14);
    stoneA->addConditions(probability(0.5f).get());
    stoneB->addConditions(probability(0.5f).get());
    qel_refptr<COstrelEntity> bush(new COstrelEntity());
    bush->setObjectID(15);
    // The only object of the second level; the others stay on the first.
    bush->setLevel(2);
    tree->setDistributionType(trees.get());
    wolf->setDistributionType(packs.get());
    stoneA->setDistributionType(stones.get());
    stoneB->setDistributionType(stones.get());
    bush->setDistributionType(bushes.get());
    const std::vector<COstrelEntity*> population = {tree.get(), stoneA.get(), wolf.get(), stoneB.get(), bush.get()};
    for (COstrelEntity* o : population)
        controller->addEntity(o);
    // Comes after the objects have their levels and distribution types, because the levels are put
    // together from them.
    controller->buildDistributionLevels();
    ASSERT_EQ(controller->getDistributionLevelsCount(), 2);

    std::vector<Placed> runs;
    std::vector<std::vector<int>> counts;
    // Reads the counters in population order and sets them back to 0, so each run is counted by
    // itself.
    auto counted = [&] {
        std::vector<int> c;
        for (COstrelEntity* o : population) {
            c.push_back(o->getPlacedCount());
            o->setPlacedCount(0);
        }
        counts.push_back(c);
    };
    for (const int workers : {1, 8}) {
        qel_refptr<COzeCreateLandscape> create(new COzeCreateLandscape(controller.get(), workers));
        // Levels are numbered from 1 here, while getDistributionLevels further down takes an index
        // from 0.
        for (int level = 1; create->hasLevel(level); ++level) {
            // 16 x 16 records split into big segments of 8 x 8 give 4 jobs.
            EXPECT_EQ(create->startLevel(level), 4) << "one job per big segment";
            // The next level may start only when this one is finished, so the loop waits until the
            // level reports done.
            while (!create->waitLevel(level, 10)) {
            }
            EXPECT_EQ(create->getFailedJobCount(), 0);
        }
        // The order matters: read the records, then take the counts, then clear the world for the
        // next run.
        runs.push_back(placed());
        counted();
        clearPlaced();
    }
    // The same jobs made by hand and run backwards, level by level.
    for (int level = 0; level < controller->getDistributionLevelsCount(); ++level) {
        // The four areas start at records -8 and 0 on each axis and together cover the world once,
        // like the jobs the workers ran.
        std::vector<qel_refptr<CPlaceObjects>> jobs;
        for (int sz = -1; sz <= 0; ++sz)
            for (int sx = -1; sx <= 0; ++sx)
                jobs.emplace_back(new CPlaceObjects(nullptr, controller.get(),
                                                    CIntRect(sx * 8, sz * 8, sx * 8 + 8, sz * 8 + 8),
                                                    controller->getDistributionLevels(level)));
        std::reverse(jobs.begin(), jobs.end());
        for (auto& job : jobs) {
            job->executeJob(0, 1);
            // A level's jobs wait for each other: one that kept its
            // unpacked grids would hold the whole world's surface at once.
            for (const std::vector<TGenerationInfo>& grid : job->getColumns().grids)
                EXPECT_EQ(grid.capacity(), 0u) << "level " << level;
        }
        // Finishing starts only after all jobs of the level were executed, and runs in the
        // reversed order too.
        for (auto& job : jobs)
            job->finishJob();
    }
    runs.push_back(placed());
    counted();

    // Keeps the comparison from passing on empty runs. The world is 512 m wide, which gives about
    // 10,000 tree cells of 5 m and about 290 wolf cells of 30 m, so both limits leave room for
    // refused candidates.
    ASSERT_GT(runs[0].objectCount(), 2000u);
    ASSERT_GT(runs[0].spawns.size(), 150u);
    for (size_t r = 1; r < runs.size(); ++r) {
        EXPECT_EQ(counts[r], counts[0]) << "run " << r;
        // The positions are compared as exact floats, without a tolerance.
        ASSERT_EQ(runs[r].spawns, runs[0].spawns) << "run " << r;
        ASSERT_EQ(runs[r].objects.size(), runs[0].objects.size());
        for (size_t i = 0; i < runs[0].objects.size(); ++i) {
            // Equal sizes are asserted first, since the byte comparison below takes its length
            // from run 0. That comparison also covers the order of the objects inside a record.
            ASSERT_EQ(runs[r].objects[i].size(), runs[0].objects[i].size()) << "run " << r << " record " << i;
            EXPECT_EQ(std::memcmp(runs[r].objects[i].data(), runs[0].objects[i].data(),
                                  runs[0].objects[i].size() * sizeof(TObjectGenInfo)),
                      0)
                << "run " << r << " record " << i;
        }
    }
    // Every kind was placed (counts in population order); the stones came
    // in groups.
    for (int c : counts[0])
        EXPECT_GT(c, 0);
    // Entries 1 and 3 are the two stones of the population list.
    EXPECT_GT(counts[0][1] + counts[0][3], 3 * 64 / 2) << "groups of 2 to 12";
}

// A job owns the groups whose centre lies in its area. It drops members that fall outside and does
// not fetch groups centred next door, so the outcome does not depend on whether a neighbour's job
// has run.
TEST_F(PlaceObjectsTest, GroupsCentredOutsideTheAreaAndMembersOutsideItAreLeftOut)
{
    openWorld(8, 8, "Groups");
    // 400 voxels are 100 m, the height expected of the members below.
    fillGrids([](int, int) { return surfaceRecord(400); });
    // One group of up to 100 tries in every 32 m cell (centres at 16 + 32 c),
    // reaching 24 m: a group centred at -16 m reaches 8 m into x >= 0.
    qel_refptr<CPoisonDiskDistribution> groups = poisson(32.0f, 0.0f, false, 1000, 1000, 24.0f);
    qel_refptr<RecordingPlacedObject> stone(new RecordingPlacedObject(21));
    qel_refptr<CDistributionLevel> level = makeLevel(1, {{groups.get(), {stone.get()}}});

    // 8 records of 32 m are 256 m, or 8 cells on each axis.
    const CIntRect area(0, 0, 8, 8);
    runJob(area, level.get());
    std::map<std::pair<float, float>, int> members;
    for (const auto& call : stone->calls()) {
        // The placement info carries the centre of the group, while the position of the call is
        // that of the single member.
        const CVector3& centre = call.info.position;
        EXPECT_GE(centre.x, 0.0f);
        EXPECT_GE(centre.z, 0.0f);
        EXPECT_LT(centre.x, 256.0f);
        EXPECT_LT(centre.z, 256.0f);
        EXPECT_GE(call.position.x, 0.0f) << "members outside the area are not offered";
        EXPECT_GE(call.position.z, 0.0f);
        EXPECT_LT(call.position.x, 256.0f);
        EXPECT_LT(call.position.z, 256.0f);
        EXPECT_FLOAT_EQ(call.position.y, 100.0f) << "the member's own ground";
        EXPECT_LE(std::hypot(call.position.x - centre.x, call.position.z - centre.z), 24.0f + 1e-3f);
        // Float keys work here because the members of one group carry the identical centre.
        ++members[{centre.x, centre.z}];
    }
    EXPECT_EQ(members.size(), 64u) << "every cell of the area has its group";
    int largest = 0;
    for (const auto& [centre, n] : members) {
        EXPECT_LE(n, 100) << "at most 100 tries";
        largest = std::max(largest, n);
    }
    // Groups at the border lose members: a centre at 16 m reaches down to -8 m. A centre at 48 m
    // reaches only down to 24 m, so groups further in show how many tries were really made.
    EXPECT_GT(largest, 60) << "the size was cut to 100, not below";

    // A job over the area and its west neighbour places the groups centred at
    // -16 m, with members on both sides of x = 0.
    clearPlaced();
    // The recorder goes on collecting over several jobs, so the calls of the first one are
    // removed.
    stone->clearCalls();
    runJob(CIntRect(-8, 0, 8, 8), level.get());
    int reachingIn = 0;
    // The exact comparison with -16 holds because a jitter of 0 leaves the centres in the middle
    // of their cells. A member counted here lies at least 16 m east of its centre, within the 24 m
    // radius.
    for (const auto& call : stone->calls())
        reachingIn += call.info.position.x == -16.0f && call.position.x >= 0.0f;
    EXPECT_GT(reachingIn, 0);
}

// Each candidate draws the object of its class to begin with, then tries the following ones in
// turn, until one passes its conditions. Nothing more is placed at that candidate.
TEST_F(PlaceObjectsTest, OnlyTheFirstPassingObjectOfTheRotatedOrderIsPlaced)
{
    openWorld(4, 4, "First");
    testsupport::NoiseSeedScope seed(5);
    fillGrids([](int, int) { return surfaceRecord(300); });
    // A jitter of 4 m keeps a candidate inside its cell of 16 m, so the cell can be found again
    // from the position by dividing and rounding down.
    qel_refptr<CPoisonDiskDistribution> grid = poisson(16.0f, 4.0f);
    qel_refptr<RecordingPlacedObject> refused(new RecordingPlacedObject(1)), second(new RecordingPlacedObject(2)),
        third(new RecordingPlacedObject(3)), plain(new RecordingPlacedObject(4));
    // With a probability of 0 this object never passes. Its conditions are checked before it is
    // placed, so it records no call at all.
    refused->addConditions(probability(0.0f).get());
    // A plain distribution type and a class without objects place nothing.
    qel_refptr<CDistributionType> notPoisson(new CDistributionType());
    qel_refptr<CDistributionLevel> level =
        makeLevel(3, {{notPoisson.get(), {plain.get()}},
                      {grid.get(), {refused.get(), second.get(), third.get()}},
                      {grid.get(), {}}});
    runJob(CIntRect(0, 0, 4, 4), level.get());
    EXPECT_TRUE(plain->calls().empty());
    EXPECT_TRUE(refused->calls().empty());
    std::map<std::pair<int, int>, int> placedBy;
    for (RecordingPlacedObject* o : {second.get(), third.get()})
        for (const auto& call : o->calls()) {
            const std::pair<int, int> cell(int(std::floor(call.position.x / 16.0f)),
                                           int(std::floor(call.position.z / 16.0f)));
            EXPECT_EQ(placedBy.count(cell), 0u) << "one object per candidate";
            placedBy[cell] = o->getObjectID();
        }
    // 4 records are 128 m, or 8 cells on each axis. No candidate is lost when its first object
    // refuses, because the turn passes on.
    EXPECT_EQ(placedBy.size(), 8u * 8u);
    int thirds = 0;
    for (const auto& [cell, id] : placedBy) {
        int first = -1;
        // Draws the candidate of the cell again to learn which of the 3 objects was first in turn.
        // The level value 3 has to match the one given to makeLevel, and the last argument the
        // size of the class.
        grid->candidate(cell.first, cell.second, 3, 1, &first, 3);
        // Order first, first + 1, ...: the refused object 0 passes its turn
        // to object 1.
        EXPECT_EQ(id, first == 2 ? 3 : 2) << cell.first << ", " << cell.second;
        thirds += id == 3;
    }
    // One draw in three should start at the third object, about 21 of 64. The wide limits only
    // rule out a start that hardly varies.
    EXPECT_GT(thirds, 5);
    EXPECT_LT(thirds, 40);
}

// The conditions of an object see the ground only through this info, so each field is checked
// against the column it was made from, on flat ground and on two slopes of known angle.
TEST_F(PlaceObjectsTest, ThePlacementInfoDescribesTheColumnAndItsSlope)
{
    openWorld(2, 2, "Info");
    testsupport::NoiseSeedScope seed(9);
    qel_refptr<CPoisonDiskDistribution> grid = poisson(6.0f, 6.0f);
    qel_refptr<RecordingPlacedObject> probe(new RecordingPlacedObject(7));
    qel_refptr<CDistributionLevel> level = makeLevel(1, {{grid.get(), {probe.get()}}});
    struct Case {
        const char* name;
        std::function<int(int, int)> height; // voxels
        float slope;                         // degrees
    };
    // Columns are as wide as a voxel is high, so the angle is the arctangent of the height change
    // per column: 1 gives 45 degrees and 2 gives 63.43. The sign of the change does not matter.
    const Case cases[] = {
        {"flat", [](int, int) { return 300; }, 0.0f},
        {"rising along x", [](int x, int) { return 300 + x; }, 45.0f},
        {"falling along z, twice as steep", [](int, int z) { return 520 - 2 * z; }, 63.434948f},
    };
    for (const Case& c : cases) {
        fillGrids([&](int x, int z) {
            TGenerationInfo g;
            // Record (1, 1) stands at the world's top: nothing is placed there.
            g.setSurfaceHeight(x >= 128 && z >= 128 ? 1024u : uint32_t(c.height(x, z)));
            g.setWaterTop(400);
            g.setClimateBits(1023);
            g.setMoistureBits(21);
            g.setBaseSurface(5, 9);
            return g;
        });
        clearPlaced();
        probe->clearCalls();
        runJob(world(), level.get());
        const auto calls = probe->calls();
        // Cells of 6 m on 128 m give about 450 candidates, so the limit holds even without those
        // in record (1, 1).
        ASSERT_GT(calls.size(), 100u) << c.name;
        for (const auto& call : calls) {
            const SPlacementInfo& info = call.info;
            const CVector3& p = info.position;
            EXPECT_FALSE(p.x >= 32.0f && p.z >= 32.0f) << c.name;
            // Rounding down matters for negative positions: -0.1 m is voxel -1, where cutting
            // would give 0. The ground height is that of the column itself, with no blending
            // between neighbours, so on the rising slope it goes in steps of 0.25 m.
            const float y = float(c.height(floorToInt(4.0f * p.x), floorToInt(4.0f * p.z))) / 4.0f;
            ASSERT_FLOAT_EQ(p.y, y) << c.name;
            // In single placement the candidate and the object share one position, and the probe
            // has no random offset of its own.
            EXPECT_EQ(call.position, p);
            EXPECT_FLOAT_EQ(info.height, y);
            // The water stands at 400 voxels, 100 m. Ground at 75 m has a depth of 25, and ground
            // above the water has 0, not a negative depth.
            EXPECT_FLOAT_EQ(info.waterDepth, std::max(0.0f, 100.0f - y));
            EXPECT_EQ(info.groundType, 5);
            // The 12 climate bits are scaled to 0 to 1, and the temperature stretches that over
            // -50 to 50: 1023 / 4095 is about 0.25, which gives about -25.
            EXPECT_FLOAT_EQ(info.sunPosition, 1023.0f / 4095.0f);
            EXPECT_FLOAT_EQ(info.temperature, 1023.0f / 4095.0f * 100.0f - 50.0f);
            // 21 of at most 63 is one third.
            EXPECT_FLOAT_EQ(info.vegetationLevel, 21.0f / 63.0f);
            EXPECT_FLOAT_EQ(info.landscapeLevel, controller->getLandscapeValue(p));
            EXPECT_EQ(info.baseHeight, 0.0f);
            EXPECT_EQ(info.light, 1.0f);
            ASSERT_NEAR(info.slopeAngle, c.slope, 0.01f) << c.name << " at " << p.x << ", " << p.z;
        }
    }
    // The landscape value is a bounded, smooth field.
    const float a = controller->getLandscapeValue(CVector3(10.0f, 0.0f, 10.0f));
    EXPECT_GT(a, 0.0f);
    EXPECT_LT(a, 1.0f);
    EXPECT_NEAR(controller->getLandscapeValue(CVector3(10.5f, 90.0f, 10.0f)), a, 0.01f) << "y is not read";
}

// Covers a whole pass from the job to the stored records, with three records prepared differently:
// one with a damaged object list, one with an intact list that must survive, and one with a
// damaged surface grid.
TEST_F(PlaceObjectsTest, ObjectsAndSpawnsReachTheirColumnRecordsAndADamagedListIsDropped)
{
    openWorld(2, 2, "Records");
    fillGrids([](int, int) { return surfaceRecord(200); });
    // One object and one wolf in the middle of every record.
    qel_refptr<CPoisonDiskDistribution> middle = poisson(32.0f, 0.0f);
    qel_refptr<COstrelEntity> marker(new COstrelEntity());
    marker->setObjectID(31);
    qel_refptr<COstrelGameEntity> wolf(new COstrelGameEntity());
    wolf->setObjectID(32);
    wolf->setEntityClass(u"Wolf");
    wolf->setRandomRotation(false);
    qel_refptr<CPoisonDiskDistribution> middle2 = poisson(32.0f, 0.0f);
    // Two classes with a distribution each, so that both objects are placed in a record. In a
    // shared class only the first passing one would be.
    qel_refptr<CDistributionLevel> level = makeLevel(1, {{middle.get(), {marker.get()}}, {middle2.get(), {wolf.get()}}});

    // Record (0, 0) holds a list whose bytes do not inflate to its count.
    const std::vector<unsigned char> packed = zlibBytes(someRecords(2, 5));
    // The bytes inflate to 2 records, 24 bytes, where a count of 6 needs 72.
    column(0, 0)->objectInfo().takeCompressed(6, packed.data(), packed.size());
    // Record (-1, 0) holds two intact objects.
    column(-1, 0)->objectInfo().takeCompressed(2, packed.data(), packed.size());
    // The surface records of record (1, 0) do not inflate to a grid.
    column(1, 0)->generationInfo().takeCompressed(kEdge, kEdge, packed.data(), packed.size());

    testsupport::LogCapture log;
    runJob(world(), level.get());
    EXPECT_EQ(log.countContaining("placed objects of column"), 1) << "one line";
    EXPECT_TRUE(log.contains("were damaged and are dropped"));
    EXPECT_TRUE(log.contains("column (0, 0)"));
    EXPECT_EQ(log.countContaining("surface records of column (1, 0) are damaged"), 1);
    // Without a grid the ground counts as the world top, where nothing is placed, so neither the
    // marker nor the wolf appears here.
    EXPECT_EQ(column(1, 0)->getObjectCount(), 0) << "a damaged grid counts as missing";
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ(column(1, 0)->getSegment(s)->getSavedEntitiesCount(), 0);
    for (const CIVector2& at : {CIVector2(0, 0), CIVector2(-1, 0), CIVector2(1, 1)}) {
        COstrelSegmentData128* record = column(at.x, at.y);
        std::vector<TObjectGenInfo> list;
        ASSERT_TRUE(readObjectList(record->objectInfo(), list));
        // The damaged list of (0, 0) counts as empty, while the two records of (-1, 0) stay in
        // front of the new one.
        const size_t old = at == CIVector2(-1, 0) ? 2u : 0u;
        ASSERT_EQ(list.size(), old + 1u) << at.x << ", " << at.y;
        // Variant 0 in the low half, the marker's id in the high half.
        EXPECT_EQ(list[old].word, 31u << 16);
        EXPECT_EQ(list[old].x, 64);
        EXPECT_EQ(list[old].y, 200);
        EXPECT_EQ(list[old].z, 64);
        // The wolf stands 1.5 m above the ground: voxel 206, height segment 3.
        for (int s = 0; s < 16; ++s)
            EXPECT_EQ(record->getSegment(s)->getSavedEntitiesCount(), s == 3 ? 1 : 0) << s;
        // The ground is at 200 / 4 = 50 m, and 51.5 m is voxel 206; with segments of 64 voxels,
        // 206 / 64 gives segment 3.
        const CVector3 p = record->getSegment(3)->getSavedEntities(0)->getPosition();
        EXPECT_EQ(p, CVector3(float(at.x) * 32.0f + 16.0f, 51.5f, float(at.y) * 32.0f + 16.0f));
        // The placed record, inflated by zlib itself: a creature has no
        // voxel placement and is dropped onto the ground (place mode 0).
        CMemoryStream* packedRecord = record->getSegment(3)->getSavedEntities(0)->getDescription();
        std::vector<unsigned char> plain(1 << 16);
        // Goes in as the room in the buffer and comes back as the real length, which the stream
        // below needs. A record of more than 64 KiB would fail the call.
        uLongf plainSize = uLongf(plain.size());
        ASSERT_EQ(uncompress(plain.data(), &plainSize, packedRecord->getData(), uLong(packedRecord->getLength())), Z_OK);
        qel_refptr<CMemoryStream> plainStream(new CMemoryStream(plain.data(), int(plainSize), false));
        qel_refptr<CXQelDocument> document(new CXQelDocument());
        ASSERT_EQ(document->loadFromStream(plainStream.get()), 0);
        CXNode* root = document->getRoot();
        // The fallback values in these reads differ from the expected ones, so a property that is
        // absent from the record cannot pass.
        EXPECT_EQ(toUtf8(root->getPropString(CQelString(u"entityclass"), CQelString())), "Wolf");
        EXPECT_TRUE(root->getPropBool(CQelString(u"__special_createentity"), false));
        EXPECT_EQ(root->getPropInt(CQelString(u"entityvoxeldirection"), 99), -1);
        EXPECT_EQ(root->getPropInt(CQelString(u"placemode"), 99), 0);
    }
}

// The creation waits for each job of a level to report. An exception out of an object's placing
// therefore has to end in a log line and a normal report, not in a job that stays pending.
TEST_F(PlaceObjectsTest, AJobThatThrowsStillReportsDone)
{
    openWorld(8, 8, "Throw");
    fillGrids([](int, int) { return surfaceRecord(300); });
    qel_refptr<RecordingPlacedObject> thrower(new RecordingPlacedObject(41));
    thrower->throwOnPlace = true;
    // The temporary reference ends with this statement, so from here on the distribution lives
    // through the object.
    thrower->setDistributionType(poisson(16.0f, 8.0f).get());
    controller->addEntity(thrower.get());
    controller->buildDistributionLevels();
    qel_refptr<COzeCreateLandscape> create(new COzeCreateLandscape(controller.get(), 2));
    testsupport::LogCapture log;
    ASSERT_EQ(create->startLevel(1), 4);
    bool done = false;
    // The number of tries is limited, so a report that never comes fails the test instead of
    // hanging it.
    for (int i = 0; i < 3000 && !done; ++i)
        done = create->waitLevel(1, 10);
    ASSERT_TRUE(done) << "the creation would wait for ever";
    EXPECT_EQ(create->pendingJobCount(), 0);
    // One line for each of the 4 jobs, and the text of the exception is passed on in it.
    EXPECT_EQ(log.countContaining("could not be placed"), 4);
    EXPECT_EQ(log.countContaining("placing refused by the test"), 4);
    // The object throws each time it is placed, so no list gets an entry.
    EXPECT_EQ(column(0, 0)->getObjectCount(), 0);
}

} // namespace
