// A glyph source of fixed, documented metrics for tests that measure or lay
// out text, registered under the name "FixedTest" through a font generator
// of the process-wide font manager while a FixedTestFontInstall lives.
//
// Metrics for a font of size s (TFontStyle::size; style and matrix ignored):
// every UTF-16 unit but the line feed advances s / 2, the line feed nothing;
// the width of a text is the sum of its advances; the line height and the
// height of any text are s; the cursor position under x is the first
// character at whose end the advances reach x (0 for x <= 0), else the
// length. It draws nothing: on the recording canvas the text shows as a Text
// record (with the font's name, size and colour), on screen it leaves the
// pixels alone.
//
//   class MyTest : public ::testing::Test {
//       testsupport::FixedTestFontInstall font; // installed for each test
//   };
//   canvas.Font()->setName(testsupport::kFixedTestFontName);
//   canvas.Font()->setSize(20);
//   EXPECT_EQ(canvas.TextWidth(u"abc"), 30.0f);
#pragma once

#include "core/RefPtr.h"
#include "font/QelFont.h"

namespace testsupport {

inline constexpr const char16_t* kFixedTestFontName = u"FixedTest";

class FixedTestFont : public CBaseFont {
public:
    FixedTestFont() : CBaseFont(CQelString(kFixedTestFontName)) {}

    static float advance(float size) { return size * 0.5f; }

    void drawText(CQelCanvas*, const TFontStyle&, float, float, const char16_t*, int) override {}
    float textWidth(CQelCanvas* canvas, const TFontStyle& style, const char16_t* text, int count) override;
    float textHeight(CQelCanvas*, const TFontStyle& style, const char16_t*, int) override { return style.size; }
    float lineHeight(CQelCanvas*, const TFontStyle& style) override { return style.size; }
    int xPosToCursor(CQelCanvas* canvas, const TFontStyle& style, const CQelString& text, float x) override;
};

// Answers "FixedTest" with a new FixedTestFont.
class FixedTestFontGenerator : public CFontGenerator {
public:
    CBaseFont* createFont(const CQelString& name) override;
};

// Adds the generator to the font manager (the process-wide one unless
// another is given) and removes it again at the end, so the name is known
// only while the object lives and no suite leaks it to the next.
class FixedTestFontInstall {
public:
    explicit FixedTestFontInstall(CQelFontManager* manager = CQelFontManager::getInstance());
    ~FixedTestFontInstall();
    FixedTestFontInstall(const FixedTestFontInstall&) = delete;
    FixedTestFontInstall& operator=(const FixedTestFontInstall&) = delete;

private:
    CQelFontManager* m_manager;
    qel_refptr<FixedTestFontGenerator> m_generator;
};

} // namespace testsupport
