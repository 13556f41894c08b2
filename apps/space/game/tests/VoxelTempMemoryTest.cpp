// The damage memory of dug voxels: records by voxel and by last touch,
// health over a box, and expiry 60 seconds after the last touch.
#include <gtest/gtest.h>

#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "support/GameFixture.h"
#include "support/VoxelCells.h"
#include "voxeltool/VoxelTempMemory.h"

using QelGame::Voxel_BaseTemporary;
using QelGame::Voxel_TempMemory;

namespace {

// The tests work on the server's own memory through memory() and set its clock with at(), which
// may also go back. The upper corner of a CIntBox is exclusive.
struct VoxelTempMemoryTest : ::testing::Test, gametest::GameFixture {
    VoxelTempMemoryTest()
    {
        // Stone below y = 2, air above, over x, z in 0 .. 4.
        net->voxelWorld = voxeltest::cellsOf(CIntBox(0, 0, 0, 4, 4, 4), [](const CIVector3& p) {
            return p.y < 2 ? TOstrelData(3, 0, 0) : TOstrelData();
        });
    }
    Voxel_TempMemory& memory() { return *gameServer()->getVoxelTempMemory(); }
    void at(double seconds) { server->setGameTime(seconds); }
};

} // namespace

TEST_F(VoxelTempMemoryTest, AVoxelNeverHitIsWholeAndMakesNoRecord)
{
    EXPECT_FLOAT_EQ(memory().getHealth(CIVector3(1, 1, 1)), 1.0f);
    EXPECT_EQ(memory().getCount(), 0);
    // getOrCreate makes the record that getHealth did not. A second call for the same voxel has to
    // hand back the same object, or the 0.25 would be lost and the count would be 2.
    Voxel_BaseTemporary* record = memory().getOrCreate(CIVector3(1, 1, 1));
    EXPECT_FLOAT_EQ(record->getHealth(), 1.0f);
    EXPECT_EQ(record->getMemory(), &memory());
    record->setHealth(0.25f);
    EXPECT_EQ(memory().getOrCreate(CIVector3(1, 1, 1)), record);
    EXPECT_FLOAT_EQ(memory().getHealth(CIVector3(1, 1, 1)), 0.25f);
    EXPECT_EQ(memory().getCount(), 1);
}

TEST_F(VoxelTempMemoryTest, ARecordTouchedSixtySecondsAgoSurvivesAndOneOfSixtyPointOneDoesNot)
{
    at(100.0);
    memory().getOrCreate(CIVector3(0, 0, 0))->setHealth(0.5f);
    // The clock goes back, so the record made second has the older touch. At 160 the ages are 60
    // and 60.1 seconds, and expiry by order of creation would drop the wrong one.
    at(99.9);
    memory().getOrCreate(CIVector3(1, 0, 0))->setHealth(0.5f);
    at(160.0);
    memory().expire();
    EXPECT_NE(memory().find(CIVector3(0, 0, 0)), nullptr);
    EXPECT_EQ(memory().find(CIVector3(1, 0, 0)), nullptr);
    EXPECT_EQ(memory().getCount(), 1);
}

TEST_F(VoxelTempMemoryTest, ReadingARecordPostponesItsExpiryAndTheTickExpires)
{
    at(0.0);
    memory().getOrCreate(CIVector3(1, 1, 1))->setHealth(0.5f);
    memory().getOrCreate(CIVector3(2, 1, 2))->setHealth(0.75f);
    at(50.0);
    memory().getHealth(CIVector3(1, 1, 1));
    // The box holds just the voxel (2, 1, 2), so both records are touched at 50. At 100 they are
    // 50 seconds from that read but 100 from their creation, and would be gone if reads did not
    // count.
    memory().getHealthOfRect(CIntBox(2, 1, 2, 3, 2, 3), 1);
    at(100.0);
    memory().expire();
    EXPECT_EQ(memory().getCount(), 2);
    // The server's think expires with its game time.
    at(110.0);
    // At 110 the records are exactly 60 seconds old, which still survives. The half second that
    // think adds takes them past the limit.
    server->think(0.5);
    EXPECT_EQ(memory().getCount(), 0);
}

TEST_F(VoxelTempMemoryTest, HealthOfABoxOverItsNonAirVoxelsByMode)
{
    memory().getOrCreate(CIVector3(0, 1, 0))->setHealth(0.25f);
    memory().getOrCreate(CIVector3(1, 1, 0))->setHealth(0.75f);
    // A record over air does not count.
    memory().getOrCreate(CIVector3(0, 2, 0))->setHealth(0.0f);
    const CIntBox box(0, 1, 0, 2, 3, 1); // two stone voxels, two air
    // Mode 0 is the mean, (0.25 + 0.75) / 2, mode 1 the lowest and mode 2 the highest health; mode
    // 3 gives 0. Counting the air record of health 0 would turn the result of mode 1 into 0.
    EXPECT_FLOAT_EQ(memory().getHealthOfRect(box, 0), 0.5f);
    EXPECT_FLOAT_EQ(memory().getHealthOfRect(box, 1), 0.25f);
    EXPECT_FLOAT_EQ(memory().getHealthOfRect(box, 2), 0.75f);
    EXPECT_FLOAT_EQ(memory().getHealthOfRect(box, 3), 0.0f);
    const CIntBox stone(2, 0, 2, 4, 2, 4); // untouched stone
    EXPECT_FLOAT_EQ(memory().getHealthOfRect(stone, 0), 1.0f);
    EXPECT_EQ(memory().getCount(), 3);
    const CIntBox air(0, 2, 0, 4, 4, 4);
    // With no voxel to count, the lowest stays at 1 while mean and highest are 0, although the box
    // contains the air record.
    EXPECT_FLOAT_EQ(memory().getHealthOfRect(air, 1), 1.0f);
    EXPECT_FLOAT_EQ(memory().getHealthOfRect(air, 0), 0.0f);
    EXPECT_FLOAT_EQ(memory().getHealthOfRect(air, 2), 0.0f);
}

TEST_F(VoxelTempMemoryTest, RemovingARecordTakesItOutOfBothOrders)
{
    at(0.0);
    // The reference keeps the record alive after the memory lets it go, so it can still be asked
    // for its memory.
    qel_refptr<Voxel_BaseTemporary> record(memory().getOrCreate(CIVector3(3, 0, 3)));
    memory().getOrCreate(CIVector3(2, 0, 3));
    memory().remove(record.get());
    EXPECT_EQ(memory().find(CIVector3(3, 0, 3)), nullptr);
    EXPECT_EQ(record->getMemory(), nullptr);
    memory().remove(record.get());
    // remove and touch both have to accept a record that no longer belongs to the memory. The
    // record of (2, 0, 3) is the one left to expire.
    memory().touch(record.get());
    at(100.0);
    memory().expire();
    EXPECT_EQ(memory().getCount(), 0);
}
