// Shared pieces of the software canvas's 2D drawing: coordinate checks and
// snapping, the locks held for one drawing, the colour options and alpha
// modes of a DrawInfo and the smooth value noise of the noise masks.
#pragma once

#include <cmath>
#include <cstdint>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "math/Vector.h"

namespace bindraw {

// Coordinates beyond this distance from the origin (pixels) are refused, so
// every later conversion to an integer stays in range.
constexpr float kCoordinateLimit = 16777216.0f;

inline bool coordinateOk(float v) { return std::isfinite(v) && std::fabs(v) <= kCoordinateLimit; }

// An edge snapped to 1/16 pixel and rounded up to a whole pixel: the first
// pixel whose integer coordinate lies at or after it.
int pixelEdge(double e);

// A bitmap locked for the length of one drawing; the record's holder is
// released with it.
class BitmapSource {
public:
    explicit BitmapSource(CQelBitmap* bitmap);
    ~BitmapSource();
    BitmapSource(const BitmapSource&) = delete;
    BitmapSource& operator=(const BitmapSource&) = delete;
    const CBitmapLock& lock() const { return m_lock; }
    // Pixels of a known format and a size of at least 1 x 1.
    bool usable() const;

private:
    CQelBitmap* m_bitmap;
    CBitmapLock m_lock;
};

// A canvas's surface locked for the length of one drawing.
class SurfaceTarget {
public:
    explicit SurfaceTarget(CQelCanvas* canvas);
    ~SurfaceTarget();
    SurfaceTarget(const SurfaceTarget&) = delete;
    SurfaceTarget& operator=(const SurfaceTarget&) = delete;
    const CBitmapLock& lock() const { return m_lock; }
    bool usable() const;

private:
    CQelCanvas* m_canvas;
    CBitmapLock m_lock;
};

bool usableLock(const CBitmapLock& lock);

// Value noise on the lattice of noise2D with cosine interpolation; 0 for
// coordinates that are not finite.
float smoothNoise(double fx, double fy);
// noise2D at integer lattice coordinates given in 64 bits (the noise repeats
// every 2^18 lattice steps, so any value is taken modulo that).
float latticeNoise(int64_t x, int64_t y);
// trunc(v) as a lattice coordinate (0 when not finite).
int64_t latticeOf(float v);

// What the alpha modes 1 and 3 to 7 need besides the span.
struct SAlphaModeFrame {
    int mode = 0;
    float resolution = 1.0f;
    float moveX = 16.0f, moveY = 16.0f;
    bool additive = false; // blending mode 3: the masks scale the colour
    bool polygon = false;  // the polygon fill's forms of modes 3 and 4
    // Anchor of mode 4: the unclipped first column and row of a stretched
    // drawing, or the polygon's offset bounding-box minimum.
    double anchorX = 0.0, anchorY = 0.0;
    const CBitmapLock* surface = nullptr; // read by the pick-up mode
};

// The first step of the effect chain of stretched drawing and the polygon
// fill: mulcolorwithalpha, colortoalpha and mulalphawithalpha, in this order.
void applyEffectColourOptions(CVector4* span, int c, const DrawInfo& info);

// The blending modes that the quads and the polygon fill work out on their
// own: 1 (over by the span's alpha), 3 (add), 4 (subtract from the
// destination) and 12 (multiply). The colour of span[i] is blended with
// destination[i]; alpha stays the span's.
inline bool isSpanBlendMode(int mode) { return mode == 1 || mode == 3 || mode == 4 || mode == 12; }
void blendSpanColour(CVector4* span, const CVector4* destination, int c, int mode);

SAlphaModeFrame alphaModeFrame(const DrawInfo& info, const CBitmapLock& surface);
// Modes 1, 3, 4, 5, 6 and 7 on c pixels starting at canvas column x, row y;
// mode 2 (smudge) is the caller's, every other mode does nothing.
void applyAlphaMode(CVector4* span, int c, int x, int y, const SAlphaModeFrame& frame);

} // namespace bindraw
