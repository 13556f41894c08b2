// The curve editor on a real OpenGL canvas through the host: the property
// panel of an animation source, built with its undo document, shows the keys
// and takes a drag of one as one undo step. Pixels are read back.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "../support/SkinFixture.h"
#include "animation/AniPoint.h"
#include "animation/AnimationData.h"
#include "animation/ValueGenerators.h"
#include "core/LogCapture.h"
#include "curve-editor/AnimationGraphicModel.h"
#include "curve-editor/CurveEditor.h"
#include "desktop/Desktop.h"
#include "engine-gui/EngineGUI.h"
#include "form/Form.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "graphic-editor/GraphicEditorDesc.h"
#include "graphic-editor/GraphicEditorHost.h"
#include "graphic-editor/ViewRegistry.h"
#include "painter/StdPainters.h"
#include "platform/HeadlessPlatform.h"
#include "undo/UndoControl.h"

namespace {

using Pixel = std::array<int, 3>;
const Pixel kRed{255, 0, 0}, kWhite{255, 255, 255}, kBlue{0, 0, 255};

// OpenGL counts window rows from the bottom and the GUI counts them from the top, so y is flipped:
// GUI row 0 is read at kGLTestHeight - 1. Alpha is dropped. The buffer starts as zeros, so a read
// that GL rejects gives black, which matches none of the colours above.
Pixel pixelAt(CIVector2 p)
{
    uint8_t c[4] = {};
    glReadPixels(p.x, testsupport::kGLTestHeight - 1 - p.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, c);
    return {c[0], c[1], c[2]};
}

// T has to be the value type of the animation: the cast to CAniValuePoint<T> gives null for
// another type and is dereferenced at once. This is why the callers write 1.0f and not 1.0 for a
// float source.
template <class T>
CAniPoint* addKey(CAnimationClass* value, double time, const T& v)
{
    CAnimationDataPoints* keys = qel_curve::keyList(value->getCurrentAnimation());
    qel_refptr<CAniPoint> p = value->createPoint();
    p->Time = time;
    dynamic_cast<CAniValuePoint<T>*>(p.get())->Value = v;
    // Time and value are set before the point joins the key list. The local reference ends on
    // return, so the raw pointer handed back is good only while the list holds the point, that is,
    // while the test keeps its source.
    keys->addPoint(p.get());
    return p.get();
}

template <class Source>
qel_refptr<Source> sourceWithoutKeys()
{
    qel_refptr<Source> source = new Source();
    // Keys that a new source may bring along are removed, so the keys a test adds are the only
    // ones painted and dragged.
    qel_curve::keyList(source->getAnimatedValue()->getCurrentAnimation())->clearPoints();
    return source;
}

class GLCurveEditor : public testsupport::GLTest {
protected:
    // The base comes first because the canvas needs the GL context. A failed mount leaves SetUp
    // early with canvas, desktop and form still null; gtest then skips the test body but still
    // runs TearDown, which has to cope with that.
    void SetUp() override
    {
        testsupport::GLTest::SetUp();
        ASSERT_TRUE(mount.mounted());
        installCurveEditors();
        canvas = testsupport::makeGLTestCanvas();
        canvas->setDrawMode(4);
        desktop = new CEDesktop(canvas.get());
        desktop->setComputer(&platform);
        form = new CEForm(desktop.get(), nullptr, new CEStdFormPainter());
        form->setCaptionBar(false);
        form->setBounds(CIntRect(0, 0, 960, 720));
        form->show(false);
    }
    // The releases run from the inside out: the panel, whose windows sit in the form, then the
    // views, the desktop, the canvas it paints on, and the GL context last. Left to the member
    // destructors, the canvas would be released only after the base TearDown.
    void TearDown() override
    {
        panel = nullptr;
        QelGraphicViewController::getInstance()->shutdown();
        desktop = nullptr;
        canvas = nullptr;
        testsupport::GLTest::TearDown();
    }

    // The panel of the object, built with the document; the editor window.
    CEGraphicEditorWindow* showPanel(CQelOB* object)
    {
        // The builder is kept in the fixture so that the returned window stays usable after this
        // call. A second call replaces the panel and with it the earlier window.
        panel = buildObjectPanel(form, object, document.get());
        panel->setBounds(0, 0, 600, 500);
        CEngineGUIElement* root = panel->getRootElement();
        // The first graphic editor among the root's direct children wins. A missing root and a
        // panel without an editor both end in null, which the tests check before they use the
        // window.
        for (int i = 0; root && i < root->getChildCount(); ++i)
            if (auto* editor = dynamic_cast<CEngineGUIGraphicEditor*>(root->getChild(i)))
                return editor->getEditorWindow();
        return nullptr;
    }
    void paint()
    {
        // glClear respects the scissor rectangle, so a scissor left on by an earlier paint would
        // keep old pixels outside it. Clearing to black makes an unpainted spot differ from the
        // white background the tests expect.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        desktop->paint(0.0);
        // The canvas collects draws in batches; the last batch has to reach GL before glReadPixels
        // looks at the result.
        canvas->flushBatch();
    }
    // A key's pixel on the screen: zoom 32, offset 0 inside the window.
    static CIVector2 keyPixel(CEGraphicEditorWindow* window, float time, float value)
    {
        return window->toGlobal(CIVector2(static_cast<int>(time * 32), static_cast<int>(value * 32)));
    }

    guitest::FolderMount mount{guitest::testSkinFolder()};
    CHeadlessComputer platform;
    qel_refptr<CGLCanvas> canvas;
    qel_refptr<CEDesktop> desktop;
    CEForm* form = nullptr;
    qel_refptr<CUndoDocument> document = new CUndoDocument();
    qel_refptr<CEngineGUIBuilder> panel;
};

TEST_F(GLCurveEditor, ThreeKeysPaintBoxesAtTheirPixelsRedWhenSelected)
{
    auto source = sourceWithoutKeys<CAnimationSource_float>();
    CAnimationClass* value = source->getAnimatedValue();
    CAniPoint* first = addKey(value, 1.0, 1.0f);
    addKey(value, 2.0, 2.0f);
    addKey(value, 3.0, 1.5f);
    CEGraphicEditorWindow* window = showPanel(source.get());
    ASSERT_NE(window, nullptr);
    // The selection is made through the editor's model, without mouse input, so the red of the
    // first key and the white of the other two come from painting alone.
    window->getDescription()->getModel()->getSelection()->select(first, true);
    paint();
    expectNoGLError("paint");
    EXPECT_EQ(pixelAt(keyPixel(window, 1.0f, 1.0f)), kRed);
    EXPECT_EQ(pixelAt(keyPixel(window, 2.0f, 2.0f)), kWhite);
    EXPECT_EQ(pixelAt(keyPixel(window, 3.0f, 1.5f)), kWhite);
    // The boxes are 6 pixels wide: black outline, then background.
    const CIVector2 k = keyPixel(window, 2.0f, 2.0f);
    // The box is 6 pixels wide: along the key's row two outline columns
    // 6 apart, white between and around them.
    std::vector<int> outline;
    // Thirteen columns around the key are scanned and the ones that are not white are noted. With
    // the checks below only the pairs (-3, 3) and (-4, 2) pass, which leaves one pixel of play for
    // rounding the box's centre.
    for (int dx = -6; dx <= 6; ++dx)
        if (pixelAt(CIVector2(k.x + dx, k.y)) != kWhite)
            outline.push_back(dx);
    // A fatal check, because the next lines index both entries.
    ASSERT_EQ(outline.size(), 2u);
    EXPECT_EQ(outline[1] - outline[0], 6);
    EXPECT_LE(outline[0], -3);
    EXPECT_GE(outline[1], 2);
    EXPECT_EQ(pixelAt(CIVector2(k.x + 6, k.y - 6)), kWhite);
}

TEST_F(GLCurveEditor, StepCurvesShowTheBlueGuideAtRowOne)
{
    // The source has no keys at all, so the guide has to come from the kind of the curve and not
    // from its points. Row 4 being white limits how thick the line may be.
    auto source = sourceWithoutKeys<CAnimationSource_bool>();
    CEGraphicEditorWindow* window = showPanel(source.get());
    ASSERT_NE(window, nullptr);
    paint();
    EXPECT_EQ(pixelAt(window->toGlobal(CIVector2(100, 1))), kBlue);
    EXPECT_EQ(pixelAt(window->toGlobal(CIVector2(100, 4))), kWhite);
}

TEST_F(GLCurveEditor, ASelectedColourKeyPaintsBothBarsRed)
{
    auto source = sourceWithoutKeys<CAnimationSource_CVector4>();
    CAnimationClass* value = source->getAnimatedValue();
    // At 32 pixels per time unit the selected key at time 2 lies at x = 64 and the plain one at
    // time 4 at x = 128. Both have the same colour, so only the selection can make them look
    // different.
    CAniPoint* key = addKey(value, 2.0, CVector4(0, 1, 0, 0.5f));
    addKey(value, 4.0, CVector4(0, 1, 0, 0.5f));
    CEGraphicEditorWindow* window = showPanel(source.get());
    ASSERT_NE(window, nullptr);
    window->getDescription()->getModel()->getSelection()->select(key, true);
    paint();
    const int h = window->height();
    EXPECT_EQ(pixelAt(window->toGlobal(CIVector2(64, h / 2))), kRed);
    EXPECT_EQ(pixelAt(window->toGlobal(CIVector2(64, h - 4))), kRed);
    // The middle of the window shows the colour without its alpha: green stays at 255 although
    // alpha is 0.5. The strip near the bottom shows the alpha as grey, 0.5 * 255 = 127.5, and the
    // tolerance accepts rounding either way.
    EXPECT_EQ(pixelAt(window->toGlobal(CIVector2(128, h / 2))), (Pixel{0, 255, 0}));
    const Pixel alpha = pixelAt(window->toGlobal(CIVector2(128, h - 4))); // grey of alpha 0.5
    for (int c : alpha)
        EXPECT_NEAR(c, 128, 1);
}

TEST_F(GLCurveEditor, DraggingAKeyWithTheDefaultToolMovesItAsOneUndoStep)
{
    auto source = sourceWithoutKeys<CAnimationSource_float>();
    CAnimationClass* value = source->getAnimatedValue();
    addKey(value, 1.0, 1.0f);
    CAniPoint* last = addKey(value, 2.0, 1.0f);
    CEGraphicEditorWindow* window = showPanel(source.get());
    ASSERT_NE(window, nullptr);
    paint();
    // Read after the panel is built and painted, so that only steps made by the drag are counted.
    const int before = document->getUndoCount();
    // In window coordinates the drag goes from (64, 32) to (96, 80) with a stop halfway at (80,
    // 56). The stop matters: two moves between press and release must still end as a single undo
    // step.
    const CIVector2 from = keyPixel(window, 2.0f, 1.0f);
    const CIVector2 to = keyPixel(window, 3.0f, 2.5f);
    desktop->mouseDown(GuiButtonLeft, from.x, from.y);
    desktop->mouseMove(GuiButtonLeft, (from.x + to.x) / 2, (from.y + to.y) / 2);
    desktop->mouseMove(GuiButtonLeft, to.x, to.y);
    desktop->mouseUp(GuiButtonLeft, to.x, to.y);
    // Exact comparison is fine here: 96 / 32 = 3.0 and 80 / 32 = 2.5 have no rounding error in
    // binary.
    EXPECT_EQ(last->Time, 3.0);
    EXPECT_EQ(dynamic_cast<CAniValuePoint<float>*>(last)->Value, 2.5f);
    EXPECT_EQ(document->getUndoCount(), before + 1);
    paint();
    // Inside the box, clear of the handles' outline at the key itself.
    auto inside = [](CIVector2 p) { return CIVector2(p.x + 1, p.y + 1); };
    EXPECT_EQ(pixelAt(inside(to)), kRed); // moved and selected
    EXPECT_EQ(pixelAt(inside(from)), kWhite);
    // Undo has to restore the same key object, since the pointer taken before the drag is read
    // again. The key is also expected to be still selected, hence red at its old place.
    document->undo();
    EXPECT_EQ(last->Time, 2.0);
    paint();
    EXPECT_EQ(pixelAt(inside(from)), kRed);
}

} // namespace
