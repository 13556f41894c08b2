// Big-segment streams through the voxel storage: the layout of a fresh big
// segment, files written by an independent script (Python, from the byte
// tables) and inflated by Python's zlib, the wrong magic number, refused
// streams that leave the big segment as it was, saving packs expanded
// sub-trees, and random edits surviving a save and a load into a fresh
// storage.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/Endian.h"
#include "core/LogCapture.h"
#include "core/QelOB.h"
#include "io/MemoryStream.h"
#include "system/TempFolderTest.h"
#include "system/TestProcesses.h"
#include "voxel/CompressedNode.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/SegmentStream.h"
#include "voxel/storage/VoxelWorldStandIns.h"

namespace {

const CIVector2 kHome(0, 0);
const TOstrelData kStone(3, 1, 2);

// Copies the whole stream from its start, wherever its position stands, so it can be used straight
// after writing.
std::vector<uint8_t> contents(CMemoryStream& s)
{
    return std::vector<uint8_t>(s.getData(), s.getData() + s.getLength());
}

// The const is cast away only to suit the constructor; these streams are just read from. Each
// caller keeps the vector alive while it uses the stream.
qel_refptr<CMemoryStream> streamOf(const std::vector<uint8_t>& bytes)
{
    return new CMemoryStream(const_cast<uint8_t*>(bytes.data()), int(bytes.size()), false);
}

std::string script()
{
    return std::string(ORB_SCENEMANAGER_SCRIPTS) + "/segment_writer.py";
}

// Each test gets a storage of its own with no big segment made yet. The storage is given the
// address of the controller, so it has to go first: TearDown releases it while the controller
// still exists.
class SegmentStreamTest : public testsupport::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        rememberMainThread();
        storage = new COzeVoxelStorage(CIVector3(8, 1024, 8), nullptr, 0.25f, &controller);
        ASSERT_TRUE(storage->isValid());
    }
    void TearDown() override { storage = nullptr; }

    std::vector<uint8_t> written(const CIVector2& index = kHome)
    {
        CMemoryStream out;
        EXPECT_EQ(storage->writeSegment(index, &out), kVoxelStreamOk);
        return contents(out);
    }

    void set(const CIVector3& p, const TOstrelData& v) { storage->setData(p, v, false, true); }

    CWorldControllerStandIn controller;
    qel_refptr<COzeVoxelStorage> storage;
};

// Pins the byte layout of the stream: 8 bytes of magic number and version, 64 columns of equal
// size, 16 bytes of wire block, then the octree, which for a fresh big segment is one record of 39
// bytes.
TEST_F(SegmentStreamTest, FreshBigSegmentIsSixtyFourColumnsAndOneSingleLeafRecord)
{
    storage->createBigSegment(CIVector2(1, -1));
    const std::vector<uint8_t> bytes = written(CIVector2(1, -1));
    CMemoryStream columnBytes;
    // The size of a column is measured by writing one rather than fixed here, so the offsets below
    // follow from it.
    storage->getRoot()->getBigSegment(CIVector2(1, -1))->getColumn(0, 0)->write(&columnBytes, 21);
    const size_t column = size_t(columnBytes.getLength());
    const size_t octree = 8 + 64 * column + 16;
    ASSERT_EQ(bytes.size(), octree + 39);
    EXPECT_EQ(qel_le::get<int32_t>(bytes.data()), 0x02312000);
    EXPECT_EQ(qel_le::get<int32_t>(bytes.data() + 4), 21);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(std::memcmp(bytes.data() + 8 + size_t(i) * column, columnBytes.getData(), column), 0) << i;
    for (size_t i = octree - 16; i < octree; ++i)
        EXPECT_EQ(bytes[i], 0) << "wire block byte " << i;
    // kind 1, edge 1024, origin (1024, 0, -1024), a plain property, (7, 0, 0).
    const uint8_t* r = bytes.data() + octree;
    // The record by offset: kind at 0, edge at 1, origin at 3, 7 and 11, property at 15, mesh flag
    // at 26 and the three words of the cell from 27 to 38.
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(qel_le::get<uint16_t>(r + 1), 1024);
    EXPECT_EQ(qel_le::get<int32_t>(r + 3), 1024);
    EXPECT_EQ(qel_le::get<int32_t>(r + 7), 0);
    EXPECT_EQ(qel_le::get<int32_t>(r + 11), -1024);
    EXPECT_EQ(r[15], 0);
    EXPECT_EQ(r[26], 0); // no mesh data
    EXPECT_EQ(qel_le::get<uint32_t>(r + 27), 7u);
    EXPECT_EQ(qel_le::get<uint32_t>(r + 31), 0u);
    EXPECT_EQ(qel_le::get<uint32_t>(r + 35), 0u);

    // Read back, the meshed height segments (state 0) must be meshed again
    // (state 3); written without an edit, the big segment is the stream it
    // was read from. Without their stored form, its blocks are written as
    // they are now.
    qel_refptr<CMemoryStream> in = streamOf(bytes);
    ASSERT_EQ(storage->readSegment(CIVector2(1, -1), in.get()), kVoxelStreamOk);
    // Big segment (1, -1) begins at height segment column (8, -8), since each has 8 by 8 columns.
    EXPECT_EQ(storage->getHeightSegment(CIVector3(8, 0, -8))->getState(), 3);
    // The state is now 3, yet the bytes still hold 0: an unedited big segment is written from the
    // stored form it was read from.
    EXPECT_EQ(written(CIVector2(1, -1)), bytes);
    // Visits all 8 * 8 * 16 height segments of the big segment. One that kept its stored form
    // would still be written with state 0 and fail the comparison below.
    for (int cz = -8; cz < 0; ++cz)
        for (int cx = 8; cx < 16; ++cx)
            for (int by = 0; by < 16; ++by)
                storage->getHeightSegment(CIVector3(cx, by, cz))->dropStoredForm();
    std::vector<uint8_t> again = bytes;
    for (size_t i = 0; i < 64; ++i)
        for (size_t j = 0; j < 16; ++j) {
            // A column starts with 16 entries of 6 bytes, one for each height segment, with the
            // state in the second byte. For column 0 and j = 2 that is byte 8 + 12 + 1 = 21.
            uint8_t& state = again[8 + i * column + j * 6 + 1];
            ASSERT_EQ(state, 0);
            state = 3;
        }
    EXPECT_EQ(written(CIVector2(1, -1)), again);
    EXPECT_EQ(storage->getData(CIVector3(1500, 3, -7)), TOstrelData(7, 0, 0));
}

// The script writes the file and prints each cell it stored as x y z and three words. As it shares
// no code with the storage, an error made alike in writing and reading can't hide here.
TEST_F(SegmentStreamTest, FilesOfAnIndependentWriterLoadWithTheirValues)
{
    for (const char* version : {"21", "20"}) {
        SCOPED_TRACE(version);
        const std::string file = m_folder.file(std::string("script") + version + ".seg");
        std::string out;
        ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", script(), "write", file, version}, &out), 0);
        // Removes what the previous version's file loaded, so its values can't stand in for those
        // of this one.
        storage->removeBigSegment(kHome);
        ASSERT_EQ(storage->readSegmentFile(kHome, path(std::string("script") + version + ".seg")), 0);
        std::istringstream lines(out);
        int x, y, z, count = 0;
        uint32_t w0, w1, w2;
        while (lines >> x >> y >> z >> w0 >> w1 >> w2) {
            ASSERT_EQ(storage->getData(CIVector3(x, y, z)), TOstrelData(w0, w1, w2)) << x << " " << y << " " << z;
            ++count;
        }
        // Reading the lines stops at the first that doesn't parse, so without this count an empty
        // or garbled output would pass with nothing compared.
        EXPECT_GT(count, 4000);
    }
}

TEST_F(SegmentStreamTest, SavedFileInflatesWithPythonZlibToTheMagicAndVersion)
{
    storage->createBigSegment(kHome);
    set(CIVector3(3, 4, 5), kStone);
    ASSERT_EQ(storage->writeSegmentFile(kHome, path("home.seg")), 0);
    std::string out;
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", script(), "inflate", m_folder.file("home.seg")}, &out), 0);
    EXPECT_EQ(out, "02312000 21\n");
}

// The storage is edited after the good stream was saved, so it differs from what every broken
// stream holds. If part of a refused stream were taken over, cell (40, 40, 40) could go back to
// stone.
TEST_F(SegmentStreamTest, RefusedStreamsLeaveTheBigSegmentAsItWas)
{
    storage->createBigSegment(kHome);
    set(CIVector3(40, 40, 40), kStone);
    const std::vector<uint8_t> good = written();
    set(CIVector3(40, 40, 40), TOstrelData(9, 9, 9));
    set(CIVector3(100, 7, 3), kStone);

    testsupport::LogCapture log;
    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[0] ^= 1;
    std::vector<uint8_t> newer = good;
    // Byte 4 is the low byte of the version, so 21 becomes 22, one above the version written here.
    newer[4] = 22;
    std::vector<uint8_t> badKind = good;
    // The top record follows the columns and the wire block.
    CMemoryStream columnBytes;
    storage->getRoot()->getBigSegment(kHome)->getColumn(0, 0)->write(&columnBytes, 21);
    const size_t octree = 8 + 64 * size_t(columnBytes.getLength()) + 16;
    badKind[octree] = 255;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    };
    std::vector<Case> cases = {
        {"wrong magic", wrongMagic, kVoxelStreamWrongMagic},
        {"version 22", newer, kVoxelStreamVersion},
        {"unknown kind code", badKind, kVoxelStreamMalformed},
    };
    // The cuts fall inside the version field, the first column, the wire block and the top record,
    // and before the very last byte. Their result of 0 means that any refusal will do, whatever
    // its code.
    for (size_t cut : {size_t(6), size_t(8 + 30), octree - 4, octree + 2, good.size() - 1})
        cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + long(cut)), 0});
    for (const Case& c : cases) {
        qel_refptr<CMemoryStream> in = streamOf(c.bytes);
        const int result = storage->readSegment(kHome, in.get());
        if (c.result != 0)
            EXPECT_EQ(result, c.result) << c.name;
        else
            EXPECT_NE(result, kVoxelStreamOk) << c.name << " " << c.bytes.size();
        EXPECT_EQ(storage->getData(CIVector3(40, 40, 40)), TOstrelData(9, 9, 9)) << c.name;
        EXPECT_EQ(storage->getData(CIVector3(100, 7, 3)), kStone) << c.name;
        // A big segment that was not loaded is not left behind.
        qel_refptr<CMemoryStream> again = streamOf(c.bytes);
        EXPECT_NE(storage->readSegment(CIVector2(-1, 0), again.get()), kVoxelStreamOk);
        EXPECT_FALSE(storage->hasBigSegment(CIVector2(-1, 0))) << c.name;
    }
    // The case with the wrong magic number is read twice, once for each big segment, and every
    // other case has the right number, so the message comes exactly twice.
    EXPECT_EQ(log.countContaining("Error: Wrong Magic Number"), 2);
}

// Edits expand packed sub-trees, and the list counts those that are open. Saving must empty it
// without losing a cell.
TEST_F(SegmentStreamTest, SavingPacksEveryExpandedSubtree)
{
    storage->createBigSegment(kHome);
    // The root's manager is this list behind the root's interface.
    ASSERT_TRUE(storage->getRoot()->getCompressedManager());
    CCompressedManager* list = storage->getRoot()->getExpandedSubtrees();
    // The cells lie 32 apart along x, at 5, 37 and so on to 293, and each opens a sub-tree of its
    // own, which makes 10.
    for (int i = 0; i < 10; ++i)
        set(CIVector3(32 * i + 5, 6, 7), kStone);
    ASSERT_EQ(list->m_count, 10);
    const std::vector<uint8_t> bytes = written();
    EXPECT_EQ(list->m_count, 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(storage->getData(CIVector3(32 * i + 5, 6, 7)), kStone);
    qel_refptr<CMemoryStream> in = streamOf(bytes);
    ASSERT_EQ(storage->readSegment(kHome, in.get()), kVoxelStreamOk);
    EXPECT_EQ(storage->getData(CIVector3(32 * 9 + 5, 6, 7)), kStone);
    // The neighbour of an edited cell must still have the value of a fresh big segment, so an edit
    // that spread over its surroundings would be noticed.
    EXPECT_EQ(storage->getData(CIVector3(32 * 9 + 5, 6, 8)), TOstrelData(7, 0, 0));
}

TEST_F(SegmentStreamTest, RandomEditsSurviveSaveAndLoadIntoAFreshStorage)
{
    storage->createBigSegment(kHome);
    const int n = 48;
    // A plain array kept beside the storage as the expected result, starting with the value of a
    // fresh big segment.
    std::vector<TOstrelData> flat(size_t(n * n * n), TOstrelData(7, 0, 0));
    uint32_t s = 12345;
    const auto next = [&s](uint32_t range) {
        s = s * 1103515245u + 12345u;
        return (s >> 8) % range;
    };
    for (int i = 0; i < 600; ++i) {
        // The language leaves open in which order the three calls are made, so the coordinates may
        // differ between compilers. Both the storage and the plain array use the same p, so the
        // test holds either way.
        const CIVector3 p(int(next(n)), int(next(n)), int(next(n)));
        // The first word is 1 to 4 and never 7, so each edit differs from the background. Where a
        // place is drawn twice, the later edit wins in both copies.
        const TOstrelData v(1 + next(4), next(3), 0);
        set(p, v);
        flat[size_t((p.z * n + p.x) * n + p.y)] = v;
    }
    ASSERT_EQ(storage->writeSegmentFile(kHome, path("edits.seg")), 0);
    // The first storage is released before the second is made, so the values read below can come
    // only from the file.
    storage = nullptr;
    CWorldControllerStandIn other;
    storage = new COzeVoxelStorage(CIVector3(8, 1024, 8), nullptr, 0.25f, &other);
    ASSERT_EQ(storage->readSegmentFile(kHome, path("edits.seg")), 0);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                ASSERT_EQ(storage->getData(CIVector3(x, y, z)), flat[size_t((z * n + x) * n + y)])
                    << x << " " << y << " " << z;
    EXPECT_EQ(storage->getData(CIVector3(900, 900, 900)), TOstrelData(7, 0, 0));
    // The second storage was given a controller local to this test, which is gone before TearDown
    // runs, so the storage is released here.
    storage = nullptr;
}

} // namespace
