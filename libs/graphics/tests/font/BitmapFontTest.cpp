/*
 * Checks bitmap fonts from their metric bytes through to the glyph boxes that reach a canvas.
 * makeInfo2 packs glyph records into a metric file, the fixture writes it next to a picture in a
 * folder mounted into the process-wide CFileSystem, and the tests add fonts by picture name, draw
 * or measure text and compare what the canvas received. The metric file is found by the picture's
 * name with "info" added, so a font that is to draw needs both. A last test, built only with
 * ORB_GAME_DIR, measures the generated default font against FreeType and draws it on a software
 * canvas.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <climits>
#include <iterator>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/RecordingCanvas.h"
#include "core/Endian.h"
#include "core/LogCapture.h"
#include "font/BitmapFont.h"
#include "font/DejaVuFolder.h"
#include "font/QelFont.h"
#include "io/FileSystem.h"
#include "software/BinCanvas.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

using testsupport::Record;
using testsupport::RecordingCanvas;
using testsupport::TempFolder;

namespace {

// u and w are the glyph's pen origin and a - u is its advance: B moves the pen by 14 - 2 = 12. The
// box l, t, r, b is measured from the same zero as u and w, and px, py is the picture corner, with
// the top row read from py - 1.
struct GlyphRecord {
    int code, u, w, a, l, t, r, b, px, py;
};

// A metric file of the second form: first code 32, 96 characters, line
// height 20, and the listed glyphs.
std::vector<uint8_t> makeInfo2(const std::vector<GlyphRecord>& glyphs, int first = 32, int count = 96, int line = 20)
{
    // Characters that are not listed keep zero records, so they have no advance and no box.
    std::vector<uint8_t> bytes(SBitmapFontMetrics2::kFileSize, 0);
    auto put = [&](size_t at, int32_t v) { qel_le::put<int32_t>(bytes.data() + at, v); };
    put(4, first);
    put(8, count);
    put(16, line);
    for (const GlyphRecord& g : glyphs) {
        // Records are 40 bytes behind a 20-byte header and are indexed by the character code
        // itself, not by code - first: 'A' (65) lies at 20 + 2600 = 2620.
        const size_t at = 20 + 40 * static_cast<size_t>(g.code);
        const int values[10] = {g.u, g.w, g.a, 0, g.l, g.t, g.r, g.b, g.px, g.py};
        for (int i = 0; i < 10; ++i)
            put(at + 4 * static_cast<size_t>(i), values[i]);
    }
    return bytes;
}

const std::vector<GlyphRecord> kGlyphs = {
    {'A', 0, 0, 10, 1, 2, 9, 12, 5, 7},
    {'B', 2, 1, 14, 3, 4, 11, 16, 20, 7},
    {'C', 0, 0, 8, 0, 0, 6, 6, 40, 7},
    {' ', 0, 0, 6, 0, 0, 0, 0, 0, 0},
};

// A mounted folder holding a picture (made by ImageMagick) and metric files.
class BitmapFontFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.path().empty());
        ASSERT_EQ(testsupport::runTool({"convert", "-size", "64x32", "xc:white", folder.file("f.png")}), 0);
        // ImageMagick names the picture; the font reads it by content.
        std::filesystem::rename(folder.file("f.png"), folder.file("f.qelfont"));
        std::filesystem::copy_file(folder.file("f.qelfont"), folder.file("g.qelfont"));
        testsupport::writeBytes(folder.file("f.qelfontinfo"), makeInfo2(kGlyphs));
        // Tests write more files after this call and expect the font to find them, so a mounted
        // folder has to be read when a file is asked for, not listed once here.
        ASSERT_NE(CFileSystem::getInstance()->addArchive(fromUtf8(folder.path()), CQelString(u"filesystem")), nullptr);
    }
    TFontStyle style(float size)
    {
        TFontStyle s;
        s.size = size;
        return s;
    }
    std::vector<Record> stretches() const
    {
        std::vector<Record> out;
        for (const Record& p : canvas.primitives())
            if (p.kind == Record::Stretch)
                out.push_back(p);
        return out;
    }

    TempFolder folder;
    RecordingCanvas canvas;
};

void expectRect(const CRect& r, float x1, float y1, float x2, float y2)
{
    EXPECT_FLOAT_EQ(r.m_min.x, x1);
    EXPECT_FLOAT_EQ(r.m_min.y, y1);
    EXPECT_FLOAT_EQ(r.m_max.x, x2);
    EXPECT_FLOAT_EQ(r.m_max.y, y2);
}

} // namespace

TEST_F(BitmapFontFiles, DrawsEachGlyphFromItsPictureBoxScaledToTheSize)
{
    CBitmapFontInfo2 font;
    font.addType(nullptr, CQelString(u"f.qelfont"), 28, false, false);
    // Size 14 of a 28 picture: q = 0.5.
    font.drawText(&canvas, style(14), 100, 50, u"AB", 2);
    const auto s = stretches();
    ASSERT_EQ(s.size(), 2u);
    // A: picture (5, 6)-(13, 17); canvas (100 + 1q, 50 + 2q - 1)-(100 + 9q, 50 + 12q).
    expectRect(s[0].source, 5, 6, 13, 17);
    // The one extra row above the glyph is not scaled: 50 + 2 * 0.5 - 1 = 50.
    expectRect(s[0].destination, 100.5f, 50.0f, 104.5f, 56.0f);
    // The pen moved by (a - u) q = 5; B's box is relative to its own pen (2, 1).
    expectRect(s[1].source, 20, 6, 28, 19);
    expectRect(s[1].destination, 105.5f, 50.5f, 109.5f, 57.5f);
    // (10 + 12) * 0.5 = 11, and the line height of 20 halves to 10. An empty text still counts as
    // one line high.
    EXPECT_FLOAT_EQ(font.textWidth(&canvas, style(14), u"AB", 2), 11.0f);
    EXPECT_FLOAT_EQ(font.lineHeight(&canvas, style(14)), 10.0f);
    EXPECT_FLOAT_EQ(font.textHeight(&canvas, style(14), u"", 0), 10.0f);
}

TEST_F(BitmapFontFiles, LineFeedStartsANewLineUnlessLineBreaksAreIgnored)
{
    CBitmapFontInfo2 font;
    font.addType(nullptr, CQelString(u"f.qelfont"), 28, false, false);
    font.drawText(&canvas, style(28), 10, 0, u"A\nC", 3);
    auto s = stretches();
    ASSERT_EQ(s.size(), 2u);
    expectRect(s[1].destination, 10, 19, 16, 26); // pen (10, 20)

    canvas.clearJournal();
    TFontStyle oneLine = style(28);
    oneLine.ignoreLineBreaks = true;
    font.drawText(&canvas, oneLine, 10, 0, u"A\nC", 3);
    s = stretches();
    ASSERT_EQ(s.size(), 2u);
    // The line feed, code 10, lies outside the font and has no width, so C starts at 10 + 10 = 20.
    expectRect(s[1].destination, 20, -1, 26, 6); // right after A, no room for the line feed
    EXPECT_FLOAT_EQ(font.textWidth(&canvas, oneLine, u"A\nC", 3), 18.0f);
}

TEST_F(BitmapFontFiles, TextMatrixMovesThePen)
{
    CBitmapFontInfo2 font;
    font.addType(nullptr, CQelString(u"f.qelfont"), 28, false, false);
    TFontStyle s = style(28);
    s.matrix.set(0, 0, 2.0f); // x' = 2 x + 7
    s.matrix.set(0, 3, 7.0f);
    s.matrix.set(1, 3, 3.0f); // y' = y + 3
    font.drawText(&canvas, s, 5, 4, u"C", 1);
    const auto st = stretches();
    ASSERT_EQ(st.size(), 1u);
    // The pen (5, 4) goes to (2 * 5 + 7, 4 + 3) = (17, 7). C stays 6 wide, from 17 to 23: the
    // matrix moves the pen and does not scale the glyph.
    expectRect(st[0].destination, 17, 6, 23, 13);
}

TEST_F(BitmapFontFiles, CharactersOutsideTheFontAreNeitherDrawnNorMeasured)
{
    CBitmapFontInfo2 font;
    font.addType(nullptr, CQelString(u"f.qelfont"), 28, false, false);
    // First code 32, 96 characters: 31 and 128 are outside; U+0141 is above 255.
    const char16_t text[] = {31, u'A', 128, 0x141};
    font.drawText(&canvas, style(28), 0, 0, text, 4);
    // 0x141 ends in the byte 0x41, which is 'A': a code cut to eight bits would give a second
    // glyph here. 128 is 32 + 96, the first code past the font.
    EXPECT_EQ(stretches().size(), 1u);
    const char16_t outside[] = {31, 128};
    EXPECT_FLOAT_EQ(font.textWidth(&canvas, style(28), outside, 2), 0.0f);
}

TEST_F(BitmapFontFiles, FontColourAndAlphaReachTheDrawInfo)
{
    struct InfoCanvas : RecordingCanvas {
        void DrawStretch(const CRect&, const CRect&, CQelBitmap* bitmap, const DrawInfo& di) override
        {
            infos.push_back(di);
            pictures.push_back(bitmap);
        }
        std::vector<DrawInfo> infos;
        std::vector<CQelBitmap*> pictures;
    } infoCanvas;
    CBitmapFontInfo2 font;
    font.addType(nullptr, CQelString(u"f.qelfont"), 28, false, false);
    TFontStyle s = style(28);
    s.color = CVector3(0.25f, 0.5f, 0.75f);
    font.drawText(&infoCanvas, s, 0, 0, u"A", 1);
    s.alpha = 0.5f;
    font.drawText(&infoCanvas, s, 0, 0, u"A", 1);
    ASSERT_EQ(infoCanvas.infos.size(), 2u);
    // The picture is coverage: always blended and tinted with the colour.
    EXPECT_FLOAT_EQ(infoCanvas.infos[0].color.y, 0.5f);
    EXPECT_TRUE(infoCanvas.infos[0].mulwithcolor);
    EXPECT_EQ(infoCanvas.infos[0].blendingmode, 1);
    EXPECT_FLOAT_EQ(infoCanvas.infos[0].alpha, 1.0f);
    EXPECT_FALSE(infoCanvas.infos[0].mulalphawithalpha);
    EXPECT_EQ(infoCanvas.infos[1].blendingmode, 1);
    EXPECT_FLOAT_EQ(infoCanvas.infos[1].alpha, 0.5f);
    // mulalphawithalpha goes with an alpha below 1; at full alpha it stays off, while blending is
    // on in both draws.
    EXPECT_TRUE(infoCanvas.infos[1].mulalphawithalpha);
    // The picture ImageMagick made, loaded as an alpha picture.
    ASSERT_NE(infoCanvas.pictures[0], nullptr);
    EXPECT_EQ(infoCanvas.pictures[0]->getWidth(), 64);
    EXPECT_EQ(infoCanvas.pictures[0]->getHeight(), 32);
}

TEST_F(BitmapFontFiles, CursorFromPosition)
{
    CBitmapFontInfo2 font;
    font.addType(nullptr, CQelString(u"f.qelfont"), 28, false, false);
    const CQelString text(u"ABC"); // widths 10, 12, 8
    // The characters end at 10, 22 and 30. A position right on an end still belongs to the
    // character on its left, so 10 gives 0 and 10.5 gives 1; past 30 the result is the text
    // length, 3.
    struct Case {
        float x;
        int index;
    } cases[] = {{0, 0}, {10, 0}, {10.5f, 1}, {22, 1}, {29, 2}, {30, 2}, {30.5f, 3}, {1000, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(font.xPosToCursor(&canvas, style(28), text, c.x), c.index) << "x = " << c.x;
}

TEST_F(BitmapFontFiles, PictureChoiceFollowsTheSizeAndLargeSizesUseTheLargestPicture)
{
    CBitmapFontInfo2 font;
    font.addType(nullptr, CQelString(u"f.qelfont"), 28, false, false);
    font.addType(nullptr, CQelString(u"g.qelfont"), 48, false, false);
    struct Case {
        float size;
        int prepared;
    } cases[] = {{8, 28}, {28, 28}, {29, 28}, {30, 48}, {49, 48}, {50, 48}, {60, 48}, {500, 48}};
    // A prepared size serves sizes up to one above it, and two above go to the next larger
    // picture: 29 uses 28, 30 uses 48 at q = 30 / 48 = 0.625. Below the smallest and above the
    // largest the nearest one is scaled.
    for (const Case& c : cases) {
        float q = 0;
        CBitmapFontType2* type = font.chooseType(style(c.size), &q);
        ASSERT_NE(type, nullptr) << c.size;
        EXPECT_EQ(type->getSize(), c.prepared) << c.size;
        EXPECT_FLOAT_EQ(q, c.size / c.prepared) << c.size;
    }
    // A size prepared as such is drawn unscaled from its own picture.
    CBitmapFontInfo2 small;
    for (int size : {8, 28, 48})
        small.addType(nullptr, CQelString(u"f.qelfont"), size, false, false);
    for (const Case& c : {Case{8, 8}, Case{8.5f, 8}, Case{9, 8}, Case{10, 28}, Case{29, 28}}) {
        float q = 0;
        CBitmapFontType2* type = small.chooseType(style(c.size), &q);
        ASSERT_NE(type, nullptr) << c.size;
        EXPECT_EQ(type->getSize(), c.prepared) << c.size;
        EXPECT_FLOAT_EQ(q, c.size / c.prepared) << c.size;
    }
    // Bold italic falls back to the normal picture.
    TFontStyle bold = style(8);
    bold.bold = bold.italic = true;
    float q = 0;
    EXPECT_EQ(font.chooseType(bold, &q)->getPictureName(), CQelString(u"f.qelfont"));
    // Size 60 draws (g has no metric file: nothing is drawn, nothing breaks).
    font.drawText(&canvas, style(60), 0, 0, u"AB", 2);
    EXPECT_EQ(stretches().size(), 0u);
}

TEST_F(BitmapFontFiles, ShortOrMissingMetricFileDrawsNothing)
{
    std::vector<uint8_t> info = makeInfo2(kGlyphs);
    // 4000 bytes still hold the complete records of A, B and C, the last ending at 20 + 40 * 68 =
    // 2740. The file is refused for its length all the same, not read as far as it goes.
    info.resize(4000);
    testsupport::writeBytes(folder.file("short.qelfontinfo"), info);
    testsupport::LogCapture log;
    for (const char16_t* name : {u"short.qelfont", u"none.qelfont"}) {
        CBitmapFontInfo2 font;
        font.addType(nullptr, CQelString(name), 28, false, false);
        font.drawText(&canvas, style(28), 0, 0, u"ABC", 3);
        EXPECT_EQ(font.textWidth(&canvas, style(28), u"ABC", 3), 0.0f);
        EXPECT_EQ(font.lineHeight(&canvas, style(28)), 0.0f);
    }
    EXPECT_TRUE(stretches().empty());
    // One line for each font, although three calls each needed the metrics: a failed load is
    // reported once.
    EXPECT_EQ(log.countStartingWith("Bitmap font metrics"), 2);
}

TEST_F(BitmapFontFiles, AbsurdMetricsAreRefusedWhenTheFileIsRead)
{
    const int32_t big = INT32_MAX, small = INT32_MIN;
    struct Case {
        const char* what;
        std::vector<uint8_t> info;
    };
    // Three of the cases overflow when values are combined: the advance a - u is INT32_MAX + 10,
    // the picture's right edge INT32_MAX + 8 and B's left side INT32_MIN - 2. The last case would
    // not overflow and marks where the limit lies.
    const Case cases[] = {
        // The console steps its lines by the line height.
        {"huge line height", makeInfo2(kGlyphs, 32, 96, big)},
        {"negative line height", makeInfo2(kGlyphs, 32, 96, -20)},
        {"advance overflows", makeInfo2({{'A', -10, 0, big, 1, 2, 9, 12, 5, 7}})},
        {"picture corner overflows", makeInfo2({{'A', 0, 0, 10, 1, 2, 9, 12, big, 7}})},
        {"box overflows", makeInfo2({{'B', 2, 1, 14, small, 4, 11, 16, 20, 7}})},
        {"one past the limit", makeInfo2({{'C', 0, 0, kMaxBitmapFontMetric + 1, 0, 0, 6, 6, 40, 7}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeBytes(folder.file("absurd.qelfontinfo"), c.info);
        testsupport::LogCapture log;
        CBitmapFontInfo2 font;
        font.addType(nullptr, CQelString(u"absurd.qelfont"), 28, false, false);
        canvas.clearJournal();
        font.drawText(&canvas, style(28), 0, 0, u"ABC", 3);
        EXPECT_TRUE(stretches().empty());
        EXPECT_EQ(font.textWidth(&canvas, style(28), u"ABC", 3), 0.0f);
        // With no widths, position 5 lies past the whole text, so the answer is the text length.
        EXPECT_EQ(font.xPosToCursor(&canvas, style(28), CQelString(u"ABC"), 5.0f), 3);
        EXPECT_EQ(font.lineHeight(&canvas, style(28)), 0.0f);
        EXPECT_EQ(log.countStartingWith("Bitmap font metrics 'absurd.qelfontinfo' hold a line height or glyph value "
                                        "beyond 65536 pixels"),
                  1);
    }

    // The first form too.
    std::vector<uint8_t> first(SBitmapFontMetrics1::kFileSize, 0);
    auto put = [&](size_t at, int32_t v) { qel_le::put<int32_t>(first.data() + at, v); };
    // Here the header is 16 bytes with first code, count and line height at 0, 4 and 12, and a
    // record is 16 bytes: left, top, right, bottom. The width INT32_MAX - (-1) does not fit 32
    // bits.
    put(0, 65), put(4, 1), put(12, 11);
    put(16 + 16 * 65, -1), put(16 + 16 * 65 + 8, big);
    testsupport::writeBytes(folder.file("absurd1.qelfontinfo"), first);
    CBitmapFontInfo font1;
    font1.addType(nullptr, CQelString(u"absurd1.qelfont"), 8, false, false);
    EXPECT_EQ(font1.textWidth(&canvas, style(8), u"A", 1), 0.0f);
    EXPECT_EQ(font1.xPosToCursor(&canvas, style(8), CQelString(u"A"), 5.0f), 1);
}

TEST_F(BitmapFontFiles, MetricsAtTheLimitAreExactAndUnusedRecordsDoNotCount)
{
    const int32_t m = kMaxBitmapFontMetric;
    // 'A' spans the whole range; the record of code 200, outside the font's
    // 96 characters, holds rubbish that nothing reads.
    std::vector<uint8_t> info = makeInfo2({{'A', -m, 0, m, -m, -m, m, m, m, m}, {'C', 0, 0, 8, 0, 0, 6, 6, 40, 7}}, 32,
                                          96, m);
    qel_le::put<int32_t>(info.data() + 20 + 40 * 200, INT32_MIN);
    testsupport::writeBytes(folder.file("edge.qelfontinfo"), info);
    // The refused fonts get by without a picture, but this one has to draw, so its name needs a
    // picture as well.
    std::filesystem::copy_file(folder.file("f.qelfont"), folder.file("edge.qelfont"));
    CBitmapFontInfo2 font;
    font.addType(nullptr, CQelString(u"edge.qelfont"), 28, false, false);
    EXPECT_FLOAT_EQ(font.lineHeight(&canvas, style(28)), static_cast<float>(m));
    // A advances by m - (-m) = 2m and C by 8. The cursor checks below sit on A's end at 2m and one
    // pixel past it.
    EXPECT_FLOAT_EQ(font.textWidth(&canvas, style(28), u"AC", 2), 2.0f * m + 8);
    EXPECT_EQ(font.xPosToCursor(&canvas, style(28), CQelString(u"AC"), 2.0f * m), 0);
    EXPECT_EQ(font.xPosToCursor(&canvas, style(28), CQelString(u"AC"), 2.0f * m + 1), 1);
    font.drawText(&canvas, style(28), 0, 0, u"AC", 2);
    const auto s = stretches();
    ASSERT_EQ(s.size(), 2u);
    expectRect(s[0].source, m, m - 1, 3.0f * m, 3.0f * m);
    expectRect(s[0].destination, 0, -m - 1.0f, 2.0f * m, static_cast<float>(m));
    expectRect(s[1].destination, 2.0f * m, -1, 2.0f * m + 6, 6); // C after A's advance of 2m
}

TEST_F(BitmapFontFiles, FirstFormDrawsUnscaledSegmentsByRow)
{
    std::vector<uint8_t> info(SBitmapFontMetrics1::kFileSize, 0);
    auto put = [&](size_t at, int32_t v) { qel_le::put<int32_t>(info.data() + at, v); };
    put(0, 65);
    put(4, 2);
    put(12, 11);
    // A is 7 by 11 and B 8 by 10. Both keep that size on the canvas whatever size is asked for, so
    // B starts at 1 + 7 = 8 and the text is 7 + 8 = 15 wide; C is outside the two characters.
    const int32_t a[4] = {3, 4, 10, 15}, b[4] = {12, 4, 20, 14};
    for (int i = 0; i < 4; ++i) {
        put(16 + 16 * 65 + 4 * i, a[i]);
        put(16 + 16 * 66 + 4 * i, b[i]);
    }
    testsupport::writeBytes(folder.file("g.qelfontinfo"), info);
    CBitmapFontInfo font;
    font.addType(nullptr, CQelString(u"g.qelfont"), 8, false, false);
    // Sizes 8, 64 and -3 all use row 8; size 12 has no row and falls back to row 8.
    for (float size : {8.0f, 12.0f, 64.0f, 100.0f, -3.0f}) {
        canvas.clearJournal();
        font.drawText(&canvas, style(size), 1, 2, u"ABC", 3);
        ASSERT_EQ(canvas.count(Record::Segment), 2) << size;
        expectRect(canvas.primitives()[0].source, 3, 4, 10, 15);
        expectRect(canvas.primitives()[0].destination, 1, 2, 8, 13);
        expectRect(canvas.primitives()[1].destination, 8, 2, 16, 12);
        EXPECT_FLOAT_EQ(font.textWidth(&canvas, style(size), u"ABC", 3), 15.0f);
        EXPECT_FLOAT_EQ(font.lineHeight(&canvas, style(size)), 11.0f);
    }
}

#ifdef ORB_GAME_DIR
// The generated "!Arial" of the game folder against FreeType's own metrics of
// the typeface it was rendered from.
TEST(BitmapFontArial, DefaultFontMeasuresLikeItsTypefaceAndDrawsPixels)
{
    ASSERT_NE(CFileSystem::getInstance()->addArchive(fromUtf8(ORB_GAME_DIR), CQelString(u"filesystem")), nullptr);
    CQelFontManager manager;
    CBitmapFontInfo2* arial = registerDefaultFonts(&manager);
    ASSERT_NE(arial, nullptr);
    EXPECT_EQ(manager.getDefaultFont(), arial);
    EXPECT_EQ(manager.getFont(CQelString(u"!Arial")), arial);
    EXPECT_EQ(manager.getFont(CQelString(u"Nobody")), arial);
    EXPECT_EQ(arial->getEntryCount(), static_cast<int>(std::size(kDefaultFontSizes)));

    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, (std::string(testsupport::kDejaVuFolder) + "DejaVuSans.ttf").c_str(), 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, 48);
    // FreeType gives these metrics in 64ths of a pixel. Adding 63 before the shift rounds the line
    // height up, adding 32 rounds the advance to the nearest pixel, and the generated metrics have
    // to agree with both.
    const int line48 = static_cast<int>((face->size->metrics.height + 63) >> 6);
    FT_Load_Char(face, 'W', FT_LOAD_DEFAULT);
    const int advanceW48 = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    // Both numbers are copied out by now; the metrics go with the face, and the face goes before
    // its library.
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    TFontStyle s;
    s.size = 48;
    RecordingCanvas recording;
    EXPECT_FLOAT_EQ(arial->lineHeight(&recording, s), static_cast<float>(line48));
    EXPECT_FLOAT_EQ(arial->textWidth(&recording, s, u"W", 1), static_cast<float>(advanceW48));
    s.size = 8;
    EXPECT_GT(arial->textWidth(&recording, s, u"W", 1), arial->textWidth(&recording, s, u"i", 1));

    // White text on a black software surface lights pixels inside the text
    // box only.
    const int w = 120, h = 40;
    // Three bytes a pixel and rows of 360 bytes without padding. Declared before the canvas that
    // draws into it, so it outlives the canvas.
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h * 3), 0);
    qel_refptr<CBinCanvas> canvas = new CBinCanvas(nullptr);
    canvas->setSurface(pixels.data(), w, h, w * 3, 24, 1);
    s.size = 28;
    const float width = arial->textWidth(canvas.get(), s, u"Hi", 2);
    canvas->beginPaint();
    arial->drawText(canvas.get(), s, 10, 5, u"Hi", 2);
    canvas->endPaint();
    int lit = 0, outside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pixels[static_cast<size_t>((y * w + x) * 3)] > 128) {
                ++lit;
                // One pixel of margin is allowed around the text box, and 28 * 1.2 = 33.6 is taken
                // as its height, so rows 4 to 38 may be lit.
                outside += (x < 9 || x > 10 + width + 1 || y < 4 || y > 5 + 28 * 1.2f);
            }
    // Without a least number of lit pixels, a draw that did nothing would pass the check for
    // outside pixels.
    EXPECT_GT(lit, 40);
    EXPECT_EQ(outside, 0);
}
#endif
