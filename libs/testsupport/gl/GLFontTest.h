// A GL test that draws text through a font generator of its own.
#pragma once

#include "font/QelFont.h"
#include "gl/GLTestContext.h"

namespace testsupport {

// The fixture registers the generator the test names (fontGenerator) with
// the font manager after the GL context is up, and takes it out before the
// context goes, so no other test's text is drawn by it.
class GLFontTest : public GLTest {
protected:
    virtual CFontGenerator* fontGenerator() = 0;
    void SetUp() override
    {
        GLTest::SetUp();
        CQelFontManager::getInstance()->addGenerator(fontGenerator());
    }
    void TearDown() override
    {
        CQelFontManager::getInstance()->removeGenerator(fontGenerator());
        GLTest::TearDown();
    }
};

} // namespace testsupport
