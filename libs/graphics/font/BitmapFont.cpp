#include "font/BitmapFont.h"

#include <algorithm>
#include <array>
#include <string>
#include <cmath>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "core/Endian.h"
#include "core/Log.h"
#include "io/FileSystem.h"
#include "io/Stream.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"
#include "software/BinBitmap.h"
#include "software/BinCanvas.h"
#include "text/TextConvert.h"

namespace {

constexpr int kLineFeed = 10;
// Load mode of the alpha pictures (white, alpha from the red channel).
constexpr int kAlphaPictureMode = 5;

int32_t le32(const uint8_t* bytes, size_t offset) { return qel_le::get<int32_t>(bytes + offset); }

bool codeInRange(int code, int32_t first, int32_t count)
{
    if (code < 0 || code > 255)
        return false;
    return code >= first && static_cast<int64_t>(code) < static_cast<int64_t>(first) + count;
}

void reportShortMetrics(const CQelString& name, size_t got, int wanted)
{
    qelLogLine("Bitmap font metrics '" + toUtf8(name) + "' missing or short (" + std::to_string(got) + " of " +
           std::to_string(wanted) + " bytes): the font has no characters");
}

void reportAbsurdMetrics(const CQelString& name)
{
    qelLogLine("Bitmap font metrics '" + toUtf8(name) + "' hold a line height or glyph value beyond " +
               std::to_string(kMaxBitmapFontMetric) + " pixels: the font has no characters");
}

bool sane(int32_t value) { return value >= -kMaxBitmapFontMetric && value <= kMaxBitmapFontMetric; }

// Whether the line height and every value of the characters the font has
// are within the limit (the records of other codes are never used).
template <class Metrics, class Values>
bool metricsSane(const Metrics& metrics, Values&& values)
{
    if (metrics.lineHeight < 0 || metrics.lineHeight > kMaxBitmapFontMetric)
        return false;
    for (int c = 0; c < 256; ++c) {
        if (!metrics.hasCode(c))
            continue;
        for (int32_t v : values(metrics.glyphs[c]))
            if (!sane(v))
                return false;
    }
    return true;
}

// A - b for two values of a metric file, exact whatever the file holds.
float difference(int32_t a, int32_t b) { return static_cast<float>(static_cast<int64_t>(a) - b); }

// One pixel of the canvas's drawable in canvas units (1 without canvas).
CVector2 drawablePixel(CQelCanvas* canvas)
{
    if (canvas && canvas->getPixelWidth() > 0 && canvas->getPixelHeight() > 0 && canvas->getWidth() > 0 &&
        canvas->getHeight() > 0)
        return CVector2(static_cast<float>(canvas->getWidth()) / static_cast<float>(canvas->getPixelWidth()),
                        static_cast<float>(canvas->getHeight()) / static_cast<float>(canvas->getPixelHeight()));
    return CVector2(1.0f, 1.0f);
}

// The style matrix applied to the pen.
struct SPenTransform {
    float m00, m01, m03, m10, m11, m13;
    explicit SPenTransform(const CMatrix& m)
        : m00(m.get(0, 0)), m01(m.get(0, 1)), m03(m.get(0, 3)), m10(m.get(1, 0)), m11(m.get(1, 1)), m13(m.get(1, 3))
    {
    }
    float x(float px, float py) const { return m00 * px + m01 * py + m03; }
    float y(float px, float py) const { return m10 * px + m11 * py + m13; }
};

// How glyphs are drawn: the picture is the glyphs' coverage (white with the
// coverage as alpha), so it is always blended, tinted with the font colour,
// and the font's alpha below 0.99 fades it further. (With blending off a
// canvas would fill every glyph box solid.)
DrawInfo glyphDrawInfo(const TFontStyle& style)
{
    DrawInfo di;
    di.color = style.color;
    di.mulwithcolor = true;
    di.blendingmode = 1;
    if (style.alpha < 0.99f) {
        di.alpha = style.alpha;
        di.mulalphawithalpha = true;
    }
    return di;
}

// Reads a picture's metric file (the picture's name with "info" after it);
// a missing or short one is logged and leaves the metrics empty.
template <class Metrics>
void loadMetrics(const CQelString& pictureName, Metrics& metrics)
{
    const CQelString infoName = pictureName + CQelString(u"info");
    const std::vector<uint8_t> bytes = readBitmapFontFile(infoName, Metrics::kFileSize);
    if (!metrics.decode(bytes.data(), bytes.size())) {
        if (metrics.absurd)
            reportAbsurdMetrics(infoName);
        else
            reportShortMetrics(infoName, bytes.size(), Metrics::kFileSize);
    }
}

// Draws a text from (x, y) with a font type: a line feed (unless ignored)
// returns the pen to x one line lower (the line height times q); every other
// code the metrics have goes to drawGlyph(glyph, X, Y, picture, drawInfo)
// with the transformed pen, which answers how far the pen moves on.
template <class Type, class DrawGlyph>
void drawGlyphs(Type* type, CQelCanvas* canvas, const TFontStyle& style, float x, float y, const char16_t* text,
                int count, float q, DrawGlyph&& drawGlyph)
{
    if (!type || !canvas || !text || count <= 0)
        return;
    const auto& metrics = type->getMetrics();
    if (!metrics.loaded)
        return;
    CQelBitmap* picture = type->getPicture(canvas);
    if (!picture)
        return;
    const DrawInfo di = glyphDrawInfo(style);
    const SPenTransform transform(style.matrix);
    const float lineStep = static_cast<float>(metrics.lineHeight) * q;
    float penX = x, penY = y;
    for (int i = 0; i < count; ++i) {
        const int unit = text[i];
        if (unit == kLineFeed) {
            if (!style.ignoreLineBreaks) {
                penX = x;
                penY += lineStep;
            }
            continue;
        }
        if (!metrics.hasCode(unit))
            continue;
        penX += drawGlyph(metrics.glyphs[unit], transform.x(penX, penY), transform.y(penX, penY), picture, di);
    }
}

// The sum of advance(glyph) over the codes (low byte) of a text the metrics
// have; line feeds add nothing.
template <class Metrics, class Advance>
int64_t sumAdvances(const Metrics& metrics, const char16_t* text, int count, Advance&& advance)
{
    int64_t sum = 0;
    for (int i = 0; i < count; ++i) {
        const int c = text[i] & 0xFF;
        if (text[i] == kLineFeed || !metrics.hasCode(c))
            continue;
        sum += advance(metrics.glyphs[c]);
    }
    return sum;
}

// The first character at whose end the advances so far reach x; the length
// when none does.
template <class Metrics, class Advance>
int cursorAt(const Metrics& metrics, const CQelString& text, float x, Advance&& advance)
{
    const int length = text.length();
    const char16_t* chars = text.c_str();
    float sum = 0.0f;
    for (int i = 0; i < length; ++i) {
        const int c = chars[i] & 0xFF;
        if (chars[i] != kLineFeed && metrics.hasCode(c))
            sum += advance(metrics.glyphs[c]);
        if (x <= sum)
            return i;
    }
    return length;
}

} // namespace

// ---------------------------------------------------------------------------
// metric files

bool SBitmapFontMetrics2::decode(const uint8_t* bytes, size_t size)
{
    *this = SBitmapFontMetrics2();
    if (!bytes || size < static_cast<size_t>(kFileSize))
        return false;
    firstCode = le32(bytes, 4);
    charCount = le32(bytes, 8);
    lineHeight = le32(bytes, 16);
    for (int c = 0; c < 256; ++c) {
        const size_t at = 20 + 40 * static_cast<size_t>(c);
        SBitmapGlyph2& g = glyphs[c];
        g.penX = le32(bytes, at);
        g.penY = le32(bytes, at + 4);
        g.penAfter = le32(bytes, at + 8);
        g.reserved = le32(bytes, at + 12);
        g.left = le32(bytes, at + 16);
        g.top = le32(bytes, at + 20);
        g.right = le32(bytes, at + 24);
        g.bottom = le32(bytes, at + 28);
        g.pictureX = le32(bytes, at + 32);
        g.pictureY = le32(bytes, at + 36);
    }
    loaded = true;
    if (!metricsSane(*this, [](const SBitmapGlyph2& g) {
            return std::array<int32_t, 9>{g.penX, g.penY, g.penAfter, g.left, g.top, g.right, g.bottom, g.pictureX,
                                          g.pictureY};
        })) {
        *this = SBitmapFontMetrics2();
        absurd = true;
        return false;
    }
    return true;
}

bool SBitmapFontMetrics2::hasCode(int code) const { return loaded && codeInRange(code, firstCode, charCount); }

bool SBitmapFontMetrics1::decode(const uint8_t* bytes, size_t size)
{
    *this = SBitmapFontMetrics1();
    if (!bytes || size < static_cast<size_t>(kFileSize))
        return false;
    firstCode = le32(bytes, 0);
    charCount = le32(bytes, 4);
    lineHeight = le32(bytes, 12);
    for (int c = 0; c < 256; ++c) {
        const size_t at = 16 + 16 * static_cast<size_t>(c);
        glyphs[c] = SBitmapGlyph1{le32(bytes, at), le32(bytes, at + 4), le32(bytes, at + 8), le32(bytes, at + 12)};
    }
    loaded = true;
    if (!metricsSane(*this, [](const SBitmapGlyph1& g) {
            return std::array<int32_t, 4>{g.left, g.top, g.right, g.bottom};
        })) {
        *this = SBitmapFontMetrics1();
        absurd = true;
        return false;
    }
    return true;
}

bool SBitmapFontMetrics1::hasCode(int code) const { return loaded && codeInRange(code, firstCode, charCount); }

std::vector<uint8_t> readBitmapFontFile(const CQelString& name, size_t maxBytes)
{
    std::vector<uint8_t> bytes;
    if (!fileExists(name))
        return bytes;
    qel_refptr<CStream> stream(openFile(name, 0));
    if (!stream)
        return bytes;
    bytes.resize(maxBytes);
    size_t got = 0;
    while (got < maxBytes) {
        const int n = stream->read(bytes.data() + got, static_cast<int>(maxBytes - got));
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// ---------------------------------------------------------------------------
// pictures

CBitmapFontPicture::CBitmapFontPicture(CCanvasCreator* creator, const CQelString& pictureName, int size, bool bold,
                                       bool italic)
    : m_pictureName(pictureName), m_size(size), m_bold(bold), m_italic(italic)
{
    CResourceController* controller = getResourceControllerFor(creator);
    if (!controller)
        controller = getGLResourceController();
    if (CBitmapContainer* container = controller->getContainer(kAlphaPictureMode))
        m_reference = container->getByName(pictureName, true);
}

CBitmapFontPicture::~CBitmapFontPicture() = default;

CQelBitmap* CBitmapFontPicture::getPicture(CQelCanvas* canvas)
{
    CQelBitmap* picture = m_reference ? m_reference->getBitmap() : nullptr;
    // A software canvas draws from a software bitmap whose pixels are there;
    // a picture whose load is still deferred has none yet.
    const bool drawable = dynamic_cast<CBinBitmap*>(picture) && !picture->isDeferred();
    if (dynamic_cast<CBinCanvas*>(canvas) && !drawable) {
        if (!m_softwareCopy) {
            m_softwareCopy = new CBinBitmap();
            m_softwareCopy->loadAlphaFromFile(m_pictureName, true, true);
        }
        return m_softwareCopy.get();
    }
    return picture;
}

// ---------------------------------------------------------------------------
// second form

CBitmapFontType2::CBitmapFontType2(CBitmapFontInfo2* owner, CCanvasCreator* creator, const CQelString& pictureName,
                                   int size, bool bold, bool italic)
    : CBitmapFontPicture(creator, pictureName, size, bold, italic), m_owner(owner)
{
    loadMetrics(pictureName, m_metrics);
}

void CBitmapFontInfo2::addType(CCanvasCreator* creator, const CQelString& pictureName, int size, bool bold,
                               bool italic)
{
    SEntry entry;
    entry.size = size;
    entry.types[(bold ? 2 : 0) + (italic ? 1 : 0)] =
        std::make_unique<CBitmapFontType2>(this, creator, pictureName, size, bold, italic);
    m_entries.push_back(std::move(entry));
}

CBitmapFontType2* CBitmapFontInfo2::chooseType(const TFontStyle& style, float* scale)
{
    return chooseType(style, 1.0f, scale);
}

CBitmapFontType2* CBitmapFontInfo2::chooseType(const TFontStyle& style, float pixel, float* scale)
{
    if (m_entries.empty())
        return nullptr;
    if (!(pixel > 0.0f) || !std::isfinite(pixel))
        pixel = 1.0f;
    // The size in pixels of the drawable.
    const float size = style.size / pixel;
    const SEntry* chosen = nullptr;
    bool unscaled = false;
    // The prepared size nearest to it is drawn from its own picture,
    // pixel for pixel: whole-pixel advances keep the gaps between letters
    // the font's own, where a picture scaled by a fraction put its glyphs
    // at rounded positions a pixel apart or together.
    const float nearest = std::round(size);
    for (const SEntry& e : m_entries)
        if (static_cast<float>(e.size) == nearest) {
            chosen = &e;
            unscaled = true;
            break;
        }
    const float whole = std::trunc(size);
    for (const SEntry& e : m_entries) {
        if (chosen)
            break;
        if (static_cast<float>(e.size) == whole)
            chosen = &e;
    }
    const float wanted = std::trunc(size - 1.0f);
    for (const SEntry& e : m_entries) {
        if (chosen)
            break;
        if (static_cast<float>(e.size) >= wanted)
            chosen = &e;
    }
    if (!chosen) {
        // Larger than every prepared size: scale the largest picture up.
        chosen = &m_entries.front();
        for (const SEntry& e : m_entries)
            if (e.size > chosen->size)
                chosen = &e;
    }
    CBitmapFontType2* type = chosen->types[(style.bold ? 2 : 0) + (style.italic ? 1 : 0)].get();
    if (!type)
        type = chosen->types[0].get();
    if (!type || chosen->size <= 0)
        return nullptr;
    if (scale)
        *scale = unscaled ? pixel : style.size / static_cast<float>(chosen->size);
    return type;
}

void CBitmapFontInfo2::drawText(CQelCanvas* canvas, const TFontStyle& style, float x, float y, const char16_t* text,
                                int count)
{
    const CVector2 pixel = drawablePixel(canvas);
    float q = 1.0f;
    CBitmapFontType2* type = chooseType(style, pixel.x, &q);
    drawGlyphs(type, canvas, style, x, y, text, count, q,
               [&](const SBitmapGlyph2& g, float X, float Y, CQelBitmap* picture, const DrawInfo& di) {
        if (g.right > g.left && g.bottom > g.top) {
            const float px = static_cast<float>(g.pictureX), py = static_cast<float>(g.pictureY);
            const CRect source(px, py - 1.0f, px + difference(g.right, g.left), py + difference(g.bottom, g.top));
            // The glyph stands on whole pixels of the drawable and covers at
            // least one: a glyph put between pixel centres, or scaled below a
            // pixel (by the size or by a canvas larger than its drawable, as
            // the game's desktop is), lit none and vanished from its word.
            const float x0 = std::round(X / pixel.x) * pixel.x, y0 = std::round(Y / pixel.y) * pixel.y;
            CRect destination(x0 + difference(g.left, g.penX) * q, y0 + difference(g.top, g.penY) * q - 1.0f,
                              x0 + difference(g.right, g.penX) * q, y0 + difference(g.bottom, g.penY) * q);
            destination.m_max.x = std::max(destination.m_max.x, destination.m_min.x + pixel.x);
            destination.m_max.y = std::max(destination.m_max.y, destination.m_min.y + pixel.y);
            canvas->DrawStretch(destination, source, picture, di);
        }
        return difference(g.penAfter, g.penX) * q;
    });
}

float CBitmapFontInfo2::textWidth(CQelCanvas* canvas, const TFontStyle& style, const char16_t* text, int count)
{
    float q = 1.0f;
    CBitmapFontType2* type = chooseType(style, drawablePixel(canvas).x, &q);
    if (!type || !text)
        return 0.0f;
    const int64_t sum = sumAdvances(type->getMetrics(), text, count, [](const SBitmapGlyph2& g) {
        return static_cast<int64_t>(g.penAfter) - g.penX;
    });
    return static_cast<float>(sum) * q;
}

float CBitmapFontInfo2::lineHeight(CQelCanvas* canvas, const TFontStyle& style)
{
    float q = 1.0f;
    CBitmapFontType2* type = chooseType(style, drawablePixel(canvas).x, &q);
    return type ? static_cast<float>(type->getMetrics().lineHeight) * q : 0.0f;
}

float CBitmapFontInfo2::textHeight(CQelCanvas* canvas, const TFontStyle& style, const char16_t* text, int count)
{
    return lineHeight(canvas, style);
}

int CBitmapFontInfo2::xPosToCursor(CQelCanvas* canvas, const TFontStyle& style, const CQelString& text, float x)
{
    float q = 1.0f;
    CBitmapFontType2* type = chooseType(style, drawablePixel(canvas).x, &q);
    if (!type)
        return text.length();
    return cursorAt(type->getMetrics(), text, x,
                    [q](const SBitmapGlyph2& g) { return difference(g.penAfter, g.penX) * q; });
}

// ---------------------------------------------------------------------------
// first form

CBitmapFontType::CBitmapFontType(CBitmapFontInfo* owner, CCanvasCreator* creator, const CQelString& pictureName,
                                 int size, bool bold, bool italic)
    : CBitmapFontPicture(creator, pictureName, size, bold, italic), m_owner(owner)
{
    loadMetrics(pictureName, m_metrics);
}

void CBitmapFontInfo::addType(CCanvasCreator* creator, const CQelString& pictureName, int size, bool bold,
                              bool italic)
{
    if (size < 0 || size >= kRows)
        return;
    m_rows[size][(bold ? 2 : 0) + (italic ? 1 : 0)] =
        std::make_unique<CBitmapFontType>(this, creator, pictureName, size, bold, italic);
}

CBitmapFontType* CBitmapFontInfo::chooseType(const TFontStyle& style)
{
    int row = 8;
    if (style.size >= 0.0f && style.size < static_cast<float>(kRows))
        row = static_cast<int>(style.size);
    CBitmapFontType* type = m_rows[row][(style.bold ? 2 : 0) + (style.italic ? 1 : 0)].get();
    if (!type)
        type = m_rows[row][0].get();
    if (!type)
        type = m_rows[8][0].get();
    return type;
}

void CBitmapFontInfo::drawText(CQelCanvas* canvas, const TFontStyle& style, float x, float y, const char16_t* text,
                               int count)
{
    CBitmapFontType* type = chooseType(style);
    drawGlyphs(type, canvas, style, x, y, text, count, 1.0f,
               [&](const SBitmapGlyph1& g, float X, float Y, CQelBitmap* picture, const DrawInfo& di) {
        const float w = difference(g.right, g.left);
        const float h = difference(g.bottom, g.top);
        canvas->DrawSegment(X, Y, static_cast<float>(g.left), static_cast<float>(g.top), w, h, picture, di);
        return w;
    });
}

float CBitmapFontInfo::textWidth(CQelCanvas* canvas, const TFontStyle& style, const char16_t* text, int count)
{
    CBitmapFontType* type = chooseType(style);
    if (!type || !text)
        return 0.0f;
    const int64_t sum = sumAdvances(type->getMetrics(), text, count, [](const SBitmapGlyph1& g) {
        return static_cast<int64_t>(g.right) - g.left;
    });
    return static_cast<float>(sum);
}

float CBitmapFontInfo::lineHeight(CQelCanvas* canvas, const TFontStyle& style)
{
    CBitmapFontType* type = chooseType(style);
    return type ? static_cast<float>(type->getMetrics().lineHeight) : 0.0f;
}

float CBitmapFontInfo::textHeight(CQelCanvas* canvas, const TFontStyle& style, const char16_t* text, int count)
{
    return lineHeight(canvas, style);
}

int CBitmapFontInfo::xPosToCursor(CQelCanvas* canvas, const TFontStyle& style, const CQelString& text, float x)
{
    CBitmapFontType* type = chooseType(style);
    if (!type)
        return text.length();
    return cursorAt(type->getMetrics(), text, x, [](const SBitmapGlyph1& g) { return difference(g.right, g.left); });
}

// ---------------------------------------------------------------------------

CBitmapFontInfo2* registerDefaultFonts(CQelFontManager* manager, const CQelString& /*name*/)
{
    if (!manager)
        return nullptr;
    CSectionGuard guard(manager->getLock());
    auto* font = new CBitmapFontInfo2(CQelString(kDefaultFontName));
    // The small sizes where the game folder has them (an older folder has
    // only 28 and 48, which then scale to every size).
    for (int size : kDefaultFontSizes) {
        const CQelString picture = fromUtf8("hud/Arial-" + std::to_string(size) + "-N-N.qelfont");
        if (size == 28 || size == 48 || fileExists(picture + CQelString(u"info")))
            font->addType(manager->getCreator(), picture, size, false, false);
    }
    manager->registerFont(CQelString(kDefaultFontName), font, true);
    return font;
}
