// The bit array, the compressed record arrays and the image pyramid.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <vector>

#include "containers/BitArray3D.h"
#include "containers/ImagePyramid.h"
#include "containers/ZipArray.h"
#include "core/Random.h"
#include "core/RefPtr.h"

namespace {

TEST(BitArray3D, BitNumberingAndSizing)
{
    Array3DYBin a;
    a.setSize(4, 4, 4);
    // The size is cells / 8 + 1, so a multiple of eight gets a spare byte: 64 / 8 + 1 = 9, and
    // below 105 / 8 + 1 = 14 and 1 / 8 + 1 = 1.
    EXPECT_EQ(a.getByteCount(), 9);
    a.clear();
    a.set(1, 2, 3); // bit 3*16 + 1*4 + 2 = 54: bit 6 of byte 6
    EXPECT_EQ(a.getBits()[6], 1 << 6);
    EXPECT_TRUE(a.get(1, 2, 3));
    // testAndSet returns the bit as it was before the call, so the first call gives false and the
    // second true.
    EXPECT_FALSE(a.testAndSet(0, 0, 0));
    EXPECT_TRUE(a.testAndSet(0, 0, 0));
    a.unset(1, 2, 3);
    EXPECT_FALSE(a.get(1, 2, 3));
    const unsigned char* bits = a.getBits();
    a.setSize(4, 4, 4); // same sizes keep every bit
    EXPECT_EQ(a.getBits(), bits);
    EXPECT_TRUE(a.get(0, 0, 0));
    a.setSize(3, 5, 7); // 105 cells: 14 bytes
    EXPECT_EQ(a.getByteCount(), 14);
    a.clear();
    // The last cell is bit 6*15 + 4*3 + 2 = 104, which is bit 0 of byte 13, the last of the 14
    // bytes.
    a.set(2, 4, 6);
    EXPECT_TRUE(a.get(2, 4, 6));
    Array3DYBin one;
    one.setSize(1, 1, 1);
    EXPECT_EQ(one.getByteCount(), 1);
    one.clear();
    one.set(0, 0, 0);
    EXPECT_EQ(one.getBits()[0], 1);
}

struct GenInfo {
    int32_t v[6];
};
// The byte offsets and block sizes in the tests below count on 24 bytes per element, for example
// 128 * 128 * 24 = 393216.
static_assert(sizeof(GenInfo) == 24);

// Inflates a zlib stream into a buffer one byte longer than expected. A block that is one byte too
// long then shows in the returned size, and a longer one fails with a buffer error. The spare byte
// also gives uncompress a real buffer when 0 bytes are expected.
std::vector<uint8_t> inflateAll(const Array<unsigned char>& bytes, size_t expected)
{
    std::vector<uint8_t> out(expected + 1);
    uLongf len = out.size();
    EXPECT_EQ(uncompress(out.data(), &len, bytes.getData(), bytes.size()), Z_OK);
    out.resize(len);
    return out;
}

TEST(ZipArray, WriteReadAndEndTransitions)
{
    ZipArray2D<GenInfo> a;
    a.setSize(128, 128);
    ASSERT_TRUE(a.compress());
    EXPECT_EQ(a.getState(), ZipArrayStore::StateCompressed);
    EXPECT_EQ(a.getData(), nullptr);
    // The array was packed without a write, so this also proves that setSize hands out a zeroed
    // block.
    EXPECT_EQ(inflateAll(a.getCompressedBytes(), 393216), std::vector<uint8_t>(393216, 0));

    ASSERT_TRUE(a.beginWrite());
    // Opening for writing drops the packed bytes. Until end packs again, the expanded block is the
    // only copy.
    EXPECT_EQ(a.getCompressedBytes().size(), 0);
    a.get(5, 7).v[2] = 42;
    ASSERT_TRUE(a.end());
    const std::vector<uint8_t> packed = inflateAll(a.getCompressedBytes(), 393216);
    int32_t value;
    // Element (5, 7) is number 5 * 128 + 7 = 647, so it starts at byte 15528, and v[2] lies 8
    // bytes further, at 15536.
    std::memcpy(&value, packed.data() + (5 * 128 + 7) * 24 + 8, 4);
    EXPECT_EQ(value, 42);

    // A read access keeps the compressed bytes unchanged.
    const std::vector<unsigned char> before(a.getCompressedBytes().begin(), a.getCompressedBytes().end());
    ASSERT_TRUE(a.beginRead());
    EXPECT_EQ(a.get(5, 7).v[2], 42);
    ASSERT_TRUE(a.end());
    EXPECT_EQ(a.getData(), nullptr);
    EXPECT_EQ(std::vector<unsigned char>(a.getCompressedBytes().begin(), a.getCompressedBytes().end()), before);
}

// A second begin while expanded must not throw away the edits made so far.
TEST(ZipArray, SecondBeginKeepsTheEdits)
{
    ZipArray2D<GenInfo> a;
    a.setSize(4, 4);
    a.compress();
    a.beginWrite();
    a.get(1, 1).v[0] = 7;
    a.beginWrite();
    EXPECT_EQ(a.get(1, 1).v[0], 7);
    // A change to read access here would be harmful: the end of a read frees the block without
    // packing it, and beginWrite has already dropped the older bytes.
    a.beginRead(); // stays a write access
    EXPECT_EQ(a.getState(), ZipArrayStore::StateWrite);
    a.end();
    a.beginRead();
    a.beginRead();
    EXPECT_EQ(a.get(1, 1).v[0], 7);
    a.end();
    a.beginWrite();
    EXPECT_EQ(a.get(1, 1).v[0], 7);
    a.end();
}

// A new array's block is its only copy: a read access and its end pack it
// instead of freeing it.
TEST(ZipArray, ReadingANewArrayKeepsItsData)
{
    ZipArray2D<GenInfo> a;
    a.setSize(4, 4);
    // Before the first compress the block is already expanded, so it can be written without a
    // begin.
    a.get(2, 3).v[1] = 9;
    ASSERT_TRUE(a.beginRead());
    EXPECT_EQ(a.get(2, 3).v[1], 9);
    ASSERT_TRUE(a.end());
    EXPECT_EQ(a.getState(), ZipArrayStore::StateCompressed);
    // This read inflates what the end above packed, so it shows that the 9 went through the
    // compressed bytes.
    ASSERT_TRUE(a.beginRead());
    EXPECT_EQ(a.get(2, 3).v[1], 9);
    a.end();
}

// Each case packs 256 known elements, damages the stored stream in place and opens it. A failed
// beginRead must still leave a readable block, filled with zeros rather than with partly inflated
// data.
TEST(ZipArray, DamagedBytesGiveAZeroedBlockAndAnError)
{
    struct Damage {
        const char* what;
        int cut;      // bytes removed from the end
        int flipAt;   // -1: none
    } cases[] = {{"flipped", 0, 10}, {"truncated", 6, -1}, {"checksum", 0, -2}};
    for (const Damage& d : cases) {
        ZipArray2D<GenInfo> a;
        a.setSize(16, 16);
        for (int i = 0; i < 256; ++i)
            a.getData()[i] = GenInfo{{i, i * 3, -i, 1, 2, 3}};
        a.compress();
        Array<unsigned char>& bytes = a.getCompressedBytes();
        if (d.flipAt >= 0)
            bytes[d.flipAt] ^= 0x77;
        // The marker -2 stands for the last byte, which belongs to the checksum that ends a zlib
        // stream. The data itself still inflates, so only the checksum comparison can notice this
        // damage.
        if (d.flipAt == -2)
            bytes[bytes.size() - 1] ^= 1;
        // Six bytes take away the four checksum bytes and the last two bytes of deflate data.
        if (d.cut)
            bytes.setSizeCopy(bytes.size() - d.cut);
        EXPECT_FALSE(a.beginRead()) << d.what;
        EXPECT_TRUE(a.hasError()) << d.what;
        // The OR is 0 only if all three values are 0. v[5] was 3 in each element, so data left
        // behind shows even in element 0, whose v[0] and v[1] were 0 from the start.
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(a.getData()[i].v[0] | a.getData()[i].v[1] | a.getData()[i].v[5], 0) << d.what;
        a.end();
    }
}

TEST(ZipArray, ClearAndAppend)
{
    struct Obj {
        int32_t a, b, c;
    };
    ZipArray<Obj> list;
    list.clear();
    ASSERT_TRUE(list.compress());
    EXPECT_TRUE(inflateAll(list.getCompressedBytes(), 0).empty());
    ASSERT_TRUE(list.beginWrite());
    EXPECT_EQ(list.getCount(), 0);
    // An empty list still gets a block when it is opened, so a null pointer keeps meaning "not
    // expanded".
    EXPECT_NE(list.getData(), nullptr);
    list.end();
    const Obj two[2] = {{1, 2, 3}, {4, 5, 6}};
    // append needs no begin from the caller: it works on a packed list and leaves it packed.
    ASSERT_TRUE(list.append(two, 2));
    const Obj three[3] = {{7, 8, 9}, {10, 11, 12}, {13, 14, 15}};
    ASSERT_TRUE(list.append(three, 3));
    EXPECT_EQ(list.getState(), ZipArrayStore::StateCompressed);
    EXPECT_EQ(list.getCount(), 5);
    ASSERT_TRUE(list.beginRead());
    // The a fields run 1, 4 from the first batch and 7, 10, 13 from the second, so the order holds
    // across both appends.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list.get(i).a, 1 + 3 * i);
    list.end();
}

TEST(ZipArray, StoredBytesAreTakenOverAndCopiesKeepTheirState)
{
    ZipArray2D<GenInfo> a;
    a.setSize(8, 4);
    a.get(7, 3).v[0] = 99;
    ASSERT_TRUE(a.compress());
    const Array<unsigned char>& packed = a.getCompressedBytes();
    ZipArray2D<GenInfo> b;
    // The sizes are passed next to the bytes, because a zlib stream does not carry them. Element
    // (7, 3) is the last of the 32, so a block that came over short would show there.
    b.takeCompressed(8, 4, packed.getData(), size_t(packed.size()));
    EXPECT_EQ(b.getState(), ZipArrayStore::StateCompressed);
    EXPECT_EQ(b.width(), 8);
    ASSERT_TRUE(b.beginRead());
    EXPECT_EQ(b.get(7, 3).v[0], 99);
    b.end();

    // A copy of an array open for writing keeps its edits and its state.
    ASSERT_TRUE(b.beginWrite());
    b.get(0, 0).v[1] = 5;
    ZipArray2D<GenInfo> c;
    c.copyFrom(b);
    EXPECT_EQ(c.getState(), ZipArrayStore::StateWrite);
    EXPECT_EQ(c.get(0, 0).v[1], 5);
    EXPECT_EQ(c.get(7, 3).v[0], 99);
    // The copy has a block of its own: a later edit in b must not reach c.
    b.get(0, 0).v[1] = 6;
    EXPECT_EQ(c.get(0, 0).v[1], 5);
    c.end();
    b.end();

    // Bytes that do not inflate to the block's size open as zeros.
    const unsigned char junk[] = {1, 2, 3};
    ZipArray<GenInfo> list;
    // Taking the bytes over does not check them. The count comes from the argument, and the damage
    // is reported by beginRead, which needs 3 * 24 = 72 bytes.
    list.takeCompressed(3, junk, sizeof(junk));
    EXPECT_EQ(list.getCount(), 3);
    EXPECT_FALSE(list.beginRead());
    EXPECT_TRUE(list.hasError());
    EXPECT_EQ(list.get(2).v[5], 0);
    list.end();
}

// ---------------------------------------------------------------------------
TEST(ImagePyramid, LevelSizesAndSmallImages)
{
    Array2D<float> big(256, 256);
    qel_refptr<CQelImagePyramid<float>> p = new CQelImagePyramid<float>(&big, 5, 0);
    // The 5 levels include the full-size image, so levels 1 to 4 measure 128, 64, 32 and 16.
    for (int k = 1, s = 128; k < 5; ++k, s /= 2) {
        EXPECT_EQ(p->getLevel(k)->width(), s);
        EXPECT_EQ(p->getLevel(k)->height(), s);
    }
    Array2D<float> line(3, 1);
    qel_refptr<CQelImagePyramid<float>> q = new CQelImagePyramid<float>(&line, 3, 0);
    // Halving rounds down but stops at 1: the width goes 3, 1, 1, and the height stays 1 instead
    // of becoming 0.
    EXPECT_EQ(q->getLevel(1)->width(), 1);
    EXPECT_EQ(q->getLevel(2)->height(), 1);

    Array2D<float> two(2, 1);
    two.get(0, 0) = 1.0f;
    two.get(1, 0) = 3.0f;
    qel_refptr<CQelImagePyramid<float>> m = new CQelImagePyramid<float>(&two, 2, 0);
    m->buildLevels(); // row 1 wraps to row 0: each pixel counts twice
    // The average is (1 + 3 + 1 + 3) / 4 = 2.
    EXPECT_EQ(m->getLevel(1)->get(0, 0), 2.0f);

    // An empty image builds without dividing by zero.
    Array2D<float> empty;
    empty.setSize(0, 0);
    qel_refptr<CQelImagePyramid<float>> e = new CQelImagePyramid<float>(&empty, 3, 0);
    e->buildLevels();
    // Even a 0 x 0 image has levels of at least one pixel, and that pixel reads 0.
    EXPECT_EQ(e->getLevel(2)->get(0, 0), 0.0f);
    Array2D<CVector4> noPixels;
    qel_refptr<CArray2DBitmapAccess> bmp = new CArray2DBitmapAccess(&noPixels);
    EXPECT_EQ(bmp->m_invWidth, 0.0f);
}

TEST(ImagePyramid, FiveByFiveAndEvenModeStops)
{
    Array2D<float> img(5, 5);
    img.fill(1.0f);
    // Mode 1 takes the pixels at even coordinates, so level 1 pixel (x, y) comes from (2x, 2y). A
    // 5 x 5 image gives 2 x 2 pixels from columns and rows 0 and 2; column 4 would feed pixel 2,
    // which does not exist.
    qel_refptr<CQelImagePyramid<float>> p = new CQelImagePyramid<float>(&img, 3, 1);
    EXPECT_EQ(p->getLevel(1)->width(), 2);
    p->buildLevels();
    const Array2D<float> before1(*p->getLevel(1));
    img.get(4, 0) = 9.0f;
    p->updateLevels(4, 0); // column 4 reaches no higher level
    EXPECT_EQ(std::memcmp(before1.getData(), p->getLevel(1)->getData(), 4 * sizeof(float)), 0);

    Array2D<float> big(8, 8);
    big.fill(0.0f);
    qel_refptr<CQelImagePyramid<float>> q = new CQelImagePyramid<float>(&big, 3, 1);
    q->buildLevels();
    big.get(3, 2) = 5.0f;
    q->updateLevels(3, 2); // odd x: nothing changes
    // Plain halving of (3, 2) would land on (1, 1), so this pixel would show an update that
    // ignored the odd x.
    EXPECT_EQ(q->getLevel(1)->get(1, 1), 0.0f);
    big.get(2, 4) = 6.0f;
    q->updateLevels(2, 4); // level 1 pixel (1, 2); 1 is odd: level 2 untouched
    EXPECT_EQ(q->getLevel(1)->get(1, 2), 6.0f);
    EXPECT_EQ(q->getLevel(2)->get(0, 1), 0.0f);
}

// Updating after single pixel changes must give the same bits as building the levels anew from the
// final image. The sizes cover odd sides, powers of two, a single column and the 5 x 5 case above.
TEST(ImagePyramid, UpdateEqualsRebuildInEveryMode)
{
    struct Size {
        int w, h;
    } sizes[] = {{37, 23}, {64, 64}, {1, 9}, {5, 5}};
    for (int mode = 0; mode < 4; ++mode)
        for (const Size& s : sizes) {
            // A fixed seed per mode and width makes a failure repeatable; mode 2 with width 37
            // uses 237.
            CQelRandom rng(mode * 100 + s.w);
            Array2D<float> img(s.w, s.h);
            // Multiples of 0.125 up to 124.875 are exact in a float, so the input itself brings in
            // no rounding.
            for (int i = 0; i < s.w * s.h; ++i)
                img.getData()[i] = static_cast<float>(rng.next() % 1000) * 0.125f;
            qel_refptr<CQelImagePyramid<float>> live = new CQelImagePyramid<float>(&img, 6, mode);
            live->buildLevels();
            for (int change = 0; change < 300; ++change) {
                const int x = rng.next() % s.w, y = rng.next() % s.h;
                img.get(x, y) = static_cast<float>(rng.next() % 1000) * 0.125f;
                live->updateLevels(x, y);
            }
            // Built from the same image after all 300 changes, this pyramid is the expected result
            // for the updated one.
            qel_refptr<CQelImagePyramid<float>> fresh = new CQelImagePyramid<float>(&img, 6, mode);
            fresh->buildLevels();
            for (int k = 1; k < 6; ++k) {
                const Array2D<float>& a = *live->getLevel(k);
                const Array2D<float>& b = *fresh->getLevel(k);
                ASSERT_EQ(std::memcmp(a.getData(), b.getData(), sizeof(float) * a.width() * a.height()), 0)
                    << "mode " << mode << " size " << s.w << "x" << s.h << " level " << k;
            }
        }
}

} // namespace
