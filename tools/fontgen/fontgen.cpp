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
//
// The output is the same for the same input; files are written through a
// temporary file and renamed into place.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <FreeImage.h>

#include "common/FileReplace.h"
#include "common/FreeImageSave.h"
#include "common/ToolArguments.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

    std::vector<Glyph> glyphs(kCodeCount);
    for (int i = 0; i < kCodeCount; ++i) {
        const FT_ULong code = static_cast<FT_ULong>(kFirstCode + i);
        const FT_UInt index = FT_Get_Char_Index(face, code);
        // The C1 control codes and characters the typeface lacks stay empty.
        if ((code >= 0x7f && code <= 0x9f) || index == 0)
            continue;
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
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
            for (int x = 0; x < g.width; ++x)
                g.pixels[static_cast<size_t>(y * g.width + x)] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
    }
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

    const bool pictureOk = saveImageReplacing(image, FIF_PNG, PNG_Z_BEST_COMPRESSION, picturePath);
    FreeImage_Unload(image);
    if (!pictureOk) {
        std::fprintf(stderr, "fontgen: cannot write %s\n", picturePath.c_str());
        return 1;
    }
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
    const bool ok = saveImageReplacing(image, FIF_JPEG, JPEG_QUALITYGOOD, path);
    FreeImage_Unload(image);
    if (!ok) {
        std::fprintf(stderr, "fontgen: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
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

constexpr const char* kUsage =
    "usage: fontgen font <ttf> <pixel size> <picture file>\n"
    "       fontgen background <width> <height> <picture file>\n"
    "       fontgen icon <ttf> <bmp file>\n"
    "Renders a bitmap font (the picture and its metric file <picture file>info),\n"
    "draws the console background or draws the window icon.\n";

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
