// Float and integer vectors, the small polymorphic point, colour helpers and
// the free functions every geometric computation builds on. The vector types
// are plain values (trivially copyable aggregates of their components), so
// arrays of them can be copied as memory blocks.
#pragma once

#include <cmath>
#include <cstdint>
#include <iosfwd>

class CStream;
class CMatrix;

// Below this length a vector is treated as zero and left alone by normalize.
constexpr float QEL_NORMALIZE_EPSILON = 0.00001f;
// Degrees to radians, applied in double precision.
constexpr double QEL_DEG_TO_RAD = 0.017453292519943295;

// ---------------------------------------------------------------------------
struct CVector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr CVector2() = default;
    constexpr CVector2(float x_, float y_) : x(x_), y(y_) {}

    void setVector(float x_, float y_) { x = x_; y = y_; }
    void addVector(float x_, float y_) { x += x_; y += y_; }
    void subVector(float x_, float y_) { x -= x_; y -= y_; }
    void addto(const CVector2& v) { x += v.x; y += v.y; }
    void subto(const CVector2& v) { x -= v.x; y -= v.y; }
    void multo(float s) { x *= s; y *= s; }
    void divto(float s) { x /= s; y /= s; }
    void multo(const CVector2& v) { x *= v.x; y *= v.y; }
    void divto(const CVector2& v) { x /= v.x; y /= v.y; }
    void neg() { x = -x; y = -y; }
    float dotProduct(const CVector2& v) const { return x * v.x + y * v.y; }
    float length() const { return std::sqrt(x * x + y * y); }
    float distanceTo(const CVector2& v) const
    {
        const float dx = v.x - x, dy = v.y - y;
        return std::sqrt(dx * dx + dy * dy);
    }
    float normalize()
    {
        const float l = length();
        if (l >= QEL_NORMALIZE_EPSILON) {
            x /= l;
            y /= l;
        }
        return l;
    }
    void fromTo(const CVector2& a, const CVector2& b) { x = b.x - a.x; y = b.y - a.y; }
    int getMajorAxis() const { return std::fabs(y) > std::fabs(x) ? 1 : 0; }

    friend constexpr bool operator==(const CVector2&, const CVector2&) = default;
};

// ---------------------------------------------------------------------------
struct CVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr CVector3() = default;
    constexpr CVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    void setVector(float x_, float y_, float z_) { x = x_; y = y_; z = z_; }
    void addVector(float x_, float y_, float z_) { x += x_; y += y_; z += z_; }
    void subVector(float x_, float y_, float z_) { x -= x_; y -= y_; z -= z_; }
    void addto(const CVector3& v) { x += v.x; y += v.y; z += v.z; }
    void subto(const CVector3& v) { x -= v.x; y -= v.y; z -= v.z; }
    void multo(float s) { x *= s; y *= s; z *= s; }
    void divto(float s) { x /= s; y /= s; z /= s; }
    void multo(const CVector3& v) { x *= v.x; y *= v.y; z *= v.z; }
    void divto(const CVector3& v) { x /= v.x; y /= v.y; z /= v.z; }
    void neg() { x = -x; y = -y; z = -z; }
    float dotProduct(const CVector3& v) const { return x * v.x + y * v.y + z * v.z; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    float distanceTo(const CVector3& v) const
    {
        const float dx = v.x - x, dy = v.y - y, dz = v.z - z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    float normalize()
    {
        const float l = length();
        if (l >= QEL_NORMALIZE_EPSILON) {
            x /= l;
            y /= l;
            z /= l;
        }
        return l;
    }
    void fromTo(const CVector3& a, const CVector3& b) { x = b.x - a.x; y = b.y - a.y; z = b.z - a.z; }
    int getMajorAxis() const
    {
        const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
        if (az > ax && az > ay)
            return 2;
        return ay > ax ? 1 : 0;
    }

    friend constexpr bool operator==(const CVector3&, const CVector3&) = default;
};
using CVector = CVector3;

// ---------------------------------------------------------------------------
// Also a quaternion (x, y, z vector part, w scalar), an RGBA colour and a
// plane (normal x, y, z; distance w).
struct CVector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr CVector4() = default;
    constexpr CVector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    void setVector(float x_, float y_, float z_, float w_) { x = x_; y = y_; z = z_; w = w_; }
    void addVector(float x_, float y_, float z_, float w_) { x += x_; y += y_; z += z_; w += w_; }
    void subVector(float x_, float y_, float z_, float w_) { x -= x_; y -= y_; z -= z_; w -= w_; }
    void addto(const CVector4& v) { x += v.x; y += v.y; z += v.z; w += v.w; }
    void subto(const CVector4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; }
    void multo(float s) { x *= s; y *= s; z *= s; w *= s; }
    void divto(float s) { x /= s; y /= s; z /= s; w /= s; }
    void multo(const CVector4& v) { x *= v.x; y *= v.y; z *= v.z; w *= v.w; }
    void divto(const CVector4& v) { x /= v.x; y /= v.y; z /= v.z; w /= v.w; }
    void neg() { x = -x; y = -y; z = -z; w = -w; }
    float dotProduct(const CVector4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
    float length() const { return std::sqrt(x * x + y * y + z * z + w * w); }
    float distanceTo(const CVector4& v) const
    {
        const float dx = v.x - x, dy = v.y - y, dz = v.z - z, dw = v.w - w;
        return std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw);
    }
    float normalize()
    {
        const float l = length();
        if (l >= QEL_NORMALIZE_EPSILON) {
            x /= l;
            y /= l;
            z /= l;
            w /= l;
        }
        return l;
    }
    void fromTo(const CVector4& a, const CVector4& b)
    {
        x = b.x - a.x;
        y = b.y - a.y;
        z = b.z - a.z;
        w = b.w - a.w;
    }
    int getMajorAxis() const
    {
        const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z), aw = std::fabs(w);
        if (aw > ax && aw > ay && aw > az)
            return 3;
        if (az > ax && az > ay)
            return 2;
        return ay > ax ? 1 : 0;
    }

    friend constexpr bool operator==(const CVector4&, const CVector4&) = default;
};

// ---------------------------------------------------------------------------
struct CIVector2 {
    int32_t x = 0;
    int32_t y = 0;

    constexpr CIVector2() = default;
    constexpr CIVector2(int32_t x_, int32_t y_) : x(x_), y(y_) {}

    void set(int32_t x_, int32_t y_) { x = x_; y = y_; }
    CIVector2 add(const CIVector2& v) const { return {x + v.x, y + v.y}; }
    CIVector2 sub(const CIVector2& v) const { return {x - v.x, y - v.y}; }
    CIVector2& addto(const CIVector2& v) { x += v.x; y += v.y; return *this; }
    CIVector2& subto(const CIVector2& v) { x -= v.x; y -= v.y; return *this; }
    CIVector2 mul(int32_t s) const { return {x * s, y * s}; }
    // Arithmetic shift right (n taken modulo 32): rounds toward minus infinity.
    CIVector2 shift(int n) const { return {x >> (n & 31), y >> (n & 31)}; }
    bool equal(const CIVector2& v) const { return x == v.x && y == v.y; }
    bool less(const CIVector2& v) const { return x != v.x ? x < v.x : y < v.y; }

    friend constexpr bool operator==(const CIVector2&, const CIVector2&) = default;
};

struct CIVector3 {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    constexpr CIVector3() = default;
    constexpr CIVector3(int32_t x_, int32_t y_, int32_t z_) : x(x_), y(y_), z(z_) {}

    // Record form: x, y, z as three 32-bit little-endian ints. Both return 0.
    int readFromStream(CStream* stream);
    int writeToStream(CStream* stream) const;
    constexpr explicit CIVector3(const CIVector2& v) : x(v.x), y(v.y), z(0) {}
    constexpr CIVector3(const CIVector2& v, int32_t z_) : x(v.x), y(v.y), z(z_) {}

    void set(int32_t x_, int32_t y_, int32_t z_) { x = x_; y = y_; z = z_; }
    CIVector3 add(const CIVector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    CIVector3 sub(const CIVector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    CIVector3& addto(const CIVector3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    CIVector3& subto(const CIVector3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    CIVector3 mul(int32_t s) const { return {x * s, y * s, z * s}; }
    CIVector3 shift(int n) const { return {x >> (n & 31), y >> (n & 31), z >> (n & 31)}; }
    bool equal(const CIVector3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool less(const CIVector3& v) const
    {
        if (x != v.x)
            return x < v.x;
        if (y != v.y)
            return y < v.y;
        return z < v.z;
    }

    friend constexpr bool operator==(const CIVector3&, const CIVector3&) = default;
};

struct CIVector4 {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t w = 0;

    constexpr CIVector4() = default;
    constexpr CIVector4(int32_t x_, int32_t y_, int32_t z_, int32_t w_) : x(x_), y(y_), z(z_), w(w_) {}

    bool equal(const CIVector4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }

    friend constexpr bool operator==(const CIVector4&, const CIVector4&) = default;
};

// ---------------------------------------------------------------------------
// A point with a virtual destructor, for code that derives its own points.
class C3DPoint {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    C3DPoint() = default;
    C3DPoint(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // The affine image of p under m.
    C3DPoint(const CMatrix& m, const C3DPoint& p);
    C3DPoint(const C3DPoint&) = default;
    C3DPoint& operator=(const C3DPoint&) = default;
    virtual ~C3DPoint() = default;
};

// ---------------------------------------------------------------------------
// Construction and operators.
inline CVector3 makeVector3(float x, float y, float z) { return CVector3(x, y, z); }
inline CVector2 makeVector2(float x, float y) { return CVector2(x, y); }

inline CVector3 crossProduct(const CVector3& a, const CVector3& b)
{
    return CVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline CVector2 operator+(const CVector2& a, const CVector2& b) { return {a.x + b.x, a.y + b.y}; }
inline CVector2 operator-(const CVector2& a, const CVector2& b) { return {a.x - b.x, a.y - b.y}; }
inline CVector2 operator-(const CVector2& a) { return {-a.x, -a.y}; }
inline CVector2 operator*(const CVector2& a, float s) { return {a.x * s, a.y * s}; }
inline CVector2 operator*(float s, const CVector2& a) { return {a.x * s, a.y * s}; }
inline CVector2& operator+=(CVector2& a, const CVector2& b) { a.addto(b); return a; }
inline CVector2& operator-=(CVector2& a, const CVector2& b) { a.subto(b); return a; }
inline CVector2& operator*=(CVector2& a, float s) { a.multo(s); return a; }

inline CVector3 operator+(const CVector3& a, const CVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline CVector3 operator-(const CVector3& a, const CVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline CVector3 operator-(const CVector3& a) { return {-a.x, -a.y, -a.z}; }
inline CVector3 operator*(const CVector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline CVector3 operator*(float s, const CVector3& a) { return {a.x * s, a.y * s, a.z * s}; }
inline CVector3 operator/(const CVector3& a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline CVector3& operator+=(CVector3& a, const CVector3& b) { a.addto(b); return a; }
inline CVector3& operator-=(CVector3& a, const CVector3& b) { a.subto(b); return a; }
inline CVector3& operator*=(CVector3& a, float s) { a.multo(s); return a; }
// Dot product of two vectors.
inline float operator*(const CVector3& a, const CVector3& b) { return a.dotProduct(b); }
// Cross product of two vectors.
inline CVector3 operator^(const CVector3& a, const CVector3& b) { return crossProduct(a, b); }

inline CVector4 operator+(const CVector4& a, const CVector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline CVector4 operator-(const CVector4& a, const CVector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline CVector4 operator-(const CVector4& a) { return {-a.x, -a.y, -a.z, -a.w}; }
inline CVector4 operator*(const CVector4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline CVector4 operator*(float s, const CVector4& a) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }

inline CIVector2 operator+(const CIVector2& a, const CIVector2& b) { return a.add(b); }
inline CIVector2 operator-(const CIVector2& a, const CIVector2& b) { return a.sub(b); }
inline CIVector3 operator+(const CIVector3& a, const CIVector3& b) { return a.add(b); }
inline CIVector3 operator-(const CIVector3& a, const CIVector3& b) { return a.sub(b); }

inline float vectorLength(const CVector3& v) { return v.length(); }

// Divides v by its length without the zero test; v must not be zero.
inline float normalizeUnguarded(CVector3& v)
{
    const float l = v.length();
    v.x /= l;
    v.y /= l;
    v.z /= l;
    return l;
}

// Index of the largest absolute value; ties go to the lower index.
inline int majorAxis(float x, float y, float z) { return CVector3(x, y, z).getMajorAxis(); }

// x >= 0 truncates; below zero (x - 0.99999) is truncated, so a value within
// 0.00001 above an integer gives that integer + 1. The difference is taken in
// double: in float, x - 0.99999 rounds to the next integer once |x| passes
// a few hundred, and whole numbers such as -380 came out one too low.
inline int floorToInt(float x)
{
    if (x >= 0.0f)
        return static_cast<int>(x);
    return static_cast<int>(static_cast<double>(x) - 0.99999);
}

// Integer division rounded toward minus infinity, for a positive divisor n:
// floorDiv(-1, 128) = -1, floorDiv(-128, 128) = -1, floorDiv(-129, 128) = -2.
// Worked in 64 bits, so a coordinate near the int32 limits does not wrap.
constexpr int32_t floorDiv(int64_t a, int64_t n)
{
    const int64_t q = a / n;
    return static_cast<int32_t>((a % n != 0 && a < 0) ? q - 1 : q);
}
// The exclusive upper bound in units of n of an exclusive bound a:
// floorDiv(a - 1, n) + 1, which is the ceiling of a / n.
constexpr int32_t ceilDiv(int64_t a, int64_t n) { return floorDiv(a - 1, n) + 1; }
// The remainder of a by n in 0 .. n - 1, for a positive n.
constexpr int32_t posMod(int64_t a, int64_t n)
{
    const int64_t r = a % n;
    return static_cast<int32_t>(r < 0 ? r + n : r);
}

int nextPowerOfTwo(int n);
int binomial(int n, int k);

CVector2 rotateVector2(const CVector2& v, float angleDegrees);
CVector2 angleToVector2(float angleDegrees);
float angleBetweenVectors2(CVector2 a, CVector2 b);

void makeOrthonormalBasis(const CVector3& dir, CVector3& side, CVector3& forward, CVector3& up);
float pointToSegmentDistance(const CVector3& a, const CVector3& b, const CVector3& p);
inline float projectOnLine(const CVector3& origin, const CVector3& direction, const CVector3& p)
{
    return (p - origin).dotProduct(direction);
}

float noiseOfCell2(const CIVector2& c);
float noiseOfCell3(const CIVector3& c);

// Colours.
uint32_t colorToRGBA(const CVector4& c);
CVector3 rgbIntToColor(int rgb);
CVector3 rgbToHsv(const CVector3& rgb);
CVector3 rgbToHsvKeepHue(const CVector3& rgb, const CVector3& previousHsv);
CVector3 hsvToRgb(const CVector3& hsv);

// Stream form: x, y, z as 4-byte little-endian floats.
void readVector3(CVector3& v, CStream& stream);
void writeVector3(const CVector3& v, CStream& stream);

// Text form "(x, y, z)" followed by an end of line that flushes.
std::ostream& operator<<(std::ostream& os, const CVector2& v);
std::ostream& operator<<(std::ostream& os, const CVector3& v);
std::ostream& operator<<(std::ostream& os, const CVector4& v);
std::wostream& operator<<(std::wostream& os, const CVector2& v);
std::wostream& operator<<(std::wostream& os, const CVector3& v);
std::wostream& operator<<(std::wostream& os, const CVector4& v);

// Element-wise operations on float arrays; each writes n results and returns n.
int floatArrayAdd(float* dst, const float* a, const float* b, int n);
int floatArraySub(float* dst, const float* a, const float* b, int n);
int floatArrayMul(float* dst, const float* a, const float* b, int n);
int floatArrayDiv(float* dst, const float* a, const float* b, int n);
int floatArrayAddScalar(float* dst, const float* a, float s, int n);
int floatArraySubScalar(float* dst, const float* a, float s, int n);
int floatArrayScalarSub(float* dst, float s, const float* a, int n);
int floatArrayMulScalar(float* dst, const float* a, float s, int n);
int floatArrayDivScalar(float* dst, const float* a, float s, int n);
int floatArrayScalarDiv(float* dst, float s, const float* a, int n);

static_assert(sizeof(CVector2) == 8 && sizeof(CVector3) == 12 && sizeof(CVector4) == 16);
static_assert(sizeof(CIVector2) == 8 && sizeof(CIVector3) == 12 && sizeof(CIVector4) == 16);
