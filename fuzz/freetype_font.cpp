// Fuzz target: fonts through CFreeTypeFont. The input is a ".ttf" file of a
// mounted folder, read as the font manager reads it: FreeType takes whatever
// kind of font the bytes are (TrueType, OpenType, WOFF, Type 1, CFF, PCF,
// BDF, Windows FNT ...), whatever the name. The font then
// measures, finds cursor positions in and draws a text with fitted and
// character sizes, with and without antialiasing and through a text matrix,
// onto a software canvas, and onto one that reads no pixel spans (the glyphs
// then become kept pictures drawn as bitmaps, as on the OpenGL canvas). A
// font FreeType cannot read draws nothing; none may crash. (FreeType itself is the system's library, not instrumented.)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include "FuzzSupport.h"
#include "core/Report.h"
#include "font/FreeTypeFont.h"
#include "io/FileSystem.h"
#include "software/BinCanvas.h"
#include "text/TextConvert.h"

namespace {

std::string g_folder;
constexpr int kWidth = 80, kHeight = 40;

// A canvas without pixel spans.
class SpanlessCanvas : public CBinCanvas {
public:
    SpanlessCanvas() : CBinCanvas(nullptr) {}
    using CBinCanvas::getPixelSpan;
    int getPixelSpan(CVector4*, int, int, int) override { return 0; }
};

// What FreeType makes of the bytes, as coverage: the container the bytes
// start with (FreeType reports a WOFF, a collection or a gzipped PCF as the
// font inside), the font's kind, its face flags and the error of rendering
// its "A".
void countLibraryFeatures(const uint8_t* data, size_t size)
{
    static const std::string kMagics[] = {"wOFF", "wOF2", "ttcf", "OTTO", std::string("\0\1\0\0", 4), "true",
                                          "%!PS", "%!Fo", "\x80\x01", "\1fcp", "\x1f\x8b", "\x1f\x9d", "STAR",
                                          "MZ", std::string("\0\2", 2), std::string("\0\3", 2)};
    for (unsigned m = 0; m < sizeof kMagics / sizeof kMagics[0]; ++m)
        if (size >= kMagics[m].size() && std::memcmp(data, kMagics[m].data(), kMagics[m].size()) == 0)
            fuzzLibraryFeature(112 + m);
    static FT_Library library = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    FT_Face face = nullptr;
    if (!library || size > 0x7FFFFFFF)
        return;
    const FT_Error opened = FT_New_Memory_Face(library, data, static_cast<FT_Long>(size), 0, &face);
    fuzzLibraryFeature(static_cast<unsigned>(opened) & 63u);
    if (opened)
        return;
    static const char* const kinds[] = {"TrueType", "Type 1", "BDF", "PCF", "Type 42",
                                        "CID Type 1", "CFF", "PFR", "Windows FNT"};
    const char* kind = FT_Get_Font_Format(face);
    for (unsigned k = 0; k < sizeof kinds / sizeof kinds[0]; ++k)
        if (kind && std::string(kind) == kinds[k])
            fuzzLibraryFeature(64 + k);
    for (unsigned bit = 0; bit < 16; ++bit)
        if (face->face_flags & (FT_Long(1) << bit))
            fuzzLibraryFeature(80 + bit);
    if (FT_Set_Pixel_Sizes(face, 0, 16) == 0 || face->num_fixed_sizes > 0) {
        const FT_UInt glyph = FT_Get_Char_Index(face, 'A');
        fuzzLibraryFeature(96 + (glyph ? 1 : 0));
        fuzzLibraryFeature(128 + (static_cast<unsigned>(FT_Load_Glyph(face, glyph, FT_LOAD_RENDER)) & 127u));
    }
    FT_Done_Face(face);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    g_folder = fuzzScratchFolder();
    CFileSystem::getInstance()->addArchive(fromUtf8(g_folder), CQelString(u"filesystem"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzWriteFile(g_folder + "f.ttf", data, size))
        return 0;
    countLibraryFeatures(data, size);
    CFreeTypeFont font(CQelString(u"f.ttf"));
    const char16_t text[] = u"Ag\u00E9 1\nW\u20AC";
    const int count = static_cast<int>(sizeof(text) / sizeof(text[0])) - 1;
    const CQelString string(text, false);

    std::vector<uint8_t> pixels(kWidth * kHeight * 3, 0);
    qel_refptr<CBinCanvas> spans = new CBinCanvas(nullptr);
    qel_refptr<CBinCanvas> pictures = new SpanlessCanvas();
    for (CBinCanvas* canvas : {spans.get(), pictures.get()}) {
        canvas->setSurface(pixels.data(), kWidth, kHeight, kWidth * 3, 24, 1);
        canvas->beginPaint();
        TFontStyle style;
        for (int pass = 0; pass < 4; ++pass) {
            style.size = pass == 2 ? 31.5f : 12.0f + pass;
            style.fitPixelSize = pass % 2 == 1;
            style.antialias = pass >= 2;
            if (pass == 3) {
                style.matrix.set(0, 1, 0.3f);
                style.matrix.set(1, 0, -0.2f);
            }
            font.textWidth(canvas, style, text, count);
            font.textHeight(canvas, style, text, count);
            font.lineHeight(canvas, style);
            for (float x : {-1.0f, 0.0f, 9.5f, 1e9f})
                if (font.xPosToCursor(canvas, style, string, x) > string.length())
                    __builtin_trap();
            font.drawText(canvas, style, 2.0f, 3.0f, text, count);
            font.drawText(canvas, style, -7.0f, 30.0f, text, count);
        }
        canvas->endPaint();
    }
    return 0;
}
