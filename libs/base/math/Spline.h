// Knot vectors of B-spline and NURBS curves and surfaces with their basis
// functions (span lookup, the nonzero basis functions, derivatives, single
// basis functions by the triangular tables and by recursion), and the cached
// table of Bernstein polynomials used for Bezier evaluation.
//
// Notation: p is the degree, U[0] .. U[m] the knots, the span index i of a
// parameter u satisfies U[i] <= u < U[i + 1] and N(i, p) is the i-th basis
// function of degree p. Knot arithmetic is in double precision.
//
// The table routines keep their work arrays in per-thread scratch storage
// that grows to the largest degree seen; a knot vector itself (its span
// cache) and the shared Bernstein table serve one thread at a time.
#pragma once

#include <cstdint>

#include "containers/Array.h"
#include "containers/Array2D.h"
#include "core/QelOB.h"
#include "numeric/Polynom.h"

class KnotVector;

// The answer of a span lookup.
struct SKnotSpan {
    int32_t span = -1;
    float low = -1.0f;             // the distinct knot at or below the parameter
    int32_t lowMultiplicity = -1;
    float high = -2.0f;            // the next distinct knot
    int32_t highMultiplicity = -1;

    SKnotSpan() = default;
    // The same answer as KnotVector::findSpan, without touching the cache.
    SKnotSpan(const KnotVector& knots, double u);
};

class KnotVector : public ReferenceADR {
public:
    // n knots whose values the caller then sets.
    explicit KnotVector(int n);
    explicit KnotVector(const Array<double>& knots);

    void setKnot(int i, double value) { m_knots[i] = value; }
    double getKnot(int i) const { return m_knots[i]; }
    const Array<double>& getKnots() const { return m_knots; }
    int getKnotCount() const { return m_knots.size(); }
    int getDistinctCount() const { return m_distinctKnots.size(); }
    double getDistinctKnot(int i) const { return m_distinctKnots[i]; }
    int getMultiplicity(int i) const { return m_multiplicities[i]; }
    int getFirstIndex(int i) const { return m_firstIndexes[i]; }
    bool isDistinctValid() const { return m_distinctValid; }
    // The ends of the parameter range (the first and the last distinct value).
    double getFirstKnot() const { return m_distinctKnots[0]; }
    double getLastKnot() const { return m_distinctKnots[m_distinctKnots.size() - 1]; }
    void setBezierMark(bool mark) { m_bezierMark = mark; }
    bool getBezierMark() const { return m_bezierMark; }

    // target.knots[to + k] = knots[from + k] for k = 0 .. count - 1.
    void copyKnotsTo(int from, int to, int count, KnotVector& target) const;

    // Rebuilds the distinct values, their multiplicities and first indexes.
    void buildDistinct();

    // The span of u: the last knot equal to the distinct value at or below u.
    // The parameter range's end maps to the last non-empty span, a parameter
    // below the first knot to the first one. Repeated parameters inside the
    // cached span are answered without a search. With fewer than two
    // distinct values there is no span: the empty answer, cache untouched.
    SKnotSpan findSpan(double u);

    // out[0 .. p] = N(span - p + j, p)(u).
    void basisFunctions(int span, double u, Array<double>& out, int p) const;
    // Element (k, j) of out (out.get(k, j)) = the k-th derivative of
    // N(span - p + j, p) at u, k = 0 .. n, j = 0 .. p. Derivatives above the
    // degree are 0.
    void basisFunctionDerivatives(int span, double u, Array2D<double>& out, int n, int p) const;
    // N(i, p)(u) by the triangular table.
    double oneBasisFunction(int i, int p, double u) const;
    // out[k] = the k-th derivative of N(i, p) at u, k = 0 .. n.
    void oneBasisDerivatives(int i, int p, double u, Array<double>& out, int n) const;
    // N(i, p)(u) by recursion.
    double basisFunction(int i, int p, double u) const;
    // The k-th derivative of N(i, p) at u by recursion.
    double basisDerivative(int i, int p, double u, int k) const;
    // out[k] = basisDerivative(i, p, u, k) for k = 0 .. count - 1.
    void basisDerivatives(int i, int p, double u, Array<double>& out, int count) const;

    // "KnotVector (" the knots with two decimals separated by ", " ")".
    CQelString toText() const;
    // Writes toText() as one line to the log.
    void print() const;

    // A new vector of p + 1 zeros followed by p + 1 ones, marked as Bezier,
    // printed, with its distinct values built.
    static KnotVector* makeBezierKnotVector(int p);

private:
    friend struct SKnotSpan;
    SKnotSpan lookupSpan(double u) const;

    Array<int> m_multiplicities;
    Array<double> m_distinctKnots;
    Array<int> m_firstIndexes;
    Array<double> m_knots;
    bool m_distinctValid = false;
    bool m_bezierMark = false;
    int32_t m_cachedSpan = -1;
    float m_cachedLow = -1.0f;
    int32_t m_cachedLowMultiplicity = -1;
    float m_cachedHigh = -2.0f;
    int32_t m_cachedHighMultiplicity = -1;
};

// The Bernstein polynomial binomial(n, k) t^k (1 - t)^(n - k), coefficients
// by rising power. For n <= 10 the answer shares the storage of a table built
// on the first call (k > n gives the zero polynomial); larger n are built on
// each call. Negative arguments, or k > n beyond the table, give the empty
// polynomial.
Polynom<double> bernsteinPolynomial(int k, int n);
