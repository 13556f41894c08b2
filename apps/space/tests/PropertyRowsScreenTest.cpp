// The entity class editor's Properties form on a real OpenGL canvas with the
// game's skin: the edit text of a module's rows reads clearly against the
// field it is written on, over a whole line's height (the rows are lower
// than the grey button's corners, which once cut their text to a row or
// two of grey specks).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "control/Edit.h"
#include "desktop/Desktop.h"
#include "engine-gui/EngineGUI.h"
#include "font/DejaVuFolder.h"
#include "font/NamedFaceGenerator.h"
#include "font/QelFont.h"
#include "form/Form.h"
#include "game/GameEditor.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "io/FileSystem.h"
#include "io/FolderMountScope.h"
#include "store/Descriptions.h"
#include "store/Instances.h"
#include "text/TextConvert.h"
#include "window/Window.h"

#ifdef ORB_GAME_DIR
namespace {

using Pixel = std::array<int, 3>;

// The relative luminance of an sRGB pixel, as the contrast ratio of the
// web's accessibility guidelines uses it.
double luminance(const Pixel& p)
{
    auto linear = [](int v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
}
double contrast(const Pixel& a, const Pixel& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr const char16_t* kSansName = u"PropertyRowsSans";

class GLPropertyRows : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        testsupport::GLTest::SetUp();
        folder = fromUtf8(ORB_GAME_DIR);
        mounted = CFileSystem::getInstance()->addArchive(folder, CQelString(u"filesystem")) != nullptr;
        ASSERT_TRUE(mounted);
        canvas = testsupport::makeGLTestCanvas();
        canvas->setDrawMode(3);
        CQelFontManager::getInstance()->addGenerator(generator.get());
        canvas->Font()->setName(CQelString(kSansName));
        desktop = new CEDesktop(canvas.get());
        desktop->setWidth(canvas->getWidth());
        desktop->setHeight(canvas->getHeight());
    }
    void TearDown() override
    {
        properties = nullptr;
        desktop = nullptr;
        if (canvas)
            canvas->setDrawMode(0);
        canvas = nullptr;
        CQelFontManager::getInstance()->removeGenerator(generator.get());
        if (mounted)
            CFileSystem::getInstance()->removeArchive(folder);
        testsupport::GLTest::TearDown();
    }
    void frame()
    {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.3f, 0.5f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        desktop->paint(0.1);
        canvas->flushBatch();
        glFinish();
    }
    static Pixel pixelAt(int x, int y) { return testsupport::readWindowPixel(x, y); }
    // Every edit control below the window.
    static void edits(CEBaseWindow* window, std::vector<CEEdit*>& out)
    {
        for (int i = 0; i < window->getChildCount(); ++i) {
            CEBaseWindow* child = window->getChild(i);
            if (auto* edit = dynamic_cast<CEEdit*>(child))
                out.push_back(edit);
            edits(child, out);
        }
    }

    testsupport::FolderMountScope dejavu{testsupport::kDejaVuFolder};
    qel_refptr<testsupport::NamedFaceGenerator> generator =
        new testsupport::NamedFaceGenerator(kSansName, u"DejaVuSans.ttf");
    CQelString folder;
    bool mounted = false;
    qel_refptr<CGLCanvas> canvas;
    qel_refptr<CEDesktop> desktop;
    qel_refptr<QelEditor::CPropertyEditor> properties;
};

TEST_F(GLPropertyRows, EditTextStandsOutFromItsField)
{
    properties = new QelEditor::CPropertyEditor(desktop.get(), nullptr);
    properties->show();
    qel_refptr<QelGame::EntityModulDesc> d(new QelGame::EntityModulDesc());
    d->setName(CQelString(u"MMMMMMMMMMMMMMMMMMMMMMMM"));
    qel_refptr<QelGame::EntityModulInstance> module(new QelGame::EntityModulInstance(d.get()));
    properties->setObject(module.get());
    ASSERT_NE(properties->getBuilder(), nullptr);
    frame();
    frame();
    expectNoGLError("painting the Properties form");

    // Every field holds a text as typed (the module's own values may be
    // empty), written in broad letters.
    std::vector<CEEdit*> fields;
    edits(properties->getForm(), fields);
    ASSERT_FALSE(fields.empty()) << "the module has no edit rows";
    for (CEEdit* edit : fields)
        edit->setCaption(CQelString(u"MWMWMWMWMWMW"));
    frame();
    int checked = 0;
    for (CEEdit* edit : fields) {
        if (!edit->isVisible() || edit->getCaption().isEmpty())
            continue;
        const CIVector2 origin = edit->getParent()->getAbsolutePosition();
        const CIntRect w = edit->getWindowRect();
        const CIntRect r(origin.x + w.m_min.x, origin.y + w.m_min.y, origin.x + w.m_max.x, origin.y + w.m_max.y);
        if (r.width() < 40 || r.height() < 8 || r.m_max.y >= testsupport::kGLTestHeight)
            continue;
        // The field's own colour is its most common one; the text is the
        // pixel that differs most from it.
        std::vector<Pixel> pixels;
        for (int y = r.m_min.y + 2; y < r.m_max.y - 2; ++y)
            for (int x = r.m_min.x + 4; x < std::min(r.m_min.x + 80, r.m_max.x - 4); ++x)
                pixels.push_back(pixelAt(x, y));
        ASSERT_FALSE(pixels.empty());
        std::vector<Pixel> sorted = pixels;
        std::sort(sorted.begin(), sorted.end(), [](const Pixel& a, const Pixel& b) { return luminance(a) < luminance(b); });
        const Pixel field = sorted[sorted.size() / 2];
        // The text: pixels of a contrast of at least 4.5 to the field,
        // over the height of a line (capitals 8 points high), not a few
        // rows left of it by a clip.
        double best = 1.0;
        int textRows = 0;
        const int columns = std::min(r.m_min.x + 80, r.m_max.x - 4) - (r.m_min.x + 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            best = std::max(best, contrast(pixels[i], field));
            if (i % size_t(columns) == 0)
                textRows += [&] {
                    for (size_t j = i; j < i + size_t(columns); ++j)
                        if (contrast(pixels[j], field) >= 4.5)
                            return 1;
                    return 0;
                }();
        }
        EXPECT_GE(best, 4.5) << "the text at " << r.m_min.x << "," << r.m_min.y << " on " << field[0] << ","
                             << field[1] << "," << field[2];
        EXPECT_GE(textRows, 6) << "the text at " << r.m_min.x << "," << r.m_min.y << " is cut to " << textRows
                               << " rows";
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no edit row with text was on screen";
    properties->setObject(nullptr);
}

} // namespace
#endif
