// Array2D, Array3D and Array3DY: strides, sizing rules and element lifetimes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include <string>
#include <vector>

#include "containers/Array2D.h"
#include "containers/Array3D.h"
#include "containers/Array3DY.h"
#include "containers/OstrelData.h"
#include "containers/Weights3D.h"
#include "core/RefPtr.h"

namespace {

class Probe : public ReferenceQelOB {
public:
    int id = 0;
    std::vector<int>* order = nullptr;
    void dispose() override
    {
        if (order)
            order->push_back(id);
        delete this;
    }
};

Array2D<int> numbered(int w, int h)
{
    Array2D<int> a(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a.set(CIVector2(x, y), 10 * y + x);
    return a;
}

TEST(Array2D, RowsAreContiguousAndSameSizeKeepsTheBlock)
{
    Array2D<int> a = numbered(3, 2);
    EXPECT_EQ(a.getData()[1 * 3 + 2], 12);
    int* block = a.getData();
    a.setSize(3, 2);
    EXPECT_EQ(a.getData(), block);
    EXPECT_EQ(a.get(CIVector2(2, 1)), 12);

    Array2D<int> empty;
    EXPECT_FALSE(empty.isDynamic());
    empty.fill(5); // touches nothing
    empty.setSize(0, 0);
    EXPECT_TRUE(empty.isDynamic());
    EXPECT_NE(empty.getData(), nullptr);
    EXPECT_EQ(empty.width(), 0);
}

TEST(Array2D, SetSizeCopyKeepsTheOverlap)
{
    Array2D<int> a = numbered(3, 2);
    a.setSizeCopy(2, 4);
    EXPECT_EQ(a.width(), 2);
    EXPECT_EQ(a.getLineLength(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(a.get(CIVector2(x, y)), 10 * y + x);
    int* block = a.getData();
    a.setSizeCopy(2, 4); // same size: nothing happens
    EXPECT_EQ(a.getData(), block);
    Array2D<int> none;
    none.setSizeCopy(0, 0);
    EXPECT_EQ(none.getData(), nullptr);

    // A view with a longer line keeps its own stride when copied.
    int storage[4 * 2] = {0, 1, 2, -1, 10, 11, 12, -1};
    Array2D<int> view;
    view.setView(storage, 3, 2, 4);
    Array2D<int> copy(view);
    EXPECT_EQ(copy.getLineLength(), 3);
    EXPECT_EQ(copy.get(CIVector2(0, 1)), 10);
    view.setSizeCopy(2, 2);
    EXPECT_TRUE(view.isDynamic());
    EXPECT_EQ(view.get(CIVector2(1, 1)), 11);
    EXPECT_EQ(storage[3], -1); // the view's storage is left to its owner
}

TEST(Array2D, ReferencesAreReleasedOnceLastFirst)
{
    std::vector<int> order;
    {
        Array2D<qel_refptr<Probe>> a(2, 2);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(a.getData()[i].get(), nullptr);
            Probe* p = new Probe;
            p->id = i;
            p->order = &order;
            a.getData()[i] = p;
        }
        a.setSize(3, 1);
        EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 0}));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(a.getData()[i].get(), nullptr);
        Probe* p = new Probe;
        p->id = 9;
        p->order = &order;
        a.set(CIVector2(1, 0), p);
    }
    EXPECT_EQ(order.back(), 9);
    EXPECT_EQ(order.size(), 5u);

    Array2D<std::string> strings(2, 2);
    strings.fill("voxel");
    Array2D<std::string> copy;
    strings.copyToArray(copy);
    EXPECT_EQ(copy.get(CIVector2(1, 1)), "voxel");
}

TEST(Array2D, CopyToReusesASameSizedTarget)
{
    Array2D<float> src(4, 3);
    src.fill(2.5f);
    Array2D<float> same(4, 3);
    float* block = same.getData();
    src.copyToFast(same);
    EXPECT_EQ(same.getData(), block);
    EXPECT_EQ(same.get(CIVector2(3, 2)), 2.5f);
    Array2D<float> other(1, 1);
    src.copyToArray(other);
    EXPECT_TRUE(other.isDynamic());
    EXPECT_EQ(other.width(), 4);
    EXPECT_EQ(other.get(CIVector2(3, 2)), 2.5f);
}

TEST(Array3D, XFastestThenYThenZ)
{
    Array3D<int> a(3, 4, 5);
    EXPECT_EQ(a.getSliceLength(), 12);
    EXPECT_EQ(a.getLineLength(), 3);
    a.fill(0);
    a.set(1, 2, 3, 7);
    EXPECT_EQ(a.getData()[3 * 12 + 2 * 3 + 1], 7);
    Array3D<int> copy(a);
    EXPECT_EQ(copy.get(CIVector3(1, 2, 3)), 7);
    Array3D<qel_refptr<Probe>> refs(2, 2, 2);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(refs.getData()[i].get(), nullptr);
}

struct Cell12 {
    uint32_t w[3];
};
static_assert(sizeof(Cell12) == 12);

TEST(Array3DY, YInnermostAndSetSizeAlwaysDiscards)
{
    Array3DY<Cell12> a(2, 3, 4);
    EXPECT_EQ(a.getSliceLength(), 6);
    EXPECT_EQ(a.getLineLength(), 3);
    EXPECT_EQ(a.getDataSize(), 2u * 3 * 4 * 12);
    EXPECT_EQ(a.size(), CIVector3(2, 3, 4));
    a.set(1, 2, 3, Cell12{{1, 2, 3}});
    EXPECT_EQ(a.getData()[3 * 6 + 1 * 3 + 2].w[2], 3u);
    Array3DY<Cell12> copy(a);
    EXPECT_EQ(copy.get(CIVector3(1, 2, 3)).w[1], 2u);
    a.setSize(2, 3, 4); // same size: contents discarded, cells zero
    for (size_t i = 0; i < a.getCellCount(); ++i)
        ASSERT_EQ(a.getData()[i].w[0] | a.getData()[i].w[1] | a.getData()[i].w[2], 0u);
    copy.clear();
    EXPECT_EQ(copy.get(1, 2, 3).w[1], 0u);
    Array3DY<Cell12> empty;
    empty.clear(); // no block: nothing happens
    EXPECT_EQ(empty.getData(), nullptr);
}

// A cell whose default is not zero bytes, and the voxel cell, whose default
// is (neither is trivially default constructible).
struct SevenCell {
    uint32_t a = 7;
    uint32_t b = 0;
};

template <class T>
void expectEveryCell(const Array3DY<T>& a, const T& value)
{
    const T* cells = a.getData();
    for (size_t i = 0; i < a.getCellCount(); ++i)
        ASSERT_EQ(std::memcmp(&cells[i], &value, sizeof(T)), 0) << "cell " << i;
}

// Blocks of every size, small ones from the heap and large ones mapped by
// themselves, hold value-initialised cells, keep what is written to their
// first and last cells through copies and swaps, and are given back when
// resized (the sanitizer build watches the pairing).
TEST(Array3DY, BlocksOfEverySizeStartValueInitialised)
{
    const CIVector3 sizes[] = {
        {0, 4, 4},
        {1, 2, 1},
        {17, 3, 5},
        {164, 100, 42},  // just under 8 MiB of 12-byte cells
        {164, 100, 43},  // just over, not a whole number of 2 MiB
        {164, 100, 164}, // a generation worker's buffer
    };
    Array3DY<TOstrelData> keep; // takes each block in turn by a swap
    for (const CIVector3& s : sizes) {
        SCOPED_TRACE(std::to_string(s.x) + " x " + std::to_string(s.y) + " x " + std::to_string(s.z));
        Array3DY<TOstrelData> voxels(s.x, s.y, s.z);
        expectEveryCell(voxels, TOstrelData());
        Array3DY<SevenCell> sevens(s.x, s.y, s.z);
        expectEveryCell(sevens, SevenCell());
        if (voxels.getCellCount() == 0)
            continue;
        const CIVector3 last = s.sub(CIVector3(1, 1, 1));
        voxels.set(0, 0, 0, TOstrelData(1, 2, 3));
        voxels.set(last, TOstrelData(4, 5, 6));
        Array3DY<TOstrelData> copy(voxels);
        keep.swap(copy);
        EXPECT_EQ(keep.get(0, 0, 0), TOstrelData(1, 2, 3));
        EXPECT_EQ(keep.get(last), TOstrelData(4, 5, 6));
        voxels.setSize(s.x, s.y, s.z);
        expectEveryCell(voxels, TOstrelData());
    }
}

TEST(Array3DY, CheckedSizesAreCountedIn64BitsAndCapped)
{
    Array3DY<Cell12> a(2, 2, 2);
    a.set(1, 1, 1, Cell12{{5, 6, 7}});
    const struct {
        int x, y, z;
        bool taken;
    } cases[] = {
        {-1, 4, 4, false},
        {4, 4, -1, false},
        {65536, 65536, 65536, false}, // wraps to 0 in 32 bits
        {0x10000, 0x10000, 1, false}, // the slice alone is over the cap
        {2720, 256, 257, false},      // 178,954,240 cells
        {1, 1, 0, true},
        {3, 5, 7, true},
    };
    for (const auto& c : cases) {
        Array3DY<Cell12> b(a);
        EXPECT_EQ(b.setSizeChecked(c.x, c.y, c.z), c.taken) << c.x << " " << c.y << " " << c.z;
        if (c.taken) {
            EXPECT_EQ(b.size(), CIVector3(c.x, c.y, c.z));
        } else {
            EXPECT_EQ(b.size(), CIVector3(2, 2, 2));
            EXPECT_EQ(b.get(1, 1, 1).w[2], 7u);
        }
    }
    // Exactly the cap is taken (about 2 GB of 12-byte cells, so one byte here).
    Array3DY<uint8_t> bytes;
    EXPECT_TRUE(bytes.setSizeChecked(2720, 256, 256));
    EXPECT_EQ(bytes.getCellCount(), size_t(Array3DY<uint8_t>::kMaxCheckedCells));
    bytes.setSize(0, 0, 0);

    const struct {
        CIVector3 at, size;
        bool fits;
    } boxes[] = {
        {{0, 0, 0}, {3, 5, 7}, true},  {{1, 2, 3}, {2, 3, 4}, true},  {{1, 0, 0}, {3, 1, 1}, false},
        {{0, -1, 0}, {1, 1, 1}, false}, {{0, 0, 7}, {1, 1, 1}, false}, {{9, 9, 9}, {0, 1, 1}, true},
        {{0, 0, 0x7FFFFFFF}, {1, 1, 1}, false},
    };
    Array3DY<Cell12> c(3, 5, 7);
    for (const auto& b : boxes)
        EXPECT_EQ(c.holds(b.at, b.size), b.fits) << b.at.x << " " << b.at.y << " " << b.at.z;
}

} // namespace

TEST(Weights3D, NormalisesToASumOfOneAndRefusesAZeroOrBrokenSum)
{
    // The 3 x 3 x 3 smoothing kernel: 8 at the centre, 2 on the faces, 1 elsewhere.
    Array3D<float> kernel(3, 3, 3);
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                const int off = (x != 1) + (y != 1) + (z != 1);
                kernel.set(x, y, z, off == 0 ? 8.0f : off == 1 ? 2.0f : 1.0f);
            }
    ASSERT_TRUE(normalizeWeights3D(kernel));
    double sum = 0.0;
    for (int i = 0; i < 27; ++i)
        sum += kernel.getData()[i];
    EXPECT_NEAR(sum, 1.0, 1e-6);
    // 8 + 6 * 2 + 20 * 1 = 40.
    EXPECT_FLOAT_EQ(kernel.get(1, 1, 1), 8.0f / 40.0f);
    EXPECT_FLOAT_EQ(kernel.get(0, 1, 1), 2.0f / 40.0f);
    EXPECT_FLOAT_EQ(kernel.get(0, 0, 0), 1.0f / 40.0f);

    // Weights that cancel out, an infinite one and an empty array are refused
    // and left untouched.
    Array3D<float> cancelling(2, 1, 1);
    cancelling.set(0, 0, 0, 1.5f);
    cancelling.set(1, 0, 0, -1.5f);
    EXPECT_FALSE(normalizeWeights3D(cancelling));
    EXPECT_EQ(cancelling.get(0, 0, 0), 1.5f);
    EXPECT_EQ(cancelling.get(1, 0, 0), -1.5f);
    Array3D<float> broken(2, 1, 1);
    broken.set(0, 0, 0, std::numeric_limits<float>::infinity());
    broken.set(1, 0, 0, 1.0f);
    EXPECT_FALSE(normalizeWeights3D(broken));
    EXPECT_EQ(broken.get(1, 0, 0), 1.0f);
    Array3D<float> empty;
    EXPECT_FALSE(normalizeWeights3D(empty));
}
