// The structure memory: columns of runs, storing and loading boxes, object
// records and the structure file (against our writer and an independent
// one).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "math/Box.h"
#include "support/VoxelCells.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"
#include "voxeltool/LocalVoxelMemory.h"

using QelGame::CLocalVoxelElement;
using QelGame::CLocalVoxelMemory;
using QelGame::CLocalVoxelSlice;

namespace {

const TOstrelData kStone(3, 0, 0);
// A default-built cell is air, and it is what a memory gives back where nothing was stored.
const TOstrelData kAir;

// Gives the starts alone. They count from the foot of the column, not in world heights, and show
// how the runs are split, which the cells cannot show.
std::vector<int> startsOf(const CLocalVoxelSlice& slice)
{
    std::vector<int> starts;
    for (const CLocalVoxelElement& run : slice.runs)
        starts.push_back(run.start);
    return starts;
}

// Spreads the runs out to one value per height, so a run with the right start but the wrong value
// is noticed.
std::vector<TOstrelData> columnOf(const CLocalVoxelSlice& slice, int height)
{
    std::vector<TOstrelData> cells(static_cast<size_t>(height));
    slice.readRange(0, height, cells.data(), height);
    return cells;
}

// A target for loadBox() that holds no stone beforehand, so any stone counted afterwards came from
// the memory.
qel_refptr<Array3DYContainer<TOstrelData>> airBox(const CIntBox& box)
{
    return voxeltest::cellsOf(box, [](const CIVector3&) { return TOstrelData(); });
}

// A memory of the box filled from the cells, stored in 4 x 16 x 4
// sub-boxes as the server does.
template <class F>
qel_refptr<CLocalVoxelMemory> storedMemory(const CIntBox& box, F f)
{
    qel_refptr<CLocalVoxelMemory> memory(new CLocalVoxelMemory());
    memory->setSize(box.size());
    memory->setPosition(box);
    // Holds the cells of the whole box; each storeBox() call below takes its own part out of them.
    auto cells = voxeltest::cellsOf(box, f);
    for (int x = box.m_min.x; x < box.m_max.x; x += 4)
        for (int y = box.m_min.y; y < box.m_max.y; y += 16)
            for (int z = box.m_min.z; z < box.m_max.z; z += 4) {
                // The upper corner is clipped, so a side that is no multiple of the step ends in a
                // smaller sub-box. Heights 10 to 50 are stored as 10-26, 26-42 and 42-50.
                const CIntBox sub(x, y, z, std::min(x + 4, box.m_max.x), std::min(y + 16, box.m_max.y),
                                  std::min(z + 4, box.m_max.z));
                memory->storeBox(sub, *cells);
            }
    return memory;
}

std::vector<uint8_t> bytesOf(const CLocalVoxelMemory& memory)
{
    qel_refptr<CMemoryStream> out(new CMemoryStream());
    memory.write(out.get());
    // Copies the bytes out, because the stream and its buffer go away when the function returns.
    return std::vector<uint8_t>(out->getData(), out->getData() + out->getSize());
}

// Takes the bytes by value: the stream wants a writable pointer, and the caller's bytes stay
// untouched. The copy outlives the stream, as parameters are destroyed after locals.
bool readBytes(CLocalVoxelMemory& memory, std::vector<uint8_t> bytes)
{
    qel_refptr<CMemoryStream> in(new CMemoryStream(bytes.data(), int(bytes.size()), false));
    return memory.read(in.get());
}

} // namespace

TEST(LocalVoxelSliceTest, SetRunKeepsTheRestOfTheColumnAndReadsBackEveryHeight)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> stoneRuns; // [from, to) set to stone, in order
        std::vector<int> starts;
    };
    const int height = 16;
    // A run reaches up to the start of the next one. In the fifth case the column is first split
    // at 0, 2, 4, 8 and 10; stone from 3 to 9 then fills the gap, and the starts at 4 and 8 vanish
    // because stone now lies on both sides, leaving 0, 2 and 10. A run up to the top adds a
    // closing start at 16, which covers no cell.
    const std::vector<Case> cases = {
        {"empty column gets air first", {{4, 8}}, {0, 4, 8}},
        {"run from the foot", {{0, 8}}, {0, 8}},
        {"run up to the top ends with a run at the height", {{8, 16}}, {0, 8, 16}},
        {"joining runs inside one another", {{2, 10}, {4, 6}}, {0, 2, 10}},
        {"a run over two keeps the heads", {{2, 4}, {8, 10}, {3, 9}}, {0, 2, 10}},
        {"the whole height", {{0, 16}}, {0, 16}},
    };
    for (const Case& c : cases) {
        CLocalVoxelSlice slice;
        std::vector<TOstrelData> expect(height, kAir);
        // All runs of a case go into the same slice, while a plain array is filled alongside as
        // the model to compare with.
        for (auto [from, to] : c.stoneRuns) {
            slice.setRun(from, to, kStone, height);
            for (int h = from; h < to; ++h)
                expect[size_t(h)] = kStone;
        }
        EXPECT_EQ(startsOf(slice), c.starts) << c.name;
        EXPECT_EQ(columnOf(slice, height), expect) << c.name;
    }
    // Air written back over stone restores the air run.
    CLocalVoxelSlice slice;
    slice.setRun(0, 16, kStone, height);
    // Splits one run into three: stone from 0, air from 4 and stone again from 8. The stone above
    // must come back although no run started at 8 before.
    slice.setRun(4, 8, kAir, height);
    std::vector<TOstrelData> expect(height, kStone);
    for (int h = 4; h < 8; ++h)
        expect[size_t(h)] = kAir;
    EXPECT_EQ(columnOf(slice, height), expect);
    // Ranges outside the column change nothing.
    const auto before = slice.runs.size();
    // Such ranges are ignored whole, not clipped. Clipping -1 to 3 down to 0 to 3 would put air at
    // the foot and a new start at 3, and the number of runs would change.
    slice.setRun(-1, 3, kAir, height);
    slice.setRun(8, 17, kAir, height);
    slice.setRun(5, 5, kAir, height);
    EXPECT_EQ(slice.runs.size(), before);
}

TEST(LocalVoxelMemoryTest, TwoSubBoxesOfStoneGiveRunsAtZeroAndSixteenAndAirAtThirtyTwo)
{
    // One column, 64 high, stored in four sub-boxes that begin at 100, 116, 132 and 148; the lower
    // two are all stone.
    const CIntBox box(5, 100, 7, 6, 164, 8);
    auto memory = storedMemory(box, [](const CIVector3& p) { return p.y < 132 ? kStone : kAir; });
    // Columns are asked for by world x and z, not by their index in the grid.
    const CLocalVoxelSlice* column = memory->getColumn(5, 7);
    ASSERT_NE(column, nullptr);
    // Starts are relative to the foot: 132 - 100 = 32. The start at 16 stays although stone lies
    // on both sides, since the two sub-boxes were stored one after the other. The fourth adds no
    // start at 48, being air stored into air.
    EXPECT_EQ(startsOf(*column), (std::vector<int>{0, 16, 32}));
    auto back = airBox(box);
    memory->loadBox(box, *back);
    int stone = 0;
    for (int y = 100; y < 164; ++y)
        stone += back->getData(CIVector3(5, y, 7)) == kStone;
    EXPECT_EQ(stone, 32);
    EXPECT_EQ(back->getData(CIVector3(5, 131, 7)), kStone);
    EXPECT_EQ(back->getData(CIVector3(5, 132, 7)), kAir);
}

TEST(LocalVoxelMemoryTest, StoneUpToTheTopKeepsALastAirRunAtTheHeightThroughTheFile)
{
    const CIntBox box(0, 0, 0, 1, 32, 1);
    auto memory = storedMemory(box, [](const CIVector3&) { return kStone; });
    // The last start equals the height, so that run holds no cell. The file has to keep it, and
    // the reader must accept a start equal to the height.
    EXPECT_EQ(startsOf(*memory->getColumn(0, 0)), (std::vector<int>{0, 16, 32}));
    qel_refptr<CLocalVoxelMemory> read(new CLocalVoxelMemory());
    ASSERT_TRUE(readBytes(*read, bytesOf(*memory)));
    EXPECT_EQ(startsOf(*read->getColumn(0, 0)), (std::vector<int>{0, 16, 32}));
    auto back = airBox(box);
    read->loadBox(box, *back);
    for (int y = 0; y < 32; ++y)
        EXPECT_EQ(back->getData(CIVector3(0, y, 0)), kStone) << y;
}

TEST(LocalVoxelMemoryTest, WriteAndReadGiveTheSameSizePositionRunsAndObjects)
{
    // The size is 8 x 40 x 5 with a negative x corner, so the test covers clipped sub-boxes as
    // well as coordinates below zero.
    const CIntBox box(-3, 10, 4, 5, 50, 9);
    auto memory = storedMemory(box, [](const CIVector3& p) {
        // p.x % 2 is -1 for a negative odd x, so the first number is 3, 4 or 5 and never drops
        // below zero before the cast. The top of the stone rises with x: at x = -3 it fills
        // heights 10 to 16, those below 17.
        return (p.x + p.z) % 3 == 0 && p.y < 20 + p.x ? TOstrelData(uint32_t(4 + p.x % 2), uint32_t(p.z), 9u) : kAir;
    });
    memory->addMesh(u"Lamp", CIVector3(1, 12, 6), 3);
    memory->addMesh(u"Chest\u00e9", CIVector3(-2, 11, 5), 0);
    const std::vector<uint8_t> bytes = bytesOf(*memory);
    qel_refptr<CLocalVoxelMemory> read(new CLocalVoxelMemory());
    ASSERT_TRUE(readBytes(*read, bytes));
    EXPECT_EQ(read->getSize(), memory->getSize());
    EXPECT_EQ(read->getPosition(), memory->getPosition());
    for (int x = box.m_min.x; x < box.m_max.x; ++x)
        for (int z = box.m_min.z; z < box.m_max.z; ++z) {
            const auto& a = memory->getColumn(x, z)->runs;
            const auto& b = read->getColumn(x, z)->runs;
            // Must stop the test on a difference, because the loop below uses the same index for
            // both lists.
            ASSERT_EQ(a.size(), b.size());
            for (size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].start, b[i].start);
                EXPECT_EQ(a[i].value, b[i].value);
            }
        }
    ASSERT_EQ(read->getMeshCount(), 2);
    // The character outside ASCII has to survive the file; it is compared in its two UTF-8 bytes.
    EXPECT_EQ(toUtf8(read->getMesh(1)->getEntityClassName()), "Chest\xc3\xa9");
    EXPECT_EQ(read->getMesh(1)->getPosition(), CIVector3(-2, 11, 5));
    EXPECT_EQ(read->getMesh(0)->getOrientation(), 3);
    // Writing the memory that was read must give the same file again. This also covers what is not
    // compared singly above, such as the position of the first object.
    EXPECT_EQ(bytesOf(*read), bytes);
    // The version written is 20, after the magic.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 2048);
    EXPECT_EQ(bytes[4], 20);
}

TEST(LocalVoxelMemoryTest, LoadingOutsideTheGridLeavesTheCellsAsTheyWere)
{
    const CIntBox box(0, 0, 0, 2, 4, 2);
    auto memory = storedMemory(box, [](const CIVector3&) { return kStone; });
    // Reaches past the grid on all six sides: 4 * 8 * 4 = 128 cells are asked for, and the grid
    // can fill 2 * 4 * 2 = 16 of them.
    const CIntBox bigger(-1, -2, -1, 3, 6, 3);
    auto back = airBox(bigger);
    memory->loadBox(bigger, *back);
    int stone = 0;
    for (int x = -1; x < 3; ++x)
        for (int y = -2; y < 6; ++y)
            for (int z = -1; z < 3; ++z)
                stone += back->getData(CIVector3(x, y, z)) == kStone;
    EXPECT_EQ(stone, 2 * 4 * 2);
    // A memory never written reads as air.
    qel_refptr<CLocalVoxelMemory> fresh(new CLocalVoxelMemory());
    fresh->setSize(CIVector3(2, 4, 2));
    // Filled with stone on purpose, so the air found below must have been written by loadBox().
    auto cells = voxeltest::cellsOf(box, [](const CIVector3&) { return kStone; });
    fresh->loadBox(box, *cells);
    EXPECT_EQ(cells->getData(CIVector3(1, 3, 1)), kAir);
}

TEST(LocalVoxelMemoryTest, ASecondStoreIntoAReusedMemoryOverwritesRuns)
{
    const CIntBox box(0, 0, 0, 1, 8, 1);
    auto memory = storedMemory(box, [](const CIVector3&) { return kStone; });
    // Setting the size it already has keeps the stored runs: the stone at heights 1 and 4 is still
    // expected below, and nothing stores it again.
    memory->setSize(box.size());
    // These cells span heights 2 and 3 only, as the upper corner is exclusive. The checks at 1 and
    // 4 look at the neighbours just outside, which must stay stone.
    auto cells = voxeltest::cellsOf(CIntBox(0, 2, 0, 1, 4, 1), [](const CIVector3&) { return kAir; });
    memory->storeBox(cells->getBox(), *cells);
    auto back = airBox(box);
    memory->loadBox(box, *back);
    EXPECT_EQ(back->getData(CIVector3(0, 1, 0)), kStone);
    EXPECT_EQ(back->getData(CIVector3(0, 2, 0)), kAir);
    EXPECT_EQ(back->getData(CIVector3(0, 4, 0)), kStone);
}

TEST(LocalVoxelMemoryTest, DamagedFilesAreRefusedAndLeaveTheMemoryAsItWas)
{
    const CIntBox box(0, 0, 0, 2, 8, 1);
    // Gives two columns with the starts 0 and 5 and no objects, so the last four bytes of the file
    // are the object count, here zero.
    auto source = storedMemory(box, [](const CIVector3& p) { return p.y < 5 ? kStone : kAir; });
    const std::vector<uint8_t> good = bytesOf(*source);
    // Returns a copy of the good file with some bytes replaced from the given offset on. There is
    // no bounds check, so offset plus length must stay within the file.
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> copy = good;
        for (size_t i = 0; i < bytes.size(); ++i)
            copy[at + i] = bytes[i];
        return copy;
    };
    // Header: magic 0, version 4, size 8, position 20, first column count 32,
    // its first run start 34, second run start 48.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Numbers are stored low byte first. 00 80 00 00 at 12 is a height of 32768, one too many; 00
    // 00 01 00 at 8 is a width of 65536. A column 8 high can start runs at 0 to 8, so 9 at most: a
    // count of 10 and a start of 9 are both refused. A second start of 0 does not rise above the
    // first. The object count becomes 65535 with no bytes behind it.
    const std::vector<Case> cases = {
        {"no magic", patched(0, {0x01, 0x08})},
        {"height above 32767", patched(12, {0x00, 0x80, 0x00, 0x00})},
        {"negative width", patched(8, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"more columns than bytes", patched(8, {0x00, 0x00, 0x01, 0x00})},
        // No columns at all, but a side that no grid may have.
        {"no width and a huge depth", patched(8, {0, 0, 0, 0, 8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F})},
        {"a huge width and no depth", patched(8, {0xFF, 0xFF, 0xFF, 0x7F, 8, 0, 0, 0, 0, 0, 0, 0})},
        // A corner whose far side (corner plus size) leaves the 32-bit range.
        {"a corner at the end of the range", patched(28, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"a corner at the start of the range", patched(20, {0x00, 0x00, 0x00, 0x80})},
        {"more runs than the height allows", patched(32, {0x0A, 0x00})},
        {"unsorted run starts", patched(48, {0x00, 0x00})},
        {"a start above the height", patched(48, {0x09, 0x00})},
        {"first run not at the foot", patched(34, {0x01, 0x00})},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 3)},
        {"object count beyond the bytes", patched(good.size() - 4, {0xFF, 0xFF, 0x00, 0x00})},
    };
    for (const Case& c : cases) {
        qel_refptr<CLocalVoxelMemory> memory(new CLocalVoxelMemory());
        // Size and object differ from those in the file, 2 x 8 x 1 and none, so a read that
        // changed the memory before refusing would show in the checks below.
        memory->setSize(CIVector3(1, 2, 1));
        memory->addMesh(u"Keep", CIVector3(), 0);
        // Made anew for each case, so the message has to come from this read and not from an
        // earlier one.
        testsupport::LogCapture log;
        EXPECT_FALSE(readBytes(*memory, c.bytes)) << c.name;
        EXPECT_TRUE(log.contains("Voxel structure refused")) << c.name;
        EXPECT_EQ(memory->getSize(), CIVector3(1, 2, 1)) << c.name;
        EXPECT_EQ(memory->getMeshCount(), 1) << c.name;
    }
    // The patched offsets are the ones of the file (the good one reads).
    qel_refptr<CLocalVoxelMemory> memory(new CLocalVoxelMemory());
    EXPECT_TRUE(readBytes(*memory, good));
    EXPECT_EQ(startsOf(*memory->getColumn(0, 0)), (std::vector<int>{0, 5}));
}

TEST(LocalVoxelMemoryTest, FilesOfAnIndependentWriterReadBack)
{
    testsupport::TempFolder folder;
    // Has the script write the named kind of file into the temporary folder and returns its path.
    // This needs python3 at the fixed place and the source tree at run time.
    auto written = [&](const std::string& which) {
        const std::string path = folder.file(which + ".structure");
        const testsupport::ProgramRun run = testsupport::runProcess(
            {"/usr/bin/python3", std::string(ORB_SOURCE_ROOT) + "/apps/space/game/tests/scripts/structure_file.py",
             path, which},
            testsupport::RunOptions());
        // EXPECT is used because gtest's ASSERT macros return without a value, which a lambda
        // returning the path cannot do. On failure the script's output is shown.
        EXPECT_TRUE(run.exited && run.exitStatus == 0) << run.output;
        return fromUtf8(path);
    };
    // Both kinds must load into the same grid and object; the checks differ in the object's class
    // name alone.
    for (const char* which : {"tower", "old"}) {
        qel_refptr<CLocalVoxelMemory> memory(new CLocalVoxelMemory());
        ASSERT_TRUE(memory->readFromFile(written(which))) << which;
        EXPECT_EQ(memory->getSize(), CIVector3(2, 8, 1));
        EXPECT_EQ(memory->getPosition(), CIVector3(10, 20, 30));
        // The position plus the size 2 x 8 x 1 gives the far corner (12, 28, 31).
        auto cells = airBox(CIntBox(10, 20, 30, 12, 28, 31));
        memory->loadBox(cells->getBox(), *cells);
        // World height 24 is the fifth cell above the foot at 20 and the last stone; 25 is already
        // air.
        EXPECT_EQ(cells->getData(CIVector3(10, 24, 30)), kStone);
        EXPECT_EQ(cells->getData(CIVector3(10, 25, 30)), kAir);
        EXPECT_EQ(cells->getData(CIVector3(11, 27, 30)), TOstrelData(4, 2, 7));
        ASSERT_EQ(memory->getMeshCount(), 1);
        EXPECT_EQ(toUtf8(memory->getMesh(0)->getEntityClassName()),
                  std::string(which) == "old" ? "Caf\xc3\xa9" : "Lamp");
        // z = 33 lies beyond the grid, which ends at 31, so an object's position is not limited to
        // the box.
        EXPECT_EQ(memory->getMesh(0)->getPosition(), CIVector3(11, 22, 33));
        EXPECT_EQ(memory->getMesh(0)->getOrientation(), 2);
    }
    qel_refptr<CLocalVoxelMemory> memory(new CLocalVoxelMemory());
    testsupport::LogCapture log;
    // The first file exists but is refused for its content, the second was never written; both end
    // in a plain false.
    EXPECT_FALSE(memory->readFromFile(written("nomagic")));
    EXPECT_FALSE(memory->readFromFile(fromUtf8(folder.file("missing.structure"))));
}

TEST(LocalVoxelMemoryTest, WriteToFileIsTheSafeSaveAndNamesStayInTheirFolder)
{
    testsupport::TempFolder folder;
    auto memory = storedMemory(CIntBox(0, 0, 0, 1, 4, 1), [](const CIVector3&) { return kStone; });
    const CQelString path = fromUtf8(folder.file("house.structure"));
    ASSERT_TRUE(memory->writeToFile(path));
    qel_refptr<CLocalVoxelMemory> read(new CLocalVoxelMemory());
    EXPECT_TRUE(read->readFromFile(path));
    testsupport::LogCapture log;
    // Missing folders are not created; the save reports false instead.
    EXPECT_FALSE(memory->writeToFile(fromUtf8(folder.file("no/such/folder/house.structure"))));

    CQelString out;
    // Backslashes count as folder separators and come out as slashes. No file ending is added.
    EXPECT_TRUE(CLocalVoxelMemory::structurePath(u"structures", u"town\\house", out));
    EXPECT_EQ(toUtf8(out), "structures/town/house");
    // Names that could lead out of the base folder are refused, also when the way up comes later:
    // a/../../b enters one folder and then climbs two.
    for (const char16_t* bad : {u"../house", u"/etc/passwd", u"a/../../b", u"", u"c:house"})
        EXPECT_FALSE(CLocalVoxelMemory::structurePath(u"structures", bad, out)) << toUtf8(CQelString(bad, false));
}

TEST(LocalVoxelMemoryTest, ObjectRecordListOperations)
{
    CLocalVoxelMemory memory;
    QelGame::CLocalVoxelMesh* a = memory.addMesh(u"A", CIVector3(1, 2, 3), 1);
    // Held by a reference of its own, so b can still be passed in after the memory has dropped it.
    qel_refptr<QelGame::CLocalVoxelMesh> b(new QelGame::CLocalVoxelMesh());
    memory.insertMesh(0, b.get());
    // Inserting at 0 moved the older record up from 0 to 1.
    EXPECT_EQ(memory.indexOfMesh(a), 1);
    memory.removeMesh(b.get());
    EXPECT_EQ(memory.indexOfMesh(b.get()), -1);
    // Removing a record that is no longer in the list does nothing, so the count stays at 1.
    memory.removeMesh(b.get());
    EXPECT_EQ(memory.getMeshCount(), 1);
    // An index past the end gives null, so callers have to check the result.
    EXPECT_EQ(memory.getMesh(5), nullptr);
    memory.deleteMesh(0);
    EXPECT_EQ(memory.getMeshCount(), 0);
    // 40000 is above the greatest height of 32767, the same limit that the file reader applies.
    EXPECT_FALSE(memory.setSize(CIVector3(1, 40000, 1)));
}
