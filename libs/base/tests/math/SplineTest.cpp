/*
 * Checks B-spline knot vectors and Bernstein polynomials. Knots are stored first, buildDistinct
 * then derives the distinct values and their multiplicities, and a span lookup finds the interval
 * that holds a parameter. That span index selects the degree + 1 basis functions which can be
 * non-zero there, so the table routines take it as input. Their values are compared with a
 * separate recursion, with routines that evaluate a single function, and with finite differences.
 * The Bernstein tests compare coefficients and values with the closed form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "math/Spline.h"
#include "math/Vector.h"

namespace {

// Builds a ready-to-query vector. The distinct values are derived from the stored knots, so
// buildDistinct has to come after the last setKnot.
qel_refptr<KnotVector> makeKnots(std::initializer_list<double> values)
{
    qel_refptr<KnotVector> v(new KnotVector(static_cast<int>(values.size())));
    int i = 0;
    for (double x : values)
        v->setKnot(i++, x);
    v->buildDistinct();
    return v;
}

// Cox-de Boor written out independently: N(i, 0) is the indicator of
// [U[i], U[i + 1]), the right end of the range belongs to the last span.
double referenceBasis(const std::vector<double>& U, int i, int p, double u)
{
    if (p == 0) {
        // With half-open intervals no function would be active at the last knot. There the last
        // non-empty interval claims it instead: for knots ending in 2, 4, 4, 4, 4 and u = 4 that
        // is the one from 2 to 4.
        const double last = U.back();
        if (u == last)
            return (U[static_cast<size_t>(i)] < last && U[static_cast<size_t>(i) + 1] == last) ? 1.0 : 0.0;
        return (U[static_cast<size_t>(i)] <= u && u < U[static_cast<size_t>(i) + 1]) ? 1.0 : 0.0;
    }
    double r = 0;
    // Repeated knots can make a or b zero. Such a term counts as 0 and is skipped, which also
    // avoids dividing by zero.
    const double a = U[static_cast<size_t>(i + p)] - U[static_cast<size_t>(i)];
    const double b = U[static_cast<size_t>(i + p + 1)] - U[static_cast<size_t>(i + 1)];
    if (a != 0)
        r += (u - U[static_cast<size_t>(i)]) / a * referenceBasis(U, i, p - 1, u);
    if (b != 0)
        r += (U[static_cast<size_t>(i + p + 1)] - u) / b * referenceBasis(U, i + 1, p - 1, u);
    return r;
}

} // namespace

TEST(KnotVector, DistinctValuesAndSpans)
{
    // The four distinct values are 0, 1, 2 and 3. The last one starts at index 5, after three
    // zeros, a 1 and a 2.
    auto kv = makeKnots({0, 0, 0, 1, 2, 3, 3, 3});
    ASSERT_TRUE(kv->isDistinctValid());
    ASSERT_EQ(kv->getDistinctCount(), 4);
    EXPECT_EQ(kv->getMultiplicity(0), 3);
    EXPECT_EQ(kv->getMultiplicity(1), 1);
    EXPECT_EQ(kv->getMultiplicity(3), 3);
    EXPECT_EQ(kv->getFirstIndex(3), 5);
    EXPECT_EQ(kv->getFirstKnot(), 0.0);
    EXPECT_EQ(kv->getLastKnot(), 3.0);

    // The span is the index of its lower knot. Of the three equal zeros the last, index 2, is
    // used, because the intervals from index 0 and 1 are empty.
    const SKnotSpan s0 = kv->findSpan(0.0);
    EXPECT_EQ(s0.span, 2);
    EXPECT_EQ(s0.low, 0.0f);
    EXPECT_EQ(s0.lowMultiplicity, 3);
    EXPECT_EQ(s0.high, 1.0f);
    EXPECT_EQ(s0.highMultiplicity, 1);

    // The end of the range has no interval to its right, so 3.0 falls in the span from 2 to 3. An
    // inner knot such as 1.0 opens its own span instead, index 3.
    const SKnotSpan s3(*kv, 3.0);
    EXPECT_EQ(s3.span, 4);
    EXPECT_EQ(s3.low, 2.0f);
    EXPECT_EQ(s3.high, 3.0f);
    EXPECT_EQ(SKnotSpan(*kv, 1.0).span, 3);
    EXPECT_EQ(SKnotSpan(*kv, 2.5).span, 4);
    // Below the range: the first non-empty span.
    EXPECT_EQ(SKnotSpan(*kv, -5.0).span, 2);
    // Above the range: the last one.
    EXPECT_EQ(SKnotSpan(*kv, 7.0).span, 4);
}

TEST(KnotVector, SpanCacheAnswersInsideTheCachedSpan)
{
    auto kv = makeKnots({0, 0, 0, 1, 2, 3, 3, 3});
    EXPECT_EQ(kv->findSpan(1.5).span, 3);
    // A change of the knots is not seen while the parameter stays inside the
    // cached bounds; the cache is only replaced by a lookup outside it.
    kv->setKnot(3, 1.8);
    // Rebuilding the distinct values does not drop the cached span either.
    kv->buildDistinct();
    EXPECT_EQ(kv->findSpan(1.6).span, 3);
    // A directly constructed SKnotSpan looks at the current knots: 1.6 now lies between 0 and 1.8,
    // which is span 2.
    EXPECT_EQ(SKnotSpan(*kv, 1.6).span, 2);
    // 2.5 lies outside the cached bounds 1 to 2, so this is a fresh lookup, and 0.5 then forces
    // another.
    EXPECT_EQ(kv->findSpan(2.5).span, 4);
    EXPECT_EQ(kv->findSpan(0.5).span, 2);
}

TEST(KnotVector, VectorsWithoutASpanGiveTheEmptyAnswer)
{
    qel_refptr<KnotVector> empty(new KnotVector(0));
    empty->buildDistinct();
    EXPECT_EQ(empty->getDistinctCount(), 0);
    EXPECT_EQ(empty->findSpan(0.5).span, -1);

    auto one = makeKnots({2.0});
    EXPECT_EQ(one->getDistinctCount(), 1);
    EXPECT_EQ(one->getMultiplicity(0), 1);
    // A single knot bounds no interval. The answer is span -1 with low above high, so no parameter
    // lies between the bounds.
    const SKnotSpan s = one->findSpan(2.0);
    EXPECT_EQ(s.span, -1);
    EXPECT_EQ(s.low, -1.0f);
    EXPECT_EQ(s.high, -2.0f);

    // Four equal knots have one distinct value and, again, no interval of non-zero width.
    auto flat = makeKnots({1, 1, 1, 1});
    EXPECT_EQ(flat->findSpan(1.0).span, -1);
}

TEST(KnotVector, TableAndRecursiveBasesAgreeWithCoxDeBoor)
{
    const std::vector<double> U = {0, 0, 0, 0, 0.5, 1, 2, 2, 4, 4, 4, 4};
    qel_refptr<KnotVector> kv(new KnotVector(static_cast<int>(U.size())));
    for (size_t i = 0; i < U.size(); ++i)
        kv->setKnot(static_cast<int>(i), U[i]);
    kv->buildDistinct();
    const int p = 3;
    // 12 knots of degree 3 give 12 - 3 - 1 = 8 functions.
    const int functions = static_cast<int>(U.size()) - p - 1;
    Array<double> n(p + 1);
    for (double u : {0.0, 0.1, 0.5, 0.75, 1.0, 1.5, 2.0, 3.3, 4.0}) {
        // Entry j of n belongs to function span - p + j. At u = 0.75 the span is 4, so the four
        // entries are functions 1 to 4.
        const int span = kv->findSpan(u).span;
        kv->basisFunctions(span, u, n, p);
        double sum = 0;
        for (int j = 0; j <= p; ++j) {
            sum += n[j];
            EXPECT_NEAR(n[j], referenceBasis(U, span - p + j, p, u), 1e-12) << u << " " << j;
        }
        // The basis functions sum to 1 across the range, at both ends and at the double knot 2 as
        // well.
        EXPECT_NEAR(sum, 1.0, 1e-12) << u;
        // Unlike the table, these routines are asked about functions that are zero at u too.
        for (int i = 0; i < functions; ++i) {
            const double want = referenceBasis(U, i, p, u);
            EXPECT_NEAR(kv->oneBasisFunction(i, p, u), want, 1e-12) << u << " " << i;
            EXPECT_NEAR(kv->basisFunction(i, p, u), want, 1e-12) << u << " " << i;
        }
    }
    kv->basisFunctions(kv->findSpan(0.0).span, 0.0, n, p);
    EXPECT_EQ(n[0], 1.0);
    EXPECT_EQ(kv->oneBasisFunction(0, p, 0.0), 1.0);
    EXPECT_EQ(kv->oneBasisFunction(functions - 1, p, 4.0), 1.0);
    // Outside its support a function is 0.
    EXPECT_EQ(kv->oneBasisFunction(0, p, 0.5), 0.0);
    // Function 4 is supported from knot 4 to knot 8, that is 0.5 to 4, and 0.25 lies before it.
    // Function 0 ends at 0.5, where the next span already takes over.
    EXPECT_EQ(kv->oneBasisFunction(4, p, 0.25), 0.0);
}

TEST(KnotVector, DerivativesAgreeAcrossTheThreeRoutines)
{
    auto kv = makeKnots({0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3});
    const int p = 3, n = 5; // orders above the degree are asked for too
    // Row k holds the derivative of order k, with row 0 the value itself; the columns are the p +
    // 1 functions of the span.
    Array2D<double> table(n + 1, p + 1);
    Array<double> one(n + 1), rec(n + 1);
    for (double u : {0.0, 0.3, 1.0, 1.7, 2.0, 2.4, 2.99}) {
        const int span = SKnotSpan(*kv, u).span;
        kv->basisFunctionDerivatives(span, u, table, n, p);
        for (int j = 0; j <= p; ++j) {
            const int i = span - p + j;
            kv->oneBasisDerivatives(i, p, u, one, n);
            // The last argument differs between the routines: here it is the number of entries, n
            // + 1, while the other two take the highest order, n.
            kv->basisDerivatives(i, p, u, rec, n + 1);
            for (int k = 0; k <= n; ++k) {
                EXPECT_NEAR(table.get(k, j), rec[k], 1e-9) << u << " k" << k << " j" << j;
                EXPECT_NEAR(one[k], rec[k], 1e-9) << u << " k" << k << " j" << j;
            }
            // First derivative against a central difference.
            const double h = 1e-6;
            // The difference is meaningful only if both points lie on the same polynomial piece.
            // At u = 1 they fall in different spans and the check is skipped. The test against 0
            // is needed because a parameter below the range is assigned to the first span, so at u
            // = 0 the span comparison alone would pass.
            if (u - h >= 0 && SKnotSpan(*kv, u - h).span == span && SKnotSpan(*kv, u + h).span == span) {
                const double fd = (kv->basisFunction(i, p, u + h) - kv->basisFunction(i, p, u - h)) / (2 * h);
                EXPECT_NEAR(table.get(1, j), fd, 1e-5) << u << " j" << j;
            }
        }
    }
    // Outside the support every derivative is 0.
    kv->oneBasisDerivatives(0, p, 2.5, one, 2);
    EXPECT_EQ(one[0], 0.0);
    EXPECT_EQ(one[1], 0.0);
    EXPECT_EQ(one[2], 0.0);
}

TEST(KnotVector, BezierKnotVector)
{
    // Making a Bezier knot vector writes a log line, so the capture has to be in place before the
    // two calls.
    testsupport::LogCapture log;
    qel_refptr<KnotVector> quad(KnotVector::makeBezierKnotVector(2));
    qel_refptr<KnotVector> cubic(KnotVector::makeBezierKnotVector(3));

    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "KnotVector (0.00, 0.00, 0.00, 1.00, 1.00, 1.00)");
    EXPECT_TRUE(quad->getBezierMark());
    ASSERT_EQ(quad->getDistinctCount(), 2);
    EXPECT_EQ(quad->getMultiplicity(0), 3);
    EXPECT_EQ(quad->getMultiplicity(1), 3);

    Array2D<double> d(2, 4);
    cubic->basisFunctionDerivatives(cubic->findSpan(0.0).span, 0.0, d, 1, 3);
    // The derivatives at t = 0 of (1 - t)^3, 3t(1 - t)^2, 3t^2(1 - t) and t^3.
    const double want[4] = {-3, 3, 0, 0};
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(d.get(1, j), want[j], 1e-12) << j;
        EXPECT_NEAR(cubic->basisDerivative(j, 3, 0.0, 1), want[j], 1e-12) << j;
    }
}

TEST(Bernstein, TableEntriesAndFreshPolynomials)
{
    // Coefficients run from the lowest power up: 3t(1 - t)^2 = 3t - 6t^2 + 3t^3.
    const Polynom<double> b13 = bernsteinPolynomial(1, 3);
    ASSERT_EQ(b13.getCount(), 4);
    EXPECT_DOUBLE_EQ(b13.getCoefficient(0), 0.0);
    EXPECT_DOUBLE_EQ(b13.getCoefficient(1), 3.0);
    EXPECT_DOUBLE_EQ(b13.getCoefficient(2), -6.0);
    EXPECT_DOUBLE_EQ(b13.getCoefficient(3), 3.0);

    // Every degree of the table and beyond it: the basis sums to 1 and each
    // member equals the closed form.
    for (int n : {0, 1, 4, 10, 11, 13}) {
        for (double t : {0.0, 0.2, 0.5, 0.9, 1.0}) {
            double sum = 0;
            for (int k = 0; k <= n; ++k) {
                const double v = bernsteinPolynomial(k, n).evaluate(t);
                // At t = 0 and t = 1 the closed form relies on std::pow(0, 0) being 1.
                EXPECT_NEAR(v, binomial(n, k) * std::pow(t, k) * std::pow(1 - t, n - k), 1e-9) << k << "," << n;
                sum += v;
            }
            EXPECT_NEAR(sum, 1.0, 1e-9) << n;
        }
    }
    // Above the diagonal of the table: the zero polynomial.
    EXPECT_EQ(bernsteinPolynomial(5, 3).evaluate(0.5), 0.0);
    // Invalid arguments never reach the coefficient builder.
    EXPECT_EQ(bernsteinPolynomial(-1, 3).getCount(), 0);
    // Out-of-range arguments give a polynomial without coefficients.
    EXPECT_EQ(bernsteinPolynomial(12, 11).getCount(), 0);
}

TEST(Bernstein, AnswersShareTheTableButAreNotChangedThroughACopy)
{
    Polynom<double> a = bernsteinPolynomial(2, 4);
    // The copy shares its storage until the write below, which must detach it first.
    UMat<double> coefficients = a.getCoefficients();
    coefficients.set(0, 0, 99.0); // copy on write: the table keeps its values
    EXPECT_EQ(bernsteinPolynomial(2, 4).getCoefficient(0), 0.0);
    EXPECT_DOUBLE_EQ(bernsteinPolynomial(2, 4).getCoefficient(2), 6.0);
}
