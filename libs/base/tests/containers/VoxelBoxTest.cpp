// Voxel boxes: world addressing, copying between boxes, and the packed form
// checked against Python's zlib (both directions) and against damaged input.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "core/Endian.h"
#include "core/RefPtr.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

namespace {

// Three 32-bit words without padding, so cell arrays can be compared with memcmp and byte counts
// worked out as 12 per cell.
struct Cell {
    uint32_t w[3];
};
static_assert(sizeof(Cell) == 12, "the voxel cell is 12 bytes");

using Box = Array3DYContainer<Cell>;

// Cell i (storage order) holds (i, 7i + 1, 0xABCD0000 + i), as the fixtures do.
qel_refptr<Box> makeBox(CIVector3 origin, CIVector3 size)
{
    qel_refptr<Box> box = new Box;
    box->m_origin = origin;
    box->m_array.setSize(size);
    for (size_t i = 0; i < box->m_array.getCellCount(); ++i) {
        // Cell 3 becomes (3, 22, 0xABCD0003). The three words of a cell differ, so both a swapped
        // word and a shifted cell show up in a comparison.
        const uint32_t u = static_cast<uint32_t>(i);
        box->m_array.getData()[i] = Cell{{u, 7 * u + 1, 0xABCD0000u + u}};
    }
    return box;
}

// Builds the unpacked bytes without using the container: origin and size as six little-endian
// int32 values, then three little-endian words per cell in storage order.
std::vector<uint8_t> expectedContent(CIVector3 origin, CIVector3 size)
{
    std::vector<uint8_t> out(24);
    const int32_t f[6] = {origin.x, origin.y, origin.z, size.x, size.y, size.z};
    for (int i = 0; i < 6; ++i)
        qel_le::put<int32_t>(out.data() + 4 * i, f[i]);
    // The product is formed in int, so the sizes passed in have to stay small.
    const uint32_t n = static_cast<uint32_t>(size.x * size.y * size.z);
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t v : {i, 7 * i + 1, 0xABCD0000u + i}) {
            uint8_t b[4];
            qel_le::put<uint32_t>(b, v);
            out.insert(out.end(), b, b + 4);
        }
    return out;
}

// The stream pointer is used unchecked, so the box must be compressed when this is called. The
// bytes are copied out, so they can be compared after the box has changed state.
std::vector<uint8_t> packedBytes(const Box& box)
{
    CMemoryStream* m = box.getCompressed();
    return std::vector<uint8_t>(m->getData(), m->getData() + m->getLength());
}

// An empty vector leads to a write of zero bytes, which is how the "empty" damage case gets its
// stream.
qel_refptr<CMemoryStream> streamOf(const std::vector<uint8_t>& bytes)
{
    qel_refptr<CMemoryStream> m = new CMemoryStream(true, 16);
    m->write(bytes.data(), static_cast<int>(bytes.size()));
    return m;
}

// Inflates bytes with Python's zlib; an empty result with ok false when
// python3 failed.
std::vector<uint8_t> inflateWithPython(const std::vector<uint8_t>& packed, bool& ok)
{
    testsupport::TempFolder folder;
    testsupport::writeBytes(folder.file("in"), packed);
    // The path test comes first so that python3 is not started without a folder. The output is
    // read into the returned vector while the folder object is still alive.
    ok = !folder.path().empty() &&
         testsupport::runTool({"python3", "-c",
                               "import sys,zlib; open(sys.argv[2],'wb').write(zlib.decompress(open(sys.argv[1],'rb').read()))",
                               folder.file("in"), folder.file("out")}) == 0;
    return ok ? testsupport::readBytes(folder.file("out")) : std::vector<uint8_t>();
}

std::vector<uint8_t> readFixture(const std::string& name)
{
    // Without ORB_TEST_DATA the path is relative, so the test has to start in the directory that
    // contains libs.
    const char* dir = std::getenv("ORB_TEST_DATA");
    return testsupport::readBytes(std::string(dir ? dir : "libs/base/tests/data") + "/" + name);
}

TEST(VoxelBox, WorldAddressingAndBox)
{
    qel_refptr<Box> empty = new Box;
    EXPECT_EQ(empty->getBox(), CIntBox(0, 0, 0, 0, 0, 0));
    qel_refptr<Box> box = makeBox(CIVector3(10, -20, 30), CIVector3(4, 5, 6));
    // The upper corner is origin plus size and lies outside the box: -20 + 5 = -15 on y.
    EXPECT_EQ(box->getBox(), CIntBox(10, -20, 30, 14, -15, 36));
    EXPECT_EQ(box->getData(CIVector3(10, -20, 30)).w[0], 0u);
    box->setData(CIVector3(11, -18, 33), Cell{{99, 0, 0}});
    // Storage runs y fastest, then x, then z. World (11, -18, 33) is local (1, 2, 3), and one z
    // layer holds 4 * 5 = 20 cells, giving index 60 + 5 + 2 = 67.
    EXPECT_EQ(box->m_array.getData()[3 * 20 + 1 * 5 + 2].w[0], 99u);
}

TEST(VoxelBox, CopyFromTakesExactlyTheInnerBox)
{
    // The small box starts 2, 5 and 7 cells into the big one on x, y and z. The different offsets
    // make a mixed-up axis visible.
    qel_refptr<Box> big = makeBox(CIVector3(-4, -4, -4), CIVector3(9, 10, 11));
    const std::vector<Cell> before(big->m_array.getData(), big->m_array.getData() + big->m_array.getCellCount());
    qel_refptr<Box> small = new Box;
    // Origin and size of the destination select what is copied, so both are set before copyFrom.
    small->m_origin = CIVector3(-2, 1, 3);
    small->m_array.setSize(3, 4, 2);
    small->copyFrom(*big);
    for (int z = 3; z < 5; ++z)
        for (int x = -2; x < 1; ++x)
            for (int y = 1; y < 5; ++y)
                ASSERT_EQ(small->getData(CIVector3(x, y, z)).w[2], big->getData(CIVector3(x, y, z)).w[2]);
    // The source has to come out of the copy unchanged.
    EXPECT_EQ(0, std::memcmp(before.data(), big->m_array.getData(), before.size() * sizeof(Cell)));
}

TEST(VoxelBox, PackedFormIsHeaderPlusRawCellsForAnIndependentZlib)
{
    // A negative coordinate and one above 255 test sign and byte order in the header, and three
    // different sizes reveal swapped dimensions.
    const CIVector3 origin(-7, 300, 2), size(2, 3, 4);
    qel_refptr<Box> box = makeBox(origin, size);
    ASSERT_TRUE(box->compress());
    EXPECT_TRUE(box->isCompressed());
    // Compressing empties the cell array, while the origin stays readable on the container.
    EXPECT_EQ(box->m_array.size(), CIVector3(0, 0, 0));
    EXPECT_EQ(box->m_origin, origin);
    const std::vector<uint8_t> packed = packedBytes(*box);
    const std::vector<uint8_t> expected = expectedContent(origin, size);
    // 2 * 3 * 4 = 24 cells of 12 bytes make 288, after the 24 header bytes.
    ASSERT_EQ(expected.size(), 24u + 288u);

    bool ok = false;
    EXPECT_EQ(inflateWithPython(packed, ok), expected);
    EXPECT_TRUE(ok) << "python3 could not inflate the packed box";
    // The 16 spare bytes let output that is too long appear as a wrong length instead of a buffer
    // error. len goes in as the capacity and comes back as the real size.
    std::vector<uint8_t> viaZlib(expected.size() + 16);
    uLongf len = viaZlib.size();
    ASSERT_EQ(uncompress(viaZlib.data(), &len, packed.data(), packed.size()), Z_OK);
    viaZlib.resize(len);
    EXPECT_EQ(viaZlib, expected);

    EXPECT_TRUE(box->compress()); // compressed already: the packed form stays
    EXPECT_EQ(packedBytes(*box), packed);

    ASSERT_TRUE(box->uncompress());
    EXPECT_FALSE(box->isCompressed());
    qel_refptr<Box> reference = makeBox(origin, size);
    EXPECT_EQ(box->m_array.size(), size);
    EXPECT_EQ(0, std::memcmp(box->m_array.getData(), reference->m_array.getData(), 288));
}

TEST(VoxelBox, LoadsStreamsOfAnotherZlibAtEveryLevel)
{
    for (const char* name : {"voxelbox_level0.zlib", "voxelbox_level1.zlib", "voxelbox_level9.zlib"}) {
        const std::vector<uint8_t> bytes = readFixture(name);
        // Stops here when a fixture cannot be read, so that this is not mistaken for a decoding
        // failure.
        ASSERT_FALSE(bytes.empty()) << name;
        qel_refptr<Box> box = new Box;
        // The temporary counted pointer ends with this statement, so the box must keep the stream
        // alive itself until uncompress.
        box->setCompressed(streamOf(bytes));
        ASSERT_TRUE(box->uncompress()) << name;
        EXPECT_EQ(box->m_origin, CIVector3(-5, 7, 100));
        qel_refptr<Box> reference = makeBox(CIVector3(-5, 7, 100), CIVector3(2, 3, 4));
        EXPECT_EQ(box->m_array.size(), CIVector3(2, 3, 4));
        EXPECT_EQ(0, std::memcmp(box->m_array.getData(), reference->m_array.getData(), 288)) << name;
    }
}

// Packs a header with origin (1, 2, 3) and the given size, followed by cellBytes zero bytes. The
// zlib stream itself is valid, so a refusal has to come from checking the header against the data.
std::vector<uint8_t> withHeader(int32_t w, int32_t h, int32_t d, size_t cellBytes)
{
    std::vector<uint8_t> raw(24 + cellBytes, 0);
    const int32_t f[6] = {1, 2, 3, w, h, d};
    for (int i = 0; i < 6; ++i)
        qel_le::put<int32_t>(raw.data() + 4 * i, f[i]);
    uLongf len = compressBound(raw.size());
    std::vector<uint8_t> out(len);
    compress(out.data(), &len, raw.data(), raw.size());
    out.resize(len);
    return out;
}

// Damaged packed forms: the container stays compressed with its packed form,
// its origin and an empty cell array, and nothing large is allocated.
TEST(VoxelBox, DamagedPackedFormsLeaveTheContainerUnchanged)
{
    qel_refptr<Box> good = makeBox(CIVector3(4, 5, 6), CIVector3(3, 3, 3));
    ASSERT_TRUE(good->compress());
    const std::vector<uint8_t> valid = packedBytes(*good);
    std::vector<uint8_t> flipped = valid;
    // XOR with a non-zero value is sure to change the byte.
    flipped[flipped.size() / 2] ^= 0x5A;
    std::vector<uint8_t> badChecksum = valid;
    // A zlib stream ends with its Adler-32 checksum, so the cells still inflate in full and the
    // mismatch appears only at the end. Origin and cells therefore must not be taken over before
    // the whole stream has been accepted.
    badChecksum.back() ^= 1;

    // The sizes aim at separate limits. 65536 * 65536 * 2 is 2^33 and wraps to 0 in 32 bits. 1024
    // * 1024 * 200 cells fit an int, but at 12 bytes each need 2516582400 bytes. A zero dimension
    // makes the volume 0 while one face still overflows. 1000 * 1000 * 100 cells stay under 2^31
    // bytes but have no data behind them. A 2 * 2 * 2 box needs exactly 96 bytes and is offered 84
    // and 97.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"not zlib", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"truncated", std::vector<uint8_t>(valid.begin(), valid.begin() + valid.size() / 2)},
        {"flipped byte", flipped},
        {"bad checksum", badChecksum},
        {"negative size", withHeader(-1, 3, 3, 0)},
        {"size product over 2^31", withHeader(65536, 65536, 2, 0)},
        {"bytes over 2^31", withHeader(1024, 1024, 200, 0)},
        {"empty box with a face over 2^31", withHeader(57869315, 24314883, 0, 0)},
        {"empty box with a side face over 2^31", withHeader(0, 65536, 65536, 0)},
        {"more cells than the data", withHeader(1000, 1000, 100, 0)},
        {"cells missing", withHeader(2, 2, 2, 12 * 7)},
        {"bytes after the cells", withHeader(2, 2, 2, 12 * 8 + 1)},
    };
    for (const Case& c : cases) {
        qel_refptr<Box> box = new Box;
        // This origin differs from the one in the packed headers, so an early overwrite would be
        // noticed.
        box->m_origin = CIVector3(-1, -2, -3);
        qel_refptr<CMemoryStream> packed = streamOf(c.bytes);
        box->setCompressed(packed);
        EXPECT_FALSE(box->uncompress()) << c.what;
        EXPECT_TRUE(box->isCompressed()) << c.what;
        // Compares pointers: the very same stream object must still be attached.
        EXPECT_EQ(box->getCompressed(), packed.get()) << c.what;
        EXPECT_EQ(box->m_origin, CIVector3(-1, -2, -3)) << c.what;
        EXPECT_EQ(box->m_array.getCellCount(), 0u) << c.what;
    }
    // The sound header of the same shape loads.
    qel_refptr<Box> box = new Box;
    box->setCompressed(streamOf(withHeader(2, 2, 2, 12 * 8)));
    EXPECT_TRUE(box->uncompress());
    EXPECT_EQ(box->m_origin, CIVector3(1, 2, 3));
}

TEST(VoxelBox, EmptyBoxRoundTrips)
{
    qel_refptr<Box> box = new Box;
    box->m_origin = CIVector3(8, 8, 8);
    // There are no cells, yet the 5 has to survive, so the dimensions must come from the header
    // and not from the cell count.
    box->m_array.setSize(0, 5, 0);
    ASSERT_TRUE(box->compress());
    ASSERT_TRUE(box->uncompress());
    EXPECT_EQ(box->m_array.size(), CIVector3(0, 5, 0));
    EXPECT_FALSE(box->uncompress() == false); // expanded already: nothing to do
}

} // namespace
