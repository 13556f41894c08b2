// The voxel cell: its field accessors on their shared words, and the three
// little-endian words of its stored form, read back with zlib itself.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/RefPtr.h"

namespace {

// Bits 24 to 31 of word 2, which is byte 11 once the words are laid out little-endian. It shows
// the raw stored value, without the conversion that getVoxelDensity applies.
uint32_t byte11(const TOstrelData& c)
{
    return c.getData3() >> 24;
}

// Runs one setter per case on a chosen start cell. Starting from all ones or all zeros makes a
// write outside the setter's own field visible as a changed neighbour bit.
TEST(OstrelData, FieldsKeepToTheirBits)
{
    constexpr uint32_t kAll = 0xFFFFFFFFu;
    struct Case {
        const char* what;
        TOstrelData start;
        std::function<void(TOstrelData&)> change;
        // The words after the change.
        uint32_t word0, word1, word2;
    };
    // Values wider than their field lose the upper bits: type 0x12345 keeps 0x2345, and fire level
    // 0x12 keeps 2 in bits 20 to 23. Density 1.5 / 64 scales to 1.5, rounds to 2 and is stored as
    // 64 - 2 = 62. Target coordinates are stored plus 16 in five bits each: -20 clamps to -16 and
    // gives 0, 40 clamps to 15 and gives 31. The second target wraps instead: 16 + 16 = 32 becomes
    // 0, and -17 + 16 = -1 becomes 31.
    const Case cases[] = {
        {"density 64 stores 0", TOstrelData(), [](TOstrelData& c) { c.setVoxelDensity(64); }, 0, 0, 0},
        {"density 0 stores 64", TOstrelData(), [](TOstrelData& c) { c.setVoxelDensity(0); }, 0, 0, 64u << 24},
        {"density 100 stores 100", TOstrelData(kAll, kAll, 0x00FFFFFFu),
         [](TOstrelData& c) { c.setVoxelDensity(100); }, kAll, kAll, 0x64FFFFFFu},
        {"density 0.5 as float", TOstrelData(), [](TOstrelData& c) { c.setVoxelDensityAsFloat(0.5f); }, 0, 0,
         32u << 24},
        {"density 1.5 / 64 rounds away from zero", TOstrelData(),
         [](TOstrelData& c) { c.setVoxelDensityAsFloat(1.5f / 64.0f); }, 0, 0, 62u << 24},
        {"type keeps the rule bits", TOstrelData(kAll, 0, 0), [](TOstrelData& c) { c.setType(0x12345); }, 0xFFFF2345u,
         0, 0},
        {"plant type", TOstrelData(kAll, 0, 0), [](TOstrelData& c) { c.setPlantType(0); }, 0xF8FFFFFFu, 0, 0},
        {"fire level", TOstrelData(kAll, kAll, kAll), [](TOstrelData& c) { c.setFireValue(0x12); }, 0xFF2FFFFFu, kAll,
         kAll},
        {"update mark set", TOstrelData(0, kAll, kAll), [](TOstrelData& c) { c.setUpdateMark(true); }, 1u << 16, kAll,
         kAll},
        {"update mark cleared", TOstrelData(kAll, 0, 0), [](TOstrelData& c) { c.setUpdateMark(false); }, ~(1u << 16),
         0, 0},
        {"rule level flag set", TOstrelData(0, kAll, kAll), [](TOstrelData& c) { c.setRuleLevelFlag(true); },
         1u << 27, kAll, kAll},
        {"rule level flag cleared", TOstrelData(kAll, 0, 0), [](TOstrelData& c) { c.setRuleLevelFlag(false); },
         ~(1u << 27), 0, 0},
        {"grow level", TOstrelData(0, kAll, kAll), [](TOstrelData& c) { c.setGrowLevel(0x1A); }, 0xA0000000u, kAll,
         kAll},
        {"material", TOstrelData(kAll, kAll, kAll), [](TOstrelData& c) { c.setMaterial(0x1234); }, kAll, 0xFFFF1234u,
         kAll},
        {"shape type in both words", TOstrelData(kAll, kAll, kAll),
         [](TOstrelData& c) { c.setShapeType(0x89AB4567u); }, kAll, 0x4567FFFFu, 0xFF89ABFFu},
        {"shape mode is byte 11", TOstrelData(kAll, kAll, 0), [](TOstrelData& c) { c.setShapeMode(0x1C7); }, kAll,
         kAll, 0xC7000000u},
        {"water amount", TOstrelData(0, 0, kAll), [](TOstrelData& c) { c.setWaterAmount(0x13); }, 0, 0, 0xFFFFFFF3u},
        {"water type", TOstrelData(0, 0, kAll), [](TOstrelData& c) { c.setWaterType(6); }, 0, 0, 0xFFFFFFEFu},
        {"automatic 0: amount and type 0", TOstrelData(0, 0, kAll),
         [](TOstrelData& c) { c.setWaterAutomaticFinit(0); }, 0, 0, 0xFFFFFFC0u},
        {"automatic 5: type 1, directions kept", TOstrelData(0, 0, 0x3FC0u | 0x20u),
         [](TOstrelData& c) { c.setWaterAutomaticFinit(5); }, 0, 0, 0x3FC0u | 0x15u},
        {"input direction", TOstrelData(0, 0, kAll), [](TOstrelData& c) { c.setWaterInputDir(0x12); }, 0, 0,
         0xFFFFFCBFu},
        {"output direction", TOstrelData(0, 0, kAll), [](TOstrelData& c) { c.setWaterOutputDir(0); }, 0, 0,
         0xFFFFC3FFu},
        {"target (-20, 3, 40) clamps", TOstrelData(kAll, kAll, kAll),
         [](TOstrelData& c) { c.setTargetPosition(CIVector3(-20, 3, 40)); }, kAll, 0xFFFF8000u | (31u << 10) | (19u << 5),
         kAll},
        {"second target (16, 0, -17) wraps", TOstrelData(kAll, kAll, kAll),
         [](TOstrelData& c) { c.setTargetPosition2(CIVector3(16, 0, -17)); }, kAll,
         0xC0007FFFu | (31u << 25) | (16u << 20), kAll},
        {"leaf (1.0, 2.5, 0.2, 0.6)", TOstrelData(0, 0xC0007FFFu, 0),
         [](TOstrelData& c) { c.setLeafInfo(1.0f, 2.5f, 0.2f, 0.6f); }, 0,
         0xC0007FFFu | (2u << 15) | (5u << 20) | (2u << 25) | (6u << 27), 0},
        {"leaf clamps its short fields", TOstrelData(), [](TOstrelData& c) { c.setLeafInfo(16.0f, -0.5f, 9.0f, -3.0f); },
         0, (0u << 15) | (31u << 20) | (0u << 25) | (7u << 27), 0},
    };
    for (const Case& c : cases) {
        // The setter changes its cell, so it works on a copy and the table stays constant.
        TOstrelData cell = c.start;
        c.change(cell);
        // All three words are compared in every case, including those the setter should leave
        // alone. The label names the failing case, and the loop goes on after a failure.
        EXPECT_EQ(cell.getData1(), c.word0) << c.what;
        EXPECT_EQ(cell.getData2(), c.word1) << c.what;
        EXPECT_EQ(cell.getData3(), c.word2) << c.what;
    }
}

TEST(OstrelData, ReadersDecodeTheirViews)
{
    const TOstrelData empty;
    // An all-zero cell reads as density 64, or 1.0 as a float, because 0 and 64 trade places in
    // storage. It is still not solid: density has no part in that.
    EXPECT_EQ(empty.getVoxelDensity(), 64);
    EXPECT_FLOAT_EQ(empty.getVoxelDensityAsFloat(), 1.0f);
    EXPECT_EQ(empty.getWaterAmount(), 0u);
    EXPECT_FALSE(empty.isSolid());
    EXPECT_TRUE(TOstrelData(7, 0, 0).isSolid());
    EXPECT_TRUE(TOstrelData::isSolid(1));

    // Up to 64 the stored value is 64 minus the density, so 1 is stored as 63 and reads back as 64
    // - 63 = 1. From 65 on the value is stored unchanged. The default of 64 can therefore be a
    // zero byte.
    struct Density {
        int32_t set, stored, read;
    } densities[] = {{64, 0, 64}, {0, 64, 0}, {100, 100, 100}, {65, 65, 65}, {1, 63, 1}, {255, 255, 255}};
    for (const Density& d : densities) {
        TOstrelData c;
        c.setVoxelDensity(d.set);
        EXPECT_EQ(byte11(c), uint32_t(d.stored)) << d.set;
        EXPECT_EQ(c.getVoxelDensity(), d.read) << d.set;
    }

    const TOstrelData burning((9u << 20) | (1u << 16) | (1u << 27), 0, 0);
    EXPECT_EQ(burning.getFireValue(), 9u);
    EXPECT_TRUE(burning.getUpdateMark());
    EXPECT_TRUE(burning.getRuleLevelFlag());
    // Every bit but the two flags is set, so a reader that looked at a neighbouring bit would
    // return true.
    EXPECT_FALSE(TOstrelData(~((1u << 16) | (1u << 27)), 0, 0).getUpdateMark());
    EXPECT_FALSE(TOstrelData(~((1u << 16) | (1u << 27)), 0, 0).getRuleLevelFlag());

    TOstrelData t;
    t.setTargetPosition(CIVector3(-20, 3, 40));
    EXPECT_EQ(t.getTargetPosition(), CIVector3(-16, 3, 15));
    t.setTargetPosition2(CIVector3(16, 0, -17));
    EXPECT_EQ(t.getTargetPosition2(), CIVector3(-16, 0, 15));
    // Both targets share word 1, the second one 15 bits above the first. Reading the first again
    // shows that the second write left it alone.
    EXPECT_EQ(t.getTargetPosition(), CIVector3(-16, 3, 15));

    // The upper half of the shape type lies in bits 8 to 23 of word 2, between the low byte 0xA5
    // and the shape mode in byte 11. Writing it last shows that both neighbours survive.
    TOstrelData s(0, 0, 0x000000A5u);
    s.setShapeMode(9);
    s.setShapeType(0xBEEF1234u);
    EXPECT_EQ(s.getShapeType(), 0xBEEF1234u);
    EXPECT_EQ(s.getData3() & 0xFFu, 0xA5u);
    EXPECT_EQ(byte11(s), 9u);
    EXPECT_EQ(s.getShapeMode(), 9u);

    TOstrelData w;
    // Sets amount and type together: a nonzero amount such as 5 gives type 1, while 0 gives type
    // 0. The directions written next must not disturb either.
    w.setWaterAutomaticFinit(5);
    w.setWaterInputDir(8);
    w.setWaterOutputDir(3);
    EXPECT_EQ(w.getWaterAmount(), 5u);
    EXPECT_EQ(w.getWaterType(), 1u);
    EXPECT_EQ(w.getWaterInputDir(), 8u);
    EXPECT_EQ(w.getWaterOutputDir(), 3u);

    // The (dx, dz) step for codes 0 to 7, going round in eighths of a turn. Odd codes are
    // diagonal, and codes four apart are opposite: 1 is (1, 1) and 5 is (-1, -1).
    const int32_t steps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    for (uint32_t code = 0; code < 16; ++code) {
        // 99 can't be a step, so an output left unwritten for a horizontal code fails the
        // comparison. For codes 8 to 15 only the false result is checked.
        int32_t dx = 99, dz = 99;
        const bool horizontal = TOstrelData::horizontalDirection(code, &dx, &dz);
        EXPECT_EQ(horizontal, code < 8) << code;
        if (horizontal) {
            EXPECT_EQ(dx, steps[code][0]) << code;
            EXPECT_EQ(dz, steps[code][1]) << code;
        }
    }

    TOstrelData g(0, 0, 0);
    g.setGrowLevel(11);
    g.setPlantType(5);
    // Written last because type fills the lower 16 bits of the word whose upper half holds the
    // grow level and plant type; both must still read back.
    g.setType(42);
    EXPECT_EQ(g.getGrowLevel(), 11u);
    EXPECT_EQ(g.getPlantType(), 5u);
    EXPECT_EQ(g.getType(), 42u);

    // Cells that differ only in byte 11 are not equal.
    TOstrelData a(3, 4, 5), b(3, 4, 5);
    // Stores 64 - 10 = 54 in the top byte of word 2, which was 0. Everything else stays the same.
    b.setVoxelDensity(10);
    EXPECT_FALSE(a.equal(b));
    EXPECT_TRUE(a.equal(TOstrelData(3, 4, 5)));
}

// Pins the byte layout of stored cells by unpacking the stream with zlib directly. A round trip
// through the container alone would not notice a changed byte order, as long as writing and
// reading changed together.
TEST(OstrelData, AStoredCellIsThreeLittleEndianWordsWordZeroFirst)
{
    qel_refptr<Array3DYContainer<TOstrelData>> box(new Array3DYContainer<TOstrelData>);
    // Two cells of 12 bytes each make up the 24 bytes of cell data checked below.
    box->m_array.setSize(1, 2, 1);
    box->m_array.set(0u, 0u, 0u, TOstrelData(0x04030201u, 0x08070605u, 0x0C0B0A09u));
    box->m_array.set(0u, 1u, 0u, TOstrelData(0xA1u, 0xB2u << 24, 0xC3u << 8));
    ASSERT_TRUE(box->compress());
    CMemoryStream* packed = box->getCompressed();
    std::vector<uint8_t> bytes(size_t(packed->getSize()));
    // Reading starts at the stream's current position, so it is moved to the start first.
    packed->seek(0, CStream::SeekSet);
    ASSERT_EQ(packed->read(bytes.data(), int(bytes.size())), int(bytes.size()));
    // 24 bytes ahead of the cells, 24 bytes of cells and 16 spare. The spare room lets slightly
    // longer output unpack and then fail on its length.
    std::vector<uint8_t> plain(24 + 24 + 16);
    // zlib takes the buffer's capacity in this variable and replaces it with the number of bytes
    // it wrote.
    uLongf length = plain.size();
    ASSERT_EQ(uncompress(plain.data(), &length, bytes.data(), bytes.size()), Z_OK);
    ASSERT_EQ(length, 24u + 24u);
    const std::vector<uint8_t> cells(plain.begin() + 24, plain.begin() + 48);
    // Word 0x04030201 becomes 1, 2, 3, 4, lowest byte first. In the second cell 0xB2 << 24 lands
    // in byte 7 and 0xC3 << 8 in byte 9, so swapped words or bytes would move them.
    const std::vector<uint8_t> expected = {1,    2, 3, 4, 5, 6, 7, 8, 9,    10, 11, 12,
                                           0xA1, 0, 0, 0, 0, 0, 0, 0xB2, 0, 0xC3, 0, 0};
    EXPECT_EQ(cells, expected);
    // The container must also read its own stored form back to the same cell.
    ASSERT_TRUE(box->uncompress());
    EXPECT_EQ(box->m_array.get(0u, 1u, 0u), TOstrelData(0xA1u, 0xB2u << 24, 0xC3u << 8));
}

} // namespace
