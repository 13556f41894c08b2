#include "voxel/world/RegionTrim.h"

#include <algorithm>
#include <cmath>

#include "bitmap/QelBitmap.h"
#include "containers/Array2D.h"
#include "gl/texture/GLTextureFormat.h"
#include "gl/texture/GLTextureObject.h"
#include "math/Vector.h"
#include "voxel/mesh/PaintPolygon.h"

namespace {

// The alpha test passes above 0.5; GLU's and our filters round by up to a
// unit or two, so a blend within this margin counts as passing.
constexpr float kPassAbove = (127.5f - 3.0f) / 255.0f;

// Widens [lo, hi] by the part of 0..1 where the line from a (at 0) to b (at
// 1) lies above kPassAbove.
void passingRange(float a, float b, float& lo, float& hi)
{
    const bool aPasses = a > kPassAbove, bPasses = b > kPassAbove;
    if (!aPasses && !bPasses)
        return;
    float from = 0.0f, to = 1.0f;
    if (!aPasses)
        from = (kPassAbove - a) / (b - a);
    else if (!bPasses)
        to = (kPassAbove - a) / (b - a);
    lo = std::min(lo, from);
    hi = std::max(hi, to);
}

int wrapIndex(int i, int n)
{
    const int m = i % n;
    return m < 0 ? m + n : m;
}

CUploadAlpha::Level halfOf(const CUploadAlpha::Level& from)
{
    CUploadAlpha::Level half;
    half.width = std::max(1, from.width / 2);
    half.height = std::max(1, from.height / 2);
    half.alpha.resize(size_t(half.width) * size_t(half.height));
    const int fx = from.width / half.width, fy = from.height / half.height;
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x) {
            int sum = 0;
            for (int j = 0; j < fy; ++j)
                for (int i = 0; i < fx; ++i)
                    sum += from.at(x * fx + i, y * fy + j);
            half.alpha[size_t(y) * size_t(half.width) + size_t(x)] = uint8_t((sum + fx * fy / 2) / (fx * fy));
        }
    return half;
}

} // namespace

CUploadAlpha CUploadAlpha::fromLevel0(Level level0)
{
    CUploadAlpha out;
    if (level0.width <= 0 || level0.height <= 0 || level0.alpha.size() != size_t(level0.width) * size_t(level0.height))
        return out;
    out.m_levels.push_back(std::move(level0));
    while (out.m_levels.back().width > 1 || out.m_levels.back().height > 1)
        out.m_levels.push_back(halfOf(out.m_levels.back()));
    return out;
}

CUploadAlpha CUploadAlpha::of(CQelBitmap& bitmap)
{
    const int w = bitmap.getWidth(), h = bitmap.getHeight();
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return CUploadAlpha();
    // The texture's sides as the uploader makes them.
    int tw = textureSize(w), th = textureSize(h);
    const int32_t limit = CBaseGLObject::getSceneTextureSizeLimit();
    if (limit > 0 && bitmap.isSceneTexture())
        while (tw > limit || th > limit) {
            tw = std::max(tw / 2, 1);
            th = std::max(th / 2, 1);
        }
    CQelBitmap* sized = &bitmap;
    qel_refptr<CQelBitmap> copy;
    if (tw != w || th != h) {
        CQelBitmap* made = bitmap.createNewFormat(tw, th, bitmap.getFormat());
        copy = made;
        if (made)
            made->decRef(); // createNewFormat hands over one reference
        if (!copy || copy->getWidth() != tw || copy->getHeight() != th)
            return CUploadAlpha();
        sized = copy.get();
    }
    Array2D<CVector4> pixels;
    sized->getAsArrayVec(pixels, nullptr);
    if (pixels.width() != tw || pixels.height() != th)
        return CUploadAlpha();
    Level level0;
    level0.width = tw;
    level0.height = th;
    level0.alpha.resize(size_t(tw) * size_t(th));
    bool transparent = false;
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            const float a = pixels.get(x, y).w;
            const int v = a >= 1.0f ? 255 : (a > 0.0f ? int(std::lround(a * 255.0f)) : 0);
            transparent = transparent || v < 255;
            level0.alpha[size_t(y) * size_t(tw) + size_t(x)] = uint8_t(v);
        }
    if (!transparent)
        return CUploadAlpha();
    return fromLevel0(std::move(level0));
}

void CUploadAlpha::trim(COstrelTextureRect& rect) const
{
    rect.trimS0 = rect.trimT0 = 0.0f;
    rect.trimS1 = rect.trimT1 = 1.0f;
    if (m_levels.empty())
        return;
    // The region in image fractions: x right, y down (the upload flips the
    // rows, so v = 1 - y).
    const float x0 = std::min(rect.u0, rect.u1), x1 = std::max(rect.u0, rect.u1);
    const float y0 = 1.0f - std::max(rect.v0, rect.v1), y1 = 1.0f - std::min(rect.v0, rect.v1);
    if (!(x1 > x0) || !(y1 > y0))
        return;
    float bx0 = 2.0f, by0 = 2.0f, bx1 = -1.0f, by1 = -1.0f;
    for (const Level& level : m_levels) {
        const float w = float(level.width), h = float(level.height);
        auto alphaAt = [&](int i, int j) {
            return float(level.at(wrapIndex(i, level.width), wrapIndex(j, level.height))) / 255.0f;
        };
        // A bilinear sample between the centres of texels i, i + 1 and j,
        // j + 1 (the cell ((i + 0.5) / w, (i + 1.5) / w) across) blends
        // those four; the cells that reach into the region:
        const int i0 = int(std::floor(x0 * w - 1.5f)), i1 = int(std::ceil(x1 * w - 0.5f));
        const int j0 = int(std::floor(y0 * h - 1.5f)), j1 = int(std::ceil(y1 * h - 0.5f));
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                const float a00 = alphaAt(i, j), a10 = alphaAt(i + 1, j), a01 = alphaAt(i, j + 1),
                            a11 = alphaAt(i + 1, j + 1);
                if (std::max(std::max(a00, a10), std::max(a01, a11)) <= kPassAbove)
                    continue;
                // The blend is linear along the cell's edges and at its
                // largest on them, so the part of the cell that can pass
                // lies within these ranges of each side.
                float fx0 = 1.0f, fx1 = 0.0f, fy0 = 1.0f, fy1 = 0.0f;
                passingRange(a00, a10, fx0, fx1);
                passingRange(a01, a11, fx0, fx1);
                passingRange(a00, a01, fy0, fy1);
                passingRange(a10, a11, fy0, fy1);
                const float sx0 = std::max((float(i) + 0.5f + fx0) / w, x0);
                const float sx1 = std::min((float(i) + 0.5f + fx1) / w, x1);
                const float sy0 = std::max((float(j) + 0.5f + fy0) / h, y0);
                const float sy1 = std::min((float(j) + 0.5f + fy1) / h, y1);
                if (!(sx1 > sx0) || !(sy1 > sy0))
                    continue;
                bx0 = std::min(bx0, sx0);
                bx1 = std::max(bx1, sx1);
                by0 = std::min(by0, sy0);
                by1 = std::max(by1, sy1);
            }
    }
    if (!(bx1 > bx0) || !(by1 > by0))
        return; // nothing passes anywhere: the whole region stays
    // Back to the rectangle's own (s, t): u = u0 + (u1 - u0) s, v likewise.
    auto range = [](float a, float b, float from, float to, float& lo, float& hi) {
        const float sa = (a - from) / (to - from), sb = (b - from) / (to - from);
        lo = std::clamp(std::min(sa, sb), 0.0f, 1.0f);
        hi = std::clamp(std::max(sa, sb), 0.0f, 1.0f);
    };
    range(bx0, bx1, rect.u0, rect.u1, rect.trimS0, rect.trimS1);
    range(1.0f - by1, 1.0f - by0, rect.v0, rect.v1, rect.trimT0, rect.trimT1);
}
