/*
 * Measures text by counting units instead of reading glyphs, and ties the generator that hands out
 * this font to the lifetime of an install object.
 */
#include "font/FixedTestFont.h"

namespace testsupport {

float FixedTestFont::textWidth(CQelCanvas*, const TFontStyle& style, const char16_t* text, int count)
{
    int units = 0;
    for (int i = 0; text && i < count; ++i)
        units += text[i] != u'\n';
    return static_cast<float>(units) * advance(style.size);
}

int FixedTestFont::xPosToCursor(CQelCanvas*, const TFontStyle& style, const CQelString& text, float x)
{
    const char16_t* chars = text.c_str();
    float sum = 0.0f;
    for (int i = 0; i < text.length(); ++i) {
        // At size 20 the sums run 10, 20, 30, so x = 15 returns index 1.
        if (chars[i] != u'\n')
            sum += advance(style.size);
        if (x <= sum)
            return i;
    }
    return text.length();
}

CBaseFont* FixedTestFontGenerator::createFont(const CQelString& name)
{
    return name == CQelString(kFixedTestFontName) ? new FixedTestFont() : nullptr;
}

FixedTestFontInstall::FixedTestFontInstall(CQelFontManager* manager)
    : m_manager(manager), m_generator(new FixedTestFontGenerator())
{
    if (m_manager)
        m_manager->addGenerator(m_generator.get());
}

FixedTestFontInstall::~FixedTestFontInstall()
{
    // Runs before m_generator drops its reference, so the generator is still alive while the
    // manager lets go of it.
    if (m_manager)
        m_manager->removeGenerator(m_generator.get());
}

} // namespace testsupport
