/*
 * Checks how font settings, font names and glyph sources fit together, from a single CQelFont
 * through the font manager to text output on a canvas. Two test doubles make this visible: a glyph
 * source that keeps its last draw call and a generator that counts its requests. The manager tests
 * share a fixture with a settable clock, so their results depend on the order of getFont() calls
 * and time steps. The text output tests use the process-wide manager instead.
 */
#include <gtest/gtest.h>

#include "canvas/RecordingCanvas.h"
#include "font/DejaVuFolder.h"
#include "font/FreeTypeFont.h"
#include "font/QelFont.h"
#include "io/FileSystem.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

using namespace testsupport;

namespace {

// A glyph source that records where it was asked to draw.
class RecordingFont : public CBaseFont {
public:
    RecordingFont() : CBaseFont(CQelString(u"recording")) {}
    void drawText(CQelCanvas*, const TFontStyle&, float x, float y, const char16_t* text, int count) override
    {
        lastX = x;
        lastY = y;
        lastText.assign(text, text + count);
    }
    // Seven per character differs from the eight that a canvas without a glyph source answers, so
    // a measured width shows which path was taken.
    float textWidth(CQelCanvas*, const TFontStyle&, const char16_t*, int count) override { return 7.0f * count; }
    float lastX = -1, lastY = -1;
    std::u16string lastText;
};

// Counts refused requests as well as answered ones, which lets the tests tell a remembered failure
// from a new lookup.
class CountingGenerator : public CFontGenerator {
public:
    explicit CountingGenerator(const char16_t* answers = u"generated") : m_answers(answers) {}
    CBaseFont* createFont(const CQelString& name) override
    {
        ++calls;
        // Each match gives a new object, so getting the same pointer twice from the manager proves
        // that it kept the first one.
        return name == m_answers ? new RecordingFont() : nullptr;
    }
    int calls = 0;

private:
    CQelString m_answers;
};

TEST(Font, SettersMarkChangesAsDocumented)
{
    CQelFont font(nullptr);
    EXPECT_EQ(font.getName(), CQelString(u"!Arial"));
    font.prepare();
    EXPECT_FALSE(font.isChanged());
    font.setName(u"!Arial");
    EXPECT_FALSE(font.isChanged());
    font.setItalic(false);
    EXPECT_FALSE(font.isChanged());
    font.setColor(CVector3(1, 0, 0));
    EXPECT_FALSE(font.isChanged());
    // This is also the size that reset() leaves below, yet setting it marks the font.
    font.setSize(8.0f);
    EXPECT_TRUE(font.isChanged());
    // Clears the mark left by setSize(); otherwise the check after setBold() would pass whatever
    // setBold() did.
    font.prepare();
    font.setBold(true);
    EXPECT_TRUE(font.isChanged());

    TFontDesc desc;
    desc.size = 20;
    desc.underline = true;
    desc.name = CQelString(u"other");
    font.assign(desc);
    EXPECT_EQ(font.getSize(), 20.0f);
    EXPECT_TRUE(font.getUnderline());
    EXPECT_EQ(font.getName(), CQelString(u"other"));
    font.reset();
    EXPECT_EQ(font.getGlyphSource(), nullptr);
    EXPECT_EQ(font.getSize(), 8.0f);
    EXPECT_FALSE(font.getBold());
}

class FontManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        mount = fromUtf8(tmp.path() + "/");
        writeBytes(tmp.file("broken.ttf"), std::vector<uint8_t>(64, 7));
        writeBytes(tmp.file("mixed.Ttf"), std::vector<uint8_t>(64, 7));
        CFileSystem::getInstance()->addArchive(mount, u"filesystem");
        // The tests move time by changing now, so the retry delay passes without sleeping.
        manager.setClock([this] { return now; });
        defaultFont = new RecordingFont();
        manager.registerFont(u"!Arial", defaultFont, true);
        generator = new CountingGenerator();
        manager.addGenerator(generator.get());
    }
    void TearDown() override
    {
        // The file system is shared by the whole process, so the folder must be unmounted or later
        // tests would still search it.
        CFileSystem::getInstance()->removeArchive(mount);
    }

    testsupport::FolderMountScope dejavu{testsupport::kDejaVuFolder};
    TempFolder tmp;
    CQelString mount;
    CQelFontManager manager;
    double now = 1000.0;
    RecordingFont* defaultFont = nullptr;
    qel_refptr<CountingGenerator> generator;
};

TEST_F(FontManager, TrueTypeFilesBecomeFreeTypeFontsOnce)
{
    CBaseFont* sans = manager.getFont(u"DejaVuSans.ttf");
    ASSERT_NE(dynamic_cast<CFreeTypeFont*>(sans), nullptr);
    EXPECT_TRUE(static_cast<CFreeTypeFont*>(sans)->isLoaded());
    EXPECT_EQ(manager.getFont(u"DejaVuSans.ttf"), sans);
    // Whether or not FreeType can read it.
    CBaseFont* broken = manager.getFont(u"broken.ttf");
    ASSERT_NE(dynamic_cast<CFreeTypeFont*>(broken), nullptr);
    EXPECT_FALSE(static_cast<CFreeTypeFont*>(broken)->isLoaded());
    EXPECT_EQ(generator->calls, 0);
    // Mixed case is no TrueType name.
    EXPECT_EQ(manager.getFont(u"mixed.Ttf"), defaultFont);
    // The file exists, but its name goes to the generator, which refuses it, and the default font
    // is the answer.
    EXPECT_EQ(generator->calls, 1);
}

TEST_F(FontManager, FailedNamesAreRetriedOnlyAfterTenSeconds)
{
    EXPECT_EQ(manager.getFont(u"missing.ttf"), defaultFont);
    EXPECT_EQ(generator->calls, 1);
    // The clock stands at 1009.9, just short of ten seconds after the failure at 1000.
    now += 9.9;
    EXPECT_EQ(manager.getFont(u"missing.ttf"), defaultFont);
    EXPECT_EQ(generator->calls, 1); // not looked up again
    now += 0.1;
    EXPECT_EQ(manager.getFont(u"missing.ttf"), defaultFont);
    EXPECT_EQ(generator->calls, 2);

    CBaseFont* generated = manager.getFont(u"generated");
    EXPECT_NE(generated, defaultFont);
    EXPECT_EQ(manager.getFont(u"generated"), generated);
    // Two requests for missing.ttf and one for the first "generated"; the repeated name adds none.
    EXPECT_EQ(generator->calls, 3);
    EXPECT_EQ(manager.getFont(u"!Arial"), defaultFont);
}

TEST_F(FontManager, AGeneratorAnswersFromItsAdditionUntilItsRemoval)
{
    // Asked before the generator exists: the failure is remembered, but a
    // generator added later answers at once.
    EXPECT_EQ(manager.getFont(u"late"), defaultFont);
    // The local reference keeps the generator and its count alive while the manager does not hold
    // it, so it can be added again below.
    qel_refptr<CountingGenerator> late = new CountingGenerator(u"late");
    manager.addGenerator(late.get());
    CBaseFont* first = manager.getFont(u"late");
    EXPECT_NE(first, defaultFont);
    EXPECT_EQ(manager.getFont(u"late"), first);
    EXPECT_EQ(late->calls, 1);

    // Removed: its names fall back to the default, the glyph sources it made
    // stay valid for fonts still holding them, the other generators stay.
    manager.removeGenerator(late.get());
    EXPECT_EQ(manager.getFont(u"late"), defaultFont);
    EXPECT_EQ(first->getName(), CQelString(u"recording")); // still alive (ASan)
    EXPECT_NE(manager.getFont(u"generated"), defaultFont);
    manager.removeGenerator(late.get()); // unknown now: nothing happens

    manager.addGenerator(late.get());
    EXPECT_NE(manager.getFont(u"late"), defaultFont);
    // Removal also dropped the remembered answer, so the generator is asked a second time after
    // its return.
    EXPECT_EQ(late->calls, 2);
}

TEST(FontManagerDefaults, WithoutADefaultUnknownNamesGiveNothing)
{
    CQelFontManager empty;
    EXPECT_EQ(empty.getFont(u"anything"), nullptr);
}

TEST(TextOutput, WithoutAGlyphSourceTextMeasuresEightPerCharacter)
{
    RecordingCanvas canvas;
    canvas.Font()->setName(u"no-such-font-anywhere");
    // Another test in the same process may have registered a default, which would then do the
    // measuring and change every number below.
    if (CQelFontManager::getInstance()->getDefaultFont())
        GTEST_SKIP() << "a default glyph source is registered in this process";
    EXPECT_EQ(canvas.TextWidth(CQelString(u"abcde")), 40.0f);
    EXPECT_EQ(canvas.charWidth(u'x'), 8.0f);
    EXPECT_EQ(canvas.TextHeight(CQelString(u"abc")), 0.0f);
    EXPECT_EQ(canvas.TextHeight(), 0.0f);
    // At eight per character, 12 would lie inside the second character, but without a glyph source
    // the position is 0.
    EXPECT_EQ(canvas.XPosToCurser(CQelString(u"abc"), 12.0f), 0);
    canvas.TextOutXY(1, 2, CQelString(u"abc")); // draws nothing, never crashes
}

TEST(TextOutput, OriginsAreSnappedOnlyWithTheSnapFlag)
{
    RecordingFont* font = new RecordingFont();
    // Passing false keeps this font from becoming the default of the shared manager, which would
    // make the test above skip itself if it ran later.
    CQelFontManager::getInstance()->registerFont(u"recording-font", font, false);
    RecordingCanvas canvas(1280, 720);
    // 1920 pixels over 1280 units make 1.5 pixels per unit, the factor behind the snapped values
    // below.
    canvas.setPixelSize(CIVector2(1920, 1080));
    canvas.Font()->setName(u"recording-font");
    canvas.TextOutXY(10.2f, 5.3f, CQelString(u"hi"));
    EXPECT_EQ(font->lastX, 10.2f);
    EXPECT_EQ(font->lastY, 5.3f);
    EXPECT_EQ(font->lastText, u"hi");
    canvas.setSnap(true);
    canvas.TextOutXY(10.2f, 5.3f, CQelString(u"hi"));
    // 10.2 units are 15.3 pixels, rounded to 15, which is 10.0 units again.
    EXPECT_NEAR(font->lastX, 10.0f, 1e-4);
    EXPECT_NEAR(font->lastY, 16.0f / 1.5f * 0.5f, 1e-4); // round(7.95) = 8 pixels
    EXPECT_EQ(canvas.TextWidth(CQelString(u"abc"), 2), 14.0f);
    EXPECT_EQ(canvas.TextWidth(CQelString(u"abc"), 99), 21.0f); // never past the end
}

} // namespace
