/*
 * Implements the non-inline helpers for vectors, angles, colours, cell noise, stream records and
 * float arrays. The functions keep no state between calls, so apart from stream positions a result
 * depends on the arguments alone. Angles cross the interface in degrees and are turned into
 * radians just before the trigonometric calls. The two HSV conversions share one private routine,
 * as do all text operators, while the vector records pass through a pair of little-endian float
 * helpers that fix the byte layout.
 */
#include "math/Vector.h"

#include <algorithm>
#include <ostream>

#include "core/Endian.h"
#include "io/Stream.h"
#include "math/Numeric.h"

// Smallest power of two not below n, for n up to 2^30: 5 gives 8, 8 stays 8, and anything below 2,
// negatives included, gives 1.
int nextPowerOfTwo(int n)
{
    if (n < 2)
        return 1;
    int p = 2;
    for (int i = 0; i < 30 && p < n; ++i)
        p *= 2;
    return p;
}

// Sums a diagonal of Pascal's triangle; the starting 1 is its last term, binomial(n - 1 - k, 0).
// For example binomial(4, 2) = 1 + binomial(3, 2) + binomial(2, 1) = 1 + 3 + 2 = 6. Needs 0 <= k
// <= n, since with k > n the recursion never meets a base case.
int binomial(int n, int k)
{
    if (k == 0 || k == n)
        return 1;
    int s = 1;
    for (int j = 0; j < k; ++j)
        s += binomial(n - 1 - j, k - j);
    return s;
}

// Turns from +y toward +x for positive angles: (1, 0) by 90 degrees becomes (0, -1). This is the
// opposite sense to angleToVector2, where 90 degrees gives (0, 1).
CVector2 rotateVector2(const CVector2& v, float angleDegrees)
{
    const float rad = static_cast<float>(static_cast<double>(angleDegrees) * QEL_DEG_TO_RAD);
    const float c = std::cos(rad), s = std::sin(rad);
    return CVector2(v.x * c + v.y * s, v.y * c - v.x * s);
}

CVector2 angleToVector2(float angleDegrees)
{
    const double a = static_cast<double>(angleDegrees) * QEL_DEG_TO_RAD;
    return CVector2(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
}

// Unsigned angle in degrees, 0 to 180. The arguments are copies, so normalizing them leaves the
// caller's vectors alone. A zero vector stays zero, its dot product is 0 and the answer is 90.
float angleBetweenVectors2(CVector2 a, CVector2 b)
{
    a.normalize();
    b.normalize();
    // Rounding may carry the dot product of parallel unit vectors just past 1.
    const float d = std::clamp(a.dotProduct(b), -1.0f, 1.0f);
    return std::acos(d) / 3.1415927f * 180.0f;
}

void makeOrthonormalBasis(const CVector3& dir, CVector3& side, CVector3& forward, CVector3& up)
{
    CVector3 f = dir;
    f.normalize();
    // This is the y axis crossed with f, hence horizontal; its length is the sine of the angle
    // between f and that axis. Below 0.01 it is too short to give a reliable direction.
    CVector3 s(f.z, 0.0f, -f.x);
    if (s.length() >= 0.01f) {
        s.normalize();
    } else {
        // Along the y axis: take the x axis as reference, made orthogonal to f.
        s = CVector3(1.0f, 0.0f, 0.0f) - f * f.x;
        s.normalize();
    }
    // f and s are perpendicular unit vectors, so u needs no normalizing. For dir = (0, 0, 1) side
    // is (1, 0, 0) and up is (0, 1, 0). The outputs are written only after dir was last read, so
    // dir may be one of them.
    const CVector3 u = crossProduct(f, s);
    side = s;
    forward = f;
    up = u;
}

float pointToSegmentDistance(const CVector3& a, const CVector3& b, const CVector3& p)
{
    CVector3 d = b - a;
    const float l = d.normalize();
    // With d of unit length, t is the distance along the segment from a, comparable with l. If a
    // equals b, both d and t are 0 and the last return measures the distance to a.
    const float t = d.dotProduct(p - a);
    if (t < 0.0f)
        return p.distanceTo(a);
    if (t > l)
        return p.distanceTo(b);
    return p.distanceTo(a + d * t);
}

float noiseOfCell2(const CIVector2& c)
{
    // Unsigned arithmetic makes negative coordinates wrap with a defined result. Cells with equal
    // sums share a value, such as (55, 0) and (0, 1).
    const uint32_t n = static_cast<uint32_t>(c.y) * 55u + static_cast<uint32_t>(c.x);
    return intNoise(static_cast<int>(n));
}

float noiseOfCell3(const CIVector3& c)
{
    // With z = 0 this is the sum of noiseOfCell2, so both functions agree on that plane.
    const uint32_t n =
        static_cast<uint32_t>(c.y) * 55u + static_cast<uint32_t>(c.x) + static_cast<uint32_t>(c.z) * 794u;
    return intNoise(static_cast<int>(n));
}

// Red goes in the lowest byte and alpha in the highest. Fractions are truncated, so 0.5 gives 127.
// Components must lie in 0 to 1: nothing is clamped or masked, and a larger value would spill into
// the next channel.
uint32_t colorToRGBA(const CVector4& c)
{
    const uint32_t r = static_cast<uint32_t>(static_cast<int>(c.x * 255.0f));
    const uint32_t g = static_cast<uint32_t>(static_cast<int>(c.y * 255.0f));
    const uint32_t b = static_cast<uint32_t>(static_cast<int>(c.z * 255.0f));
    const uint32_t a = static_cast<uint32_t>(static_cast<int>(c.w * 255.0f));
    return r | (g << 8) | (b << 16) | (a << 24);
}

// Red sits in bits 16 to 23 here, the reverse of colorToRGBA's order; bits above 23 are ignored.
// 0xFF8000 gives about (1, 0.502, 0).
CVector3 rgbIntToColor(int rgb)
{
    return CVector3(static_cast<float>((rgb >> 16) & 255) / 255.0f, static_cast<float>((rgb >> 8) & 255) / 255.0f,
                    static_cast<float>(rgb & 255) / 255.0f);
}

namespace {

// Hue in degrees, saturation and value as fractions. Greys have no hue and near-black has no
// usable saturation; keep fills those gaps from previous, otherwise they become 0. A grey brighter
// than black still gets saturation 0 even with keep.
CVector3 hsvFrom(const CVector3& rgb, bool keep, const CVector3& previous)
{
    const float r = rgb.x, g = rgb.y, b = rgb.z;
    const float mx = std::max(r, std::max(g, b));
    const float mn = std::min(r, std::min(g, b));
    float h;
    if (mx == mn) {
        h = keep ? previous.x : 0.0f;
    } else {
        if (r == mx)
            h = ((g - b) / (mx - mn)) * 60.0f;
        else if (g == mx)
            h = ((b - r) / (mx - mn) + 2.0f) * 60.0f;
        else
            h = ((r - g) / (mx - mn) + 4.0f) * 60.0f;
        // Hues between magenta and red come out negative from the red branch: (1, 0, 1) gives -60,
        // which becomes 300.
        if (h < 0.0f)
            h += 360.0f;
        if (h > 360.0f)
            h -= 360.0f;
    }
    float s;
    if (mx < 0.0001f)
        s = keep ? previous.y : 0.0f;
    else
        s = (mx - mn) / mx;
    return CVector3(h, s, mx);
}

} // namespace

CVector3 rgbToHsv(const CVector3& rgb) { return hsvFrom(rgb, false, CVector3()); }
CVector3 rgbToHsvKeepHue(const CVector3& rgb, const CVector3& previousHsv) { return hsvFrom(rgb, true, previousHsv); }

CVector3 hsvToRgb(const CVector3& hsv)
{
    float h = hsv.x / 360.0f;
    // Wraps any hue into one turn, so -30 degrees acts as 330.
    h = h - std::floor(h);
    const float a = h * 360.0f / 60.0f;
    // i is the 60-degree sector and f the position inside it; q falls and t rises across a sector.
    // Hue 90 with s = v = 1 gives i = 1, f = 0.5, q = 0.5 and the colour (0.5, 1, 0).
    const int i = static_cast<int>(a);
    const float f = a - static_cast<float>(i);
    const float v = hsv.z, s = hsv.y;
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - f * s);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0:
    // A tiny negative hue can round up to a full turn in the wrap above, giving sector 6 with f =
    // 0, which is the same red as the start of sector 0.
    case 6:
        return CVector3(v, t, p);
    case 1:
        return CVector3(q, v, p);
    case 2:
        return CVector3(p, v, t);
    case 3:
        return CVector3(p, q, v);
    case 4:
        return CVector3(t, p, v);
    case 5:
        return CVector3(v, p, q);
    default:
        return CVector3(0.0f, 0.0f, 0.0f);
    }
}

namespace {

float readFloatLE(CStream& stream)
{
    uint8_t b[4] = {0, 0, 0, 0};
    // A short read yields 0 instead of a partly filled value, and the caller gets no other signal.
    if (stream.read(b, 4) != 4)
        return 0.0f;
    return qel_le::get<float>(b);
}

void writeFloatLE(CStream& stream, float v)
{
    uint8_t b[4];
    qel_le::put<float>(b, v);
    stream.write(b, 4);
}

// The stream type is a parameter so that narrow and wide streams share this code. Components past
// y are reached through &v.x, which relies on the floats lying contiguously; the tests on n keep a
// CVector2 from being read beyond its end.
template <class OS, class V>
OS& printVector(OS& os, const V& v, int n)
{
    const float c[4] = {v.x, v.y, n > 2 ? (&v.x)[2] : 0.0f, n > 3 ? (&v.x)[3] : 0.0f};
    os << "(";
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            os << ", ";
        os << static_cast<double>(c[i]);
    }
    os << ")" << std::endl;
    return os;
}

} // namespace

void readVector3(CVector3& v, CStream& stream)
{
    v.x = readFloatLE(stream);
    v.y = readFloatLE(stream);
    v.z = readFloatLE(stream);
}

void writeVector3(const CVector3& v, CStream& stream)
{
    writeFloatLE(stream, v.x);
    writeFloatLE(stream, v.y);
    writeFloatLE(stream, v.z);
}

std::ostream& operator<<(std::ostream& os, const CVector2& v) { return printVector(os, v, 2); }
std::ostream& operator<<(std::ostream& os, const CVector3& v) { return printVector(os, v, 3); }
std::ostream& operator<<(std::ostream& os, const CVector4& v) { return printVector(os, v, 4); }
std::wostream& operator<<(std::wostream& os, const CVector2& v) { return printVector(os, v, 2); }
std::wostream& operator<<(std::wostream& os, const CVector3& v) { return printVector(os, v, 3); }
std::wostream& operator<<(std::wostream& os, const CVector4& v) { return printVector(os, v, 4); }

// Like the array functions below, works in place when dst is one of the inputs, because element i
// is read before it is written. A dst that overlaps an input at a shifted position would overwrite
// elements still to be read. With n <= 0 nothing is written and n is still returned.
int floatArrayAdd(float* dst, const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] + b[i];
    return n;
}
int floatArraySub(float* dst, const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] - b[i];
    return n;
}
int floatArrayMul(float* dst, const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] * b[i];
    return n;
}
// Divisors are not tested; under IEEE arithmetic a zero gives an infinity, or NaN for 0 / 0.
int floatArrayDiv(float* dst, const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] / b[i];
    return n;
}
int floatArrayAddScalar(float* dst, const float* a, float s, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = s + a[i];
    return n;
}
int floatArraySubScalar(float* dst, const float* a, float s, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] - s;
    return n;
}
int floatArrayScalarSub(float* dst, float s, const float* a, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = s - a[i];
    return n;
}
int floatArrayMulScalar(float* dst, const float* a, float s, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = s * a[i];
    return n;
}
int floatArrayDivScalar(float* dst, const float* a, float s, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] / s;
    return n;
}
int floatArrayScalarDiv(float* dst, float s, const float* a, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = s / a[i];
    return n;
}

// The field order must match writeToStream. stream must not be null, and the result is 0 whatever
// the reads deliver.
int CIVector3::readFromStream(CStream* stream)
{
    x = stream->getInt();
    y = stream->getInt();
    z = stream->getInt();
    return 0;
}

int CIVector3::writeToStream(CStream* stream) const
{
    stream->writeInt(x);
    stream->writeInt(y);
    stream->writeInt(z);
    return 0;
}
