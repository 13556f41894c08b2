/*
 * Holds bitmaps and surfaces locked during a drawing and applies colour options, blending and
 * noise masks to spans of pixels in place. The two holders lock in the constructor and unlock in
 * the destructor, and usableLock decides whether the record they got can be drawn with.
 * alphaModeFrame gathers the settings that applyAlphaMode reads; it keeps a pointer to the
 * surface's lock record, so that record must outlive the frame. Noise lookups end in latticeNoise,
 * which folds coordinates into one period before calling noise2D.
 */
#include "software/DrawSupport.h"

#include <algorithm>

#include "math/Noise.h"
#include "software/SpanAccess.h"

namespace bindraw {

namespace {

constexpr int64_t kNoisePeriod = int64_t(1) << 18;
constexpr double kPi = 3.14159265358979323846;

// The remainder in C++ takes the sign of the dividend, so a negative one is moved up by a period:
// -1 becomes 262143. The result lies in 0..262143 and fits 32 bits.
inline int64_t wrapLattice(int64_t v)
{
    v %= kNoisePeriod;
    return v < 0 ? v + kNoisePeriod : v;
}

inline float square(float v) { return v * v; }

} // namespace

// For example 2.3 becomes 37 sixteenths and gives 3, while 2.03 snaps to 32 sixteenths and gives
// 2. On the negative side -1.5 becomes -24 sixteenths and gives -1.
int pixelEdge(double e)
{
    // clamp would let a NaN through, and converting that to an integer is undefined.
    if (!std::isfinite(e))
        return 0;
    // Keeps the integer arithmetic in range for any input; callers refuse
    // coordinates that far out before they get here.
    e = std::clamp(e, -1.0e8, 1.0e8);
    double v = e * 16.0;
    // The cast below truncates, so adding half away from zero turns it into rounding to the
    // nearest sixteenth.
    v += v < 0.0 ? -0.5 : 0.5;
    const int64_t s = static_cast<int64_t>(v);
    // Integer division truncates towards zero. That already rounds a negative value up, while a
    // positive one needs the 15 added first.
    const int64_t whole = s >= 0 ? (s + 15) / 16 : -((-s) / 16);
    return static_cast<int>(whole);
}

// A negative or zero rowSize is refused too, so row addresses grow downwards from data.
bool usableLock(const CBitmapLock& lock)
{
    return lock.data && lock.width > 0 && lock.height > 0 && lock.rowSize > 0 &&
           getFormatBitsPerPixel(lock.format) > 0;
}

BitmapSource::BitmapSource(CQelBitmap* bitmap) : m_bitmap(bitmap)
{
    // With a null bitmap the record stays as constructed and usable() answers false.
    if (m_bitmap)
        m_bitmap->lock(m_lock);
}

BitmapSource::~BitmapSource()
{
    if (m_bitmap)
        m_bitmap->unlock(m_lock);
    // The slot is released last, because the unlock above still receives the whole record.
    m_lock.slot.release();
}

bool BitmapSource::usable() const { return m_bitmap && usableLock(m_lock); }

SurfaceTarget::SurfaceTarget(CQelCanvas* canvas) : m_canvas(canvas)
{
    if (m_canvas)
        m_canvas->lockSurface(m_lock);
}

SurfaceTarget::~SurfaceTarget()
{
    if (m_canvas)
        m_canvas->unlockSurface(m_lock);
    // Same order as for a bitmap: unlock with the complete record, then release its slot.
    m_lock.slot.release();
}

bool SurfaceTarget::usable() const { return m_canvas && usableLock(m_lock); }

float latticeNoise(int64_t x, int64_t y)
{
    return noise2D(CIVector2(static_cast<int32_t>(wrapLattice(x)), static_cast<int32_t>(wrapLattice(y))));
}

int64_t latticeOf(float v)
{
    if (!std::isfinite(v))
        return 0;
    // The remainder is taken while the value is still a double, since a large float does not fit
    // 64 bits. -1.5 truncates to -1 and becomes 262143.
    return wrapLattice(static_cast<int64_t>(std::fmod(std::trunc(static_cast<double>(v)), double(kNoisePeriod))));
}

float smoothNoise(double fx, double fy)
{
    if (!std::isfinite(fx) || !std::isfinite(fy))
        return 0.0f;
    // The lattice repeats every 2^18 steps: bring both coordinates into one
    // period so the floors below stay in range.
    fx -= double(kNoisePeriod) * std::floor(fx / double(kNoisePeriod));
    // A tiny negative coordinate can round to exactly 262144 here; latticeNoise folds that back to
    // 0.
    fy -= double(kNoisePeriod) * std::floor(fy / double(kNoisePeriod));
    const double ixf = std::floor(fx), iyf = std::floor(fy);
    const int64_t ix = static_cast<int64_t>(ixf), iy = static_cast<int64_t>(iyf);
    const double tx = fx - ixf, ty = fy - iyf;
    // The cosine weight is flat at both ends, which hides the lattice lines: a fraction of 0.25
    // gives about 0.146, 0.5 gives 0.5.
    const float wx = static_cast<float>((1.0 - std::cos(kPi * tx)) / 2.0);
    const float wy = static_cast<float>((1.0 - std::cos(kPi * ty)) / 2.0);
    // ix + 1 may step past the period; latticeNoise wraps it to 0, so the pattern joins without a
    // seam.
    const float top = (1.0f - wx) * latticeNoise(ix, iy) + wx * latticeNoise(ix + 1, iy);
    const float bottom = (1.0f - wx) * latticeNoise(ix, iy + 1) + wx * latticeNoise(ix + 1, iy + 1);
    return (1.0f - wy) * top + wy * bottom;
}

void applyEffectColourOptions(CVector4* span, int c, const DrawInfo& info)
{
    for (int i = 0; i < c; ++i) {
        CVector4& p = span[i];
        if (info.mulcolorwithalpha) {
            p.x *= info.alpha;
            p.y *= info.alpha;
            p.z *= info.alpha;
        }
        if (info.colortoalpha) {
            // Red has to be saved as alpha before the next line replaces it; the old alpha, green
            // and blue are lost.
            p.w = p.x;
            p.x = info.color.x;
            p.y = info.color.y;
            p.z = info.color.z;
        }
        if (info.mulalphawithalpha)
            p.w *= info.alpha;
    }
}

// Both arrays need c entries. A mode not handled here leaves the span as it is.
void blendSpanColour(CVector4* span, const CVector4* destination, int c, int mode)
{
    for (int i = 0; i < c; ++i) {
        CVector4& p = span[i];
        const CVector4& q = destination[i];
        if (mode == 1) {
            // With alpha 0.25, a span value of 1 over a destination of 0.2 gives 0.25 + 0.15 =
            // 0.4.
            p.x = p.w * p.x + (1.0f - p.w) * q.x;
            p.y = p.w * p.y + (1.0f - p.w) * q.y;
            p.z = p.w * p.z + (1.0f - p.w) * q.z;
        } else if (mode == 3) {
            p.x = std::min(1.0f, p.x + q.x);
            p.y = std::min(1.0f, p.y + q.y);
            p.z = std::min(1.0f, p.z + q.z);
        } else if (mode == 4) {
            // The span is taken away from the destination, and a negative difference stops at 0:
            // 0.3 - 0.5 gives 0.
            p.x = std::max(0.0f, q.x - p.x);
            p.y = std::max(0.0f, q.y - p.y);
            p.z = std::max(0.0f, q.z - p.z);
        } else if (mode == 12) {
            p.x *= q.x;
            p.y *= q.y;
            p.z *= q.z;
        }
    }
}

// polygon and the anchors keep their defaults; a caller that needs them for modes 3 and 4 sets
// them afterwards.
SAlphaModeFrame alphaModeFrame(const DrawInfo& info, const CBitmapLock& surface)
{
    SAlphaModeFrame f;
    f.mode = info.alphamode;
    f.resolution = info.noiseresolution;
    f.moveX = info.move.x;
    f.moveY = info.move.y;
    f.additive = info.blendingmode == 3;
    f.surface = &surface;
    return f;
}

void applyAlphaMode(CVector4* s, int c, int x, int y, const SAlphaModeFrame& f)
{
    const double res = f.resolution, mx = f.moveX, my = f.moveY;
    // Within 0.001 of resolution 1 the pixels fall on lattice points, so modes 3 and 4 can read
    // the lattice directly. Modes 5 and 7 interpolate regardless.
    const bool interpolate = std::fabs(f.resolution - 1.0f) > 0.001f;
    switch (f.mode) {
    case 1: {
        // A fixed buffer, so in this mode c must not exceed kSpanRun.
        CVector4 picked[binspan::kSpanRun];
        binspan::sampleNearest(*f.surface, picked, static_cast<float>(y + my), static_cast<float>(x + mx), 1.0f,
                               0.0f, c);
        for (int i = 0; i < c; ++i) {
            // The span's red serves as the mask for the picked-up alpha, so it must be used before
            // the next line overwrites it.
            s[i].w = s[i].x * picked[i].w;
            s[i].x = picked[i].x;
            s[i].y = picked[i].y;
            s[i].z = picked[i].z;
        }
        break;
    }
    case 3:
    case 4: {
        for (int i = 0; i < c; ++i) {
            const double px = x + i, py = y;
            float n;
            if (f.mode == 3) {
                if (f.polygon || interpolate)
                    n = smoothNoise(res * px + mx, res * py + my);
                else
                    n = latticeNoise(int64_t(x + i) + latticeOf(f.moveX), int64_t(y) + latticeOf(f.moveY));
            } else if (f.polygon) {
                n = smoothNoise(res * px + mx + 8.0 * f.anchorX + 765.0, res * py + my + 6.0 * f.anchorY + 453.0);
            } else if (interpolate) {
                // A resolution of 0 makes the division non-finite; smoothNoise then returns 0 and
                // the pixel's alpha becomes 0.
                n = smoothNoise(res * px + mx + 8.0 * (mx / res + f.anchorX) + 765.0,
                                res * py + my + 6.0 * (my / res + f.anchorY) + 453.0);
            } else {
                // This is the formula above at resolution 1: the move counts once by itself and 8
                // or 6 times through the anchor term, hence 9 and 7.
                n = latticeNoise(int64_t(x + i) + 8 * int64_t(f.anchorX) + 9 * latticeOf(f.moveX) + 765,
                                 int64_t(y) + 6 * int64_t(f.anchorY) + 7 * latticeOf(f.moveY) + 453);
            }
            // The alpha is masked first, because the additive branch scales the colour by the
            // masked value.
            s[i].w *= n;
            if (f.additive) {
                s[i].x *= s[i].w;
                s[i].y *= s[i].w;
                s[i].z *= s[i].w;
            }
        }
        break;
    }
    case 5:
        for (int i = 0; i < c; ++i) {
            const float n = smoothNoise(res * (x + i) + mx, res * y + my);
            if (f.additive) {
                s[i].x = square(n * s[i].x);
                s[i].y = square(n * s[i].y);
                s[i].z = square(n * s[i].z);
            } else {
                // The noise is squared along with the alpha: noise 0.5 and alpha 0.8 give 0.16.
                s[i].w = square(n * s[i].w);
            }
        }
        break;
    case 6:
        for (int i = 0; i < c; ++i) {
            if (f.additive) {
                s[i].x = square(s[i].x);
                s[i].y = square(s[i].y);
                s[i].z = square(s[i].z);
            } else {
                s[i].w = square(s[i].w);
            }
        }
        break;
    case 7:
        for (int i = 0; i < c; ++i) {
            const float p = smoothNoise(res * (x + i) + mx, res * y + my);
            // A second sample 1024 pixels away on both axes, multiplied in outside the square.
            // With both samples 0.5 and a value of 0.8 the result is 0.16 * 0.5 = 0.08.
            const float q = smoothNoise(res * (x + i + 1024.0) + mx, res * (y + 1024.0) + my);
            if (f.additive) {
                s[i].x = square(p * s[i].x) * q;
                s[i].y = square(p * s[i].y) * q;
                s[i].z = square(p * s[i].z) * q;
            } else {
                s[i].w = square(p * s[i].w) * q;
            }
        }
        break;
    default:
        break;
    }
}

} // namespace bindraw
