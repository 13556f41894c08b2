#include "font/FreeTypeFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "io/MemoryStream.h"

namespace {

CCriticalSection& fontLock() { return CQelFontManager::getInstance()->getLock(); }

inline FT_Face faceOf(CFreeTypeInfo* info) { return static_cast<FT_Face>(info->m_face); }

// Glyphs whose picture would be larger than this on a side are not drawn: a
// damaged font (or an absurd size) can scale an outline to millions of
// pixels, and FreeType would clear and fill all of them. No text the
// program shows comes near it.
constexpr FT_Pos kMaxGlyphSide = 4096;

// Whether the loaded glyph renders to a picture within kMaxGlyphSide.
bool renderableSize(FT_GlyphSlot slot)
{
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return true;
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    return (box.xMax - box.xMin) / 64 <= kMaxGlyphSide && (box.yMax - box.yMin) / 64 <= kMaxGlyphSide;
}

// Truncation to int that stays defined for values outside the int range.
inline int truncToInt(double v)
{
    if (!(v > -2147483648.0))
        return INT32_MIN;
    if (!(v < 2147483647.0))
        return INT32_MAX;
    return static_cast<int>(v);
}

inline double roundAway(double v) { return std::round(v); }

} // namespace

// Glyph pictures for canvases without pixel spans. A picture is white with
// the coverage as alpha, in a bitmap the canvas makes (so its back end
// uploads it as a texture once), sized up to powers of two so that the upload
// keeps it unscaled; the glyph is its top-left width x height part. Pictures
// are kept per glyph, size, transform and sub-pixel offset, and all of them
// are dropped when the cache is full (by count or by texels) or a canvas of
// another kind draws. A picture too large for the cache is made for the one
// draw and not kept.
struct CFreeTypeGlyphPictures {
    struct Key {
        FT_UInt index = 0;
        FT_Fixed xScale = 0, yScale = 0;
        FT_Fixed xx = 0, xy = 0, yx = 0, yy = 0;
        FT_Pos dx = 0, dy = 0;
        bool antialias = false;
        bool operator<(const Key& o) const
        {
            return std::tie(index, xScale, yScale, xx, xy, yx, yy, dx, dy, antialias) <
                   std::tie(o.index, o.xScale, o.yScale, o.xx, o.xy, o.yx, o.yy, o.dx, o.dy, o.antialias);
        }
    };
    struct Picture {
        bool loaded = false; // false: FreeType could not render the glyph
        qel_refptr<CQelBitmap> bitmap;
        int left = 0, top = 0, width = 0, height = 0;
        FT_Pos advanceX = 0, advanceY = 0;
    };
    static constexpr size_t kCapacity = 1024;
    static constexpr int64_t kTexelBudget = int64_t(1) << 22; // 16 MB of RGBA
    static constexpr int64_t kLargestKept = kTexelBudget / 8;

    const std::type_info* canvasKind = nullptr;
    std::map<Key, Picture> pictures;
    int64_t texels = 0; // of the kept pictures' bitmaps
    Picture scratch;    // the last picture too large to keep
};

int fitPixelSize(int size, int64_t boxHeight, int64_t unitsPerEM, const std::function<int64_t(int)>& setAndMeasure)
{
    const int64_t s = std::clamp<int64_t>(size, 0, 10000);
    int64_t n = (boxHeight > 0 && unitsPerEM > 0) ? s * unitsPerEM / boxHeight : s;
    n = std::clamp<int64_t>(n, 1, 10000);
    const int64_t t = 64 * s;
    int64_t d = setAndMeasure(static_cast<int>(n));
    while (d < t && n <= 9999) {
        ++n;
        d = setAndMeasure(static_cast<int>(n));
    }
    if (d <= t)
        return static_cast<int>(n);
    while (n > 10) {
        --n;
        d = setAndMeasure(static_cast<int>(n));
        if (d <= t)
            break;
    }
    return static_cast<int>(n);
}

// ---------------------------------------------------------------------------

CFreeTypeLoader* CFreeTypeLoader::getInstance()
{
    CSectionGuard guard(fontLock());
    static CFreeTypeLoader* instance = new CFreeTypeLoader();
    return instance;
}

CFreeTypeLoader::CFreeTypeLoader()
{
    FT_Library library = nullptr;
    m_initialised = FT_Init_FreeType(&library) == 0;
    m_library = library;
}

CFreeTypeInfo::CFreeTypeInfo() : m_data(new CMemoryStream()) {}

CFreeTypeInfo::~CFreeTypeInfo()
{
    if (m_face) {
        CSectionGuard guard(fontLock());
        FT_Done_Face(static_cast<FT_Face>(m_face));
        m_face = nullptr;
    }
}

CFreeTypeFont::CFreeTypeFont(const CQelString& fileName) : CBaseFont(fileName), m_info(new CFreeTypeInfo())
{
    CSectionGuard guard(fontLock());
    m_info->m_data->loadFromFileSystem(fileName);
    CFreeTypeLoader* loader = CFreeTypeLoader::getInstance();
    if (!loader->isInitialised() || m_info->m_data->getLength() <= 0)
        return;
    FT_Face face = nullptr;
    const FT_Error error = FT_New_Memory_Face(static_cast<FT_Library>(loader->getLibrary()), m_info->m_data->getData(),
                                              m_info->m_data->getLength(), 0, &face);
    m_info->m_loaded = error == 0;
    if (error == 0)
        m_info->m_face = face;
}

CFreeTypeFont::~CFreeTypeFont()
{
    CSectionGuard guard(fontLock());
    m_glyphPictures.reset();
    m_info.release();
}

int CFreeTypeFont::fittedPixelSize(int size)
{
    auto cached = m_pixelSizes.find(size);
    if (cached != m_pixelSizes.end())
        return cached->second;
    FT_Face face = faceOf(m_info.get());
    const int64_t h = int64_t(face->bbox.yMax) - face->bbox.yMin;
    const int n = fitPixelSize(size, h, face->units_per_EM, [&](int px) -> int64_t {
        FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(px), static_cast<FT_UInt>(px));
        return FT_MulFix(static_cast<FT_Long>(h), face->size->metrics.y_scale);
    });
    m_pixelSizes[size] = n;
    return n;
}

bool CFreeTypeFont::applySize(CQelCanvas* canvas, const TFontStyle& style)
{
    if (!isLoaded())
        return false;
    FT_Face face = faceOf(m_info.get());
    if (style.fitPixelSize) {
        const int n = fittedPixelSize(truncToInt(style.size));
        return FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(n), static_cast<FT_UInt>(n)) == 0;
    }
    const int r = truncToInt(canvas ? canvas->getDPI() : 96.0f);
    const FT_F26Dot6 height = static_cast<FT_F26Dot6>(truncToInt(static_cast<double>(style.size) * 64.0));
    return FT_Set_Char_Size(face, 0, height, static_cast<FT_UInt>(std::max(0, r)), static_cast<FT_UInt>(std::max(0, r))) == 0;
}

float CFreeTypeFont::lineHeight(CQelCanvas* canvas, const TFontStyle& style)
{
    CSectionGuard guard(fontLock());
    if (!applySize(canvas, style))
        return 16.0f;
    return static_cast<float>(faceOf(m_info.get())->size->metrics.height) / 64.0f;
}

float CFreeTypeFont::textWidth(CQelCanvas* canvas, const TFontStyle& style, const char16_t* text, int count)
{
    CSectionGuard guard(fontLock());
    if (!isLoaded())
        return 10.0f * static_cast<float>(count);
    if (!applySize(canvas, style))
        return 16.0f;
    FT_Face face = faceOf(m_info.get());
    int64_t width = 0;
    for (int i = 0; i < count && text; ++i) {
        if (text[i] == 10)
            continue;
        const FT_UInt index = FT_Get_Char_Index(face, text[i]);
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0)
            continue;
        width += face->glyph->advance.x >> 6;
    }
    return static_cast<float>(width);
}

float CFreeTypeFont::textHeight(CQelCanvas* canvas, const TFontStyle& style, const char16_t* text, int count)
{
    CSectionGuard guard(fontLock());
    if (!text || count <= 0 || text[0] == 0)
        return lineHeight(canvas, style);
    if (!isLoaded())
        return 10.0f;
    if (!applySize(canvas, style))
        return 16.0f;
    FT_Face face = faceOf(m_info.get());
    const FT_Fixed yScale = face->size->metrics.y_scale;
    double best = 0.0;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        const FT_UInt index = FT_Get_Char_Index(face, text[i]);
        // The height in font units, scaled once: unscaled metrics times the
        // 16.16 scale give 26.6 pixels, and 2^22 = 65536 x 64.
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0)
            continue;
        const double h = roundAway(static_cast<double>(face->glyph->metrics.height) * static_cast<double>(yScale) /
                                   4194304.0);
        best = any ? std::max(best, h) : h;
        any = true;
    }
    return static_cast<float>(best);
}

int CFreeTypeFont::xPosToCursor(CQelCanvas*, const TFontStyle&, const CQelString&, float)
{
    CSectionGuard guard(fontLock());
    return 0;
}

namespace {

// Loads and renders the glyph into the face's slot; false when FreeType
// refuses or the picture would be too large.
bool renderGlyph(FT_Face face, FT_UInt index)
{
    return FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 && renderableSize(face->glyph) &&
           FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0;
}

// Row r of a rendered glyph, top row first whatever the pitch's sign.
const unsigned char* glyphRow(const FT_Bitmap& bm, int r)
{
    return bm.pitch >= 0 ? bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch
                         : bm.buffer + static_cast<ptrdiff_t>(bm.rows - 1 - r) * (-bm.pitch);
}

// The coverage of a glyph pixel as the text's alpha.
inline float glyphCoverage(unsigned char cover, bool antialias)
{
    const float c = static_cast<float>(cover) / 255.0f;
    return antialias ? c : (c > 0.5f ? 1.0f : 0.0f);
}

int pictureSide(int n)
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// The picture of the glyph in the face's slot, in a bitmap of the canvas.
CFreeTypeGlyphPictures::Picture makeGlyphPicture(CQelCanvas* canvas, FT_GlyphSlot slot, bool antialias)
{
    CFreeTypeGlyphPictures::Picture p;
    p.loaded = true;
    p.advanceX = slot->advance.x;
    p.advanceY = slot->advance.y;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.width == 0 || bm.rows == 0 || !bm.buffer)
        return p;
    p.left = slot->bitmap_left;
    p.top = slot->bitmap_top;
    p.width = static_cast<int>(bm.width);
    p.height = static_cast<int>(bm.rows);
    // The new bitmap comes without a reference; this one is its first.
    qel_refptr<CQelBitmap> bitmap = canvas->CreateCBitmap();
    if (!bitmap)
        return p;
    bitmap->setCompression(false);
    bitmap->setMinFilter(1);
    bitmap->setMagFilter(1);
    bitmap->setWrapS(3);
    bitmap->setWrapT(3);
    bitmap->setSize(pictureSide(p.width), pictureSide(p.height), 3);
    CBitmapLock lock;
    bitmap->lock(lock);
    const bool fits = lock.data && lock.format == 3 && lock.width >= p.width && lock.height >= p.height &&
                      lock.rowSize >= lock.width * 4;
    if (fits) {
        for (int r = 0; r < lock.height; ++r) {
            uint8_t* out = lock.data + static_cast<ptrdiff_t>(r) * lock.rowSize;
            std::memset(out, 0, static_cast<size_t>(lock.width) * 4);
            if (r >= p.height)
                continue;
            const unsigned char* src = glyphRow(bm, r);
            for (int k = 0; k < p.width; ++k) {
                out[k * 4] = out[k * 4 + 1] = out[k * 4 + 2] = 255;
                out[k * 4 + 3] = static_cast<uint8_t>(std::lround(glyphCoverage(src[k], antialias) * 255.0f));
            }
        }
    }
    bitmap->unlock(lock);
    if (fits)
        p.bitmap = bitmap;
    return p;
}

// The cached picture of the glyph at the face's size, the transform and the
// sub-pixel offset, made when missing.
const CFreeTypeGlyphPictures::Picture& glyphPicture(CFreeTypeGlyphPictures& cache, FT_Face face, CQelCanvas* canvas,
                                                     FT_UInt index, const FT_Matrix& m, const FT_Vector& d,
                                                     bool antialias)
{
    const std::type_info& kind = typeid(*canvas);
    if (cache.canvasKind != &kind) {
        cache.pictures.clear();
        cache.texels = 0;
        cache.canvasKind = &kind;
    }
    CFreeTypeGlyphPictures::Key key;
    key.index = index;
    key.xScale = face->size->metrics.x_scale;
    key.yScale = face->size->metrics.y_scale;
    key.xx = m.xx, key.xy = m.xy, key.yx = m.yx, key.yy = m.yy;
    key.dx = d.x, key.dy = d.y;
    key.antialias = antialias;
    auto found = cache.pictures.find(key);
    if (found != cache.pictures.end())
        return found->second;
    CFreeTypeGlyphPictures::Picture picture;
    if (renderGlyph(face, index))
        picture = makeGlyphPicture(canvas, face->glyph, antialias);
    const int64_t texels =
        picture.bitmap ? int64_t(picture.bitmap->getWidth()) * picture.bitmap->getHeight() : 0;
    if (texels > CFreeTypeGlyphPictures::kLargestKept) {
        cache.scratch = std::move(picture);
        return cache.scratch;
    }
    if (cache.pictures.size() >= CFreeTypeGlyphPictures::kCapacity ||
        cache.texels + texels > CFreeTypeGlyphPictures::kTexelBudget) {
        cache.pictures.clear();
        cache.texels = 0;
    }
    cache.texels += texels;
    return cache.pictures.emplace(key, std::move(picture)).first->second;
}

} // namespace

void CFreeTypeFont::drawText(CQelCanvas* canvas, const TFontStyle& style, float x, float y, const char16_t* text,
                             int count)
{
    CSectionGuard guard(fontLock());
    if (!canvas || !text || !applySize(canvas, style))
        return;
    FT_Face face = faceOf(m_info.get());
    // A canvas that reads no pixel span (the OpenGL canvas) gets each glyph
    // as a picture drawn with its bitmap drawing, in its own coordinates.
    CVector4 probe;
    const bool spans = canvas->getPixelSpan(&probe, 0, 0, 1) != 0;
    // Span drawing places the glyphs itself: it moves them to the window's
    // origin and keeps them inside the visible part of the window stack.
    CIVector2 position(0, 0);
    CIntRect visible;
    if (spans) {
        CIVector2 windowOrigin;
        canvas->getSpanWindow(windowOrigin, visible);
        position = canvas->getPosition().add(windowOrigin);
    }
    const double lineH = static_cast<double>(face->size->metrics.height) / 64.0;
    const double descentPart =
        static_cast<double>(face->size->metrics.height - face->size->metrics.ascender) / 64.0;

    const float* m = style.matrix.m;
    FT_Matrix matrix;
    matrix.xx = static_cast<FT_Fixed>(truncToInt(m[0] * 65536.0));
    matrix.xy = static_cast<FT_Fixed>(truncToInt(m[1] * 65536.0));
    matrix.yx = static_cast<FT_Fixed>(truncToInt(m[4] * 65536.0));
    matrix.yy = static_cast<FT_Fixed>(truncToInt(m[5] * 65536.0));
    const double sx = std::sqrt(double(m[0]) * m[0] + double(m[1]) * m[1]);
    const double sy = std::sqrt(double(m[4]) * m[4] + double(m[5]) * m[5]);

    DrawInfo pictureInfo;
    pictureInfo.mulwithcolor = true;
    pictureInfo.color = style.color;
    pictureInfo.blendingmode = 1;

    double penX = x, penY = y;
    std::vector<CVector4> span;
    const CVector3 colour = style.color;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[i];
        const double sxp = m[0] * penX + m[1] * penY + m[3] + position.x;
        const double syp = m[4] * penX + m[5] * penY + m[7] + position.y;
        FT_Vector delta;
        delta.x = static_cast<FT_Pos>(roundAway((sxp - roundAway(sxp)) * 64.0));
        delta.y = static_cast<FT_Pos>(roundAway((syp - roundAway(syp)) * 64.0));
        FT_Set_Transform(face, &matrix, &delta);
        const FT_UInt index = FT_Get_Char_Index(face, c);
        FT_Pos advanceX = 0, advanceY = 0;
        if (!spans) {
            if (!m_glyphPictures)
                m_glyphPictures = std::make_unique<CFreeTypeGlyphPictures>();
            const CFreeTypeGlyphPictures::Picture& picture =
                glyphPicture(*m_glyphPictures, face, canvas, index, matrix, delta, style.antialias);
            if (!picture.loaded)
                continue;
            if (c == 10) {
                penX = x;
                penY = penY + lineH;
                continue;
            }
            if (picture.bitmap) {
                const int x0 = truncToInt(sxp + picture.left);
                const int r0 = truncToInt(roundAway(syp) - picture.top + (lineH - descentPart) * sy);
                canvas->DrawSegment(static_cast<float>(x0), static_cast<float>(r0), 0.0f, 0.0f,
                                    static_cast<float>(picture.width), static_cast<float>(picture.height),
                                    picture.bitmap.get(), pictureInfo);
            }
            advanceX = picture.advanceX;
            advanceY = picture.advanceY;
        } else {
            if (!renderGlyph(face, index))
                continue;
            if (c == 10) {
                penX = x;
                penY = penY + lineH;
                continue;
            }
            const FT_Bitmap& bm = face->glyph->bitmap;
            if (bm.width > 0 && bm.rows > 0 && bm.buffer) {
                const int x0 = truncToInt(sxp + face->glyph->bitmap_left);
                const int r0 = truncToInt(roundAway(syp) - face->glyph->bitmap_top + (lineH - descentPart) * sy);
                // A glyph starting above the canvas is skipped; one starting
                // inside it is cut to the visible rows and columns.
                if (r0 >= 0 && r0 < visible.m_max.y) {
                    const int glyphW = static_cast<int>(bm.width);
                    const int c0 = std::max(0, visible.m_min.x - x0);
                    const int c1 = std::min(glyphW, visible.m_max.x - x0);
                    if (c1 > c0) {
                        span.resize(static_cast<size_t>(c1 - c0));
                        for (int r = std::max(0, visible.m_min.y - r0);
                             r < static_cast<int>(bm.rows) && r0 + r < visible.m_max.y; ++r) {
                            const unsigned char* src = glyphRow(bm, r);
                            canvas->getPixelSpan(span.data(), r0 + r, x0 + c0, c1 - c0);
                            for (int k = c0; k < c1; ++k) {
                                const float a = glyphCoverage(src[k], style.antialias);
                                CVector4& p = span[static_cast<size_t>(k - c0)];
                                p.x += a * (colour.x - p.x);
                                p.y += a * (colour.y - p.y);
                                p.z += a * (colour.z - p.z);
                                p.w += a * (1.0f - p.w);
                            }
                            canvas->setPixelSpan(span.data(), r0 + r, x0 + c0, c1 - c0, 0);
                        }
                    }
                }
            }
            advanceX = face->glyph->advance.x;
            advanceY = face->glyph->advance.y;
        }
        if (sx != 0.0)
            penX += static_cast<double>(advanceX >> 6) / sx;
        if (sy != 0.0)
            penY += static_cast<double>(advanceY >> 6) / sy;
    }
    FT_Set_Transform(face, nullptr, nullptr);
}
