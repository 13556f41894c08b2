// Fuzz target: TrueType fonts through CFreeTypeFont. The input is a ".ttf"
// file of a mounted folder, read as the font manager reads it; the font then
// measures, finds cursor positions in and draws a text with fitted and
// character sizes, with and without antialiasing and through a text matrix,
// onto a software canvas, and onto one that reads no pixel spans (the glyphs
// then become kept pictures drawn as bitmaps, as on the OpenGL canvas). A
// font FreeType cannot read draws nothing; none may crash. (FreeType itself is the system's library, not instrumented.)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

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
