// Graphics benchmarks, each against a reference in the same run:
//   image load     CQelBitmap::loadFromFile (software bitmap) against
//                  FreeImage_Load alone on the same PNG
//   text measure   CFreeTypeFont::textWidth (a glyph load per character)
//                  against what a program that measures text often writes:
//                  FreeType at the same size with the advance of every glyph
//                  loaded once and kept in a table; both must give the same
//                  width
// Every benchmark times both sides per iteration and reports the counters
// ours_ns, ref_ns and ratio = ref / ours (above 1: ours is faster).
// The image load's reference (the decoder alone, no conversion into our
// bitmap) does less work than ours: a cost unit, hence "CostUnit" in its name.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <FreeImage.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "font/FreeTypeFont.h"
#include "io/FileSystem.h"
#include "software/BinBitmap.h"
#include "software/BinCanvas.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

namespace {

// A side x side RGBA PNG with a pattern that does not compress away, in the
// caller's private folder: a fixed name under the shared temporary folder
// would be rewritten and removed under the feet of another benchmark run.
std::string makeImage(const testsupport::TempFolder& folder, int side)
{
    const std::string path = folder.file("orb-bench-" + std::to_string(side) + ".png");
    FIBITMAP* image = FreeImage_Allocate(side, side, 32);
    for (int y = 0; y < side; ++y) {
        BYTE* row = FreeImage_GetScanLine(image, y);
        for (int x = 0; x < side; ++x) {
            row[4 * x + FI_RGBA_RED] = static_cast<BYTE>(x * 7 + y);
            row[4 * x + FI_RGBA_GREEN] = static_cast<BYTE>(y * 3 ^ x);
            row[4 * x + FI_RGBA_BLUE] = static_cast<BYTE>((x * y) >> 3);
            row[4 * x + FI_RGBA_ALPHA] = static_cast<BYTE>(255 - x);
        }
    }
    FreeImage_Save(FIF_PNG, image, path.c_str(), 0);
    FreeImage_Unload(image);
    return path;
}

void BM_ImageLoad_CostUnitFreeImageLoad(benchmark::State& state)
{
    testsupport::TempFolder folder;
    if (folder.path().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = makeImage(folder, static_cast<int>(state.range(0)));
    const CQelString name = u"\u00A7" + fromUtf8(path);
    PairTimer t;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            qel_refptr<CBinBitmap> bitmap = new CBinBitmap();
            bitmap->loadFromFile(name, true, true, 0);
            benchmark::DoNotOptimize(bitmap->getPixels());
        });
        t.ref += PairTimer::time([&] {
            FIBITMAP* image = FreeImage_Load(FIF_PNG, path.c_str(), 0);
            benchmark::DoNotOptimize(FreeImage_GetBits(image));
            FreeImage_Unload(image);
        });
    }
    t.report(state, static_cast<double>(state.range(0) * state.range(0)));
}
BENCHMARK(BM_ImageLoad_CostUnitFreeImageLoad)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

const char16_t kText[] = u"The quick brown fox jumps over the lazy dog, 0123456789 times.";
constexpr int kTextLength = static_cast<int>(sizeof(kText) / sizeof(kText[0])) - 1;

void BM_TextWidth(benchmark::State& state)
{
    const char* dejavu = "/usr/share/fonts/truetype/dejavu/";
    CFileSystem::getInstance()->addArchive(fromUtf8(dejavu), u"filesystem");
    CFreeTypeFont font(u"DejaVuSans.ttf");
    CBinCanvas canvas(nullptr);
    TFontStyle style;
    style.size = static_cast<float>(state.range(0));

    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    const std::string file = std::string(dejavu) + "DejaVuSans.ttf";
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
        state.SkipWithError("DejaVuSans.ttf is missing");
        return;
    }
    // The reference: advances by glyph index, loaded on first use at this size.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(style.size * 64), 96, 96);
    std::unordered_map<FT_UInt, long> advances;
    auto plainWidth = [&] {
        long width = 0;
        for (int i = 0; i < kTextLength; ++i) {
            if (kText[i] == 10)
                continue;
            const FT_UInt index = FT_Get_Char_Index(face, kText[i]);
            auto it = advances.find(index);
            if (it == advances.end()) {
                if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0)
                    continue;
                it = advances.emplace(index, face->glyph->advance.x >> 6).first;
            }
            width += it->second;
        }
        return static_cast<float>(width);
    };
    if (font.textWidth(&canvas, style, kText, kTextLength) != plainWidth()) {
        state.SkipWithError("the font and the reference measure different widths");
        return;
    }
    PairTimer t;
    float sink = 0;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] { sink += font.textWidth(&canvas, style, kText, kTextLength); });
        t.ref += PairTimer::time([&] { sink += plainWidth(); });
    }
    benchmark::DoNotOptimize(sink);
    t.report(state, kTextLength);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    CFileSystem::getInstance()->removeArchive(fromUtf8(dejavu));
}
BENCHMARK(BM_TextWidth)->Arg(12)->Arg(32)->Unit(benchmark::kMicrosecond);

} // namespace
