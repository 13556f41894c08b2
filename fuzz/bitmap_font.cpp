// Fuzz target: bitmap-font metric files. The input is the metric file of a
// font picture in a mounted folder, read by both forms of the bitmap font
// (the second form reads 10260 bytes, the first 4112). Each font then
// measures, finds cursor positions in and draws every character code onto a
// software canvas, plainly, scaled and through a text matrix. Nothing may
// overflow, crash or draw outside the canvas.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bitmap/BitmapFile.h"
#include "FuzzSupport.h"
#include "core/Report.h"
#include "font/BitmapFont.h"
#include "io/FileSystem.h"
#include "software/BinBitmap.h"
#include "software/BinCanvas.h"
#include "text/TextConvert.h"

namespace {

std::string g_folder;
constexpr int kWidth = 64, kHeight = 48;

template <class Font>
void exercise(Font& font, float size)
{
    char16_t text[259];
    for (int i = 0; i < 256; ++i)
        text[i] = static_cast<char16_t>(i);
    text[256] = 0x141; // above the font's codes
    text[257] = 10;
    text[258] = 0;
    const CQelString string(text + 1, false); // codes 1 .. 255 and the two above
    TFontStyle style;
    style.size = size;

    std::vector<uint8_t> pixels(kWidth * kHeight * 3, 0);
    qel_refptr<CBinCanvas> canvas = new CBinCanvas(nullptr);
    canvas->setSurface(pixels.data(), kWidth, kHeight, kWidth * 3, 24, 1);
    canvas->beginPaint();
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 1)
            style.size = size * 0.37f;
        if (pass == 2) {
            style.matrix.set(0, 0, 0.5f);
            style.matrix.set(0, 1, 0.25f);
            style.matrix.set(1, 3, 3.0f);
            style.ignoreLineBreaks = true;
        }
        font.textWidth(canvas.get(), style, text, 258);
        font.textHeight(canvas.get(), style, text, 258);
        font.lineHeight(canvas.get(), style);
        for (float x : {-1.0f, 0.0f, 7.5f, 1e6f, 3e38f})
            if (font.xPosToCursor(canvas.get(), style, string, x) > string.length())
                __builtin_trap();
        font.drawText(canvas.get(), style, 3.0f, 2.0f, text, 258);
        font.drawText(canvas.get(), style, -20.0f, 40.0f, text + 60, 40);
    }
    canvas->endPaint();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    initialiseImageLibrary();
    g_folder = fuzzScratchFolder();
    // The picture: white glyph coverage, 64 x 32.
    qel_refptr<CBinBitmap> picture = new CBinBitmap();
    picture->setSize(64, 32, 3);
    picture->fill(CVector4(1, 1, 1, 1));
    picture->saveToFile(u"\u00A7" + fromUtf8(g_folder + "f.qelfont"), CQelBitmap::SavePNG);
    CFileSystem::getInstance()->addArchive(fromUtf8(g_folder), CQelString(u"filesystem"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzWriteFile(g_folder + "f.qelfontinfo", data, size))
        return 0;
    CBitmapFontInfo2 second;
    second.addType(nullptr, CQelString(u"f.qelfont"), 28, false, false);
    exercise(second, 28.0f);

    CBitmapFontInfo first;
    first.addType(nullptr, CQelString(u"f.qelfont"), 8, false, false);
    exercise(first, 8.0f);
    return 0;
}
