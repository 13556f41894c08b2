// A black form on a real OpenGL canvas: a button, a toggle check box, a list
// and a notebook whose pages are flat colours, over a white screen. The form
// fades in, and while the notebook slides from one page to another the
// pages stay inside the notebook's client window: the form's background just
// left and right of it keeps its colour.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "control/Button.h"
#include "control/CheckBox.h"
#include "control/ListBox.h"
#include "control/Notebook.h"
#include "font/DejaVuFolder.h"
#include "font/QelFont.h"
#include "desktop/Desktop.h"
#include "form/Form.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "io/FolderMountScope.h"
#include "painter/BlackListPainters.h"
#include "painter/BlackPainters.h"
#include "../support/SkinFixture.h"
#include "window/Window.h"

namespace {

using Pixel = std::array<int, 3>;

// Fills its paint box with one colour on the paint event.
class Fill : public CQelOB {
public:
    explicit Fill(const CVector3& colour) : m_colour(colour) {}
    int receiveEvent(CQelOB* sender, int type, int, CQelOB* object, bool*) override
    {
        auto* canvas = dynamic_cast<CQelCanvas*>(object);
        auto* window = dynamic_cast<CEBaseWindow*>(sender);
        if (type != GuiEventPaint || !canvas || !window)
            return 0;
        canvas->Brush()->setColor(m_colour);
        canvas->Brush()->setAlpha(1.0f);
        canvas->RectangleFill(0.0f, 0.0f, static_cast<float>(window->width()), static_cast<float>(window->height()),
                              di_normal());
        return 0;
    }

private:
    CVector3 m_colour;
};

Pixel pixelAt(int x, int y) { return testsupport::readWindowPixel(x, y); }

bool near(const Pixel& a, const Pixel& b, int tolerance = 3)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

class GLBlackForm : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        testsupport::GLTest::SetUp();
        ASSERT_TRUE(mount.mounted());
        canvas = testsupport::makeGLTestCanvas();
        canvas->setDrawMode(4);
        desktop = new CEDesktop(canvas.get());
        // Mode 0, d = 0.2, background alpha 0.8, no sounds.
        form = new CEForm(desktop.get(), nullptr, new CEBlackFormPainter(0, 0.2, 0.8f, CQelString(), CQelString()));
        form->setCaptionBar(false);
        form->setBounds(CIntRect(100, 100, 700, 600));
        const CVector3 white(1, 1, 1);
        auto* button = new CEButton(desktop.get(), form, new CEBlackButtonPainter(white, CQelString(), CQelString(), 0));
        button->setBounds(CIntRect(20, 20, 120, 44));
        auto* box = new CECheckBox(desktop.get(), form, new CEBlackCheckBoxPainter(0, white, CQelString(), CQelString()));
        box->setStyle(2);
        box->setBounds(CIntRect(140, 20, 240, 44));
        auto* list = new CEListBox(desktop.get(), form, new CEBlackListBoxPainter(white, CQelString()));
        list->setBounds(CIntRect(260, 20, 460, 120));
        list->addItem(CQelString(u"one"));
        list->addItem(CQelString(u"two"));
        // The notebook's client window: (58, 200 + tab height + 4)-(400, 450)
        // in the form, (158, ...)-(500, 550) on screen.
        book = new CENotebook(desktop.get(), form,
                              new CEBlackNotebookPainter(desktop.get(), CVector3(1, 0, 0), CVector3(1, 0, 0),
                                                         CQelString(), CQelString()));
        book->setBounds(CIntRect(50, 200, 400, 450));
        const CVector3 colours[] = {CVector3(1, 0, 0), CVector3(0, 1, 0), CVector3(0, 0, 1)};
        for (int i = 0; i < 3; ++i) {
            fills[i] = std::make_unique<Fill>(colours[i]);
            book->addPage(CQelString(u"page"));
            auto* page = new CEPaintBox(desktop.get(), book);
            page->setBounds(CIntRect(0, 0, 342, 200));
            page->keyHandler = fills[i].get();
        }
        form->show(false);
    }
    void TearDown() override
    {
        desktop = nullptr;
        canvas = nullptr;
        testsupport::GLTest::TearDown();
    }
    void frame(double dt)
    {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        desktop->paint(dt);
        canvas->flushBatch();
    }

    guitest::FolderMount mount{guitest::testSkinFolder()};
    qel_refptr<CGLCanvas> canvas;
    qel_refptr<CEDesktop> desktop;
    std::unique_ptr<Fill> fills[3];
    CEForm* form = nullptr;
    CENotebook* book = nullptr;
};

TEST_F(GLBlackForm, FadesInAndKeepsSlidingPagesInsideTheNotebook)
{
    // A point of the form's background away from every control.
    const int bx = 650, by = 580;
    frame(0.1); // background 0.5 x 0.8
    const Pixel half = pixelAt(bx, by);
    EXPECT_TRUE(near(half, Pixel{153, 153, 153})) << half[0];
    EXPECT_TRUE(near(pixelAt(300, 450), half)) << "no page before the content rises";
    frame(0.5);
    const Pixel full = pixelAt(bx, by);
    EXPECT_TRUE(near(full, Pixel{51, 51, 51})) << full[0];

    CIntRect client;
    book->getPainter()->getClientRect(book, client);
    const int top = 100 + client.m_min.y, bottom = 100 + client.m_max.y;
    const int left = 100 + client.m_min.x, right = 100 + client.m_max.x;
    const int y = (top + bottom) / 2;
    EXPECT_EQ(pixelAt(left + 5, y), (Pixel{255, 0, 0})) << "page 0 fills the client window";

    book->setActivePage(2);
    frame(0.01); // the slide starts
    frame(0.15); // half way
    const int w = right - left;
    EXPECT_EQ(pixelAt(left + w / 4, y), (Pixel{255, 0, 0})) << "page 0 leaving to the left";
    EXPECT_EQ(pixelAt(left + 3 * w / 4, y), (Pixel{0, 0, 255})) << "page 2 entering from the right";
    // Just outside the client window on both sides: the form's background.
    EXPECT_TRUE(near(pixelAt(left - 2, y), full)) << pixelAt(left - 2, y)[0] << " " << pixelAt(left - 2, y)[1];
    EXPECT_TRUE(near(pixelAt(right + 2, y), full)) << pixelAt(right + 2, y)[2];
    EXPECT_TRUE(near(pixelAt(left - 30, y), full));
    EXPECT_TRUE(near(pixelAt(right + 30, y), full));

    frame(0.2);
    EXPECT_EQ(pixelAt(left + 5, y), (Pixel{0, 0, 255}));
    EXPECT_TRUE(near(pixelAt(right + 2, y), full));
}

// A check box lower than the grey button's corners (the world form's
// "Peaceful", 21 high) shows its whole caption: the rows lit by the caption
// reach from the letters' tops to the baseline, not only its upper half.
TEST_F(GLBlackForm, ALowCheckBoxShowsItsWholeCaption)
{
    testsupport::FolderMountScope dejavu{testsupport::kDejaVuFolder};
    ASSERT_TRUE(dejavu.mounted());
    canvas->Font()->setName(CQelString(u"DejaVuSans.ttf"));
    canvas->Font()->setSize(12.0f);
    const float line = canvas->TextHeight(CQelString(u"Peaceful"));
    auto* peaceful =
        new CECheckBox(desktop.get(), form, new CEBlackCheckBoxPainter(0, CVector3(1, 1, 1), CQelString(), CQelString()));
    peaceful->setCaption(CQelString(u"Peaceful"));
    peaceful->setBounds(CIntRect(480, 300, 580, 321));
    frame(1.0);
    frame(1.0);
    // Right of the box's cell, on screen (the form is at 100, 100).
    int top = -1, bottom = -1;
    for (int y = 395; y < 430; ++y)
        for (int x = 600; x < 690; ++x) {
            const Pixel p = pixelAt(x, y);
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
    ASSERT_GE(top, 0) << "no caption";
    EXPECT_GE(bottom - top + 1, static_cast<int>(0.6f * line))
        << "the caption shows rows " << top << ".." << bottom << " of a line of " << line;
    EXPECT_GE(top, 400);
    EXPECT_LE(bottom, 421);
}

} // namespace

