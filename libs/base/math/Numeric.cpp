/*
 * Draws random numbers from qelRand, feeds curve points into sinks, fills binomial and Gaussian
 * tables and prints numbers as padded text. The sink overloads wrap the sink's add in a lambda and
 * leave the work to the templates in the header. Both kernel builders settle the radius and the
 * array size before they call fillGaussian, which relies on both.
 */
#include "math/Numeric.h"

#include <cstdio>

#include "containers/Array.h"
#include "containers/Array2D.h"
#include "containers/ArrayAccess.h"
#include "core/Random.h"
#include "text/QelString.h"

float randomUnit() { return static_cast<float>(qelRand()) / 32767.0f; }

int randomInt(int n)
{
    if (n <= 0)
        return 0;
    return qelRand() % n;
}

CVector2 cubicBezierPoint(const CVector2& p0, const CVector2& p1, const CVector2& p2, const CVector2& p3, float t)
{
    const float s = 1.0f - t;
    const float a = s * s * s;
    const float b = 3.0f * t * s * s;
    const float c = 3.0f * t * t * s;
    const float d = t * t * t;
    return CVector2(a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y);
}

void sampleCubicBezier(const CVector2& p0, const CVector2& p1, const CVector2& p2, const CVector2& p3,
                       ArrayAccess<CVector2>& sink)
{
    const int n = sink.getMaxCount();
    // The template divides by n - 1, so a limit of 1 would give 0 / 0; such a sink gets no points.
    if (n < 2)
        return;
    sampleCubicBezier(p0, p1, p2, p3, n, [&](const CVector2& v) { sink.add(v); });
}

void flattenCubicBezier(const CVector2& p0, const CVector2& p1, const CVector2& p2, const CVector2& p3, float unit,
                        float tolerance, ArrayAccess<CVector2>& sink)
{
    flattenCubicBezier(p0, p1, p2, p3, unit, tolerance, [&](const CVector2& v) { sink.add(v); });
}

void fillBinomialTable(Array2D<int>& table, int n)
{
    if (n < 0)
        n = 0;
    if (table.width() != n || table.height() != n)
        table.setSize(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            table.set(j, i, j <= i ? binomial(i, j) : 0);
}

namespace {

void fillGaussian(Array<float>& kernel, float sigma, int r)
{
    const float e = -1.0f / (2.0f * sigma * sigma);
    const float d = 1.0f / (sigma * 2.5066282746310002f);
    for (int i = 0; i <= r; ++i) {
        const float w = std::exp(static_cast<float>(i * i) * e) * d;
        kernel[r - i] = w;
        kernel[r + i] = w;
    }
    // The cut-off samples do not sum to 1, so each is divided by their sum: sigma 1 and r 1 turn
    // 0.242, 0.399, 0.242 into 0.274, 0.452, 0.274.
    float sum = 0.0f;
    for (int i = 0; i < 2 * r + 1; ++i)
        sum += kernel[i];
    for (int i = 0; i < 2 * r + 1; ++i)
        kernel[i] /= sum;
}

} // namespace

void makeGaussianKernel(Array<float>& kernel, float sigma, int& radius)
{
    // fillGaussian divides by sigma, so a sigma near 0 or negative takes this branch instead.
    if (sigma < 0.01f) {
        radius = 0;
        if (kernel.size() != 1)
            kernel.setSize(1);
        kernel[0] = 1.0f;
        return;
    }
    // The cast truncates: sigma 2.5 gives 3.75, so r is 3 and the kernel has seven entries.
    int r = static_cast<int>(sigma * 1.5f);
    if (r < 1)
        r = 1;
    radius = r;
    if (kernel.size() != 2 * r + 1)
        kernel.setSize(2 * r + 1);
    fillGaussian(kernel, sigma, r);
}

void makeGaussianKernelFixed(Array<float>& kernel, float sigma, int radius, int& radiusOut)
{
    const int r = radius < 0 ? 0 : radius;
    radiusOut = r;
    if (kernel.size() != 2 * r + 1)
        kernel.setSize(2 * r + 1);
    if (sigma < 0.01f) {
        for (int i = 0; i < 2 * r + 1; ++i)
            kernel[i] = 0.0f;
        kernel[r] = 1.0f;
        return;
    }
    fillGaussian(kernel, sigma, r);
}

unsigned gcd(unsigned a, unsigned b)
{
    // For 12 and 18 the pairs run (18, 12), (12, 6), (6, 0), giving 6; a zero b returns a at once.
    while (b != 0) {
        const unsigned t = a % b;
        a = b;
        b = t;
    }
    return a;
}

int compareInts(const int* a, const int* b) { return (*a > *b) - (*a < *b); }

namespace {

CQelString asciiPadded(const char* text, int width)
{
    CQelString s;
    // The step through unsigned char keeps bytes above 127 from being sign-extended where char is
    // signed.
    for (const char* p = text; *p; ++p)
        s.append(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    s.padLeft(width);
    return s;
}

} // namespace

CQelString intToPaddedText(int value, int width)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%i", value);
    return asciiPadded(buf, width);
}

CQelString floatToPaddedText(float value, int width)
{
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(value));
    return asciiPadded(buf, width);
}

CQelString doubleToPaddedText(double value, int width)
{
    // Narrowing to float comes first, so 16777217.0 prints as 16777216.000000.
    return floatToPaddedText(static_cast<float>(value), width);
}
