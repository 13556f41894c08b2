/*
 * Evaluates B-spline basis functions and their derivatives over a knot vector, and supplies
 * Bernstein polynomials. buildDistinct condenses the knots into runs of equal values; the span
 * lookups search those runs, so it must run before them and again after the knots change. The span
 * found is the input of basisFunctions and basisFunctionDerivatives, which compute the p + 1
 * functions belonging to it together, while the single-function methods take a function index i
 * and need no span. The table routines share one set of work arrays per thread.
 */
#include "math/Spline.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "core/Log.h"
#include "text/QelString.h"
#include "text/TextConvert.h"

namespace {

// Work arrays of the table routines: grown to the largest degree seen on the
// thread, never shrunk.
struct BasisScratch {
    // Nothing here carries over between calls: each table routine fills the entries it reads
    // before reading them.
    std::vector<double> left, right, n, nd, a0, a1;
    std::vector<double> ndu; // (p + 1) x (p + 1), row-major
    std::vector<double> table;
    int nduSize = 0;

    void reserve(int p)
    {
        const size_t s = static_cast<size_t>(p) + 2;
        if (left.size() < s) {
            left.resize(s);
            right.resize(s);
            n.resize(s);
            nd.resize(s);
            a0.resize(s);
            a1.resize(s);
        }
        if (ndu.size() < s * s) {
            ndu.resize(s * s);
            table.resize(s * s);
        }
        // The row stride follows the present degree even when the buffers are larger, so the same
        // element of NDU or TAB lies elsewhere after a change of p.
        nduSize = static_cast<int>(s);
    }
    double& NDU(int r, int c) { return ndu[static_cast<size_t>(r) * static_cast<size_t>(nduSize) + static_cast<size_t>(c)]; }
    double& TAB(int r, int c) { return table[static_cast<size_t>(r) * static_cast<size_t>(nduSize) + static_cast<size_t>(c)]; }
};

// One object serves the whole thread, and a call with another degree changes its stride, so a
// routine must be done with its table before another asks for one.
BasisScratch& scratch(int p)
{
    thread_local BasisScratch s;
    s.reserve(p < 0 ? 0 : p);
    return s;
}

void appendFixed2(std::string& out, double v)
{
    // to_chars ignores the locale, so the decimal sign stays a point, and it writes no terminating
    // zero, hence the append up to r.ptr.
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2);
    out.append(buffer, r.ptr);
}

} // namespace

// ---------------------------------------------------------------------------

SKnotSpan::SKnotSpan(const KnotVector& knots, double u) { *this = knots.lookupSpan(u); }

KnotVector::KnotVector(int n) : m_knots(n > 0 ? n : 0)
{
    for (int i = 0; i < m_knots.size(); ++i)
        m_knots[i] = 0.0;
}

// Copies the knots only; buildDistinct has to run before a span can be looked up.
KnotVector::KnotVector(const Array<double>& knots) : m_knots(knots.size())
{
    for (int i = 0; i < knots.size(); ++i)
        m_knots[i] = knots[i];
}

// Writes knots and nothing else: the target's run tables still describe its old values until
// buildDistinct is called on it. Neither range is checked here.
void KnotVector::copyKnotsTo(int from, int to, int count, KnotVector& target) const
{
    for (int k = 0; k < count; ++k)
        target.m_knots[to + k] = m_knots[from + k];
}

// Compares neighbours only, and exactly, so the knots must be in ascending order for equal values
// to form one run. Knots 0 0 0 1 1 1 give the distinct values 0 and 1, first indexes 0 and 3, and
// multiplicities 3 and 3.
void KnotVector::buildDistinct()
{
    const int count = m_knots.size();
    int runs = 0;
    for (int i = 0; i < count; ++i)
        if (i == 0 || m_knots[i] != m_knots[i - 1])
            ++runs;
    m_multiplicities.setSize(runs);
    m_distinctKnots.setSize(runs);
    m_firstIndexes.setSize(runs);
    int d = -1;
    for (int i = 0; i < count; ++i) {
        if (i == 0 || m_knots[i] != m_knots[i - 1]) {
            ++d;
            m_distinctKnots[d] = m_knots[i];
            m_firstIndexes[d] = i;
            m_multiplicities[d] = 0;
        }
        ++m_multiplicities[d];
    }
    m_distinctValid = true;
}

// Finds the non-empty knot interval holding u by bisecting the distinct values, which skips
// repeated knots. Fewer than two distinct values form no interval, and the default record is
// returned.
SKnotSpan KnotVector::lookupSpan(double u) const
{
    SKnotSpan answer;
    const int c = m_distinctKnots.size();
    if (c < 2)
        return answer;
    int lo, hi;
    // The intervals are half-open, so the last knot would belong to none; it and anything beyond
    // it are given the last interval.
    if (u >= m_distinctKnots[c - 1]) {
        lo = c - 2;
        hi = c - 1;
    } else {
        lo = 0;
        hi = c - 1;
        // From here u is below the value at hi, and at or above the value at lo unless it lies
        // before the first knot, in which case lo stays 0 and the first interval results.
        while (hi > lo + 1) {
            const int mid = (lo + hi) / 2;
            if (u < m_distinctKnots[mid])
                hi = mid;
            else
                lo = mid;
        }
    }
    // The knot before the upper run is the last one of the lower run, so the span never starts on
    // a repeated knot. With 0 0 0 1 2 2 2 and u = 1, hi is 2, its first index 4 and the span 3.
    answer.span = m_firstIndexes[hi] - 1;
    answer.low = static_cast<float>(m_distinctKnots[lo]);
    answer.lowMultiplicity = m_multiplicities[lo];
    answer.high = static_cast<float>(m_distinctKnots[hi]);
    answer.highMultiplicity = m_multiplicities[hi];
    return answer;
}

SKnotSpan KnotVector::findSpan(double u)
{
    if (m_cachedSpan != -1 && static_cast<double>(m_cachedLow) <= u && u <= static_cast<double>(m_cachedHigh)) {
        SKnotSpan cached;
        cached.span = m_cachedSpan;
        cached.low = m_cachedLow;
        cached.lowMultiplicity = m_cachedLowMultiplicity;
        cached.high = m_cachedHigh;
        cached.highMultiplicity = m_cachedHighMultiplicity;
        return cached;
    }
    const SKnotSpan answer = lookupSpan(u);
    // A failed lookup is not stored, since -1 in m_cachedSpan marks the cache as empty.
    if (answer.span == -1)
        return answer;
    m_cachedSpan = answer.span;
    m_cachedLow = answer.low;
    m_cachedLowMultiplicity = answer.lowMultiplicity;
    m_cachedHigh = answer.high;
    m_cachedHighMultiplicity = answer.highMultiplicity;
    return answer;
}

// Raises the degree from 0 to p in place, so that out[r] ends as the function with index span - p
// + r. out needs p + 1 entries, and knots span - p + 1 to span + p must exist. With knots 0 0 1 1,
// span 1, p = 1 and u = 0.25 the result is 0.75 and 0.25.
void KnotVector::basisFunctions(int span, double u, Array<double>& out, int p) const
{
    if (p < 0)
        return;
    BasisScratch& s = scratch(p);
    const Array<double>& U = m_knots;
    out[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        s.left[static_cast<size_t>(j)] = u - U[span + 1 - j];
        s.right[static_cast<size_t>(j)] = U[span + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            // The divisor is a knot difference that always covers the interval at span, so it is
            // nonzero as long as that interval is not empty, which lookupSpan ensures for the
            // spans it finds.
            const double temp = out[r] / (s.right[static_cast<size_t>(r + 1)] + s.left[static_cast<size_t>(j - r)]);
            out[r] = saved + s.right[static_cast<size_t>(r + 1)] * temp;
            saved = s.left[static_cast<size_t>(j - r)] * temp;
        }
        out[j] = saved;
    }
}

// Writes the derivative of order k of function span - p + r to out(k, r), for orders 0 to n, so
// out needs n + 1 rows and p + 1 columns. The function values are tabulated first for all degrees,
// then combined with coefficients that are built up order by order.
void KnotVector::basisFunctionDerivatives(int span, double u, Array2D<double>& out, int n, int p) const
{
    if (p < 0 || n < 0)
        return;
    BasisScratch& s = scratch(p);
    const Array<double>& U = m_knots;
    s.NDU(0, 0) = 1.0;
    for (int j = 1; j <= p; ++j) {
        s.left[static_cast<size_t>(j)] = u - U[span + 1 - j];
        s.right[static_cast<size_t>(j)] = U[span + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            // One square table holds two triangles: knot differences below the diagonal, and on
            // and above it the function values, with the degree as column. The derivative loop
            // needs both.
            s.NDU(j, r) = s.right[static_cast<size_t>(r + 1)] + s.left[static_cast<size_t>(j - r)];
            const double temp = s.NDU(r, j - 1) / s.NDU(j, r);
            s.NDU(r, j) = saved + s.right[static_cast<size_t>(r + 1)] * temp;
            saved = s.left[static_cast<size_t>(j - r)] * temp;
        }
        s.NDU(j, j) = saved;
    }
    for (int j = 0; j <= p; ++j)
        out.set(0, j, s.NDU(j, p));

    // Derivatives above the degree vanish; the table only holds orders up to p.
    const int top = std::min(n, p);
    for (int k = top + 1; k <= n; ++k)
        for (int j = 0; j <= p; ++j)
            out.set(k, j, 0.0);

    double* rows[2] = {s.a0.data(), s.a1.data()};
    for (int r = 0; r <= p; ++r) {
        int s1 = 0, s2 = 1;
        // The coefficients of order k come from those of order k - 1 alone, so two rows that swap
        // roles suffice. Each function starts afresh with the single coefficient 1.
        rows[0][0] = 1.0;
        for (int k = 1; k <= top; ++k) {
            double d = 0.0;
            const int rk = r - k, pk = p - k;
            double* a1 = rows[s1];
            double* a2 = rows[s2];
            if (r >= k) {
                a2[0] = a1[0] / s.NDU(pk + 1, rk);
                d = a2[0] * s.NDU(rk, pk);
            }
            // These limits keep rk + m within the functions that exist at degree pk; near either
            // end of the span's functions some terms drop out.
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = (r - 1 <= pk) ? k - 1 : p - r;
            for (int m = j1; m <= j2; ++m) {
                a2[m] = (a1[m] - a1[m - 1]) / s.NDU(pk + 1, rk + m);
                d += a2[m] * s.NDU(rk + m, pk);
            }
            if (r <= pk) {
                a2[k] = -a1[k - 1] / s.NDU(pk + 1, r);
                d += a2[k] * s.NDU(r, pk);
            }
            out.set(k, r, d);
            std::swap(s1, s2);
        }
    }
    // The loop above leaves out the factor p (p - 1) ... (p - k + 1) common to a whole row. For p
    // = 3 rows 1, 2 and 3 are multiplied by 3, 6 and 6.
    double factor = p;
    for (int k = 1; k <= top; ++k) {
        for (int j = 0; j <= p; ++j)
            out.set(k, j, out.get(k, j) * factor);
        factor *= (p - k);
    }
}

// Computes the single function i in a one-dimensional array that shrinks by one entry per degree
// until N[0] is the answer. i must lie between 0 and m - p - 1, as knots up to i + p + 1 are read.
double KnotVector::oneBasisFunction(int i, int p, double u) const
{
    const Array<double>& U = m_knots;
    const int m = U.size() - 1;
    // At the last knot the half-open intervals would make every function 0, so the end values are
    // set directly. This presumes end knots repeated p + 1 times, where the first and last
    // functions reach 1.
    if ((i == 0 && u == U[0]) || (i == m - p - 1 && u == U[m]))
        return 1.0;
    if (u < U[i] || u >= U[i + p + 1])
        return 0.0;
    BasisScratch& s = scratch(p);
    double* N = s.n.data();
    for (int j = 0; j <= p; ++j)
        N[j] = (u >= U[i + j] && u < U[i + j + 1]) ? 1.0 : 0.0;
    for (int k = 1; k <= p; ++k) {
        double saved = N[0] == 0.0 ? 0.0 : ((u - U[i]) * N[0]) / (U[i + k] - U[i]);
        for (int j = 0; j <= p - k; ++j) {
            const double uLeft = U[i + j + 1], uRight = U[i + j + k + 1];
            // Skipping a zero entry also avoids 0 / 0: over repeated knots the difference is 0,
            // and so is the function.
            if (N[j + 1] == 0.0) {
                N[j] = saved;
                saved = 0.0;
            } else {
                const double temp = N[j + 1] / (uRight - uLeft);
                N[j] = saved + (uRight - u) * temp;
                saved = (u - uLeft) * temp;
            }
        }
    }
    return N[0];
}

// Fills out[0] to out[n], so n is the highest order and out needs n + 1 entries. The table of all
// lower degrees is kept because the derivative of order k starts from the functions of degree p -
// k.
void KnotVector::oneBasisDerivatives(int i, int p, double u, Array<double>& out, int n) const
{
    const Array<double>& U = m_knots;
    if (n < 0)
        return;
    if (p < 0 || u < U[i] || u >= U[i + p + 1]) {
        for (int k = 0; k <= n; ++k)
            out[k] = 0.0;
        return;
    }
    BasisScratch& s = scratch(p);
    // TAB(j, k): the degree-k function starting at knot i + j.
    for (int j = 0; j <= p; ++j)
        s.TAB(j, 0) = (u >= U[i + j] && u < U[i + j + 1]) ? 1.0 : 0.0;
    for (int k = 1; k <= p; ++k) {
        double saved = s.TAB(0, k - 1) == 0.0 ? 0.0 : ((u - U[i]) * s.TAB(0, k - 1)) / (U[i + k] - U[i]);
        for (int j = 0; j <= p - k; ++j) {
            const double uLeft = U[i + j + 1], uRight = U[i + j + k + 1];
            if (s.TAB(j + 1, k - 1) == 0.0) {
                s.TAB(j, k) = saved;
                saved = 0.0;
            } else {
                const double temp = s.TAB(j + 1, k - 1) / (uRight - uLeft);
                s.TAB(j, k) = saved + (uRight - u) * temp;
                saved = (u - uLeft) * temp;
            }
        }
    }
    out[0] = s.TAB(0, p);
    double* ND = s.nd.data();
    for (int k = 1; k <= n; ++k) {
        // Derivatives above the degree vanish.
        if (k > p) {
            out[k] = 0.0;
            continue;
        }
        for (int j = 0; j <= k; ++j)
            ND[j] = s.TAB(j, p - k);
        // Each pass differentiates once and raises the degree by one, with the new degree p - k +
        // jj as factor. For knots 0 0 1 1, i = 0, p = 1 and u = 0.25, ND starts as 0, 1 and ends
        // with the slope -1.
        for (int jj = 1; jj <= k; ++jj) {
            double saved = ND[0] == 0.0 ? 0.0 : ND[0] / (U[i + p - k + jj] - U[i]);
            for (int j = 0; j <= k - jj; ++j) {
                const double uLeft = U[i + j + 1], uRight = U[i + j + p - k + jj + 1];
                if (ND[j + 1] == 0.0) {
                    ND[j] = (p - k + jj) * saved;
                    saved = 0.0;
                } else {
                    const double temp = ND[j + 1] / (uRight - uLeft);
                    ND[j] = (p - k + jj) * (saved - temp);
                    saved = temp;
                }
            }
        }
        out[k] = ND[0];
    }
}

// Evaluates the recursive definition directly, without scratch arrays. Both terms branch again at
// each degree, so the work can double with every step of p; oneBasisFunction avoids that.
double KnotVector::basisFunction(int i, int p, double u) const
{
    const Array<double>& U = m_knots;
    const int m = U.size() - 1;
    if (p < 0)
        return 0.0;
    if ((i == 0 && u == U[0]) || (i == m - p - 1 && u == U[m]))
        return 1.0;
    if (p == 0)
        return (U[i] <= u && u < U[i + 1]) ? 1.0 : 0.0;
    const double a = U[i + p] - U[i];
    const double b = U[i + p + 1] - U[i + 1];
    // A zero knot difference means the lower-degree function has an empty support, so its term
    // counts as 0 instead of 0 / 0.
    const double t1 = a == 0.0 ? 0.0 : (u - U[i]) / a * basisFunction(i, p - 1, u);
    const double t2 = b == 0.0 ? 0.0 : (U[i + p + 1] - u) / b * basisFunction(i + 1, p - 1, u);
    return t1 + t2;
}

// Each level lowers both the order and the degree by one, until order 0 gives a plain function
// value or degree 0 gives 0.
double KnotVector::basisDerivative(int i, int p, double u, int k) const
{
    if (k <= 0)
        return basisFunction(i, p, u);
    // Piecewise constants (and anything below) have no slope.
    if (p <= 0)
        return 0.0;
    const Array<double>& U = m_knots;
    const double a = U[i + p] - U[i];
    const double b = U[i + p + 1] - U[i + 1];
    const double t1 = a == 0.0 ? 0.0 : p / a * basisDerivative(i, p - 1, u, k - 1);
    const double t2 = b == 0.0 ? 0.0 : p / b * basisDerivative(i + 1, p - 1, u, k - 1);
    return t1 - t2;
}

// Here count is the number of entries, for orders 0 to count - 1, unlike the n of
// oneBasisDerivatives, which is the highest order.
void KnotVector::basisDerivatives(int i, int p, double u, Array<double>& out, int count) const
{
    for (int k = 0; k < count; ++k)
        out[k] = basisDerivative(i, p, u, k);
}

CQelString KnotVector::toText() const
{
    std::string text = "KnotVector (";
    for (int i = 0; i < m_knots.size(); ++i) {
        if (i > 0)
            text += ", ";
        appendFixed2(text, m_knots[i]);
    }
    text += ")";
    return fromUtf8(text);
}

void KnotVector::print() const { qelLogLine(toText()); }

// Builds p + 1 zeros followed by p + 1 ones, for example 0 0 0 1 1 1 for p = 2; a negative p gives
// an empty vector. The object comes from new, and the caller owns it.
KnotVector* KnotVector::makeBezierKnotVector(int p)
{
    const int order = p + 1 > 0 ? p + 1 : 0;
    KnotVector* v = new KnotVector(2 * order);
    for (int i = 0; i < order; ++i) {
        v->setKnot(i, 0.0);
        v->setKnot(order + i, 1.0);
    }
    v->setBezierMark(true);
    v->print();
    // Must follow the setKnot calls, since it derives the run tables from the knot values.
    v->buildDistinct();
    return v;
}

// ---------------------------------------------------------------------------

namespace {

constexpr int kBernsteinTableSize = 11;

// Holds the polynomials for n from 0 to 10, indexed by k first and n second.
struct BernsteinTable {
    Polynom<double> entries[kBernsteinTableSize][kBernsteinTableSize];

    BernsteinTable()
    {
        for (int n = 0; n < kBernsteinTableSize; ++n)
            for (int k = 0; k < kBernsteinTableSize; ++k) {
                if (k <= n) {
                    entries[k][n] = bernsteinPolynom(k, n);
                } else {
                    // There is no such polynomial for k above n, so the entry is a constant 0,
                    // given as a 1 x 1 coefficient matrix.
                    UMat<double> zero(1, 1);
                    zero.set(0, 0, 0.0);
                    entries[k][n] = Polynom<double>(zero);
                }
            }
    }
};

} // namespace

// Negative arguments give a default Polynom; indexes outside the table are computed anew on each
// call.
Polynom<double> bernsteinPolynomial(int k, int n)
{
    if (k < 0 || n < 0)
        return Polynom<double>();
    if (n < kBernsteinTableSize && k < kBernsteinTableSize) {
        // Built on the first call that needs it; the language makes this initialisation safe
        // between threads, and the const table is only read afterwards.
        static const BernsteinTable table;
        return table.entries[k][n];
    }
    return bernsteinPolynom(k, n);
}
