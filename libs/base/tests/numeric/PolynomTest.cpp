// Matrices with shared storage and copy on write, region copies, polynomial
// products, Bernstein polynomials and the printed forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "numeric/Polynom.h"
#include "numeric/UMat.h"
#include "text/TextConvert.h"

namespace {

// Builds a 1 x n matrix. As coefficients, column i belongs to the power i, so {1, -1} stands for 1
// - x.
UMat<double> row(std::vector<double> values)
{
    UMat<double> m(1, static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        m.set(0, static_cast<int>(i), values[i]);
    return m;
}

// Reads row 0 alone; an empty matrix has no columns and gives an empty vector.
std::vector<double> values(const UMat<double>& m)
{
    std::vector<double> out;
    for (int c = 0; c < m.getColumns(); ++c)
        out.push_back(m.get(0, c));
    return out;
}

TEST(Polynom, ProductTable)
{
    struct Case {
        std::vector<double> a, b, product;
    };
    // The product has one column fewer than both factors together, and low zeros are kept: x^2 *
    // (1 + 2x + 3x^2) gives 3 + 3 - 1 = 5 coefficients, {0, 0, 1, 2, 3}. Small whole numbers make
    // the exact comparison possible.
    const Case cases[] = {
        {{1, 1}, {1, 1}, {1, 2, 1}},
        {{2}, {3, 4}, {6, 8}},
        {{1, -1}, {1, -1}, {1, -2, 1}},
        {{0, 0, 1}, {1, 2, 3}, {0, 0, 1, 2, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(values(polynomialProduct(row(c.a), row(c.b))), c.product);
    // An empty factor gives an empty product, not a zero coefficient.
    EXPECT_EQ(polynomialProduct(UMat<double>(), row({1, 2})).getColumns(), 0);
}

TEST(Polynom, BernsteinPolynomials)
{
    // 2t(1 - t) = 2t - 2t^2, written from the lowest power up.
    EXPECT_EQ(values(bernsteinPolynom(1, 2).getCoefficients()), (std::vector<double>{0, 2, -2}));
    EXPECT_EQ(values(bernsteinPolynom(0, 0).getCoefficients()), (std::vector<double>{1}));
    EXPECT_EQ(values(bernsteinPolynom(2, 2).getCoefficients()), (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(values(bernsteinPolynom(0, 3).getCoefficients()), (std::vector<double>{1, -3, 3, -1}));
    // The basis of every degree sums to 1 everywhere.
    for (int n = 0; n <= 8; ++n) {
        for (double t : {0.0, 0.1, 0.5, 0.77, 1.0}) {
            double sum = 0;
            for (int i = 0; i <= n; ++i) {
                Polynom<double> b = bernsteinPolynom(i, n);
                // The count is n + 1 even where low coefficients are zero, as in {0, 0, 1} for i =
                // n = 2.
                ASSERT_EQ(b.getCount(), n + 1);
                sum += b.evaluate(t);
            }
            EXPECT_NEAR(sum, 1.0, 1e-12) << "n " << n << " t " << t;
        }
    }
    // Outside 0 <= i <= n there is no basis polynomial.
    EXPECT_EQ(bernsteinPolynom(3, 2).getCount(), 0);
    EXPECT_EQ(bernsteinPolynom(-1, 2).getCount(), 0);
}

TEST(UMat, WritingASharedStorageLeavesTheOtherUnchanged)
{
    UMat<double> a(2, 2);
    a.set(1, 1, 5.0);
    // Remembered to tell writing in place from copying: the address changes if a write moves the
    // matrix to new storage.
    BaseMatInternData<double>* own = a.getStorage();
    a.set(0, 0, 1.0);
    EXPECT_EQ(a.getStorage(), own) << "an unshared storage is written in place";
    // Null means that the storage has a single user and needs no copy. Once b shares it below, the
    // same call returns a separate copy.
    EXPECT_EQ(own->toSimpleData(), nullptr);

    UMat<double> b = a;
    EXPECT_EQ(b.getStorage(), a.getStorage());
    qel_refptr<BaseMatInternData<double>> copy = a.getStorage()->toSimpleData();
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_EQ(copy->get(1, 1), 5.0);
    // The write first gives b its own storage, which is why a keeps 5 at (1, 1) and b still has
    // the 1 copied from (0, 0).
    b.set(1, 1, 9.0);
    EXPECT_NE(b.getStorage(), a.getStorage());
    EXPECT_EQ(a.get(1, 1), 5.0);
    EXPECT_EQ(b.get(1, 1), 9.0);
    EXPECT_EQ(b.get(0, 0), 1.0);

    UMat<double> scaled = a * 2.0;
    EXPECT_EQ(scaled.get(1, 1), 10.0);
    EXPECT_EQ(scaled.get(0, 0), 2.0);
    EXPECT_EQ(a.get(1, 1), 5.0);
}

TEST(UMat, RegionCopies)
{
    UMat<double> m(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.set(r, c, r * 10 + c);
    // The arguments are left, top, right and bottom, with right and bottom exclusive.
    const CIntRect cols12(1, 0, 3, 2); // columns 1-2, rows 0-1
    Array<double> out(4);
    ASSERT_TRUE(m.getStorage()->copyRegionTo(cols12, out, false));
    // With false the region is walked column by column: (0,1), (1,1), (0,2), (1,2). With true it
    // goes row by row, which swaps the two middle values.
    EXPECT_EQ(std::vector<double>(out.begin(), out.end()), (std::vector<double>{1, 11, 2, 12}));
    ASSERT_TRUE(m.getStorage()->copyRegionTo(cols12, out, true));
    EXPECT_EQ(std::vector<double>(out.begin(), out.end()), (std::vector<double>{1, 2, 11, 12}));

    // The base implementation walks through get and set the same way.
    BaseMatInternData<double> empty;
    EXPECT_FALSE(empty.copyRegionTo(cols12, out, false)) << "outside the (empty) matrix";

    Array<double> in(4);
    for (int i = 0; i < 4; ++i)
        in[i] = 100 + i;
    // Columns 0-1 and rows 1-2, filled column by column: 100 goes to (1,0), 101 to (2,0), 102 to
    // (1,1) and 103 to (2,1).
    ASSERT_TRUE(m.getStorage()->copyRegionFrom(CIntRect(0, 1, 2, 3), in, false));
    EXPECT_EQ(m.get(1, 0), 100);
    EXPECT_EQ(m.get(2, 0), 101);
    EXPECT_EQ(m.get(1, 1), 102);
    EXPECT_EQ(m.get(2, 1), 103);

    // Groups of four: each row of a 3-wide region fills one group, the last
    // slot zero.
    Array<MatGroup4<double>> groups(3);
    ASSERT_TRUE(m.getStorage()->copyRegionToMat(CIntRect(0, 0, 3, 3), groups, true));
    EXPECT_EQ(groups[0].v[0], 0);
    EXPECT_EQ(groups[0].v[2], 2);
    EXPECT_EQ(groups[0].v[3], 0);
    // Row 1 starts with 100 because the copy above overwrote the original 10.
    EXPECT_EQ(groups[1].v[0], 100);
    UMat<double> back(3, 3);
    ASSERT_TRUE(back.getStorage()->copyRegionFromMat(CIntRect(0, 0, 3, 3), groups, true));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(back.get(r, c), m.get(r, c));
    Array<double> small(3);
    // The region has 2 x 2 = 4 elements and the array has room for 3.
    EXPECT_FALSE(m.getStorage()->copyRegionTo(cols12, small, true)) << "array too small";
}

TEST(UMat, PrintedForms)
{
    UMat<int> m(2, 2);
    m.set(0, 0, 1);
    m.set(0, 1, 2);
    m.set(1, 0, 3);
    m.set(1, 1, 4);
    // Integers are padded to eight characters after a separating space; the second row has one
    // more space in place of the bracket, so the columns line up.
    EXPECT_EQ(toUtf8(m.toString()), "[        1        2;\n         3        4 ]");
    EXPECT_EQ(toUtf8(row({0.5, -12.25}).toString()), "[ 0.500000 -12.250000 ]");
    EXPECT_EQ(toUtf8(UMat<double>().toString()), "");

    Polynom<double> p(row({1, -1}));
    EXPECT_EQ(toUtf8(p.toString()), "-1.000000 x^1 + 1.000000");
    EXPECT_EQ(toUtf8(Polynom<double>().toString()), "");
    // Terms run from the highest power down, the constant carries no x, and a zero coefficient is
    // still printed.
    EXPECT_EQ(toUtf8(bernsteinPolynom(1, 2).toString()), "-2.000000 x^2 + 2.000000 x^1 + 0.000000");
}

TEST(UMat, CreateProductPicksRowsAndColumns)
{
    UMat<double> m(2, 3);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            m.set(r, c, r * 10 + c);
    UMat<int> rows(1, 2), cols(1, 2);
    rows.set(0, 0, 1);
    rows.set(0, 1, 0);
    cols.set(0, 0, 2);
    cols.set(0, 1, 7); // outside: 0
    qel_refptr<BaseMatInternData<double>> p = m.getStorage()->createProduct(rows.getStorage(), cols.getStorage());
    // rows is {1, 0} and cols is {2, 7}, so p(0,0) is m(1,2) = 12 and p(1,0) is m(0,2) = 2. Column
    // 7 does not exist in m, so p(0,1) is 0.
    EXPECT_EQ(p->get(0, 0), 12);
    EXPECT_EQ(p->get(1, 0), 2);
    EXPECT_EQ(p->get(0, 1), 0);
}

} // namespace
