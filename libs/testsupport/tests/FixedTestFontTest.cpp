// The test font's metrics as a canvas measures with it, and its registration.
#include <gtest/gtest.h>

#include "canvas/RecordingCanvas.h"
#include "font/FixedTestFont.h"

using namespace testsupport;

// With size 20 each character is 10 wide and a line is 20 high, and the numbers below follow from
// these two.
TEST(FixedTestFont, MeasuresHalfTheSizePerCharacterAndTheSizePerLine)
{
    FixedTestFontInstall install;
    RecordingCanvas canvas;
    canvas.Font()->setName(kFixedTestFontName);
    canvas.Font()->setSize(20);
    EXPECT_EQ(canvas.TextWidth(CQelString(u"abc")), 30.0f);
    // Widths add up across lines instead of the widest line counting: four characters of 10 make
    // 40.
    EXPECT_EQ(canvas.TextWidth(CQelString(u"ab\ncd")), 40.0f); // the line feed adds nothing
    // The second argument limits the measure to the first 2 of the 6 characters, so 2 * 10 = 20.
    EXPECT_EQ(canvas.TextWidth(CQelString(u"abcdef"), 2), 20.0f);
    EXPECT_EQ(canvas.TextHeight(CQelString(u"a\nb")), 20.0f);
    EXPECT_EQ(canvas.TextHeight(), 20.0f);
    struct Case { float x; int cursor; };
    // The cursor moves on only once x is past a character's right edge: 10 still gives 0 and 10.5
    // gives 1, while x left of the text stays at 0.
    for (const Case& c : {Case{-5, 0}, Case{0, 0}, Case{10, 0}, Case{10.5f, 1}, Case{30, 2}, Case{30.5f, 3}}) {
        EXPECT_EQ(canvas.XPosToCurser(CQelString(u"abc"), c.x), c.cursor) << c.x;
    }

    // Drawing leaves one text record with the font and draws no primitive.
    canvas.Font()->setColor(CVector3(1, 0, 0));
    canvas.TextOutXY(4, 5, CQelString(u"hi"));
    ASSERT_EQ(canvas.journal().size(), 1u);
    const Record& text = canvas.journal()[0];
    EXPECT_EQ(text.kind, Record::Text);
    EXPECT_EQ(text.text, "hi");
    EXPECT_EQ(text.font, "FixedTest");
    EXPECT_EQ(text.fontSize, 20.0f);
    EXPECT_EQ(text.colour, CVector4(1, 0, 0, 1));
    EXPECT_EQ(text.points[0], CVector2(4, 5));
}

TEST(FixedTestFont, KnownOnlyWhileInstalledEvenRightAfterAFailedLookUp)
{
    CQelFontManager manager;
    // The cast tells the test font from a null or any other font the manager may answer for the
    // name.
    auto isTestFont = [&] { return dynamic_cast<FixedTestFont*>(manager.getFont(kFixedTestFontName)) != nullptr; };
    // This failed look-up comes first on purpose: a manager that remembered the miss would fail
    // the check after the install.
    EXPECT_FALSE(isTestFont());
    {
        FixedTestFontInstall install(&manager);
        EXPECT_TRUE(isTestFont());
    }
    EXPECT_FALSE(isTestFont());
    FixedTestFontInstall again(&manager);
    EXPECT_TRUE(isTestFont());
}
