#include "math/RoundedTrig.h"

#include <bit>
#include <cmath>
#include <cstdint>

// Everything below is plain IEEE double arithmetic (the build keeps the
// compiler from contracting a * b + c), so the results do not depend on the
// C library or on the processor.

namespace {

using u128 = unsigned __int128;
using i128 = __int128;

// A double-double number: hi + lo with |lo| at most half an ulp of hi.
struct DD {
    double hi;
    double lo;
};

DD fastTwoSum(double a, double b) // |a| >= |b| or a == 0
{
    const double s = a + b;
    return {s, b - (s - a)};
}

DD twoSum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// Dekker's product: hi + lo == a * b exactly.
DD twoProduct(double a, double b)
{
    constexpr double kSplit = 134217729.0; // 2^27 + 1
    const double ca = kSplit * a, cb = kSplit * b;
    const double ah = ca - (ca - a), al = a - ah;
    const double bh = cb - (cb - b), bl = b - bh;
    const double p = a * b;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

DD add(const DD& x, const DD& y)
{
    DD s = twoSum(x.hi, y.hi);
    const DD t = twoSum(x.lo, y.lo);
    s.lo += t.hi;
    s = fastTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return fastTwoSum(s.hi, s.lo);
}

DD multiply(const DD& x, const DD& y)
{
    DD p = twoProduct(x.hi, y.hi);
    p.lo += x.hi * y.lo + x.lo * y.hi;
    return fastTwoSum(p.hi, p.lo);
}

// The bits of 2/pi after the binary point, most significant first, behind
// one word of zeros (the bits of the window before the point).
constexpr uint64_t kTwoOverPi[5] = {0, 0xa2f9836e4e441529ull, 0xfc2757d1f534ddc0ull, 0xdb6295993c439041ull,
                                    0xfe5163abdebbc561ull};

// pi / 2 as a double-double.
constexpr DD kHalfPi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};

// Taylor coefficients (-1)^k / (2k)! and (-1)^k / (2k + 1)! as
// double-doubles; 15 terms reach 2^-118 below the value for |r| <= pi / 4.
constexpr int kTerms = 15;
constexpr DD kCosTerms[kTerms] = {
    {0x1p+0, 0.0},
    {-0x1p-1, 0.0},
    {0x1.5555555555555p-5, 0x1.5555555555555p-59},
    {-0x1.6c16c16c16c17p-10, 0x1.f49f49f49f49fp-65},
    {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76},
    {-0x1.27e4fb7789f5cp-22, -0x1.cbbc05b4fa99ap-76},
    {0x1.1eed8eff8d898p-29, -0x1.2aec959e14c06p-83},
    {-0x1.93974a8c07c9dp-37, -0x1.05d6f8a2efd1fp-92},
    {0x1.ae7f3e733b81fp-45, 0x1.1d8656b0ee8cbp-101},
    {-0x1.6827863b97d97p-53, -0x1.eec01221a8b0bp-107},
    {0x1.e542ba4020225p-62, 0x1.ea72b4afe3c2fp-120},
    {-0x1.0ce396db7f853p-70, 0x1.aebcdbd20331cp-124},
    {0x1.f2cf01972f578p-80, -0x1.9ada5fcc1ab14p-135},
    {-0x1.88e85fc6a4e5ap-89, 0x1.71c37ebd16540p-143},
    {0x1.0a18a2635085dp-98, 0x1.b9e2e28e1aa54p-153},
};
constexpr DD kSinTerms[kTerms] = {
    {0x1p+0, 0.0},
    {-0x1.5555555555555p-3, -0x1.5555555555555p-57},
    {0x1.1111111111111p-7, 0x1.1111111111111p-63},
    {-0x1.a01a01a01a01ap-13, -0x1.a01a01a01a01ap-73},
    {0x1.71de3a556c734p-19, -0x1.c154f8ddc6c00p-73},
    {-0x1.ae64567f544e4p-26, 0x1.c062e06d1f209p-80},
    {0x1.6124613a86d09p-33, 0x1.f28e0cc748ebep-87},
    {-0x1.ae7f3e733b81fp-41, -0x1.1d8656b0ee8cbp-97},
    {0x1.952c77030ad4ap-49, 0x1.ac981465ddc6cp-103},
    {-0x1.2f49b46814157p-57, -0x1.2650f61dbdcb4p-112},
    {0x1.71b8ef6dcf572p-66, -0x1.d043ae40c4647p-120},
    {-0x1.761b41316381ap-75, 0x1.3423c7d91404fp-130},
    {0x1.3f3ccdd165fa9p-84, -0x1.58ddadf344487p-139},
    {-0x1.d1ab1c2dccea3p-94, -0x1.054d0c78aea14p-149},
    {0x1.259f98b4358adp-103, 0x1.eaf8c39dd9bc5p-157},
};

// |x| = q * pi / 2 + f * pi / 2 with |f| <= 1/2 (a hair more at the
// quadrant edges): the quadrant q and the fraction f of a quarter turn, f
// held as the sum of two exact doubles and accurate to 2^-102 for every
// finite float.
struct SReduced {
    int quadrant; // 0 .. 3
    double top;   // f = top + next, |next| < 2^-53
    double next;
};

constexpr float kQuarterPi = 0.785398f; // below pi / 4: nothing to reduce

SReduced reduce(float ax)
{
    // ax = m * 2^e with a 24-bit m (ax is normal here), e = -24 .. 104.
    const uint32_t bits = std::bit_cast<uint32_t>(ax);
    const uint64_t m = (bits & 0x7FFFFFu) | 0x800000u;
    const int e = int((bits >> 23) & 0xFFu) - 150;
    // ax * 2/pi modulo 4 needs the bits of 2/pi from index e - 1 on (the
    // earlier ones add multiples of 4); a window of 128 of them from index
    // s + 1, s = e - 2, gives ax * 2/pi = m * window * 2^-126 (mod 4) with
    // an error below 2^-102.
    const int first = e - 2 + 64; // bit position of index s + 1 in the table
    const int w = first >> 6, o = first & 63;
    const uint64_t h = o ? (kTwoOverPi[w] << o) | (kTwoOverPi[w + 1] >> (64 - o)) : kTwoOverPi[w];
    const uint64_t l = o ? (kTwoOverPi[w + 1] << o) | (kTwoOverPi[w + 2] >> (64 - o)) : kTwoOverPi[w + 1];
    const u128 window = (u128(h) << 64) | u128(l);
    const u128 p = u128(m) * window; // modulo 2^128: two integer bits, 126 fractional
    // The nearest quadrant and the signed fraction of a quarter turn left
    // over, in units of 2^-128.
    const int quadrant = int((p >> 126) + ((p >> 125) & 1u)) & 3;
    const i128 fraction = i128(p << 2);
    // Its top 53 bits and the next 53, both exact as doubles.
    const int64_t top = int64_t(fraction >> 75);
    const int64_t next = int64_t((u128(fraction) - (u128(top) << 75)) >> 22);
    return {quadrant, double(top) * 0x1p-53, double(next) * 0x1p-106};
}

// r = f * pi / 2 as a double-double (about 2^-100).
DD reducedAngle(const SReduced& red) { return multiply(fastTwoSum(red.top, red.next), kHalfPi); }

// cos r and sin r in double precision for |r| <= pi / 4 (a hair more),
// where r carries a relative error below 2^-51.4; relative error of the
// result below 2^-50.5 (the series stops 2^-59 below the value). The
// polynomial in z = r^2 of terms 1 .. 8 is evaluated in pairs (Estrin's
// order), which halves the chain of dependent operations.
double series8(const DD (&terms)[kTerms], double z)
{
    const double z2 = z * z, z4 = z2 * z2;
    const double a = terms[1].hi + terms[2].hi * z, b = terms[3].hi + terms[4].hi * z;
    const double c = terms[5].hi + terms[6].hi * z, d = terms[7].hi + terms[8].hi * z;
    return (a + b * z2) + (c + d * z2) * z4;
}

double fastCos(double r)
{
    const double z = r * r;
    return 1.0 + z * series8(kCosTerms, z);
}

double fastSin(double r)
{
    const double z = r * r;
    return r + r * z * series8(kSinTerms, z);
}

// The same in double-double arithmetic (about 2^-100).
DD accurateSeries(const DD (&terms)[kTerms], const DD& z)
{
    DD sum = terms[kTerms - 1];
    for (int k = kTerms - 2; k >= 0; --k)
        sum = add(multiply(sum, z), terms[k]);
    return sum;
}

DD accurateCos(const DD& r) { return accurateSeries(kCosTerms, multiply(r, r)); }

DD accurateSin(const DD& r) { return multiply(r, accurateSeries(kSinTerms, multiply(r, r))); }

// The float nearest to hi + lo (ties to even).
float roundDD(const DD& v)
{
    const float f = float(v.hi);
    if (double(f) == v.hi || v.lo == 0.0)
        return f;
    // hi rounded to f; only an exact tie between f and its neighbour on
    // hi's side can go the other way, decided by lo.
    const float neighbour = std::nextafter(f, v.hi > double(f) ? INFINITY : -INFINITY);
    const double mid = (double(f) + double(neighbour)) * 0.5;
    if (v.hi != mid)
        return f;
    return (v.lo > 0.0) == (neighbour > f) ? neighbour : f;
}

// The float of the double y whose relative error is below 2^-50, when that
// float is certain; false when y lies too near a rounding boundary.
bool certainFloat(double y, float& out)
{
    const double d = std::fabs(y) * 0x1p-48;
    const float a = float(y - d), b = float(y + d);
    out = a;
    return a == b;
}

// Below this the quadrant k of the argument has at most 16 bits, and a
// three-part pi / 2 reduces the argument in plain double arithmetic.
constexpr float kNearLimit = 65536.0f;
constexpr double kTwoOverPiDouble = 0x1.45f306dc9c883p-1;
// pi / 2 = P1 + P2 + P3 + (less than 2^-121): P1 and P2 of 33 significant
// bits, so that k P1 and k P2 are exact for every such k.
constexpr double kHalfPi1 = 0x1.921fb544p+0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;

// The fast path of evaluate for pi / 4 <= |x| < kNearLimit: k = the nearest
// whole number to |x| 2 / pi (or a neighbour at a tie, so |r| exceeds pi / 4
// by at most 2^-36), and r = |x| - k pi / 2. |x| - k P1 is exact (Sterbenz:
// k P1 lies within a factor 1.5 of |x|), and the two roundings after it
// and the neglected tail leave a relative error of r of about 2^-52 for
// |r| >= 2^-20, within the 2^-51.4 that fastCos and fastSin allow. False
// where r is smaller or the result is not certain: the exact reduction
// decides.
bool evaluateNear(float ax, bool wantSin, float& out)
{
    const double x = ax;
    const double k = std::nearbyint(x * kTwoOverPiDouble);
    const double r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
    if (!(std::fabs(r) >= 0x1p-20))
        return false;
    const int q = (int(k) + (wantSin ? 3 : 0)) & 3;
    float result;
    if (!certainFloat((q & 1) != 0 ? fastSin(r) : fastCos(r), result))
        return false;
    out = q == 1 || q == 2 ? -result : result;
    return true;
}

// cos (or sin) of |x| from the quadrant: x = q pi/2 + r, and sin x =
// cos(x - pi/2).
float evaluate(float ax, bool wantSin)
{
    float near;
    if (ax >= kQuarterPi && ax < kNearLimit && evaluateNear(ax, wantSin, near))
        return near;
    const bool reduced = ax >= kQuarterPi;
    const SReduced red = reduced ? reduce(ax) : SReduced{0, 0.0, 0.0};
    const int q = (red.quadrant + (wantSin ? 3 : 0)) & 3;
    const bool useSin = (q & 1) != 0;
    const bool negate = q == 1 || q == 2;
    const double r = reduced ? (red.top + red.next) * kHalfPi.hi : double(ax);
    float result;
    if (!certainFloat(useSin ? fastSin(r) : fastCos(r), result)) {
        const DD exact = reduced ? reducedAngle(red) : DD{double(ax), 0.0};
        result = roundDD(useSin ? accurateSin(exact) : accurateCos(exact));
    }
    return negate ? -result : result;
}

} // namespace

float roundedCos(float x)
{
    if (!std::isfinite(x))
        return x - x;
    return evaluate(std::fabs(x), false);
}

float roundedSin(float x)
{
    if (!std::isfinite(x))
        return x - x;
    if (x == 0.0f)
        return x;
    const float s = evaluate(std::fabs(x), true);
    return x < 0.0f ? -s : s;
}
