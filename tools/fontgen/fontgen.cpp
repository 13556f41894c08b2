// fontgen: renders the pictures and metric files of the game's bitmap fonts
// from a TrueType font, and the console's background picture.
//
//   fontgen font <ttf> <pixel size> <picture file>
//       writes the picture (an 8-bit grey PNG whose grey value is the glyph
//       coverage) and, beside it, the metric file named as the picture
//       followed by "info" (10260 bytes, little-endian int32 values):
//         0 reserved, 4 first character code, 8 number of characters,
//         12 reserved, 16 line height in pixels,
//         20 + 40 c: the glyph record of character code c (0..255): pen x at
//         the glyph's start, pen y, pen x after the glyph, reserved, the box
//         left, top, right, bottom, and the box's top-left corner in the
//         picture. Pen y 0 is the top of the text line.
//   fontgen background <width> <height> <picture file>
//       writes the console's background: a dark vertical gradient (JPEG).
//   fontgen icon <ttf> <bmp file>
//       writes the 32 x 32 window icon: a light "O" on dark blue (BMP).
//   fontgen banner <ttf> <png file>
//       writes the start screen's banner: "Orbendal" in gold with a dark
//       outline on a half-transparent dark band (512 x 128, PNG with alpha).
//   fontgen tips <ttf> <folder>
//       writes the pictures of the start screen's tips (TipPictures.h) into
//       the folder, each a small scene with the tip's title (JPEG).
//
// The output is the same for the same input; files are written through a
// temporary file and renamed into place.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <FreeImage.h>

#include "common/FileReplace.h"
#include "common/FreeImageSave.h"
#include "common/ToolArguments.h"
#include "TipPictures.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kFirstCode = 32;
constexpr int kCodeCount = 224; // 32 .. 255 (Latin-1 = the first Unicode block)
constexpr int kInfoSize = 10260;
constexpr int kRecordOffset = 20;
constexpr int kRecordSize = 40;
constexpr int kPictureWidth = 512;
constexpr int kPadding = 2; // free pixels around every glyph box (the drawer reads one row above)

struct Glyph {
    int advance = 0;
    // The columns the glyph inks, from the pen (end = -1: no ink), and the
    // outline's own side bearings at the size, unhinted.
    int inkFirst = 0, inkEnd = -1;
    double outlineLeft = 0, outlineRight = 0;
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> pixels; // rows x width coverage
    int px = 0, py = 0;
};

void putInt32(std::vector<uint8_t>& out, size_t offset, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    return writeFileReplacing(path, bytes.data(), bytes.size());
}

FIBITMAP* allocateGrey(int width, int height)
{
    FIBITMAP* image = FreeImage_Allocate(width, height, 8);
    if (!image)
        return nullptr;
    RGBQUAD* palette = FreeImage_GetPalette(image);
    for (int i = 0; i < 256; ++i) {
        palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
        palette[i].rgbReserved = 0;
    }
    for (int y = 0; y < height; ++y)
        std::memset(FreeImage_GetScanLine(image, y), 0, static_cast<size_t>(width));
    return image;
}

// Saves the image (replacing the file), releases it and says so on failure.
bool saveAndRelease(FIBITMAP* image, FREE_IMAGE_FORMAT format, int flags, const std::string& path)
{
    const bool ok = saveImageReplacing(image, format, flags, path);
    FreeImage_Unload(image);
    if (!ok)
        std::fprintf(stderr, "fontgen: cannot write %s\n", path.c_str());
    return ok;
}

// The largest size hinted onto whole pixels.
constexpr int kPixelHintedSize = 12;

// The whole-pixel hinting moves a glyph's ink within its advance: at 7
// pixels "W" inks 6 of its 7 columns and "e" leaves its first blank, so "We"
// stood two columns apart where the outlines give 0.6 of a pixel ("W elcome").
// Each inked glyph's advance is set from its ink instead: the ink's right
// edge plus the outline's right side bearing, plus what the hinting takes
// from the left side bearings of the letters on average (the next glyph's
// ink starts where its hinting put it). The gap between two letters' ink
// then comes within a pixel of the outlines' gap for nearly every pair.
void spaceByOutline(std::vector<Glyph>& glyphs)
{
    double shift = 0;
    int letters = 0;
    for (int i = 0; i < kCodeCount; ++i) {
        const int code = kFirstCode + i;
        const Glyph& g = glyphs[static_cast<size_t>(i)];
        if (g.inkEnd >= 0 && ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z'))) {
            shift += g.outlineLeft - g.inkFirst;
            ++letters;
        }
    }
    if (letters == 0)
        return;
    shift /= letters;
    for (Glyph& g : glyphs)
        if (g.inkEnd >= 0)
            g.advance = std::max(1, g.inkEnd + static_cast<int>(std::lround(g.outlineRight + shift)));
}

int makeFont(const char* fontPath, int pixelSize, const std::string& picturePath)
{
    if (pixelSize < 4 || pixelSize > 256) {
        std::fprintf(stderr, "fontgen: pixel size %d out of range 4..256\n", pixelSize);
        return 2;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "fontgen: FreeType cannot start\n");
        return 1;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontPath, 0, &face) != 0) {
        std::fprintf(stderr, "fontgen: cannot read the font %s\n", fontPath);
        FT_Done_FreeType(library);
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int lineHeight = static_cast<int>((face->size->metrics.height + 63) >> 6);

    // Small sizes are hinted onto whole pixels in both directions (the
    // monochrome hinting, drawn with grey levels): the ordinary hinting keeps
    // vertical stems where the outline puts them, and below a dozen pixels a
    // stem of less than a pixel spread over two came out too faint to read.
    const FT_Int32 loadFlags = pixelSize <= kPixelHintedSize ? FT_LOAD_TARGET_MONO : FT_LOAD_DEFAULT;
    std::vector<Glyph> glyphs(kCodeCount);
    for (int i = 0; i < kCodeCount; ++i) {
        const FT_ULong code = static_cast<FT_ULong>(kFirstCode + i);
        const FT_UInt index = FT_Get_Char_Index(face, code);
        // The C1 control codes and characters the typeface lacks stay empty.
        if ((code >= 0x7f && code <= 0x9f) || index == 0)
            continue;
        if (FT_Load_Glyph(face, index, loadFlags) != 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        Glyph& g = glyphs[static_cast<size_t>(i)];
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.left = slot->bitmap_left;
        g.top = ascender - slot->bitmap_top;
        g.width = static_cast<int>(slot->bitmap.width);
        g.rows = static_cast<int>(slot->bitmap.rows);
        g.pixels.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows), 0);
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x) {
                const uint8_t value = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
                g.pixels[static_cast<size_t>(y * g.width + x)] = value;
                if (value > 0) {
                    g.inkFirst = g.inkEnd < 0 ? g.left + x : std::min(g.inkFirst, g.left + x);
                    g.inkEnd = std::max(g.inkEnd, g.left + x + 1);
                }
            }
        if (pixelSize <= kPixelHintedSize && FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) == 0) {
            const FT_Glyph_Metrics& m = face->glyph->metrics;
            g.outlineLeft = static_cast<double>(m.horiBearingX) / 64.0;
            g.outlineRight = static_cast<double>(m.horiAdvance - m.horiBearingX - m.width) / 64.0;
        }
    }
    if (pixelSize <= kPixelHintedSize)
        spaceByOutline(glyphs);
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // Shelf packing, in code order.
    int x = kPadding, y = kPadding, shelf = 0;
    for (Glyph& g : glyphs) {
        if (x + g.width + kPadding > kPictureWidth) {
            x = kPadding;
            y += shelf + kPadding;
            shelf = 0;
        }
        g.px = x;
        g.py = y;
        x += g.width + kPadding;
        shelf = shelf > g.rows ? shelf : g.rows;
    }
    int height = 1;
    while (height < y + shelf + kPadding)
        height *= 2;

    FIBITMAP* image = allocateGrey(kPictureWidth, height);
    if (!image)
        return 1;
    for (const Glyph& g : glyphs)
        for (int gy = 0; gy < g.rows; ++gy) {
            BYTE* row = FreeImage_GetScanLine(image, height - 1 - (g.py + gy)); // rows are stored bottom-up
            std::memcpy(row + g.px, g.pixels.data() + static_cast<size_t>(gy * g.width), static_cast<size_t>(g.width));
        }

    std::vector<uint8_t> info(kInfoSize, 0);
    putInt32(info, 4, kFirstCode);
    putInt32(info, 8, kCodeCount);
    putInt32(info, 16, lineHeight);
    for (int i = 0; i < kCodeCount; ++i) {
        const Glyph& g = glyphs[static_cast<size_t>(i)];
        const size_t at = kRecordOffset + static_cast<size_t>(kFirstCode + i) * kRecordSize;
        putInt32(info, at + 0, 0);          // pen x at the start
        putInt32(info, at + 4, 0);          // pen y: top of the line
        putInt32(info, at + 8, g.advance);  // pen x after the glyph
        putInt32(info, at + 16, g.left);
        putInt32(info, at + 20, g.top);
        putInt32(info, at + 24, g.left + g.width);
        putInt32(info, at + 28, g.top + g.rows);
        putInt32(info, at + 32, g.px);
        putInt32(info, at + 36, g.py);
    }

    if (!saveAndRelease(image, FIF_PNG, PNG_Z_BEST_COMPRESSION, picturePath))
        return 1;
    if (!writeFileAtomically(picturePath + "info", info)) {
        std::fprintf(stderr, "fontgen: cannot write %sinfo\n", picturePath.c_str());
        return 1;
    }
    return 0;
}

int makeBackground(int width, int height, const std::string& path)
{
    if (width < 1 || height < 1 || width > 4096 || height > 4096) {
        std::fprintf(stderr, "fontgen: background size out of range\n");
        return 2;
    }
    FIBITMAP* image = FreeImage_Allocate(width, height, 24);
    if (!image)
        return 1;
    for (int y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(image, height - 1 - y);
        const double t = static_cast<double>(y) / (height > 1 ? height - 1 : 1);
        for (int x = 0; x < width; ++x) {
            // Dark blue towards the bottom, with a faint line every 4 rows.
            const double line = (y % 4 == 0) ? 0.85 : 1.0;
            row[x * 3 + FI_RGBA_RED] = static_cast<BYTE>((10 + 20 * t) * line);
            row[x * 3 + FI_RGBA_GREEN] = static_cast<BYTE>((16 + 34 * t) * line);
            row[x * 3 + FI_RGBA_BLUE] = static_cast<BYTE>((40 + 80 * t) * line);
        }
    }
    return saveAndRelease(image, FIF_JPEG, JPEG_QUALITYGOOD, path) ? 0 : 1;
}

int makeIcon(const char* fontPath, const std::string& path)
{
    constexpr int kSide = 32;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return 1;
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontPath, 0, &face) != 0) {
        std::fprintf(stderr, "fontgen: cannot read the font %s\n", fontPath);
        FT_Done_FreeType(library);
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, 30);
    FIBITMAP* image = FreeImage_Allocate(kSide, kSide, 24);
    int rc = image ? 0 : 1;
    if (image) {
        for (int y = 0; y < kSide; ++y) {
            BYTE* row = FreeImage_GetScanLine(image, y);
            for (int x = 0; x < kSide; ++x) {
                row[x * 3 + FI_RGBA_RED] = 16;
                row[x * 3 + FI_RGBA_GREEN] = 28;
                row[x * 3 + FI_RGBA_BLUE] = 64;
            }
        }
        if (FT_Load_Char(face, 'O', FT_LOAD_RENDER) == 0) {
            const FT_Bitmap& glyph = face->glyph->bitmap;
            const int left = (kSide - static_cast<int>(glyph.width)) / 2;
            const int top = (kSide - static_cast<int>(glyph.rows)) / 2;
            for (int gy = 0; gy < static_cast<int>(glyph.rows); ++gy)
                for (int gx = 0; gx < static_cast<int>(glyph.width); ++gx) {
                    const int x = left + gx, y = top + gy;
                    if (x < 0 || y < 0 || x >= kSide || y >= kSide)
                        continue;
                    const int a = glyph.buffer[gy * glyph.pitch + gx];
                    BYTE* p = FreeImage_GetScanLine(image, kSide - 1 - y) + x * 3;
                    p[FI_RGBA_RED] = static_cast<BYTE>(p[FI_RGBA_RED] + (230 - p[FI_RGBA_RED]) * a / 255);
                    p[FI_RGBA_GREEN] = static_cast<BYTE>(p[FI_RGBA_GREEN] + (216 - p[FI_RGBA_GREEN]) * a / 255);
                    p[FI_RGBA_BLUE] = static_cast<BYTE>(p[FI_RGBA_BLUE] + (150 - p[FI_RGBA_BLUE]) * a / 255);
                }
        }
        if (!saveImageReplacing(image, FIF_BMP, BMP_DEFAULT, path)) {
            std::fprintf(stderr, "fontgen: cannot write %s\n", path.c_str());
            rc = 1;
        }
        FreeImage_Unload(image);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return rc;
}

// An RGBA picture with the top row first, composed in floating point.
struct Canvas {
    int width, height;
    std::vector<float> rgba; // 0..1

    Canvas(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0.0f) {}
    void blend(int x, int y, float r, float g, float b, float a)
    {
        if (x < 0 || y < 0 || x >= width || y >= height || a <= 0.0f)
            return;
        float* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
        const float keep = 1.0f - a;
        const float outA = a + p[3] * keep;
        if (outA <= 0.0f)
            return;
        p[0] = (r * a + p[0] * p[3] * keep) / outA;
        p[1] = (g * a + p[1] * p[3] * keep) / outA;
        p[2] = (b * a + p[2] * p[3] * keep) / outA;
        p[3] = outA;
    }
    void blend(int x, int y, tippictures::Rgb c, float a) { blend(x, y, c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, a); }

    // Into a 24- or 32-bit FreeImage bitmap (rows stored bottom-up).
    FIBITMAP* toBitmap(bool alpha) const
    {
        FIBITMAP* image = FreeImage_Allocate(width, height, alpha ? 32 : 24);
        if (!image)
            return nullptr;
        const int step = alpha ? 4 : 3;
        for (int y = 0; y < height; ++y) {
            BYTE* row = FreeImage_GetScanLine(image, height - 1 - y);
            for (int x = 0; x < width; ++x) {
                const float* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
                auto byte = [](float v) { return static_cast<BYTE>(std::lround(std::fmin(1.0f, std::fmax(0.0f, v)) * 255.0f)); };
                row[x * step + FI_RGBA_RED] = byte(p[0]);
                row[x * step + FI_RGBA_GREEN] = byte(p[1]);
                row[x * step + FI_RGBA_BLUE] = byte(p[2]);
                if (alpha)
                    row[x * step + FI_RGBA_ALPHA] = byte(p[3]);
            }
        }
        return image;
    }
};

// A loaded face; null members when the font cannot be read.
struct Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    explicit Face(const char* path)
    {
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            return;
        }
        if (FT_New_Face(library, path, 0, &face) != 0) {
            std::fprintf(stderr, "fontgen: cannot read the font %s\n", path);
            face = nullptr;
        }
    }
    ~Face()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
};

// The pen advance of an ASCII/Latin-1 text at the face's current size.
int textWidth(FT_Face face, const std::string& text)
{
    int width = 0;
    for (const unsigned char c : text)
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0)
            width += static_cast<int>((face->glyph->advance.x + 32) >> 6);
    return width;
}

// Draws the text with its baseline at y, starting at x; the coverage is
// grown by `spread` pixels in every direction (for an outline).
void drawText(Canvas& canvas, FT_Face face, const std::string& text, int x, int baseline, tippictures::Rgb colour,
              float alpha, int spread = 0)
{
    int pen = x;
    for (const unsigned char c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& glyph = slot->bitmap;
        for (int gy = 0; gy < static_cast<int>(glyph.rows); ++gy)
            for (int gx = 0; gx < static_cast<int>(glyph.width); ++gx) {
                const float a = glyph.buffer[gy * glyph.pitch + gx] / 255.0f;
                if (a <= 0.0f)
                    continue;
                for (int dy = -spread; dy <= spread; ++dy)
                    for (int dx = -spread; dx <= spread; ++dx)
                        canvas.blend(pen + slot->bitmap_left + gx + dx, baseline - slot->bitmap_top + gy + dy, colour,
                                     a * alpha);
            }
        pen += static_cast<int>((slot->advance.x + 32) >> 6);
    }
}

int makeBanner(const char* fontPath, const std::string& path)
{
    constexpr int kW = 512, kH = 128;
    Face font(fontPath);
    if (!font.face)
        return 1;
    Canvas canvas(kW, kH);
    // A dark band with rounded ends, a gold rule above and below.
    const float radius = 40.0f, cy = kH / 2.0f;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Inside when within the radius of the band's middle line.
            const float dx = std::fmax(0.0f, std::fmax(radius + 8 - (x + 0.5f), (x + 0.5f) - (kW - radius - 8)));
            const float dy = y + 0.5f - cy;
            if (dx * dx + dy * dy <= radius * radius)
                canvas.blend(x, y, 14 / 255.0f, 18 / 255.0f, 40 / 255.0f, 0.7f);
        }
    for (int x = 56; x < kW - 56; ++x) {
        canvas.blend(x, static_cast<int>(cy - radius) + 4, {230, 190, 40}, 1.0f);
        canvas.blend(x, static_cast<int>(cy + radius) - 5, {230, 190, 40}, 1.0f);
    }
    FT_Set_Pixel_Sizes(font.face, 0, 64);
    const std::string text = "Orbendal";
    const int x = (kW - textWidth(font.face, text)) / 2;
    const int baseline = static_cast<int>(cy) + 23;
    drawText(canvas, font.face, text, x + 3, baseline + 3, {0, 0, 0}, 0.8f, 2);
    drawText(canvas, font.face, text, x, baseline, {60, 30, 0}, 1.0f, 2);
    drawText(canvas, font.face, text, x, baseline, {250, 210, 70}, 1.0f);
    FIBITMAP* image = canvas.toBitmap(true);
    if (!image)
        return 1;
    return saveAndRelease(image, FIF_PNG, PNG_Z_BEST_COMPRESSION, path) ? 0 : 1;
}

void drawShape(Canvas& canvas, const tippictures::Shape& s)
{
    using tippictures::Shape;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            bool inside = false;
            switch (s.kind) {
            case Shape::rect:
                inside = px >= s.v[0] && px < s.v[2] && py >= s.v[1] && py < s.v[3];
                break;
            case Shape::disc:
                inside = (px - s.v[0]) * (px - s.v[0]) + (py - s.v[1]) * (py - s.v[1]) <= s.v[2] * s.v[2];
                break;
            case Shape::triangle: {
                auto edge = [&](int a, int b) {
                    return (s.v[b * 2] - s.v[a * 2]) * (py - s.v[a * 2 + 1]) -
                           (s.v[b * 2 + 1] - s.v[a * 2 + 1]) * (px - s.v[a * 2]);
                };
                const float e0 = edge(0, 1), e1 = edge(1, 2), e2 = edge(2, 0);
                inside = (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
                break;
            }
            }
            if (inside)
                canvas.blend(x, y, s.colour, 1.0f);
        }
}

int makeTips(const char* fontPath, const std::string& folder)
{
    using namespace tippictures;
    Face font(fontPath);
    if (!font.face)
        return 1;
    FT_Set_Pixel_Sizes(font.face, 0, 20);
    for (const Tip& tip : tips()) {
        Canvas canvas(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            const float t = static_cast<float>(y) / (kHeight - 1);
            const bool ground = y >= tip.horizon;
            for (int x = 0; x < kWidth; ++x) {
                if (ground) {
                    // A faint checker of ground blocks.
                    const float shade = ((x / 16 + (y - tip.horizon) / 16) % 2) ? 0.92f : 1.0f;
                    canvas.blend(x, y, tip.ground.r * shade / 255.0f, tip.ground.g * shade / 255.0f,
                                 tip.ground.b * shade / 255.0f, 1.0f);
                } else {
                    canvas.blend(x, y, (tip.skyTop.r + (tip.skyBottom.r - tip.skyTop.r) * t) / 255.0f,
                                 (tip.skyTop.g + (tip.skyBottom.g - tip.skyTop.g) * t) / 255.0f,
                                 (tip.skyTop.b + (tip.skyBottom.b - tip.skyTop.b) * t) / 255.0f, 1.0f);
                }
            }
        }
        for (const Shape& shape : tip.shapes)
            drawShape(canvas, shape);
        // The title on a dark strip along the bottom.
        for (int y = kHeight - 28; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                canvas.blend(x, y, 0.0f, 0.0f, 0.0f, 0.55f);
        drawText(canvas, font.face, tip.title, 9, kHeight - 8, {0, 0, 0}, 0.9f, 1);
        drawText(canvas, font.face, tip.title, 8, kHeight - 9, {255, 255, 255}, 1.0f);
        FIBITMAP* image = canvas.toBitmap(false);
        if (!image)
            return 1;
        const std::string path = folder + "/" + tip.file;
        if (!saveAndRelease(image, FIF_JPEG, JPEG_QUALITYGOOD, path))
            return 1;
    }
    return 0;
}

constexpr const char* kUsage =
    "usage: fontgen font <ttf> <pixel size> <picture file>\n"
    "       fontgen background <width> <height> <picture file>\n"
    "       fontgen icon <ttf> <bmp file>\n"
    "       fontgen banner <ttf> <png file>\n"
    "       fontgen tips <ttf> <folder>\n"
    "Renders a bitmap font (the picture and its metric file <picture file>info),\n"
    "draws the console background, the window icon, the start screen's banner\n"
    "or the pictures of its tips.\n";

int usage() { return toolargs::usageError(kUsage); }

} // namespace

int main(int argc, char** argv)
{
    if (const int end = toolargs::checkOptions(argc, argv, "fontgen", kUsage); end >= 0)
        return end;
    if (argc < 4 || argc > 5)
        return usage();
    FreeImage_Initialise(FALSE);
    int rc;
    const std::string mode = argv[1];
    if (mode == "icon" && argc == 4)
        rc = makeIcon(argv[2], argv[3]);
    else if (mode == "banner" && argc == 4)
        rc = makeBanner(argv[2], argv[3]);
    else if (mode == "tips" && argc == 4)
        rc = makeTips(argv[2], argv[3]);
    else if (argc != 5)
        rc = usage();
    else if (mode == "font")
        rc = makeFont(argv[2], std::atoi(argv[3]), argv[4]);
    else if (mode == "background")
        rc = makeBackground(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    else
        rc = usage();
    FreeImage_DeInitialise();
    return rc;
}
