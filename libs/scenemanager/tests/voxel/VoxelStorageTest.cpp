// The voxel storage, its root node with the big segments, and the box
// operations with their lock bracket, over the world controller stand-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "support/ColumnRecords.h"
#include "containers/Array3DYContainer.h"
#include "core/LogCapture.h"
#include "core/MessageBoxCapture.h"
#include "core/Random.h"
#include "core/QelOB.h"
#include "io/MemoryStream.h"
#include "support/RecordingPainter.h"
#include "support/RecordingTriangleSender.h"
#include "support/RecordingVoxelJobFactory.h"
#include "support/VoxelStorageFixture.h"
#include "system/TempFolderTest.h"
#include "text/TextConvert.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/VoxelOperations.h"
#include "logic/QelLogic.h"
#include "voxel/electronics/VoxelElectronics.h"
#include "voxel/storage/VoxelWorldStandIns.h"
#include "voxel/world/SegmentData.h"

namespace {

// The type 7 value. A new big segment is filled with it and reads below y 0 return it, so the
// tests use it as the mark of an untouched voxel. It differs from the zero cell TOstrelData(),
// which answers above the world and where no big segment is loaded.
const TOstrelData kBelow(7, 0, 0);

using scenetest::RecordingFactory;

using RecordingTriangles = scenetest::RecordingTriangleSender;

// An empty voxel array over a box.
qel_refptr<Array3DYContainer<TOstrelData>> box(const CIntBox& b)
{
    // Only the origin and the size are set here. The origin lets setData take world coordinates,
    // while m_array is indexed from 0, so a world voxel p sits at index p - b.m_min. Callers fill
    // the cells themselves.
    qel_refptr<Array3DYContainer<TOstrelData>> k(new Array3DYContainer<TOstrelData>);
    k->m_origin = b.m_min;
    k->m_array.setSize(b.size());
    return k;
}

// Supplies the storage, the controller, the recording factory, root() and drainBackground() that
// the tests below use. The recording factory stands in for the real jobs, so a test can read from
// its journal and requests which passes were asked for and in what order.
class VoxelStorageTest : public voxeltest::VoxelStorageFixture<RecordingFactory> {};

// A flat copy of what an area of the storage should hold, and the seeded
// generator the random writes draw from.
struct FlatReference {
    // The cells start as kBelow because that is what a new big segment reads as. A voxel no write
    // has reached therefore already agrees with the storage, provided the big segments under the
    // area were created and not yet written.
    FlatReference(const CIntBox& area, uint32_t seed)
        : area(area), cells(size_t(area.width() * area.height() * area.depth()), kBelow), seed(seed)
    {
    }
    // x runs fastest, then y, then z. For the area (-20, 0, 0) to (20, 40, 30), the voxel (-1, 7,
    // 0) becomes local (19, 7, 0) and index (0 * 40 + 7) * 40 + 19 = 299. There is no range check,
    // so p must lie inside the area.
    TOstrelData& at(const CIVector3& p)
    {
        const CIVector3 l = p.sub(area.m_min);
        return cells[size_t((l.z * area.height() + l.y) * area.width() + l.x)];
    }
    // A linear congruential step whose unsigned overflow wraps by definition. Bits 16 to 30 give 0
    // to 32767, and the remainder gives 0 to n - 1, so n must be positive. An added or removed
    // draw shifts all later ones. Draws inside one argument list may be taken in any order, so
    // tests must rely on the reference and not on particular boxes.
    int next(int n)
    {
        seed = seed * 214013u + 2531011u;
        return int((seed >> 16) & 0x7FFF) % n;
    }
    // A box of random types 1-3 whose cells carry `tag`, copied into the
    // reference.
    qel_refptr<Array3DYContainer<TOstrelData>> filledBox(const CIntBox& b, uint32_t tag)
    {
        // The reference is updated here, before the storage has seen anything. The caller must
        // write the returned array over the same box b, else the two disagree. b must lie inside
        // the area. The tag tells apart writes that drew the same type, so a stale cell from an
        // earlier write is noticed.
        auto k = box(b);
        for (int z = 0; z < b.depth(); ++z)
            for (int y = 0; y < b.height(); ++y)
                for (int x = 0; x < b.width(); ++x) {
                    const TOstrelData v(uint32_t(1 + next(3)), tag, 0);
                    k->m_array.set(unsigned(x), unsigned(y), unsigned(z), v);
                    at(b.m_min.add(CIVector3(x, y, z))) = v;
                }
        return k;
    }

    CIntBox area;
    std::vector<TOstrelData> cells;
    uint32_t seed;
};

// --- coordinates

TEST(VoxelCoordinates, FloorDivisionAndRemainderRoundTowardMinusInfinity)
{
    struct Case {
        int64_t a, n;
        int floor, ceil, mod;
    };
    // In each row floor * n + mod gives a back, with mod in 0 to n - 1: -129 = -2 * 128 + 127. The
    // language's own division rounds toward zero and would give -1 and remainder -1 there, putting
    // voxels left of the origin into the wrong block.
    const Case cases[] = {
        {-1, 128, -1, 0, 127},   {-128, 128, -1, -1, 0}, {-129, 128, -2, -1, 127}, {0, 128, 0, 0, 0},
        {127, 128, 0, 1, 127},   {128, 128, 1, 1, 0},    {1024, 1024, 1, 1, 0},    {-1025, 1024, -2, -1, 1023},
        {INT32_MIN, 1024, -2097152, -2097152, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(floorDiv(c.a, c.n), c.floor) << c.a;
        EXPECT_EQ(ceilDiv(c.a, c.n), c.ceil) << c.a;
        EXPECT_EQ(posMod(c.a, c.n), c.mod) << c.a;
    }
}

TEST_F(VoxelStorageTest, ConversionsFollowTheFixedAndEdgeForms)
{
    // The conversion is not a bare floor: a value a hair below zero still counts as voxel 0, while
    // -0.1 is voxel -1. With an edge of 0.25, the position 0.3 is 1.2 edges and gives 1, and 256
    // gives 1024.
    EXPECT_EQ(storage->positionToVoxel(CVector3(-0.000001f, 0, 0)).x, 0);
    EXPECT_EQ(storage->positionToVoxel(CVector3(-0.1f, 0, 0)).x, -1);
    EXPECT_EQ(storage->positionToVoxel(CVector3(-0.25f, 0.3f, 256.0f)), CIVector3(-1, 1, 1024));
    // A big segment is 8 columns wide, so -9 / 8 = -1.125 rounds down to -2.
    EXPECT_EQ(storage->columnToBigSegment(CIVector2(-1, -9)), CIVector2(-1, -2));
    // The minimum is rounded down and the exclusive maximum up. An x range of -1024 to 1024 covers
    // the indexes -1 and 0, written as -1 to 1. One voxel more on each side, -1025 to 1025, widens
    // it to -2 to 2.
    EXPECT_EQ(storage->boxToBigSegmentRange(CIntBox(-1024, 0, 0, 1024, 10, 1)), (SBigSegmentRange{-1, 0, 1, 1}));
    EXPECT_EQ(storage->boxToBigSegmentRange(CIntBox(-1025, 0, -1, 1025, 10, 0)), (SBigSegmentRange{-2, -1, 2, 0}));

    // Blocks are 128 voxels wide in x and z but only 64 high, so 16 of them stack up to 1024 and y
    // index 15 is the topmost. Mixing up the two edges shows in the next lines: y 64 is already
    // block 1, while z 128 is needed for block 1.
    const CIntBox block = storage->getBlockBox(CIVector3(0, 15, 0));
    EXPECT_EQ(block.m_min.y, 960);
    EXPECT_EQ(block.m_max.y, 1024);
    EXPECT_EQ(storage->voxelToBlock(CIVector3(-1, 63, 128)), CIVector3(-1, 0, 1));
    EXPECT_EQ(storage->voxelToBlock(CIVector3(0, 64, -129)), CIVector3(0, 1, -2));

    // Four voxels of 0.25 make one world unit, and the maximum is the far face of the last voxel,
    // not its near corner.
    const CBox world = storage->voxelBoxToWorldBox(CIntBox(0, 0, 0, 4, 4, 4));
    EXPECT_EQ(world.m_min, CVector3(0, 0, 0));
    EXPECT_EQ(world.m_max, CVector3(1, 1, 1));
    EXPECT_EQ(storage->voxelToWorldBox(CIVector3(-1, 0, 0)).m_min.x, -0.25f);

    EXPECT_EQ(storage->voxelToBigSegment(CIVector3(-1, 0, 1024)), CIVector2(-1, 1));
    EXPECT_EQ(storage->positionToBigSegment(CVector3(-0.1f, 0, 256.0f)), CIVector2(-1, 1));
    // The result counts in steps of a big segment: z 255.9 is voxel 1023, which gives 0 here,
    // whereas steps of 128 voxels would give 7.
    EXPECT_EQ(storage->positionToColumn(CVector3(-0.1f, 0, 255.9f)), CIVector2(-1, 0));
    const CIntBox segment = storage->getBigSegmentBox(CIVector2(-1, 2));
    EXPECT_EQ(segment.m_min, CIVector3(-1024, 0, 2048));
    EXPECT_EQ(segment.m_max, CIVector3(0, 1024, 3072));
    EXPECT_EQ(storage->getBigSegmentRangeBox(SBigSegmentRange{-1, 0, 1, 2}).m_max, CIVector3(1024, 1024, 2048));
    // Big segment 1 ends at voxel 2048 in x, and 2048 * 0.25 = 512. Its height of 1024 voxels is
    // 256 world units.
    EXPECT_EQ(storage->getBigSegmentWorldBox(CIVector2(1, 0)).m_max, CVector3(512, 256, 256));
    // Column boxes count x and z in columns of 128 voxels, so big segment -1 starts at column -8
    // and big segment 1 at column 8.
    EXPECT_EQ(storage->getBigSegmentColumnBox(CIVector2(-1, 1)).m_min, CIVector3(-8, 0, 8));
    EXPECT_EQ(storage->getWorldColumnBox().m_max, CIVector3(16, 1024, 16));
    EXPECT_EQ(storage->getLoadedVoxelBox().m_min, CIVector3(-2048, 0, -2048));
    EXPECT_EQ(storage->getWorldVoxelHeight(), 1024);
    EXPECT_EQ(storage->getBigSegmentEdge(), 1024);
}

TEST(VoxelCoordinates, TheInterfaceAloneAnswersZeroConversions)
{
    // The interface's own versions, called past the storage's.
    rememberMainThread();
    // Declared before the storage so that it is destroyed after it, since the storage was given
    // its address.
    CWorldControllerStandIn controller;
    qel_refptr<CVoxelStorage> s(new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &controller));
    CVoxelStorage* base = s.get();
    // The qualified name switches off virtual dispatch. A plain base->getBlockBox would reach the
    // storage's override and give a real box.
    EXPECT_EQ(base->CVoxelStorage::getBlockBox(CIVector3(3, 3, 3)).m_max, CIVector3(0, 0, 0));
    EXPECT_EQ(base->CVoxelStorage::positionToVoxel(CVector3(9, 9, 9)), CIVector3(0, 0, 0));
    EXPECT_EQ(base->CVoxelStorage::boxToBigSegmentRange(CIntBox(0, 0, 0, 5000, 5, 5000)), SBigSegmentRange());
}

TEST_F(VoxelStorageTest, ReadsAboveBelowAndOutsideTheLoadedWorldAreDefined)
{
    // One loaded big segment gives the three heights to compare: y 1024 is just above the world
    // and reads the zero cell, y -1 is below it and reads type 7, and y 0 reads type 7 because the
    // new segment holds it.
    storage->createBigSegment(CIVector2(0, 0));
    EXPECT_EQ(storage->getData(CIVector3(5, 1024, 5)), TOstrelData());
    EXPECT_EQ(storage->getData(CIVector3(5, -1, 5)), kBelow);
    EXPECT_EQ(storage->getData(CIVector3(5, 0, 5)), kBelow);
    // Not loaded, or outside the grid: the zero cell and the default record.
    SPropertyRecord record;
    // The record and the value start with non-zero contents, so the checks show that the lookup
    // overwrites both for a voxel that is not loaded and does not leave the caller's old data in
    // place.
    record.m_updateFlags0 = 77;
    TOstrelData value(9, 9, 9);
    root()->lookupVoxel(CIVector3(-5, 3, 5), &value, &record, 1);
    EXPECT_EQ(value, TOstrelData());
    EXPECT_EQ(record.m_updateFlags0, 0);
    EXPECT_FLOAT_EQ(record.m_density, kNoDensity);
    EXPECT_EQ(storage->getData(CIVector3(900000, 3, 5)), TOstrelData());
    // Setting flags where no big segment is loaded has to be harmless. There is no result to
    // compare; the call only has to return.
    root()->setVoxelFlags(CIVector3(-5, 3, 5), 1, 0x10, true);
    // Above the world the record is all zero, density included.
    root()->lookupVoxel(CIVector3(5, 2000, 5), &value, &record, 1);
    // This is the one difference between the two missing cases: an unloaded voxel gets kNoDensity,
    // a voxel above the world gets density 0.
    EXPECT_EQ(record.m_density, 0.0f);
}

TEST_F(VoxelStorageTest, ColumnRecordsAndListsUseLocalColumnsOfTheBigSegment)
{
    storage->createBigSegment(CIVector2(-1, 0));
    CVoxelColumnRecord* record = storage->getSegmentData(CIVector2(-1, 0));
    ASSERT_NE(record, nullptr);
    // Big segment -1 holds the columns -8 to -1, so world column -1 is local column 7. The record
    // itself answers with the world column, not with the local one.
    EXPECT_EQ(record, root()->getBigSegment(CIVector2(-1, 0))->getColumn(7, 0));
    EXPECT_EQ(record->getColumn(), CIVector2(-1, 0));
    EXPECT_EQ(record->getBigSegment(), CIVector2(-1, 0));
    // Column -9 belongs to big segment -2, which was not created, so the answer is null. The same
    // holds below for the height segment at column 0, while y index 16 is null because only 0 to
    // 15 exist in a height of 1024.
    EXPECT_EQ(storage->getSegmentData(CIVector2(-9, 0)), nullptr);
    EXPECT_NE(storage->getHeightSegment(CIVector3(-8, 15, 7)), nullptr);
    EXPECT_EQ(storage->getHeightSegment(CIVector3(-8, 16, 7)), nullptr);
    EXPECT_EQ(storage->getHeightSegment(CIVector3(0, 0, 0)), nullptr);

    std::vector<CIVector2> columns;
    storage->listColumns(CIVector2(1, -1), columns);
    // 8 x 8 columns with x running fastest: entry 7 is still in the first row at (15, -8), and
    // entry 8 starts the next row at (8, -7). Big segment (1, -1) begins at column (8, -8).
    ASSERT_EQ(columns.size(), 64u);
    EXPECT_EQ(columns[0], CIVector2(8, -8));
    EXPECT_EQ(columns[1], CIVector2(9, -8));
    EXPECT_EQ(columns[7], CIVector2(15, -8));
    EXPECT_EQ(columns[8], CIVector2(8, -7));
}

TEST_F(VoxelStorageTest, NeighbourhoodIsIdleOnlyWhenAllNineBigSegmentsAreLoadedAndIdle)
{
    storage->createBigSegment(CIVector2(0, 0));
    // The neighbourhood is the 3 x 3 columns around the given one. Columns 2 to 4 all fall into
    // big segment (0, 0), so a single loaded segment is enough here.
    EXPECT_TRUE(storage->isNeighbourhoodIdle(CIVector2(3, 3)));
    EXPECT_FALSE(storage->isNeighbourhoodIdle(CIVector2(0, 3))); // column -1 lies in (-1, 0)
    // The loading mark belongs to the whole big segment, reached here through one of its columns.
    // Setting it therefore makes columns busy that have nothing else to do with column (4, 4).
    storage->getBigSegmentDataAtColumn(CIVector2(4, 4))->loading = 1;
    EXPECT_FALSE(storage->isNeighbourhoodIdle(CIVector2(3, 3)));
}

TEST_F(VoxelStorageTest, ABigSegmentGoesStaleSixtySecondsAfterItsLastUse)
{
    storage->createBigSegment(CIVector2(0, 0));
    TBigSegmentState* state = storage->getBigSegmentData(CIVector2(0, 0));
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->isStale()); // made just now
    // The time is passed in, so the limit can be checked without waiting. Exactly 60 seconds later
    // the segment still counts as used; only more than 60 makes it stale.
    state->touch(1000.0);
    EXPECT_FALSE(state->isStale(1060.0));
    EXPECT_TRUE(state->isStale(1060.5));
    state->touch();
    EXPECT_FALSE(state->isStale());
    EXPECT_TRUE(state->isStale(state->createdAt + 61.0));
}

TEST_F(VoxelStorageTest, ElectronicsTicksFollowEveryStrictlyExceededHundredth)
{
    CGlobalVoxelElectronic* e = controller.m_electronics;
    ASSERT_NE(e, nullptr);
    // A step is taken only when the gathered time exceeds 0.01, so exactly 0.01 runs none. The
    // rest is kept, and with 0.0001 more the sum of 0.0101 gives the first step.
    storage->update(0.01);
    EXPECT_EQ(e->getCircuit()->getTime(), 0);
    storage->update(0.0001);
    EXPECT_EQ(e->getCircuit()->getTime(), 1);

    // 0.035 s: three steps, 0.005 s kept.
    storage = nullptr;
    // The old storage has to go first because a second world beside a living one is refused. The
    // electronics is then asked from the controller again. A time of 3, not 4, shows that the new
    // circuit starts from zero and the step taken above is gone.
    storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &controller);
    storage->update(0.035);
    EXPECT_EQ(controller.m_electronics->getCircuit()->getTime(), 3);
    EXPECT_NEAR(storage->getRoot()->getElectronicsTime(), 0.005, 1e-9);
}

TEST_F(VoxelStorageTest, ADefaultClockTogglesEveryHalfSecondAtAnyFrameLength)
{
    storage->createBigSegment(CIVector2(0, 0));
    // One frame is shorter than the 0.01 s step and one longer, so some frames run no step and
    // others run several. The toggles must keep the same distance in both cases.
    for (double frame : {0.007, 0.033}) {
        CGlobalVoxelElectronic* e = controller.m_electronics;
        const CIVector3 at(frame < 0.01 ? 1 : 2, 0, 0);
        auto* clock = static_cast<QelClock*>(e->addNode(at, kWireNodeClock)->getLogicObject());
        // The circuit's time keeps running across the two rounds, so the second round has to
        // measure from its own start.
        const int start = e->getCircuit()->getTime();
        bool last = clock->getOutput();
        std::vector<double> toggles;
        double t = 0.0;
        // 2.6 s leaves room for five half seconds, and at least four toggles are asked for. A
        // toggle is noted with t before the frame is added; that shift is the same for all of them
        // and drops out of the differences. After the loop t is the full time handed to update.
        for (; t < 2.6; t += frame) {
            storage->update(frame);
            if (clock->getOutput() != last) {
                last = clock->getOutput();
                toggles.push_back(t);
            }
        }
        ASSERT_GE(toggles.size(), 4u) << frame;
        for (size_t i = 1; i < toggles.size(); ++i)
            EXPECT_NEAR(toggles[i] - toggles[i - 1], 0.5, frame + 0.011) << frame;
        // The tolerance is one frame, because a change is seen only at a frame's end, plus a
        // little over one step for time still waiting in the remainder.
        EXPECT_NEAR((e->getCircuit()->getTime() - start) * 0.01, t, frame + 0.011);
        e->removeNode(at);
    }
}

TEST_F(VoxelStorageTest, SegmentStreamsCarryWiresAndRefusedOnesLeaveNone)
{
    storage->createBigSegment(CIVector2(0, 0));
    storage->createBigSegment(CIVector2(-1, 0));
    CGlobalVoxelElectronic* e = controller.m_electronics;
    // The two wires meet at x 0, the border between the big segments (-1, 0) and (0, 0). Each
    // segment holds its own block, and the connection across the border is what must come back
    // after a reload.
    e->addWire(CIntBox(-6, 0, 0, 0, 1, 1), CIVector3(0, -1, 0), 0, 0);
    e->addWire(CIntBox(0, 0, 0, 6, 1, 1), CIVector3(0, -1, 0), 0, 0);
    e->addNode(CIVector3(7, 0, 0), kWireNodeLamp);
    qel_refptr<CMemoryStream> bytes(new CMemoryStream(true, 1 << 16));
    ASSERT_EQ(storage->writeSegment(CIVector2(0, 0), bytes.get()), 0);
    // Removing the segment takes its wire and its lamp out of the shared network. The one block
    // left is the wire in big segment (-1, 0).
    storage->removeBigSegment(CIVector2(0, 0));
    EXPECT_EQ(e->getBlockCount(), 1);
    EXPECT_EQ(e->getNode(CIVector3(7, 0, 0)), nullptr);

    // Cut inside the octree: refused after the circuits were read.
    const std::string whole(reinterpret_cast<const char*>(bytes->getData()), size_t(bytes->getLength()));
    // Losing only the last 8 bytes leaves the circuits readable, so by the time the read fails
    // they have already been handled. The counts after it show that none of them remains in the
    // network.
    std::string cut = whole.substr(0, whole.size() - 8);
    qel_refptr<CMemoryStream> part(new CMemoryStream(cut.data(), int(cut.size()), false));
    EXPECT_NE(storage->readSegment(CIVector2(0, 0), part.get()), 0);
    EXPECT_EQ(e->getBlockCount(), 1);
    EXPECT_EQ(e->getNode(CIVector3(7, 0, 0)), nullptr);

    std::string copy = whole;
    qel_refptr<CMemoryStream> in(new CMemoryStream(copy.data(), int(copy.size()), false));
    ASSERT_EQ(storage->readSegment(CIVector2(0, 0), in.get()), 0);
    EXPECT_EQ(e->getBlockCount(), 2);
    EXPECT_NE(e->getNode(CIVector3(7, 0, 0)), nullptr);
    // The whole stream restores the lamp, the wire and the second block.
    EXPECT_TRUE(e->hasWire(CIVector3(3, 0, 0), true));
    std::vector<CWireBlock*> a, b;
    e->collectBlocks(CIntBox(-1, 0, 0, 0, 1, 1), a);
    e->collectBlocks(CIntBox(0, 0, 0, 1, 1, 1), b);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    // Equal islands mean the restored wire was joined again with the one that stayed loaded across
    // the border. Restoring the blocks alone would leave two separate networks.
    EXPECT_EQ(a[0]->m_island, b[0]->m_island);
    EXPECT_EQ(e->getLocals().size(), 2u);
}

TEST_F(VoxelStorageTest, OtherWorldHeightsAreRefusedWithAMessage)
{
    // The fixture's world is dropped first, so the refusal can come only from the height and not
    // from a second world being open.
    storage = nullptr;
    testsupport::LogCapture log;
    qel_refptr<COzeVoxelStorage> tall(new COzeVoxelStorage(CIVector3(16, 2048, 16), nullptr, 0.25f, &controller));
    EXPECT_FALSE(tall->isValid());
    EXPECT_TRUE(log.contains("2048"));
    // A refused storage still exists as an object, and its methods have to cope: creating does
    // nothing, reading gives the zero cell, and loading answers with an error even though the
    // stream is null.
    tall->createBigSegment(CIVector2(0, 0));
    EXPECT_FALSE(tall->hasBigSegment(CIVector2(0, 0)));
    EXPECT_EQ(tall->getData(CIVector3(0, 5, 0)), TOstrelData());
    EXPECT_EQ(tall->readSegment(CIVector2(0, 0), nullptr), kVoxelStreamMalformed);
}

TEST_F(VoxelStorageTest, OneVoxelWorldAtATime)
{
    testsupport::LogCapture log;
    qel_refptr<COzeVoxelStorage> second(new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &controller));
    EXPECT_FALSE(second->isValid());
    EXPECT_EQ(log.lines.size(), 1u);
    // Destroying the refused storage must not clear the current root, which still belongs to the
    // first one. The log holds a single line for the refusal.
    second = nullptr;
    EXPECT_EQ(COzeRootNodeBase::current(), root());
}

// --- root and big segments

TEST_F(VoxelStorageTest, DefaultWorldHasAFiveByFiveGridWithBothEnds)
{
    // 16 columns are 2 big segments to each side of zero. The grid takes in both ends, -2 to 2,
    // which makes 5 and not 4. In voxels that is -2048 up to 3072, the end of big segment 2.
    EXPECT_EQ(root()->getGridWidth(), 5);
    EXPECT_EQ(root()->getGridDepth(), 5);
    EXPECT_EQ(root()->getGridOrigin(), CIVector2(-2, -2));
    EXPECT_EQ(root()->getRootBox().m_min, CIVector3(-2048, 0, -2048));
    EXPECT_EQ(root()->getRootBox().m_max, CIVector3(3072, 1024, 3072));
    EXPECT_EQ(root()->getDepth(), 10);
    EXPECT_EQ(storage->getBigSegmentRange(), (SBigSegmentRange{-2, -2, 3, 3}));
    EXPECT_EQ(COzeRootNodeBase::current(), root());

    // Each side is cut on its own. The z range of 0 to 10 lies within the root box and stays as it
    // is, while x and y are cut to the root's limits.
    CIntBox clamped(-5000, -3, 0, 5000, 5000, 10);
    root()->clampToRootBox(clamped);
    EXPECT_EQ(clamped.m_min, CIVector3(-2048, 0, 0));
    EXPECT_EQ(clamped.m_max, CIVector3(3072, 1024, 10));
}

TEST_F(VoxelStorageTest, BigSegmentsAreCreatedListedAndRemoved)
{
    for (CIVector2 i : {CIVector2(1, 0), CIVector2(-1, 2), CIVector2(-1, -1)})
        storage->createBigSegment(i);
    std::vector<CIVector2> list;
    storage->listBigSegments(list);
    // The list comes out ordered by x and then by the second index, whatever the order of
    // creation; the segments were made starting with (1, 0) on purpose.
    EXPECT_EQ(list, (std::vector<CIVector2>{CIVector2(-1, -1), CIVector2(-1, 2), CIVector2(1, 0)}));

    COzeBigSegment* segment = root()->getBigSegment(CIVector2(1, 0));
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->m_state.fresh, 1);
    EXPECT_EQ(segment->m_state.index, CIVector2(1, 0));
    // Local column (2, 5) of big segment (1, 0) is world column (8 + 2, 0 + 5).
    EXPECT_EQ(segment->getColumn(2, 5)->getColumn(), CIVector2(10, 5));
    EXPECT_NE(segment->m_electronics.get(), nullptr);
    for (CIVector3 v : {CIVector3(1024, 0, 0), CIVector3(2047, 1023, 1023), CIVector3(1500, 512, 7)})
        EXPECT_EQ(storage->getData(v), kBelow);
    EXPECT_EQ(segment->m_octree->m_parent, root());

    // Outside the grid, or never created: nothing changes.
    storage->createBigSegment(CIVector2(3, 0));
    storage->removeBigSegment(CIVector2(0, 0));
    storage->removeBigSegment(CIVector2(-9, 0));
    storage->listBigSegments(list);
    EXPECT_EQ(list.size(), 3u);

    auto* local = static_cast<CLocalVoxelElectronic*>(segment->m_electronics.get());
    // The second reference keeps the local electronics alive past the removal, so that getNetwork
    // can still be asked. A null network shows that the removal detached it and left no pointer
    // into the shared one. The raw segment pointer must not be used after this point.
    qel_refptr<CVoxelLocalElectronics> holdLocal(local);
    storage->removeBigSegment(CIVector2(1, 0));
    EXPECT_EQ(local->getNetwork(), nullptr);
    EXPECT_FALSE(storage->hasBigSegment(CIVector2(1, 0)));
    EXPECT_EQ(storage->getBigSegmentData(CIVector2(1, 0)), nullptr);
    storage->listBigSegments(list);
    EXPECT_EQ(list, (std::vector<CIVector2>{CIVector2(-1, -1), CIVector2(-1, 2)}));

    // Three minus one segments exist already. The count of 25, the full 5 x 5 grid, shows that
    // creating all of them fills the gaps without listing any twice.
    storage->createAllBigSegments();
    storage->listBigSegments(list);
    EXPECT_EQ(list.size(), 25u);
    EXPECT_TRUE(storage->getFarDataEntry(CIVector2(2, 2))->m_infoLoaded);
}

TEST_F(VoxelStorageTest, ARemovedBigSegmentsTopNodeCannotReplaceItsSuccessor)
{
    // A paused walk still holds the old top node.
    storage->createBigSegment(CIVector2(0, 0));
    qel_refptr<COzeOctreeNode> held(root()->getBigSegment(CIVector2(0, 0))->m_octree.get());
    storage->removeBigSegment(CIVector2(0, 0));
    // Removal cuts the node's links upward even though somebody still holds it. This is what makes
    // the split further down harmless.
    EXPECT_EQ(held->m_parent, nullptr);
    EXPECT_EQ(held->m_indexInParent, -1);

    storage->createBigSegment(CIVector2(0, 0));
    COzeOctreeNode* successor = root()->getBigSegment(CIVector2(0, 0))->m_octree.get();
    auto* old = static_cast<COzeSingleNode*>(held.get());
    // Splitting a leaf puts an inner node in the leaf's place under its parent. Were the old node
    // still linked to the root, the split would overwrite the successor's slot, and reads would
    // then give type 3.
    old->m_value = TOstrelData(3, 0, 0);
    qel_refptr<COzeInnerNode> finer = old->split();
    EXPECT_EQ(root()->getBigSegment(CIVector2(0, 0))->m_octree.get(), successor);
    EXPECT_EQ(storage->getData(CIVector3(1, 1, 1)), kBelow);

    // The root's destruction detaches top nodes as well, and a big segment
    // held elsewhere outlives it.
    qel_refptr<COzeOctreeNode> last(successor);
    // With the segment held past the storage's end, its m_root has to be null, so that releasing
    // it later does not reach for a root that no longer exists.
    qel_refptr<COzeBigSegment> segment(root()->getBigSegment(CIVector2(0, 0)));
    storage = nullptr;
    EXPECT_EQ(last->m_parent, nullptr);
    EXPECT_EQ(segment->m_root, nullptr);
    segment = nullptr;
    EXPECT_EQ(COzeRootNodeBase::current(), nullptr);
}

TEST_F(VoxelStorageTest, TheLeafCacheAnswersRepeatedLookupsAndForgetsDestroyedLeaves)
{
    storage->createBigSegment(CIVector2(0, 0));
    // The first read goes down the tree and leaves its leaf in the cache. The new segment is one
    // uniform leaf, so (900, 500, 10) lies in it too and needs no second descent.
    storage->getData(CIVector3(3, 3, 3));
    const int64_t descents = root()->getDescentCount();
    EXPECT_EQ(storage->getData(CIVector3(900, 500, 10)), kBelow);
    EXPECT_EQ(root()->getDescentCount(), descents);
    ASSERT_NE(root()->getCachedLeaf(), nullptr);

    storage->removeBigSegment(CIVector2(0, 0));
    // The cache does not keep the leaf alive, so destroying the leaf must clear the entry, else
    // the next read would follow a dangling pointer.
    EXPECT_EQ(root()->getCachedLeaf(), nullptr);

    // Property records above edge 8 bypass the cache.
    storage->createBigSegment(CIVector2(0, 0));
    storage->getData(CIVector3(3, 3, 3));
    SPropertyRecord record;
    const int64_t before = root()->getDescentCount();
    // The voxel's leaf has just been cached, so an ordinary read would not descend. Asking for the
    // record at edge 16 costs exactly one descent.
    root()->lookupVoxel(CIVector3(3, 3, 3), nullptr, &record, 16);
    EXPECT_EQ(root()->getDescentCount(), before + 1);
}

TEST_F(VoxelStorageTest, RecentLeavesAnswerWithoutDescentUntilTheTreeChanges)
{
    storage->createBigSegment(CIVector2(0, 0));
    // Eight neighbouring cubes of edge 8 with the values 10 to 17, each a leaf of its own. That is
    // more than a cache of a single leaf could answer.
    for (int i = 0; i < 8; ++i)
        storage->setSingleData(CIntBox(i * 8, 0, 0, i * 8 + 8, 8, 8), TOstrelData(10 + i, 0, 0));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(storage->getData(CIVector3(i * 8 + 1, 1, 1)), TOstrelData(10 + i, 0, 0));
    int64_t descents = root()->getDescentCount();
    // The order is reversed and other voxels of the same cubes are read, so the answers cannot
    // come from the last leaf alone or from remembered single voxels.
    for (int i = 7; i >= 0; --i)
        EXPECT_EQ(storage->getData(CIVector3(i * 8 + 2, 3, 4)), TOstrelData(10 + i, 0, 0));
    EXPECT_EQ(root()->getDescentCount(), descents);

    // A value written in place is read from the leaf itself.
    storage->setSingleData(CIntBox(16, 0, 0, 24, 8, 8), TOstrelData(99, 0, 0));
    EXPECT_EQ(storage->getData(CIVector3(17, 1, 1)), TOstrelData(99, 0, 0));
    // A write that reshapes the tree sends the next reads down it again.
    storage->setData(CIVector3(41, 2, 2), TOstrelData(5, 0, 0), false, true);
    descents = root()->getDescentCount();
    EXPECT_EQ(storage->getData(CIVector3(41, 2, 2)), TOstrelData(5, 0, 0));
    EXPECT_EQ(storage->getData(CIVector3(41, 2, 3)), TOstrelData(15, 0, 0));
    EXPECT_EQ(storage->getData(CIVector3(1, 1, 1)), TOstrelData(10, 0, 0));
    EXPECT_GT(root()->getDescentCount(), descents);
}

TEST_F(VoxelStorageTest, ALeafReplacedWhileHeldIsNotAnsweredFromTheCache)
{
    // A walk paused between slices holds the nodes it stands on, so a leaf
    // may outlive its place in the tree; the lookup cache must not answer
    // from it once a write has replaced it.
    storage->createBigSegment(CIVector2(0, 0));
    EXPECT_EQ(storage->getData(CIVector3(3, 3, 3)), kBelow);
    // Holding the leaf stops its destruction, which would otherwise clear the cache entry. The
    // entry has to be dropped because the leaf was replaced, and the null parent shows that it
    // left the tree.
    qel_refptr<COzeLeafNode> held(root()->getCachedLeaf());
    ASSERT_NE(held, nullptr);
    storage->setData(CIVector3(3, 3, 3), TOstrelData(2, 0, 0), false, true);
    EXPECT_EQ(held->m_parent, nullptr);
    EXPECT_EQ(storage->getData(CIVector3(3, 3, 3)), TOstrelData(2, 0, 0));
    EXPECT_EQ(storage->getData(CIVector3(3, 4, 3)), kBelow);
}

// The uniformity look-up asked from a leaf near the voxel (the recalculation
// asks it of the cubes around a single leaf's) gives what the descent from
// the top gives: leaves of several edges and values across two big
// segments, voxels around each leaf at several levels, in and beyond the
// big segments.
TEST_F(VoxelStorageTest, UniformRegionNearALeafAnswersAsFromTheTop)
{
    storage->createBigSegment(CIVector2(0, 0));
    storage->createBigSegment(CIVector2(1, 0));
    // Only the random numbers are used here. The one-voxel area is never read or written.
    FlatReference draw(CIntBox(0, 0, 0, 1, 1, 1), 91);
    const TOstrelData values[3] = {TOstrelData(3, 0, 0), TOstrelData(4, 1, 0), kBelow};
    for (int i = 0; i < 60; ++i) {
        // The start is rounded down to a multiple of the edge. Since 1024 - 64 = 960 is itself a
        // multiple of 32, the boxes are aligned in world coordinates: with edge 32 a draw of 77
        // gives 64, so x is 1024. The range 960 to 1088 straddles the border of the two big
        // segments.
        const int edge = 1 << (1 + draw.next(5)); // 2 to 32
        const CIVector3 at(1024 - 64 + draw.next(128) / edge * edge, draw.next(96) / edge * edge,
                           draw.next(96) / edge * edge);
        storage->setSingleData(CIntBox(at, at.add(CIVector3(edge, edge, edge))), values[draw.next(3)]);
    }
    // Single voxels written on top break some of the uniform cubes. Only the first two values are
    // drawn, so kBelow is not written here.
    for (int i = 0; i < 40; ++i)
        storage->setData(CIVector3(1024 - 64 + draw.next(128), draw.next(96), draw.next(96)), values[draw.next(2)],
                         false, true);
    int compared = 0, uniform = 0;
    for (int i = 0; i < 300; ++i) {
        const CIVector3 p(1024 - 64 + draw.next(128), draw.next(96), draw.next(96));
        // Read for its side effect: it puts the leaf holding p into the cache, and that leaf is
        // the start of the search below. The two assertions make sure it really is p's leaf.
        storage->getData(p);
        COzeLeafNode* leaf = root()->getCachedLeaf();
        ASSERT_NE(leaf, nullptr);
        const CIntBox leafBox = leaf->cube();
        ASSERT_TRUE(leafBox.contains(p));
        for (int level : {2, 4, 8, 16}) {
            // Offsets of -40 to 40 move the asked voxel out of the leaf, often into another big
            // segment and sometimes below y 0 or to negative z, where nothing is loaded. The
            // search from the leaf must agree with the one from the top there as well.
            const CIVector3 v(p.x + draw.next(81) - 40, p.y + draw.next(81) - 40, p.z + draw.next(81) - 40);
            for (const TOstrelData& value : values) {
                const bool top = root()->isUniformRegion(v, level, value);
                ASSERT_EQ(root()->isUniformRegionNear(leaf, leafBox, v, level, value), top)
                    << v.x << " " << v.y << " " << v.z << " level " << level << " leaf edge " << leafBox.width();
                ++compared;
                uniform += top ? 1 : 0;
            }
        }
    }
    // Both answers occur.
    EXPECT_GT(uniform, compared / 10);
    EXPECT_LT(uniform, compared - compared / 10);
}

// Reads that go on from the leaf read last (up a column cube by cube, to a
// neighbour, across the big segments' border, far away) answer what was
// written and leave the voxel's leaf cached, as reads from the top do:
// single leaves of several edges and full leaves across two big segments.
TEST_F(VoxelStorageTest, ReadsNearTheLastLeafAnswerWhatWasWritten)
{
    storage->createBigSegment(CIVector2(0, 0));
    storage->createBigSegment(CIVector2(1, 0));
    const CIntBox area(1024 - 48, 0, 0, 1024 + 48, 64, 48);
    FlatReference ref(area, 77);
    for (int i = 0; i < 30; ++i) {
        // The start is a multiple of the edge counted from 976, not from 0. A box of edge 32 at
        // 976 is therefore not one cube of the octree, and the write has to be spread over several
        // leaves.
        const int edge = 8 << ref.next(3); // 8 to 32
        const CIVector3 at(area.m_min.x + ref.next(area.width()) / edge * edge, ref.next(64) / edge * edge,
                           ref.next(48) / edge * edge);
        const CIntBox cube(at, at.add(CIVector3(edge, edge, edge)));
        // The box may stick out of the area: with edge 32 and z 32 it would end at 64, while the
        // area ends at 48. The reference has no range check, so the cut must come before both the
        // write and the loop below.
        const CIntBox inside(cube.m_min, CIVector3(std::min(cube.m_max.x, area.m_max.x),
                                                   std::min(cube.m_max.y, area.m_max.y),
                                                   std::min(cube.m_max.z, area.m_max.z)));
        const TOstrelData value(uint32_t(4 + ref.next(3)), uint32_t(i), 0);
        storage->setSingleData(inside, value);
        for (int z = inside.m_min.z; z < inside.m_max.z; ++z)
            for (int y = inside.m_min.y; y < inside.m_max.y; ++y)
                for (int x = inside.m_min.x; x < inside.m_max.x; ++x)
                    ref.at(CIVector3(x, y, z)) = value;
        // Every third round also writes a box of mixed cells, which uniform leaves cannot hold.
        // The values carry 100 + i, so they are not confused with those of the uniform writes.
        if (i % 3 == 0) {
            const CIVector3 a(area.m_min.x + ref.next(area.width() - 1), ref.next(63), ref.next(47));
            const CIntBox b(a, CIVector3(std::min(a.x + 1 + ref.next(20), area.m_max.x), std::min(a.y + 1 + ref.next(20), 64),
                                         std::min(a.z + 1 + ref.next(20), 48)));
            auto k = ref.filledBox(b, uint32_t(100 + i));
            storage->setVoxelArray(b, CIVector3(0, 0, 0), k.get(), false, false, true, CIntBox(), 0, false, nullptr);
        }
    }
    drainBackground();
    int wrong = 0, uncached = 0, reads = 0;
    // Both faults are counted rather than asserted one by one, so a broken cache gives one line
    // each and not hundreds. The cached leaf is checked after the read, because the next read
    // starts from it.
    const auto read = [&](const CIVector3& p) {
        wrong += root()->getVoxelNear(p) != ref.at(p);
        const COzeLeafNode* leaf = root()->getCachedLeaf();
        uncached += !leaf || !leaf->cube().contains(p);
        ++reads;
    };
    for (int column = 0; column < 40; ++column) {
        const int x = area.m_min.x + ref.next(area.width()), z = ref.next(48);
        // Steps of 8 visit one voxel in each cube of the column. That is 8 reads, and with the two
        // after the loop 10 per column, so 40 columns give 400 reads, above the 300 asked for at
        // the end.
        for (int y = ref.next(8); y < 64; y += 8)
            read(CIVector3(x, y, z));
        // A neighbour cube, and one anywhere.
        read(CIVector3(std::min(x + 8, area.m_max.x - 1), ref.next(64), z));
        read(CIVector3(area.m_min.x + ref.next(area.width()), ref.next(64), ref.next(48)));
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(uncached, 0);
    EXPECT_GT(reads, 300);
}

// A mesh block's run reads its voxels and one beyond on every side, 18 x 10
// x 18 blocks of 8: the leaf slots hold them all, so a second pass over
// them descends nowhere, and every read, the columns just before and after
// the block among them, answers what was written. A write after the reads
// (into a uniform leaf and into a mixed one, at both outer columns) is seen
// by the next read.
TEST_F(VoxelStorageTest, LeafSlotsHoldAMeshBlocksRunAndSeeLaterWrites)
{
    storage->createBigSegment(CIVector2(0, 0));
    // Block (1, 1, 1) covers 128 to 256 in x and z and 64 to 128 in y. With one voxel added on
    // each side, the run is 127 to 257 and 63 to 129.
    const CIntBox block = storage->getBlockBox(CIVector3(1, 1, 1));
    const CIntBox run(block.m_min.sub(CIVector3(1, 1, 1)), block.m_max.add(CIVector3(1, 1, 1)));
    FlatReference ref(run, 5);
    auto k = box(run);
    for (int z = run.m_min.z; z < run.m_max.z; ++z)
        for (int y = run.m_min.y; y < run.m_max.y; ++y)
            for (int x = run.m_min.x; x < run.m_max.x; ++x) {
                // Uniform blocks of 8 and, every third one, a mixed block.
                const int b = (x >> 3) + (y >> 3) * 7 + (z >> 3) * 13;
                // b numbers the blocks of 8. When it divides by 3, each cell draws its own type
                // from 1 to 3, which makes the block mixed; otherwise the whole block has type 2
                // or 3. The second value is b itself, so a read answered from the wrong block is
                // noticed even if the type agrees.
                const TOstrelData v(uint32_t(1 + (b % 3 == 0 ? ref.next(3) : b % 3)), uint32_t(b), 0);
                k->setData(CIVector3(x, y, z), v);
                ref.at(CIVector3(x, y, z)) = v;
            }
    storage->setVoxelArray(run, CIVector3(0, 0, 0), k.get(), false, false, true, CIntBox(), 0, false, nullptr);
    drainBackground();
    // One voxel of every block the run meets: the outer voxels and one
    // inside each block of 8, in the mesher's order (up each column).
    const auto places = [](int low, int high) {
        std::vector<int> at{low};
        for (int v = low + 1; v + 1 < high; v += 8)
            at.push_back(v + 3);
        at.push_back(high - 1);
        return at;
    };
    const std::vector<int> xs = places(run.m_min.x, run.m_max.x), ys = places(run.m_min.y, run.m_max.y);
    ASSERT_EQ(xs.size(), 18u);
    ASSERT_EQ(ys.size(), 10u);
    const auto pass = [&] {
        int wrong = 0;
        // The list for x also serves for z, since the run has the same range in both. One pass
        // makes 18 * 18 * 10 = 3240 reads.
        for (int z : xs)
            for (int x : xs)
                for (int y : ys)
                    wrong += root()->getVoxelNear(CIVector3(x, y, z)) != ref.at(CIVector3(x, y, z));
        return wrong;
    };
    EXPECT_EQ(pass(), 0);
    // Taken after the first pass, which had to descend to fill the slots. If two of the run's
    // blocks shared a slot and pushed each other out, the second pass would raise the count.
    const int64_t descents = root()->getDescentCount();
    EXPECT_EQ(pass(), 0);
    EXPECT_EQ(root()->getDescentCount(), descents);

    // Writes at the outer columns, into a uniform block and a mixed one.
    for (const CIVector3& p : {CIVector3(run.m_min.x, ys[1], xs[1]), CIVector3(run.m_max.x - 1, ys[2], xs[3]),
                               CIVector3(xs[2], ys[3], run.m_max.z - 1), CIVector3(xs[4], ys[4], run.m_min.z)}) {
        const TOstrelData before = ref.at(p);
        // No cell of the run has this value: type 9 is not used above, and the largest block
        // number is 32 + 16 * 7 + 32 * 13 = 560, below 1000. A stale slot can thus not give the
        // right answer by chance.
        const TOstrelData value(9, before.m_data[1] + 1000, 0);
        storage->setSingleData(CIntBox(p, p.add(CIVector3(1, 1, 1))), value);
        drainBackground();
        ref.at(p) = value;
        EXPECT_EQ(root()->getVoxelNear(p), value);
        // A full pass after each write also shows that the other cells of the split block kept
        // their values.
        EXPECT_EQ(pass(), 0);
    }
}

TEST_F(VoxelStorageTest, UniformRegionsAndVoxelFlags)
{
    storage->createBigSegment(CIVector2(0, 0));
    // A region that still holds type 7 counts as uniform for the asked value, although that value
    // is 3. Once the box holds type 3, only 3 is accepted and 4 is refused. A voxel outside the
    // loaded segments gives false.
    EXPECT_TRUE(root()->isUniformRegion(CIVector3(5, 5, 5), 8, TOstrelData(3, 0, 0))); // stored type 7
    storage->setSingleData(CIntBox(0, 0, 0, 16, 16, 16), TOstrelData(3, 0, 0));
    EXPECT_TRUE(root()->isUniformRegion(CIVector3(5, 5, 5), 16, TOstrelData(3, 0, 0)));
    EXPECT_FALSE(root()->isUniformRegion(CIVector3(5, 5, 5), 16, TOstrelData(4, 0, 0)));
    EXPECT_FALSE(root()->isUniformRegion(CIVector3(-5, 5, 5), 16, TOstrelData(4, 0, 0)));

    root()->setVoxelFlags(CIVector3(5, 5, 5), 1, 0x40, true);
    SPropertyRecord record;
    root()->lookupVoxel(CIVector3(5, 5, 5), nullptr, &record, 1);
    // Only the bit that was set is compared, as the record may carry others.
    EXPECT_EQ(record.m_updateFlags0 & 0x40, 0x40);
}

TEST_F(VoxelStorageTest, LocksCountSharedVolumeThenTheElectronics)
{
    storage->createBigSegment(CIVector2(0, 0));
    int32_t key = -1;
    // Keys count up from 0. Starting at -1 shows that the call really writes the key.
    root()->lockBox(CIntBox(0, 0, 0, 8, 8, 8), true, &key);
    EXPECT_EQ(key, 0);
    drainBackground();
    // Two boxes that only share a face do not conflict, because maxima are exclusive. The third
    // box shares the single voxel (7, 7, 7) with the locked one, and that is enough.
    EXPECT_FALSE(storage->isLocked(CIntBox(8, 0, 0, 16, 8, 8)));
    EXPECT_FALSE(storage->isLocked(CIntBox(0, 8, 0, 8, 9, 8)));
    EXPECT_TRUE(storage->isLocked(CIntBox(7, 7, 7, 16, 16, 16)));

    // Boxes reaching a big segment without its circuits are locked.
    EXPECT_FALSE(storage->isLocked(CIntBox(90, 0, 90, 110, 5, 110)));
    // The x range 1000 to 1030 crosses 1024 into big segment (1, 0), which was not created. No
    // lock was taken there; the missing circuits alone make the box count as locked.
    EXPECT_TRUE(storage->isLocked(CIntBox(1000, 0, 90, 1030, 5, 110)));
}

TEST_F(VoxelStorageTest, FarDataBaseNames)
{
    // The sign of each index is spelled as the letter p or n in front of its absolute value, so -2
    // becomes n2 and the name holds no minus sign. Zero counts as positive.
    EXPECT_EQ(toUtf8(storage->getFarDataEntry(CIVector2(0, 0))->getBaseName()), "world/fardatap0xp0");
    EXPECT_EQ(toUtf8(storage->getFarDataEntry(CIVector2(-2, 2))->getBaseName()), "world/fardatan2xp2");
    EXPECT_EQ(toUtf8(COzeFarData::makeBaseName(CQelString(), CIVector2(-2, 3))), "fardatan2xp3");
    EXPECT_EQ(storage->getFarDataEntry(CIVector2(3, 0)), nullptr);
}

// --- operations

TEST_F(VoxelStorageTest, ReadingABoxFillsBelowAndAboveTheOctree)
{
    storage->createBigSegment(CIVector2(0, 0));
    storage->setSingleData(CIntBox(0, 0, 0, 8, 8, 8), TOstrelData(1, 2, 3));

    auto k = box(CIntBox(0, -4, 0, 2, 4, 2));
    // The box starts 4 voxels below the world. Array rows 0 to 3 are filled with type 7 without
    // any tree cell behind them, and row 4 is world y 0, where the written cube begins.
    EXPECT_NE(storage->getVoxelArray(CIntBox(0, -4, 0, 2, 4, 2), CIVector3(0, 0, 0), k.get(), true, nullptr), nullptr);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(k->m_array.get(1u, unsigned(y), 1u), y < 4 ? kBelow : TOstrelData(1, 2, 3)) << y;

    auto top = box(CIntBox(0, 1020, 0, 1, 1030, 1));
    // The array starts with a foreign value, so the six rows above y 1023 must be cleared by the
    // read and not just skipped. Rows 0 to 3 are y 1020 to 1023 of the new segment.
    top->m_array.fill(TOstrelData(9, 9, 9));
    storage->getVoxelArray(CIntBox(0, 1020, 0, 1, 1030, 1), CIVector3(0, 0, 0), top.get(), true, nullptr);
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(top->m_array.get(0u, unsigned(y), 0u), y < 4 ? kBelow : TOstrelData()) << y;

    // Wholly below 0, or from Hs up: none, and no lock.
    EXPECT_EQ(storage->getVoxelArray(CIntBox(0, -9, 0, 2, -1, 2), CIVector3(), k.get(), false, nullptr), nullptr);
    EXPECT_EQ(storage->getVoxelArray(CIntBox(0, 1024, 0, 2, 1030, 2), CIVector3(), k.get(), false, nullptr), nullptr);
    EXPECT_EQ(storage->setVoxelArray(CIntBox(0, -9, 0, 2, -1, 2), CIVector3(), k.get(), false, true, false,
                                     CIntBox(), 4, false, nullptr),
              nullptr);
    EXPECT_EQ(storage->setVoxelArray(CIntBox(0, 1024, 0, 2, 1030, 2), CIVector3(), k.get(), false, true, false,
                                     CIntBox(), 4, false, nullptr),
              nullptr);
    EXPECT_EQ(root()->getNextLockKey(), 0);
    EXPECT_TRUE(root()->getLockMap().empty());
}

TEST_F(VoxelStorageTest, BoxesThatDoNotFitTheirArrayAreRefused)
{
    storage->createBigSegment(CIVector2(0, 0));
    storage->setSingleData(CIntBox(0, 0, 0, 16, 16, 16), TOstrelData(1, 2, 3));
    const TOstrelData mark(9, 9, 9);
    // The array is 4 x 4 x 4, and a box fits if its place plus its size stays within 4 on each
    // axis. Size 2 at place 2 ends at 4 and fits; at place 3 it would end at 5. The last row has a
    // fitting size, yet it is refused for its coordinates close to the integer limit.
    const struct {
        CIntBox box;
        CIVector3 at;
        bool fits;
    } cases[] = {
        {CIntBox(2, 2, 2, 6, 6, 6), CIVector3(0, 0, 0), true},
        {CIntBox(2, 2, 2, 4, 4, 4), CIVector3(2, 2, 2), true}, // touches the far border
        {CIntBox(0, -2, 0, 4, 2, 4), CIVector3(0, 0, 0), true},  // the part below 0 in the array too
        {CIntBox(1, 1, 1, 1, 1, 1), CIVector3(9, 9, 9), true},   // empty: nothing to place
        {CIntBox(2, 2, 2, 4, 4, 4), CIVector3(3, 0, 0), false},
        {CIntBox(2, 2, 2, 4, 4, 4), CIVector3(0, -1, 0), false},
        {CIntBox(0, 0, 0, 5, 1, 1), CIVector3(0, 0, 0), false},
        {CIntBox(0, -2, 0, 4, 2, 4), CIVector3(0, 1, 0), false},
        {CIntBox(0, 1020, 0, 1, 1030, 1), CIVector3(0, 0, 0), false}, // the zero cells above as well
        {CIntBox(0, 0, 0x7FFFFFF0, 1, 1, 0x7FFFFFF2), CIVector3(0, 0, 0), false},
    };
    for (const auto& c : cases) {
        for (bool write : {false, true}) {
            qel_refptr<Array3DYContainer<TOstrelData>> k = box(CIntBox(0, 0, 0, 4, 4, 4));
            k->m_array.fill(write ? TOstrelData(5, 5, 5) : mark);
            testsupport::LogCapture log;
            qel_refptr<COzeOctreeTraverse> result =
                write ? storage->setVoxelArray(c.box, c.at, k.get(), false, false, true, CIntBox(), 0, false, nullptr)
                      : storage->getVoxelArray(c.box, c.at, k.get(), true, nullptr);
            const std::string what = std::to_string(c.box.m_min.x) + " " + std::to_string(c.box.m_min.y) + " at " +
                                     std::to_string(c.at.x) + " " + std::to_string(c.at.y) + (write ? " set" : " get");
            // The empty box is left out of both branches. For it the call only has to return; what
            // it returns is not fixed here.
            if (c.fits && !(c.box.m_min == c.box.m_max)) {
                EXPECT_NE(result, nullptr) << what;
                EXPECT_TRUE(log.lines.empty()) << what;
                continue;
            }
            if (c.fits)
                continue;
            EXPECT_EQ(result, nullptr) << what;
            EXPECT_EQ(log.lines.size(), 1u) << what;
            int changed = 0;
            // A refused read must not have filled part of the array, and a refused write must not
            // have read margins back into it.
            for (size_t i = 0; i < k->m_array.getCellCount(); ++i)
                changed += k->m_array.getData()[i] != (write ? TOstrelData(5, 5, 5) : mark);
            EXPECT_EQ(changed, 0) << what;
        }
    }
    // Nothing was written by the refused writes; the fitting ones wrote.
    EXPECT_EQ(storage->getData(CIVector3(0, 0, 0)), TOstrelData(5, 5, 5));
    EXPECT_EQ(storage->getData(CIVector3(4, 0, 0)), TOstrelData(1, 2, 3));
    EXPECT_EQ(storage->getData(CIVector3(7, 7, 7)), TOstrelData(1, 2, 3));
    EXPECT_EQ(root()->getNextLockKey(), 0);
}

TEST_F(VoxelStorageTest, DebugPaintSizesItsArrayOnlyWithinTheCellCap)
{
    storage->createBigSegment(CIVector2(0, 0));
    storage->setSingleData(CIntBox(0, 0, 0, 8, 8, 8), TOstrelData(1, 2, 3));
    qel_refptr<Array3DYContainer<TOstrelData>> k = box(CIntBox(5, 5, 5, 6, 6, 6));
    {
        // 400,001 x 401 x 400,001 voxels: refused, the array stays.
        testsupport::LogCapture log;
        // 100000 units / 0.25 = 400000 voxels, and the end voxel is included, hence 400,001. The
        // size has to be checked before the array is touched, so its old size and origin survive
        // the refusal.
        storage->debugPaint(CBox(0.0f, 0.0f, 0.0f, 1.0e5f, 100.0f, 1.0e5f), nullptr, k.get(), 0);
        EXPECT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(k->m_array.size(), CIVector3(1, 1, 1));
        EXPECT_EQ(k->m_origin, CIVector3(5, 5, 5));
    }
    testsupport::LogCapture log;
    storage->debugPaint(CBox(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f), nullptr, k.get(), 0);
    EXPECT_TRUE(log.lines.empty());
    // One unit is 4 voxels, and with the end voxel included that gives 5 on each side. The old
    // array of a single cell was enlarged to match.
    EXPECT_EQ(k->m_array.size(), CIVector3(5, 5, 5));
    EXPECT_EQ(k->m_array.get(4u, 4u, 4u), TOstrelData(1, 2, 3));
}

TEST_F(VoxelStorageTest, WritesMatchAFlatReferenceAcrossLeavesAndBigSegments)
{
    storage->createBigSegment(CIVector2(-1, 0));
    storage->createBigSegment(CIVector2(0, 0));
    const CIntBox area(-20, 0, 0, 20, 40, 30);
    FlatReference ref(area, 12345);
    auto at = [&](const CIVector3& p) -> TOstrelData& { return ref.at(p); };
    auto next = [&](int n) { return ref.next(n); };
    for (int i = 0; i < 40; ++i) {
        const CIVector3 a(area.m_min.x + next(area.width()), next(area.height()), next(30));
        // The end is cut to the area, and since the start lies inside it, the box holds at least
        // one voxel.
        const CIntBox b(a, CIVector3(std::min(a.x + 1 + next(12), area.m_max.x), std::min(a.y + 1 + next(12), 40),
                                     std::min(a.z + 1 + next(12), 30)));
        auto k = ref.filledBox(b, uint32_t(i));
        // Even rounds write at once, odd ones in the background, and the update type changes
        // between 0 and 4 with a period of 3, so the combinations mix over 40 rounds.
        storage->setVoxelArray(b, CIVector3(0, 0, 0), k.get(), false, false, i % 2 == 0, CIntBox(), i % 3 == 0 ? 0 : 4,
                               false, nullptr);
        // A background write must be complete before the next one, or before the single voxel
        // below, changes the same cells. Otherwise the older write could land last, while the
        // reference holds the newer value.
        if (i % 2 == 1)
            drainBackground();
        if (i % 5 == 0) {
            // (-1, 7, 0) is the last column of big segment (-1, 0), right beside the border that
            // many of the boxes cross.
            storage->setData(CIVector3(-1, 7, 0), TOstrelData(2, 2, 2), false, true);
            at(CIVector3(-1, 7, 0)) = TOstrelData(2, 2, 2);
        }
    }
    drainBackground();
    int wrong = 0;
    for (int z = area.m_min.z; z < area.m_max.z; ++z)
        for (int y = area.m_min.y; y < area.m_max.y; ++y)
            for (int x = area.m_min.x; x < area.m_max.x; ++x)
                wrong += storage->getData(CIVector3(x, y, z)) != at(CIVector3(x, y, z));
    EXPECT_EQ(wrong, 0);
    auto out = box(area);
    // The same area is read a second time through the box reader, which takes another way to the
    // cells than the single reads above.
    storage->getVoxelArray(area, CIVector3(0, 0, 0), out.get(), true, nullptr);
    wrong = 0;
    for (int z = 0; z < area.depth(); ++z)
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                wrong += out->m_array.get(unsigned(x), unsigned(y), unsigned(z)) !=
                         at(area.m_min.add(CIVector3(x, y, z)));
    EXPECT_EQ(wrong, 0);
    // Small reads, which start at the lowest node holding their box: inside
    // a leaf, across leaves and nodes, and across the big segments' border.
    wrong = 0;
    for (int i = 0; i < 400; ++i) {
        const CIVector3 a(area.m_min.x + next(area.width() - 1), next(area.height() - 1), next(area.depth() - 1));
        const CIntBox b(a, CIVector3(std::min(a.x + 1 + next(6), area.m_max.x), std::min(a.y + 1 + next(6), 40),
                                     std::min(a.z + 1 + next(6), 30)));
        auto small = box(b);
        storage->getVoxelArray(b, CIVector3(0, 0, 0), small.get(), true, nullptr);
        for (int z = 0; z < b.depth(); ++z)
            for (int y = 0; y < b.height(); ++y)
                for (int x = 0; x < b.width(); ++x)
                    wrong += small->m_array.get(unsigned(x), unsigned(y), unsigned(z)) !=
                             at(b.m_min.add(CIVector3(x, y, z)));
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(storage->getVoxelsWritten());
}

TEST_F(VoxelStorageTest, ReadsBetweenWritesSeeEveryWrite)
{
    // The lookup caches keep leaves' runs and decoded cells between reads:
    // box writes, single writes and arrays given back to the cache must
    // never leave a read with the old cell.
    storage->createBigSegment(CIVector2(0, 0));
    const CIntBox area(0, 0, 0, 48, 24, 40);
    FlatReference ref(area, 777);
    auto at = [&](const CIVector3& p) -> TOstrelData& { return ref.at(p); };
    auto next = [&](int n) { return ref.next(n); };
    int wrong = 0;
    for (int i = 0; i < 300; ++i) {
        // Each round takes one of three actions and then makes 24 reads. The reads leave leaves
        // and decoded cells in the caches, so the next round's write always meets filled caches;
        // with writes alone the old cells would not get there.
        const CIVector3 a(next(area.width()), next(area.height()), next(area.depth()));
        switch (next(3)) {
        case 0: {
            const CIntBox b(a, CIVector3(std::min(a.x + 1 + next(10), area.m_max.x),
                                         std::min(a.y + 1 + next(10), area.m_max.y),
                                         std::min(a.z + 1 + next(10), area.m_max.z)));
            auto k = ref.filledBox(b, uint32_t(i));
            storage->setVoxelArray(b, CIVector3(0, 0, 0), k.get(), false, false, true, CIntBox(), 0, false, nullptr);
            break;
        }
        case 1:
            storage->setData(a, TOstrelData(4, uint32_t(i), 1), false, true);
            at(a) = TOstrelData(4, uint32_t(i), 1);
            break;
        default:
            // The cached leaf gives its decoded array back.
            if (COzeLeafNode* leaf = root()->getCachedLeaf(); leaf && leaf->m_kind == COzeOctreeNode::KindFull)
                static_cast<COzeFullNode*>(leaf)->m_code.flush();
            break;
        }
        for (int r = 0; r < 24; ++r) {
            const CIVector3 p(next(area.width()), next(area.height()), next(area.depth()));
            wrong += storage->getData(p) != at(p);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(VoxelStorageTest, ReplaceOnlyType7KeepsOtherCells)
{
    storage->createBigSegment(CIVector2(0, 0));
    storage->setData(CIVector3(1, 1, 1), TOstrelData(5, 0, 0), false, true);
    auto k = box(CIntBox(0, 0, 0, 4, 4, 4));
    k->m_array.fill(TOstrelData(9, 0, 0));
    // The fourth argument limits the write to cells that hold type 7. (1, 1, 1) holds type 5 and
    // stays, while the untouched cells around it take the new value. The sixth argument makes the
    // write immediate, so it can be read back at once.
    storage->setVoxelArray(CIntBox(0, 0, 0, 4, 4, 4), CIVector3(0, 0, 0), k.get(), true, false, true, CIntBox(), 0,
                           false, nullptr);
    EXPECT_EQ(storage->getData(CIVector3(1, 1, 1)), TOstrelData(5, 0, 0));
    EXPECT_EQ(storage->getData(CIVector3(2, 1, 1)), TOstrelData(9, 0, 0));
}

TEST_F(VoxelStorageTest, SingleValueWritesFillTheirBoxExactly)
{
    storage->createBigSegment(CIVector2(0, 0));
    // None of the x and y limits is a multiple of 8, so the box cuts through cubes of many sizes.
    // The first list holds its two extreme voxels and one inside; each voxel of the second lies
    // just one step past a single face.
    const CIntBox b(3, 5, 60, 70, 21, 64);
    storage->setSingleData(b, TOstrelData(4, 4, 4));
    for (CIVector3 p : {CIVector3(3, 5, 60), CIVector3(69, 20, 63), CIVector3(35, 12, 61)})
        EXPECT_EQ(storage->getData(p), TOstrelData(4, 4, 4));
    for (CIVector3 p : {CIVector3(2, 5, 60), CIVector3(70, 20, 63), CIVector3(35, 21, 61), CIVector3(35, 12, 64)})
        EXPECT_EQ(storage->getData(p), kBelow);
}

TEST_F(VoxelStorageTest, BackgroundWriteEndsWithItsUnlockAfterEveryPass)
{
    storage->createBigSegment(CIVector2(0, 0));
    const CIntBox b(10, 10, 10, 12, 12, 12);
    auto k = box(b);
    k->m_array.fill(TOstrelData(3, 0, 0));
    // With the immediate flag false the call only queues its passes and returns the last of them,
    // the unlock. Its m_finished therefore tells when the whole chain has run.
    qel_refptr<COzeOctreeTraverse> unlock =
        storage->setVoxelArray(b, CIVector3(0, 0, 0), k.get(), false, false, false, CIntBox(), 4, false, nullptr);
    ASSERT_NE(unlock, nullptr);
    // The same class serves as lock and unlock, told apart by m_lock. Its box is the written one
    // grown by 1 voxel, so 10 becomes 9.
    auto* lock = dynamic_cast<COzeLockUnLockUpdateArray*>(unlock.get());
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(lock->m_lock);
    EXPECT_EQ(lock->m_key, 0);
    EXPECT_EQ(lock->m_box.m_min, CIVector3(9, 9, 9));
    // The box is locked as soon as the call returns, before any background step has run, so no
    // other work can slip in between.
    EXPECT_TRUE(storage->isLocked(b));
    EXPECT_FALSE(unlock->m_finished);

    // The loop stops as soon as the unlock is done, or when the walker reports no more work. In
    // the second case the check after it fails and the test does not hang.
    while (storage->runBackgroundTraversal(1, 1000.0)) {
        if (unlock->m_finished)
            break;
    }
    EXPECT_TRUE(unlock->m_finished);
    EXPECT_EQ(factory.journal, (std::vector<std::string>{"recalc", "reduce", "reduce"}));
    EXPECT_EQ(storage->getData(CIVector3(11, 11, 11)), TOstrelData(3, 0, 0));
    EXPECT_FALSE(storage->isLocked(b));

    // Each reduce pass: its box and the target box minima - 32, maxima + 48.
    ASSERT_EQ(factory.requests.size(), 3u);
    EXPECT_EQ(factory.requests[1].box.m_min, CIVector3(8, 8, 8));
    EXPECT_EQ(factory.requests[1].limit, 1);
    // The second reduce pass covers a box reaching 6 voxels past the written one, 4 to 18. Its
    // target box is thus 4 - 32 = -28 up to 18 + 48 = 66.
    EXPECT_EQ(factory.requests[2].box.m_min, CIVector3(4, 4, 4));
    EXPECT_EQ(factory.requests[2].targetBox.m_min, CIVector3(-28, -28, -28));
    EXPECT_EQ(factory.requests[2].targetBox.m_max, CIVector3(66, 66, 66));
}

TEST_F(VoxelStorageTest, LockKeysCountFromZeroAndHoldUntilTheUnlockRuns)
{
    storage->createBigSegment(CIVector2(0, 0));
    const CIntBox b(0, 0, 0, 8, 8, 8);
    SRandomPositionResult found;
    // Set beforehand so that the check after the calls proves that the request clears it at once
    // and does not leave an old answer standing until the background gets to it.
    found.found = true;
    std::vector<qel_refptr<COzeOctreeTraverse>> unlocks = {
        storage->eraseUpdateArray(b, false), storage->getRandomPositions(b, 0, &found, false),
        storage->collectNodes(b, nullptr, 1, false), storage->eraseTempData(b, false)};
    EXPECT_FALSE(found.found);
    // Four overlapping requests are queued without waiting for each other, and each gets its own
    // key, 0 to 3, in the order of the calls. The box stays locked until the last of them has
    // released its key.
    for (size_t i = 0; i < unlocks.size(); ++i)
        EXPECT_EQ(static_cast<COzeLockUnLockUpdateArray*>(unlocks[i].get())->m_key, int32_t(i));
    EXPECT_TRUE(storage->isLocked(b));
    drainBackground();
    EXPECT_FALSE(storage->isLocked(b));
    for (auto& u : unlocks)
        EXPECT_TRUE(u->m_finished);
    EXPECT_GT(storage->getBackgroundStepCount(), 0);
    // After the drain nothing is left to do, and the call says so by returning false.
    EXPECT_FALSE(storage->runBackgroundTraversal(100, 1.0));
    EXPECT_EQ(factory.journal, (std::vector<std::string>{"erase", "other", "other"}));
}

TEST_F(VoxelStorageTest, UpdateTypesAreLoggedRefusedOrRecordedAsTheyMean)
{
    storage->createBigSegment(CIVector2(0, 0));
    const CIntBox b(0, 0, 0, 2, 2, 2);
    auto k = box(b);
    {
        testsupport::LogCapture log;
        storage->setVoxelArray(b, CIVector3(), k.get(), false, false, true, CIntBox(), 2, false, nullptr);
        EXPECT_TRUE(log.contains("Warning: Change Waterupdate To Full"));
    }
    // Type 5 immediate records its grown box; type 4 does not.
    ASSERT_EQ(controller.m_changedAreas.size(), 1u);
    // The grown box starts at -1 in x and z. Downward it is cut at 0, because the root box begins
    // there, while in x and z the root box reaches far below zero.
    EXPECT_EQ(controller.m_changedAreas[0].m_min, CIVector3(-1, 0, -1)); // grown, then cut to the root box
    storage->setVoxelArray(b, CIVector3(), k.get(), false, false, true, CIntBox(), 4, false, nullptr);
    EXPECT_EQ(controller.m_changedAreas.size(), 1u);

    // Cleared first, so that the flag staying false below is due to the refused calls and not to
    // the writes above.
    storage->clearVoxelsWritten();
    for (int type : {6, -1, 99}) {
        testsupport::LogCapture log;
        k->m_array.fill(TOstrelData(8, 8, 8));
        EXPECT_EQ(storage->setVoxelArray(b, CIVector3(), k.get(), false, false, false, CIntBox(), type, false, nullptr),
                  nullptr);
        EXPECT_EQ(log.lines.size(), 1u) << type;
    }
    EXPECT_EQ(root()->getNextLockKey(), 0);
    // The cells still hold the zero value of the two accepted writes, not 8. An unknown update
    // type is turned down before a lock is taken, a cell is written or a pass is queued.
    EXPECT_EQ(storage->getData(CIVector3(0, 0, 0)), TOstrelData());
    EXPECT_FALSE(storage->getVoxelsWritten());
    EXPECT_FALSE(storage->getRoot()->getBackgroundWalker()->isBusy());

    // Type 0 sets no written flag; type 1 with marks runs the mark pass.
    factory.journal.clear();
    storage->setVoxelArray(b, CIVector3(), k.get(), false, false, true, CIntBox(), 0, false, nullptr);
    EXPECT_FALSE(storage->getVoxelsWritten());
    storage->setVoxelArray(b, CIVector3(), k.get(), false, true, true, CIntBox(), 1, false, nullptr);
    storage->setVoxelArray(b, CIVector3(), k.get(), false, false, true, CIntBox(), 3, false, nullptr);
    EXPECT_EQ(factory.journal, (std::vector<std::string>{"mark", "fast"}));
    EXPECT_TRUE(storage->getVoxelsWritten());
}

TEST_F(VoxelStorageTest, MarginsAreReadIntoTheSourceAtOnceForImmediateWrites)
{
    storage->createBigSegment(CIVector2(0, 0));
    storage->setSingleData(CIntBox(0, 0, 0, 16, 16, 16), TOstrelData(6, 0, 0));
    auto k = box(CIntBox(2, 2, 2, 8, 8, 8));
    k->m_array.fill(TOstrelData(1, 0, 0));
    // The array covers world 2 to 8, and the write takes its cells from place 2 on, so array cell
    // 0 is world 4 - 2 = 2. The array serves as source and as surroundings at the same time.
    storage->setVoxelArray(CIntBox(4, 4, 4, 6, 6, 6), CIVector3(2, 2, 2), k.get(), false, false, true, CIntBox(), 4,
                           false, nullptr);
    // The recalculation sees the world's cells around the written box.
    EXPECT_EQ(k->m_array.get(0u, 0u, 0u), TOstrelData(6, 0, 0));
    EXPECT_EQ(k->m_array.get(5u, 5u, 5u), TOstrelData(6, 0, 0));
    EXPECT_EQ(k->m_array.get(2u, 2u, 2u), TOstrelData(1, 0, 0));
    EXPECT_FALSE(root()->getBackgroundWalker()->isBusy());
}

TEST_F(VoxelStorageTest, RandomPositionsDrawOnlyVoxelsWhoseFlagsMeetTheKind)
{
    // Solid voxel a, flagged voxel b without the solid bit, and a cube of
    // surface flags, all in one big segment whose octree is split down to a
    // leaf of edge 8 around a (flags meet at inner nodes and inside property
    // trees).
    storage->createBigSegment(CIVector2(0, 0));
    storage->setSingleData(CIntBox(0, 0, 0, 8, 8, 8), TOstrelData(3, 0, 0));
    const CIVector3 a(5, 5, 5), b(40, 3, 70);
    const CIntBox surface(64, 8, 0, 72, 16, 8);
    root()->setVoxelFlags(a, 1, 0x801, true);
    root()->setVoxelFlags(b, 1, 0x1, true);
    root()->setVoxelFlags(surface.m_min, 8, 0x20, true);

    // The places are single bits, so the draws for one kind can be gathered with an or and
    // compared in one step. Any other position counts as 64, which no case expects.
    enum Where { A = 1, B = 2, Surface = 4 };
    const struct {
        int kind;
        // Kind 0 reaches only the solid voxel and kind 1 all but it, so the two exclude each
        // other. Kind 2 asks for the surface flag, kind 4 matches nothing here, and 7 accepts all
        // three places.
        int reached; // exactly these places, over the draws
    } cases[] = {{0, A}, {1, B | Surface}, {2, Surface}, {4, 0}, {7, A | B | Surface}};
    // Fixing the seed makes the draws repeatable; a place that is reached once is then reached in
    // each run.
    qelSrand(12345);
    for (const auto& c : cases) {
        int reached = 0;
        for (int draw = 0; draw < 100; ++draw) {
            SRandomPositionResult r;
            r.found = true;
            storage->getRandomPositions(CIntBox(0, 0, 0, 128, 128, 128), c.kind, &r, true);
            // A single draw may come back empty. Only the places gathered over 100 draws count,
            // and kind 4 must stay empty throughout.
            if (!r.found)
                continue;
            const int where = r.position == a ? A : r.position == b ? B : surface.contains(r.position) ? Surface : 64;
            reached |= where;
        }
        EXPECT_EQ(reached, c.reached) << "kind " << c.kind;
    }

    // The box bounds the draw; background draws answer once the unlock ran.
    SRandomPositionResult r;
    for (int draw = 0; draw < 20; ++draw) {
        // Only a lies within this box, so each draw has to find it and nothing else, though kind 7
        // would accept the other places as well.
        storage->getRandomPositions(CIntBox(0, 0, 0, 32, 32, 32), 7, &r, true);
        EXPECT_TRUE(r.found && r.position == a);
    }
    // This box holds the surface cube but neither a nor b, since b lies at z 70. The result must
    // read as not found until the queued pass has run.
    qel_refptr<COzeOctreeTraverse> unlock = storage->getRandomPositions(CIntBox(64, 0, 0, 80, 20, 20), 7, &r, false);
    EXPECT_FALSE(r.found);
    drainBackground();
    EXPECT_TRUE(unlock->m_finished);
    EXPECT_TRUE(r.found && surface.contains(r.position));
}

TEST_F(VoxelStorageTest, UpdateListCellsAreEightOrASixteenthOfTheHeight)
{
    // The last argument chooses the cell edge: 1 gives 8, and 0 gives the height divided by 16,
    // here 1024 / 16 = 64.
    storage->createUpdateList(nullptr, CIntBox(0, 0, 0, 8, 8, 8), 1, 1);
    storage->createUpdateList(nullptr, CIntBox(0, 0, 0, 8, 8, 8), 1, 0);
    ASSERT_EQ(factory.requests.size(), 2u);
    EXPECT_EQ(factory.requests[0].cellEdge, 8);
    EXPECT_EQ(factory.requests[1].cellEdge, 64);
    EXPECT_EQ(factory.journal.size(), 2u);
}

TEST_F(VoxelStorageTest, BlocksWithoutAReadyRecordSendTwelveTriangles)
{
    storage->createBigSegment(CIVector2(0, 0));
    RecordingTriangles triangles;
    CTriCallback* terrain = root()->getTriCallback();
    // The asked box touches only block (0, 0, 0). Without a ready record the block is sent as a
    // closed box, six sides of two triangles, so that nothing falls through ground that has no
    // mesh yet.
    terrain->collectTriangles(CBox(1, 1, 1, 2, 2, 2), &triangles);
    ASSERT_EQ(triangles.indices.size(), 12u);
    EXPECT_TRUE(std::all_of(triangles.materials.begin(), triangles.materials.end(),
                            [](CQelPHMaterial* m) { return m == nullptr; }));
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(triangles.indices[size_t(k)], 0x100000 + k);
    EXPECT_TRUE(std::all_of(triangles.parts.begin(), triangles.parts.end(),
                            [](int p) { return p == ((128 << 16) | (128 << 8) | 128); }));
    // Block (0, 0, 0): 32 x 16 x 32 world units.
    EXPECT_EQ(triangles.corners[0], (std::vector<CVector3>{{0, 0, 0}, {32, 0, 0}, {32, 16, 0}}));
    EXPECT_EQ(triangles.corners[6], (std::vector<CVector3>{{0, 16, 0}, {32, 16, 0}, {32, 16, 32}}));
    EXPECT_EQ(triangles.corners[11], (std::vector<CVector3>{{32, 16, 32}, {32, 0, 32}, {32, 0, 0}}));

    // Ready blocks and the full mode send none of their own.
    scenetest::heightSegment(storage, CIVector3(0, 0, 0))->setActive(true);
    triangles.indices.clear();
    terrain->collectTriangles(CBox(1, 1, 1, 2, 2, 2), &triangles);
    CQelOzeTriCallback water(root(), 0, 0, 0, 1);
    water.collectTriangles(CBox(40, 1, 1, 41, 2, 2), &triangles);
    EXPECT_TRUE(triangles.indices.empty());
}

TEST_F(VoxelStorageTest, MesherIsPreparedWalksItsPassesAndServesOneRunAtATime)
{
    storage->createBigSegment(CIVector2(0, 0));
    const CIntBox b(0, 0, 0, 16, 16, 16);
    // shared(true) gives the mesher of immediate runs and shared(false) that of background runs.
    // Since the object is shared, its state can be inspected after createMesh has returned.
    qel_refptr<COzeCreateVoxelArray> mesher = COzeCreateVoxelArray::shared(true);
    // The bindings take a plain pointer to the painter, so this reference has to live as long as
    // the runs that use it.
    qel_refptr<scenetest::RecordingPainter> held(new scenetest::RecordingPainter());
    scenetest::RecordingPainter& waterPainter = *held;
    const std::vector<SOzeCreateInfo> bindings = {{nullptr, 7}, {nullptr, 5}, {nullptr, 5}};
    qel_refptr<COzeOctreeTraverse> erase =
        storage->createMesh(b, bindings, SOzeCreateInfo{&waterPainter, 0}, true, false, true);
    EXPECT_EQ(factory.journal, (std::vector<std::string>{"erase"}));
    // The stamp counts preparations, not passes: the block pass and the water pass of this call
    // share one.
    EXPECT_EQ(mesher->m_runStamp, 1);
    EXPECT_TRUE(mesher->m_useFlags);
    EXPECT_EQ(mesher->getBox().m_min, b.m_min);
    // The water pass ran last with the water binding as its list.
    EXPECT_EQ(mesher->m_pass, COzeCreateVoxelArray::kPassWater);
    ASSERT_EQ(mesher->m_bindings.size(), 1u);
    EXPECT_EQ(mesher->m_bindings[0].painter, &waterPainter);
    EXPECT_EQ(mesher->m_minLevel, 0);
    EXPECT_TRUE(mesher->m_finished);
    EXPECT_FALSE(mesher->isRunning());

    // Without a water painter the block pass is the last; the later binding
    // of a level wins; no bindings leave minLevel at 32.
    storage->createMesh(b, bindings, SOzeCreateInfo{}, false, false, true);
    EXPECT_EQ(mesher->m_pass, COzeCreateVoxelArray::kPassBlocks);
    // The lowest level among 7, 5 and 5. Two bindings share level 5, and the lookup gives the one
    // at index 2.
    EXPECT_EQ(mesher->m_minLevel, 5);
    EXPECT_EQ(mesher->bindingOfLevel(5), &mesher->m_bindings[2]);
    EXPECT_EQ(mesher->bindingOfLevel(6), nullptr);
    storage->createMesh(b, {}, SOzeCreateInfo{}, false, false, true);
    EXPECT_EQ(mesher->m_minLevel, COzeCreateVoxelArray::kNoLevel);

    // A water-only run walks the water pass alone.
    storage->createMesh(b, bindings, SOzeCreateInfo{&waterPainter, 2}, false, true, true);
    // The fifth argument asks for the water alone. The block bindings are passed in but not used,
    // so the lowest level is 2, from the water binding.
    EXPECT_EQ(mesher->m_pass, COzeCreateVoxelArray::kPassWater);
    EXPECT_EQ(mesher->m_minLevel, 2);

    // In the background the mesher is busy until its unlock has run; a
    // second preparation meanwhile is refused and changes nothing.
    EXPECT_TRUE(storage->isMesherIdle());
    qel_refptr<COzeOctreeTraverse> unlock = storage->createMesh(b, bindings, SOzeCreateInfo{}, false, false, false);
    EXPECT_NE(dynamic_cast<COzeLockUnLockUpdateArray*>(unlock.get()), nullptr);
    EXPECT_FALSE(storage->isMesherIdle());
    EXPECT_TRUE(storage->isLocked(b));
    qel_refptr<COzeCreateVoxelArray> background = COzeCreateVoxelArray::shared(false);
    EXPECT_TRUE(background->isRunning());
    {
        // The refusal is reported through a message box, which is captured here so that the test
        // does not stop and can count it.
        testsupport::MessageBoxCapture reports;
        SMeshRequest again;
        again.box = CIntBox(0, 0, 0, 8, 8, 8);
        EXPECT_FALSE(background->reset(root(), nullptr, again));
        EXPECT_EQ(reports.boxes, 1);
    }
    // The refused request named a smaller box. Still seeing the first one shows that the check
    // comes before any field is set, as overwriting them would spoil the run in progress.
    EXPECT_EQ(background->getBox().m_max, b.m_max);
    drainBackground();
    EXPECT_EQ(background->m_pass, COzeCreateVoxelArray::kPassBlocks);
    background = nullptr;
    EXPECT_TRUE(storage->isMesherIdle());
    EXPECT_FALSE(storage->isLocked(b));

    // A run whose root went with its storage is over: the next world's
    // first run is prepared.
    storage->createMesh(b, bindings, SOzeCreateInfo{}, false, false, false);
    // The run is left unfinished on purpose. The mesher is shared and outlives the storage, so
    // without ending the run together with its root it would stay busy and refuse work for the
    // world created next.
    EXPECT_TRUE(COzeCreateVoxelArray::shared(false)->isRunning());
    storage = nullptr;
    storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &controller);
    storage->createBigSegment(CIVector2(0, 0));
    qel_refptr<COzeOctreeTraverse> again = storage->createMesh(b, bindings, SOzeCreateInfo{}, false, false, false);
    EXPECT_NE(dynamic_cast<COzeLockUnLockUpdateArray*>(again.get()), nullptr);
    drainBackground();
    EXPECT_FALSE(COzeCreateVoxelArray::shared(false)->isRunning());
}

TEST_F(VoxelStorageTest, MesherFaceMasksComeFromPoolBlocksAndNeverOutliveTheirGeneration)
{
    qel_refptr<COzeCreateVoxelArray> mesher = COzeCreateVoxelArray::shared(true);
    SMeshRequest request;
    request.box = CIntBox(0, 0, 0, 8, 8, 8);
    // Each run is ended right after its preparation. Otherwise the next reset would find the
    // mesher busy and be refused.
    auto run = [&] {
        EXPECT_TRUE(mesher->reset(root(), nullptr, request));
        mesher->setFinished(nullptr, true);
    };
    run();
    // A block hands out exactly 8096 zero masks; the next comes from a new
    // block.
    std::set<SFlagVoxelInfo*> masks;
    for (int i = 0; i < CFlagCreateInfos::kMaskCount; ++i) {
        SFlagVoxelInfo* m = mesher->getFaceFlags(CIVector3(i, 0, 0));
        EXPECT_EQ(m->m_faceMask, 0u);
        // Filling each mask makes sure that one handed out twice would not read as zero. The set
        // collects the addresses, so the mask taken after the block is full can be shown to lie
        // elsewhere.
        m->m_faceMask = 0xFFu;
        masks.insert(m);
    }
    EXPECT_EQ(mesher->m_flagPool.size(), 1u);
    EXPECT_EQ(mesher->getFaceFlags(CIVector3(3, 0, 0))->m_faceMask, 0xFFu); // found again
    SFlagVoxelInfo* next = mesher->getFaceFlags(CIVector3(0, 1, 0));
    EXPECT_EQ(mesher->m_flagPool.size(), 2u);
    EXPECT_EQ(masks.count(next), 0u);

    // Three positions of one hash (x + 23 y + 7 z = 373) in a new run: the
    // first bucket, the second, the overflow map; all are found again.
    run();
    // 23 + 350, 23 * 1 + 350 and 2 + 7 * 53 all give 373. Two entries find room in the table and
    // the third has to go to the overflow map, as the two counts show.
    const CIVector3 same[3] = {CIVector3(23, 0, 50), CIVector3(0, 1, 50), CIVector3(2, 0, 53)};
    for (int i = 0; i < 3; ++i)
        mesher->getFaceFlags(same[i])->m_faceMask = uint32_t(i + 1);
    EXPECT_EQ(mesher->m_faceFlags.getCount(), 2);
    EXPECT_EQ(mesher->m_faceFlags.getOverflowCount(), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mesher->getFaceFlags(same[i])->m_faceMask, uint32_t(i + 1));

    // 65001 runs: the generation restarts at 1 and a mask set before is
    // never found again; the pool is reused, never grown.
    for (int r = 0; r < 65001; ++r) {
        run();
        // The same position is asked for in each run and its mask is left set at the end. A zero
        // at the start therefore means that the entry of the run before was not taken for a
        // current one, even when the generation number starts over.
        SFlagVoxelInfo* m = mesher->getFaceFlags(CIVector3(5, 5, 5));
        ASSERT_EQ(m->m_faceMask, 0u) << r;
        m->m_faceMask = 1u;
    }
    EXPECT_GE(mesher->m_faceFlags.getStamp(), 1);
    EXPECT_LT(mesher->m_faceFlags.getStamp(), 65000);
    EXPECT_EQ(mesher->m_flagPool.size(), 2u);
    // 1 run for the pool, 1 for the shared hash and 65001 in the loop. This count does not
    // restart, unlike the generation stamp.
    EXPECT_EQ(mesher->m_runStamp, 65003);
}

TEST_F(VoxelStorageTest, WaterQueryNormalisesTheFlowAndStaysOutOfTheSky)
{
    SVoxelWaterInfo info;
    // Starts at 9 to show that the query sets it to 0.
    int count = 9;
    EXPECT_TRUE(root()->queryWater(CBox(0, 0, 0, 1, 1, 1), CVector3(), &info, &count));
    EXPECT_EQ(info.depth, 65536.0f);
    EXPECT_EQ(info.drag, 1.0f);
    EXPECT_EQ(count, 0);
    info.depth = 5.0f;
    // The world is 1024 * 0.25 = 256 units high, so y 300 lies above it. The query returns false
    // and must leave the caller's record alone, which the depth of 5 set just before makes
    // visible.
    EXPECT_FALSE(root()->queryWater(CBox(0, 300, 0, 1, 301, 1), CVector3(), &info, &count));
    EXPECT_EQ(info.depth, 5.0f);
}

// Notes what the root asks of the compressed-sub-tree manager.
struct RecordingManager : COzeCompressedManagerBase {
    void update() override { ++updates; }
    COzeOctreeNode* expand(COzeOctreeNode*) override { return nullptr; }
    bool pin(COzeInnerNode*) override
    {
        ++pins;
        return true;
    }
    void unpin(COzeInnerNode*) override { ++unpins; }
    void clear() override { ++clears; }
    // The storage makes its managers itself, so the counts are the class's.
    static void resetCounts() { updates = pins = unpins = clears = 0; }
    static inline int updates = 0, pins = 0, unpins = 0, clears = 0;
};

// Asks for every restructuring the walker knows.
class GreedyReader : public COzeOctreeTraverse {
public:
    explicit GreedyReader(const CIntBox& box) : m_box(box) {}
    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_box; }
    void selectChildren(COzeInnerNode*, STraverseNodeInfo* info) override
    {
        // The table turns the position of the node's centre relative to the box into the set of
        // children to enter, so only children that the box can reach are walked.
        info->mask = childSelectionTable[childSelectionIndex(m_box, info->box->center())];
        info->simplify = true;
    }
    void visitSingleLeaf(COzeSingleNode*, STraverseNodeInfo* info) override
    {
        ++leaves;
        info->expand = true;
    }
    void finish() override
    {
        ++finishes;
        // The base version has to run as well, so the count is only added in front of it.
        COzeOctreeTraverse::finish();
    }
    CIntBox m_box;
    int leaves = 0, finishes = 0;
};

TEST_F(VoxelStorageTest, TheRecursiveWalkPinsEdge32SubTreesAndNeverRestructures)
{
    RecordingManager::resetCounts();
    // The factory is asked while a root is being made, so the fixture's storage must go first.
    // Resetting the factory right after the new one exists keeps it from reaching later tests.
    storage = nullptr;
    COzeRootNode::setManagerFactory(
        [](COzeRootNode*) -> std::unique_ptr<COzeCompressedManagerBase> { return std::make_unique<RecordingManager>(); });
    storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &controller);
    COzeRootNode::setManagerFactory(nullptr);
    storage->createBigSegment(CIVector2(0, 0));
    // The cube of edge 16 splits the segment down to that size, so the sub-tree of edge 32 at the
    // origin has children to walk. The next reads fetch the leaf beside the cube and hold it for
    // the comparison below.
    storage->setSingleData(CIntBox(0, 0, 0, 16, 16, 16), TOstrelData(3, 0, 0));
    COzeOctreeNode* top = root()->getBigSegment(CIVector2(0, 0))->m_octree.get();
    storage->getData(CIVector3(16, 0, 0));
    qel_refptr<COzeLeafNode> neighbour(root()->getCachedLeaf());

    // 20 reaches past the written cube of 16 into its neighbours but stays within one cube of edge
    // 32. Hence exactly one pin, and one unpin to match it.
    qel_refptr<GreedyReader> reader(new GreedyReader(CIntBox(0, 0, 0, 20, 20, 20)));
    root()->walkBox(reader.get());
    EXPECT_EQ(reader->finishes, 1);
    EXPECT_GT(reader->leaves, 0);
    EXPECT_EQ(RecordingManager::pins, 1);
    EXPECT_EQ(RecordingManager::unpins, 1);
    EXPECT_EQ(root()->getBigSegment(CIVector2(0, 0))->m_octree.get(), top);
    EXPECT_EQ(storage->getData(CIVector3(16, 0, 0)), kBelow);
    // The cached leaf is still the same object and still has a parent. A merge or a split during
    // the walk would have replaced it.
    EXPECT_EQ(root()->getCachedLeaf(), neighbour.get());
    EXPECT_NE(neighbour->m_parent, nullptr);
    EXPECT_EQ(storage->getData(CIVector3(15, 15, 15)), TOstrelData(3, 0, 0));
    storage->update(0.001);
    EXPECT_EQ(RecordingManager::updates, 1);
    storage = nullptr;
    // The root clears its manager once as it goes down. The count can still be read because it
    // does not live in the manager object.
    EXPECT_EQ(RecordingManager::clears, 1);
}

// --- segment files

class VoxelSegmentFileTest : public testsupport::TempFolderTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the tests need the folder behind path() and dir. No
        // big segment is created here; each test makes or loads its own.
        TempFolderTest::SetUp();
        rememberMainThread();
        storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &controller);
    }
    void TearDown() override { storage = nullptr; }

    // Declared before the storage, which holds on to its address, so that it is destroyed later.
    CWorldControllerStandIn controller;
    qel_refptr<COzeVoxelStorage> storage;
};

TEST_F(VoxelSegmentFileTest, SavesRotateAndLoadIntoAFreshStorage)
{
    storage->createBigSegment(CIVector2(-1, 1));
    uint32_t s = 99;
    std::vector<std::pair<CIVector3, TOstrelData>> edits;
    for (int i = 0; i < 300; ++i) {
        s = s * 214013u + 2531011u;
        // Big segment (-1, 1) covers x -1024 to -1 and z 1024 to 2047, and the draws stay within
        // it. Only y 0 to 63 is used, which keeps these edits clear of the larger box written
        // below at y 100 to 163.
        const CIVector3 p(-1024 + int((s >> 8) % 1024), int((s >> 3) % 64), 1024 + int((s >> 12) % 1024));
        const TOstrelData v(1 + (s & 3), s, s >> 7);
        storage->setData(p, v, false, true);
        edits.emplace_back(p, v);
    }
    storage->setSingleData(CIntBox(-512, 100, 1500, -256, 164, 1600), TOstrelData(12, 0, 1));
    const CQelString file = path("seg.bin");
    // Each save after a change rotates the backups; a save that would write
    // the bytes the file holds leaves the file and its backups alone.
    for (int i = 0; i < 3; ++i) {
        // y 70 to 72 is above the random edits, so each of the three writes is sure to change the
        // segment. Without a change the save would leave the files alone and no backup would
        // appear.
        const CIVector3 p(-1000, 70 + i, 1030);
        storage->setData(p, TOstrelData(3, uint32_t(i), 0), false, true);
        edits.emplace_back(p, TOstrelData(3, uint32_t(i), 0));
        // Each save moves the present file to old1 and old1 to old2. Three saves are the fewest
        // that produce all three names.
        ASSERT_EQ(storage->writeSegmentFile(CIVector2(-1, 1), file), 0);
    }
    for (const char* name : {"seg.bin", "seg.binold1", "seg.binold2"})
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    const auto oldest = std::filesystem::last_write_time(dir / "seg.binold2");
    const auto newest = std::filesystem::last_write_time(dir / "seg.bin");
    ASSERT_EQ(storage->writeSegmentFile(CIVector2(-1, 1), file), 0);
    // The times of the newest and the oldest file are both compared: a rotation would replace old2
    // even if the new file had the same bytes.
    EXPECT_EQ(std::filesystem::last_write_time(dir / "seg.binold2"), oldest);
    EXPECT_EQ(std::filesystem::last_write_time(dir / "seg.bin"), newest);

    // The old world must be gone before the next can be made, and the new one has no big segment,
    // so whatever is read below comes from the file.
    storage = nullptr;
    storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &controller);
    ASSERT_EQ(storage->readSegmentFile(CIVector2(-1, 1), file), 0);
    ASSERT_TRUE(storage->hasBigSegment(CIVector2(-1, 1)));
    // The last edit of a voxel wins.
    std::map<std::tuple<int, int, int>, TOstrelData> expected;
    for (auto& [p, v] : edits)
        expected[{p.x, p.y, p.z}] = v;
    int wrong = 0;
    for (auto& [p, v] : expected)
        wrong += storage->getData(CIVector3(std::get<0>(p), std::get<1>(p), std::get<2>(p))) != v;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(storage->getData(CIVector3(-300, 120, 1550)), TOstrelData(12, 0, 1));
    EXPECT_EQ(storage->getData(CIVector3(-1, 1000, 2047)), kBelow);
    EXPECT_EQ(storage->getSegmentData(CIVector2(-1, 15))->getColumn(), CIVector2(-1, 15));
}

// On disk an edit costs what it adds: a world saved, loaded into a fresh
// storage and saved again without an edit keeps its bytes; a 4 x 4 x 4 box
// dug and one placed (a shovel's brush each) after the load make the file a
// few hundred bytes larger, not the sub-trees they touch written out
// unpacked.
TEST_F(VoxelSegmentFileTest, AnEditAfterALoadGrowsTheFileByWhatItAdds)
{
    const CIVector2 big(0, 0);
    storage->createBigSegment(big);
    // Ground of two materials with a rough top, and scattered ores.
    for (int x = 0; x < 256; x += 4)
        for (int z = 0; z < 256; z += 4) {
            // The height varies between 60 and 68: for x 4 and z 0 it is 60 + 28 % 9 = 61. The
            // upper 6 voxels are of type 3, and below them is type 2.
            const int top = 60 + ((x * 7 + z * 13) % 9);
            storage->setSingleData(CIntBox(x, 0, z, x + 4, top - 6, z + 4), TOstrelData(2, 0, 0));
            storage->setSingleData(CIntBox(x, top - 6, z, x + 4, top, z + 4), TOstrelData(3, 0, 0));
        }
    uint32_t s = 7;
    for (int i = 0; i < 400; ++i) {
        s = s * 214013u + 2531011u;
        // y stays below 50, and the lower material reaches at least to 54, so each ore replaces a
        // voxel inside it and the rough top is left alone.
        storage->setData(CIVector3(int((s >> 8) % 256), int((s >> 3) % 50), int((s >> 12) % 256)),
                         TOstrelData(5, 0, 0), false, true);
    }
    const CQelString file = path("seg.bin");
    ASSERT_EQ(storage->writeSegmentFile(big, file), 0);
    const auto sizeOf = [&] { return std::filesystem::file_size(dir / "seg.bin"); };
    const uintmax_t made = sizeOf();
    // The first save of a loaded tree may encode it once more (the sub-trees
    // the first one packed as they were written now come from their packed
    // records): it stays within a few bytes.
    storage = nullptr;
    // Each stage starts from a new storage, so the bytes written depend only on what was loaded
    // and not on the tree as it was built.
    storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &controller);
    ASSERT_EQ(storage->readSegmentFile(big, file), 0);
    ASSERT_EQ(storage->writeSegmentFile(big, file), 0);
    const uintmax_t generated = sizeOf();
    EXPECT_LE(generated, made + 16);

    storage = nullptr;
    storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &controller);
    ASSERT_EQ(storage->readSegmentFile(big, file), 0);
    // The file's time is compared because equal size alone would not tell a rewrite from a save
    // that was left out.
    const auto before = std::filesystem::last_write_time(dir / "seg.bin");
    ASSERT_EQ(storage->writeSegmentFile(big, file), 0);
    EXPECT_EQ(std::filesystem::last_write_time(dir / "seg.bin"), before) << "a save without an edit wrote the file";
    EXPECT_EQ(sizeOf(), generated);

    // At (100, 100) the ground ends at 60 + 2000 % 9 = 62, so this box is dug inside the upper
    // layer. At (140, 140) it ends at 61, so the second box, starting at y 62, is placed above the
    // ground.
    storage->setSingleData(CIntBox(100, 56, 100, 104, 60, 104), TOstrelData(0, 0, 0));
    storage->setSingleData(CIntBox(140, 62, 140, 144, 66, 144), TOstrelData(4, 0, 0));
    ASSERT_EQ(storage->writeSegmentFile(big, file), 0);
    const uintmax_t edited = sizeOf();
    std::printf("segment file: %ju bytes generated, %ju after two boxes of 4 x 4 x 4\n", generated, edited);
    EXPECT_LE(edited, generated + 1024) << "two small boxes made the file grow from " << generated << " to " << edited;
    storage = nullptr;
    storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &controller);
    // Loading once more shows that the small file does hold both edits, and that the ground below
    // the dug box came through unchanged.
    ASSERT_EQ(storage->readSegmentFile(big, file), 0);
    EXPECT_EQ(storage->getData(CIVector3(101, 57, 101)), TOstrelData(0, 0, 0));
    EXPECT_EQ(storage->getData(CIVector3(141, 63, 141)), TOstrelData(4, 0, 0));
    EXPECT_EQ(storage->getData(CIVector3(101, 20, 101)), TOstrelData(2, 0, 0));
}

TEST_F(VoxelSegmentFileTest, AFailedSaveIsReportedAndKeepsEveryVersion)
{
    storage->createBigSegment(CIVector2(0, 0));
    putFile("seg.bin", "current");
    putFile("seg.binold1", "previous");
    putFile("seg.binold2", "oldest");
    // A folder now takes the name of the file the save writes first, and the folder inside keeps
    // it from being removed as an empty one. The save fails with 1004 before any rotation, so the
    // three versions keep their contents.
    std::filesystem::create_directories(dir / "seg.binnew" / "x");
    EXPECT_EQ(storage->writeSegmentFile(CIVector2(0, 0), path("seg.bin")), 1004);
    EXPECT_EQ(fileBytes("seg.bin"), "current");
    EXPECT_EQ(fileBytes("seg.binold1"), "previous");
    EXPECT_EQ(fileBytes("seg.binold2"), "oldest");
    EXPECT_EQ(storage->readSegmentFile(CIVector2(0, 0), path("missing.bin")), 1001);
}

TEST_F(VoxelSegmentFileTest, AWrongMagicNumberIsAnErrorResultThatChangesNothing)
{
    storage->createBigSegment(CIVector2(0, 0));
    storage->setData(CIVector3(3, 3, 3), TOstrelData(2, 0, 0), false, true);
    // The top node's address is kept to show that the tree itself was not exchanged, which
    // comparing a few cells would not reveal.
    COzeOctreeNode* before = storage->getRoot()->getBigSegment(CIVector2(0, 0))->m_octree.get();
    CMemoryStream bytes;
    bytes.writeInt(0x02312001);
    bytes.writeInt(21);
    // More data follows the header, so the refusal comes from the first number and not from the
    // stream running out.
    for (int i = 0; i < 40; ++i)
        bytes.writeInt(0);
    // One index is loaded and one is not. The failed read must neither replace the first segment
    // nor leave an empty one behind at the second.
    for (CIVector2 index : {CIVector2(0, 0), CIVector2(1, 1)}) {
        testsupport::LogCapture log;
        // Writing or an earlier read has moved the position, so each attempt has to start from the
        // beginning again.
        bytes.seek(0, 0);
        EXPECT_EQ(storage->readSegment(index, &bytes), kVoxelStreamWrongMagic);
        EXPECT_TRUE(log.contains("Error: Wrong Magic Number"));
    }
    EXPECT_EQ(storage->getRoot()->getBigSegment(CIVector2(0, 0))->m_octree.get(), before);
    EXPECT_EQ(storage->getData(CIVector3(3, 3, 3)), TOstrelData(2, 0, 0));
    EXPECT_FALSE(storage->hasBigSegment(CIVector2(1, 1)));
}

TEST_F(VoxelSegmentFileTest, ABigSegmentOutsideTheGridHasItsOwnResultAndLogLine)
{
    // A sound stream for (0, 0), offered at indexes the 16-column grid does
    // not hold.
    storage->createBigSegment(CIVector2(0, 0));
    CMemoryStream bytes;
    // The stream is written by the storage itself, so its contents cannot be the reason for a
    // refusal below; only the index can.
    ASSERT_EQ(storage->writeSegment(CIVector2(0, 0), &bytes), 0);
    // The grid holds the indexes -2 to 2. The rows go past it on the high x side, the low x side
    // and the high second index.
    for (CIVector2 index : {CIVector2(7, 0), CIVector2(-9, 3), CIVector2(0, 8)}) {
        testsupport::LogCapture log;
        bytes.seek(0, 0);
        EXPECT_EQ(storage->readSegment(index, &bytes), kVoxelStreamOutsideGrid);
        EXPECT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(log.contains("big segment (" + std::to_string(index.x) + ", " + std::to_string(index.y) + ")"));
        EXPECT_FALSE(storage->hasBigSegment(index));
    }
    // A damaged stream inside the grid stays "malformed" or "truncated", not
    // this result.
    CMemoryStream damaged;
    // The stream ends right after its first number. With an index inside the grid the result is
    // some other error, so callers can tell a wrong place from bad data.
    damaged.writeInt(0x02312000);
    EXPECT_NE(storage->readSegment(CIVector2(1, 0), &damaged), kVoxelStreamOutsideGrid);
}

} // namespace
