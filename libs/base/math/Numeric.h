// Small numeric functions of the math library: integer hash noise, draws from
// the project generator, cubic Bezier sampling and flattening, Gaussian filter
// kernels, the greatest common divisor, an integer sort comparison and
// numbers as padded text.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>

#include "math/Vector.h"

class CQelString;
template <class T>
class Array;
template <class T>
class Array2D;
template <class T>
class ArrayAccess;

// Integer hash noise in [-1, 1]; wrapping arithmetic.
inline float intNoise(int n)
{
    uint32_t u = static_cast<uint32_t>(n);
    u ^= u << 13;
    const uint32_t h = (u * (u * u * 15731u + 789221u) + 1376312589u) & 0x7fffffffu;
    return 1.0f - static_cast<float>(static_cast<double>(h) / 1073741824.0);
}

// x truncated toward zero, saturated to the int32 range; NaN gives 0. The
// one conversion of a float that may be out of range or not a number.
inline int32_t saturatedToInt(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 2147483647.0)
        return 2147483647;
    if (x <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int32_t>(x);
}

// A draw of the project generator divided by 32767: in [0, 1].
float randomUnit();
// A draw of the project generator modulo n; 0 for n <= 0.
int randomInt(int n);

// B(t) of a cubic Bezier curve, per component in single precision.
CVector2 cubicBezierPoint(const CVector2& p0, const CVector2& p1, const CVector2& p2, const CVector2& p3, float t);

// Adds n points B(i / (n - 1)), i = 0 .. n - 1 (n >= 2) through add(CVector2).
template <class AddFn>
    requires std::invocable<AddFn&, const CVector2&>
void sampleCubicBezier(const CVector2& p0, const CVector2& p1, const CVector2& p2, const CVector2& p3, int n,
                       AddFn&& add)
{
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        add(cubicBezierPoint(p0, p1, p2, p3, t));
    }
}

// Adaptive flattening: a polyline from p0 to p3 through add(CVector2). The
// curve parameter runs in steps of 1 .. 8192 units of 1/65536.
template <class AddFn>
    requires std::invocable<AddFn&, const CVector2&>
void flattenCubicBezier(const CVector2& p0, const CVector2& p1, const CVector2& p2, const CVector2& p3, float unit,
                        float tolerance, AddFn&& add)
{
    add(p0);
    CVector2 last = p0;
    int t0 = 0;
    int step = 8192;
    int t = 8192;
    while (t <= 65536) {
        const float u = static_cast<float>(t) / 65536.0f;
        const CVector2 q = cubicBezierPoint(p0, p1, p2, p3, u);
        const float d1 = (q - last).length();
        const float um = (static_cast<float>(t0) / 65536.0f + u) / 2.0f;
        const float d2 = (cubicBezierPoint(p0, p1, p2, p3, um) - (last + q) * 0.5f).length();
        if (d1 / unit < 1.8f || d2 < tolerance) {
            add(q);
            last = q;
            if (step < 8192)
                step *= 2;
            t0 = t;
            t = t + step;
        } else if (step >= 2) {
            step /= 2;
            t = t0 + step;
        } else {
            add(q);
            last = q;
            t0 = t;
            t = t + step;
        }
        if (t > 65536 && t0 < 65536)
            t = 65536;
    }
}

// The same through a point sink: sampling adds as many points as the sink's
// limit (at least 2).
void sampleCubicBezier(const CVector2& p0, const CVector2& p1, const CVector2& p2, const CVector2& p3,
                       ArrayAccess<CVector2>& sink);
void flattenCubicBezier(const CVector2& p0, const CVector2& p1, const CVector2& p2, const CVector2& p3, float unit,
                        float tolerance, ArrayAccess<CVector2>& sink);

// n x n table (resized when its sizes differ): element (column j, row i) is
// binomial(i, j) for j <= i, 0 above the diagonal.
void fillBinomialTable(Array2D<int>& table, int n);

// Normalised Gaussian kernel of radius max(1, int(sigma * 1.5)); the unit
// impulse for sigma < 0.01. The array's storage is replaced when its size
// differs from 2r + 1.
void makeGaussianKernel(Array<float>& kernel, float sigma, int& radius);
// The same with a given radius.
void makeGaussianKernelFixed(Array<float>& kernel, float sigma, int radius, int& radiusOut);

unsigned gcd(unsigned a, unsigned b);
// a modulo n in 0 .. n - 1, also for negative a (n > 0); C++'s % keeps the
// sign of a.
inline int wrapIndex(int a, int n)
{
    const int m = a % n;
    return m < 0 ? m + n : m;
}
// Sort comparison of two ints: negative, zero or positive. Never overflows.
int compareInts(const int* a, const int* b);

CQelString intToPaddedText(int value, int width);
CQelString floatToPaddedText(float value, int width);
CQelString doubleToPaddedText(double value, int width);
