// The volume structures: closed point and box queries in element order
// (address for the default structure, insertion for the grid), and the
// insert and remove rules; the grid finds what the full scan finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "containers/VolumeStructure.h"
#include "core/RefPtr.h"

namespace {

// Keeps every visited pointer in call order, repeats included, so comparing found checks the order
// and that each element came once.
class Collect : public CVolumeVisitor {
public:
    std::vector<void*> found;
    void visit(void* element) override { found.push_back(element); }
};

// A structure of the kind S and four elements to file in it.
template <class S>
class IndexTest : public ::testing::Test {
public:
    explicit IndexTest(S* structure) : vs(structure) {}
    IndexTest() : vs(new S()) {}
    qel_refptr<S> vs;
    // One array gives rising addresses from a to d, which the tests of address order rely on. The
    // int values are not used.
    int elements[4] = {};
    void* a = &elements[0];
    void* b = &elements[1];
    void* c = &elements[2];
    void* d = &elements[3];

    std::vector<void*> atPoint(float x, float y, float z)
    {
        Collect v;
        vs->queryPoint(CVector3(x, y, z), &v);
        return v.found;
    }
    std::vector<void*> inBox(const CBox& box)
    {
        Collect v;
        vs->queryBox(box, &v);
        return v.found;
    }
};

using VolumeStructureTest = IndexTest<DefaultVolumeStructure>;

TEST_F(VolumeStructureTest, PointQueriesIncludeFacesAndCornersInElementOrder)
{
    // c goes in before a but comes out after it, since a has the lower address. A box is closed: x
    // = 2 would still be inside a, 2.0001 is not.
    vs->insert(c, CBox(0, 0, 0, 1, 1, 1));
    vs->insert(a, CBox(0, 0, 0, 2, 2, 2));
    vs->insert(b, CBox(5, 5, 5, 6, 6, 6));
    EXPECT_EQ(atPoint(1, 1, 1), (std::vector<void*>{a, c})) << "corner of c, ascending addresses";
    EXPECT_EQ(atPoint(0, 0.5f, 0.5f), (std::vector<void*>{a, c}));
    EXPECT_EQ(atPoint(2.0001f, 1, 1), std::vector<void*>{});
    EXPECT_EQ(atPoint(6, 5, 5.5f), std::vector<void*>{b});
}

TEST_F(VolumeStructureTest, BoxQueriesFindTouchingBoxes)
{
    vs->insert(a, CBox(0, 0, 0, 1, 1, 1));
    vs->insert(b, CBox(3, 0, 0, 4, 1, 1));
    EXPECT_EQ(inBox(CBox(1, 0, 0, 2, 1, 1)), std::vector<void*>{a}) << "shares the face x = 1";
    EXPECT_EQ(inBox(CBox(1.5f, 0, 0, 2.5f, 1, 1)), std::vector<void*>{});
    EXPECT_EQ(inBox(CBox(-10, -10, -10, 10, 10, 10)), (std::vector<void*>{a, b}));
    // The query overlaps both boxes on x and z but starts at y = 1.5, above their top at 1, and a
    // hit needs all three axes.
    EXPECT_EQ(inBox(CBox(0.5f, 1.5f, 0, 3.5f, 2, 1)), std::vector<void*>{}) << "apart on y only";
}

TEST_F(VolumeStructureTest, InsertKeepsTheFirstBoxAndRemoveIgnoresStrangers)
{
    vs->insert(a, CBox(0, 0, 0, 1, 1, 1));
    // The second insert of a changes neither its box nor the count: the point in the first box
    // still finds it, and the point in the second finds nothing.
    vs->insert(a, CBox(10, 10, 10, 11, 11, 11));
    EXPECT_EQ(vs->getCount(), 1);
    EXPECT_EQ(atPoint(0.5f, 0.5f, 0.5f), std::vector<void*>{a});
    EXPECT_EQ(atPoint(10.5f, 10.5f, 10.5f), std::vector<void*>{});
    vs->remove(b);
    EXPECT_EQ(vs->getCount(), 1);
    vs->remove(a);
    EXPECT_EQ(vs->getCount(), 0);
    EXPECT_EQ(atPoint(0.5f, 0.5f, 0.5f), std::vector<void*>{});
}


class GridTest : public IndexTest<UniformGridVolumeStructure> {
public:
    GridTest() : IndexTest(new UniformGridVolumeStructure(2.0f)) {}
};

TEST_F(GridTest, QueriesAreClosedAndVisitInInsertionOrder)
{
    vs->insert(c, CBox(0, 0, 0, 1, 1, 1));
    vs->insert(a, CBox(0, 0, 0, 2, 2, 2));
    vs->insert(b, CBox(5, 5, 5, 6, 6, 6));
    EXPECT_EQ(atPoint(1, 1, 1), (std::vector<void*>{c, a})) << "corner of c, inserted first";
    EXPECT_EQ(atPoint(2.0001f, 1, 1), std::vector<void*>{});
    EXPECT_EQ(atPoint(6, 5, 5.5f), std::vector<void*>{b});
    // The query starts at 2, where a ends, and stops at 5, where b starts. Both faces count, while
    // c ends at 1 and stays out.
    EXPECT_EQ(inBox(CBox(2, 2, 2, 5, 5, 5)), (std::vector<void*>{a, b})) << "touching at both ends";
    EXPECT_EQ(inBox(CBox(-100, -100, -100, 100, 100, 100)), (std::vector<void*>{c, a, b}));
    // Inserted again, an element counts as the newest.
    vs->remove(c);
    vs->insert(c, CBox(0, 0, 0, 1, 1, 1));
    EXPECT_EQ(atPoint(0.5f, 0.5f, 0.5f), (std::vector<void*>{a, c}));
}

TEST_F(GridTest, InsertKeepsTheFirstBoxAndRemoveLeavesNoTrace)
{
    vs->insert(a, CBox(0, 0, 0, 1, 1, 1));
    vs->insert(a, CBox(10, 10, 10, 11, 11, 11));
    EXPECT_EQ(vs->getCount(), 1);
    EXPECT_EQ(atPoint(10.5f, 10.5f, 10.5f), std::vector<void*>{});
    vs->remove(b);
    vs->remove(a);
    vs->remove(a);
    EXPECT_EQ(vs->getCount(), 0);
    EXPECT_EQ(inBox(CBox(-100, -100, -100, 100, 100, 100)), std::vector<void*>{});
}

TEST_F(GridTest, WideStrangeAndFarBoxes)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    vs->insert(a, CBox(-1000, -1000, -1000, 1000, 1000, 1000)); // over many cells
    vs->insert(b, CBox(nan, 0, 0, 1, 1, 1));                  // no number
    vs->insert(c, CBox(3, 3, 3, 1, 1, 1));                    // inverted
    vs->insert(d, CBox(1e30f, 1e30f, 1e30f, inf, inf, inf));   // far out
    EXPECT_EQ(vs->getWideCount(), 3);
    // Ordered comparisons with NaN are false, so b matches no query even though this point fits
    // its y and z. The inverted c would need 3 <= x <= 1, which no point meets.
    EXPECT_EQ(atPoint(0.5f, 0.5f, 0.5f), std::vector<void*>{a});
    EXPECT_EQ(atPoint(2, 2, 2), std::vector<void*>{a});
    EXPECT_EQ(atPoint(2e30f, 2e30f, 2e30f), std::vector<void*>{d});
    // The inverted box answers the same closed test as in the full scan.
    EXPECT_EQ(inBox(CBox(-inf, -inf, -inf, inf, inf, inf)), (std::vector<void*>{a, c, d}));
    // A NaN in the query has the same effect: even a, which covers the rest of it, is not found.
    EXPECT_EQ(inBox(CBox(0, 0, 0, nan, 1, 1)), std::vector<void*>{});
    vs->remove(a);
    vs->remove(b);
    vs->remove(c);
    vs->remove(d);
    EXPECT_EQ(vs->getWideCount(), 0);
    EXPECT_EQ(vs->getCount(), 0);
}

TEST_F(GridTest, BadCellSizesBecomeOne)
{
    EXPECT_EQ(UniformGridVolumeStructure(0.0f).getCellSize(), 1.0f);
    EXPECT_EQ(UniformGridVolumeStructure(-3.0f).getCellSize(), 1.0f);
    // NaN needs its own care, since it is neither above zero nor at or below it; a test for <= 0
    // alone would let it pass.
    EXPECT_EQ(UniformGridVolumeStructure(std::numeric_limits<float>::quiet_NaN()).getCellSize(), 1.0f);
}

// A visitor may query the grid again while it is called.
TEST_F(GridTest, NestedQueries)
{
    vs->insert(a, CBox(0, 0, 0, 1, 1, 1));
    vs->insert(b, CBox(0.5f, 0.5f, 0.5f, 3, 3, 3));
    struct Nested : CVolumeVisitor {
        GridTest* test;
        std::vector<std::vector<void*>> inner;
        // Each outer visit runs a whole query on the same grid, so working state shared between
        // queries would disturb the outer one. The inner box from 2.5 to 4 reaches b, which ends
        // at 3, but not a, which ends at 1.
        void visit(void*) override { inner.push_back(test->inBox(CBox(2.5f, 2.5f, 2.5f, 4, 4, 4))); }
    } nested;
    nested.test = this;
    vs->queryBox(CBox(0, 0, 0, 1, 1, 1), &nested);
    ASSERT_EQ(nested.inner.size(), 2u);
    EXPECT_EQ(nested.inner[0], std::vector<void*>{b});
    EXPECT_EQ(nested.inner[1], std::vector<void*>{b});
}

// Random boxes inserted, removed and queried: the grid finds what the full
// scan finds, in insertion order. Sparse boxes over many cells, and boxes
// crowded into a few cells (long cell lists, removed from anywhere in them,
// as the senses of a herd of monsters are).
TEST(GridAgainstScan, SameElementsFound)
{
    struct Case {
        float cellSize, spread;
        size_t elements;
    };
    for (const Case& c : {Case{4.0f, 40.0f, 300}, Case{16.0f, 12.0f, 400}}) {
        SCOPED_TRACE(c.cellSize);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(-c.spread, c.spread), size(0.0f, 12.0f);
        const auto randomBox = [&] {
            const CVector3 p(pos(rng), pos(rng), pos(rng));
            // The product of two draws from 0 to 12 favours small boxes but allows large ones: 6 *
            // 6 / 4 = 9, at most 36. Width and depth share it; the height is drawn by itself.
            const float s = size(rng) * size(rng) / 4.0f;
            return CBox(p, CVector3(p.x + s, p.y + size(rng), p.z + s));
        };
        qel_refptr<UniformGridVolumeStructure> grid = new UniformGridVolumeStructure(c.cellSize);
        qel_refptr<DefaultVolumeStructure> scan = new DefaultVolumeStructure();
        std::vector<int> store(c.elements);
        // Holds the live elements in insertion order, which the scan cannot supply since it visits
        // by address.
        std::vector<void*> order;
        for (int step = 0; step < 2000; ++step) {
            void* element = &store[rng() % store.size()];
            const auto at = std::find(order.begin(), order.end(), element);
            if (at == order.end()) {
                const CBox box = randomBox();
                grid->insert(element, box);
                scan->insert(element, box);
                order.push_back(element);
            } else if (rng() % 3 == 0) {
                // About one step in three on a live element removes it; the others leave both
                // structures alone and only query. Nothing may use the iterator at after the
                // erase.
                grid->remove(element);
                scan->remove(element);
                order.erase(at);
            }
            const CBox query = randomBox();
            Collect fromGrid, fromScan;
            grid->queryBox(query, &fromGrid);
            scan->queryBox(query, &fromScan);
            // The scan decides which elements belong in the result, and order decides their
            // sequence. The comparison of whole vectors also fails when the grid visits an element
            // twice.
            std::vector<void*> expected;
            for (void* e : order)
                if (std::find(fromScan.found.begin(), fromScan.found.end(), e) != fromScan.found.end())
                    expected.push_back(e);
            ASSERT_EQ(fromGrid.found, expected) << "step " << step;
        }
        EXPECT_EQ(grid->getCount(), scan->getCount());
        // Emptied in another order, nothing is found anywhere.
        std::shuffle(order.begin(), order.end(), rng);
        for (void* e : order)
            grid->remove(e);
        Collect all;
        // Wide enough for every box: a lower corner reaches at most 40 and a side at most 36, so
        // none passes 76.
        grid->queryBox(CBox(-100, -100, -100, 100, 100, 100), &all);
        EXPECT_TRUE(all.found.empty());
        EXPECT_EQ(grid->getCount(), 0);
        EXPECT_EQ(grid->getWideCount(), 0);
    }
}

} // namespace
