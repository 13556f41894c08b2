// The standard form and panel painters on the recording canvas with the
// test skin and the test font (caption bar 8 + 2 x 8 = 24 high).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas/DrawInfo.h"
#include "desktop/Desktop.h"
#include "form/Form.h"
#include "form/Menu.h"
#include "painter/StdPainters.h"
#include "support/GuiEventLog.h"
#include "support/SkinFixture.h"
#include "window/Window.h"

namespace {

using testsupport::Record;

class StdFormPainter : public guitest::SkinnedDesktop {
protected:
    void SetUp() override
    {
        SkinnedDesktop::SetUp();
        painter = new CEStdFormPainter();
        form = new CEForm(desktop.get(), nullptr, painter);
        form->setBounds(CIntRect(100, 100, 400, 300));
        form->eventReceiver = &changes;
        form->setCaption(CQelString(u"Title"));
        panel = new CEPanel(desktop.get(), form, new CEStdPanelPainter());
        panel->setBounds(CIntRect(10, 20, 110, 80));
        panel->setBorder(3);
        leaf = new CEPanel(desktop.get(), panel, new CEStdPanelPainter());
        form->show(false);
    }
    std::vector<Record> windows() const
    {
        std::vector<Record> out;
        for (const Record& r : canvas.journal().outer())
            if (r.kind == Record::PushWindow || r.kind == Record::PopWindow)
                out.push_back(r);
        return out;
    }

    CEStdFormPainter* painter = nullptr;
    CEForm* form = nullptr;
    CEPanel* panel = nullptr;
    CEPanel* leaf = nullptr;
    guitest::GuiEventLog changes;
};

TEST_F(StdFormPainter, FramesCaptionAndChildrenInTheClientArea)
{
    desktop->paint(0.0);
    // The body in the silver skin, the caption strip in the blue one, both
    // blended; then the caption half a corner down.
    const std::vector<Record> silver = canvas.journal().withBitmap(skin->silverButton.normal.get());
    ASSERT_EQ(silver.size(), 9u);
    EXPECT_EQ(silver[0].destination, CRect(100, 100, 105, 105));
    EXPECT_EQ(silver[8].destination, CRect(105, 105, 395, 295));
    EXPECT_EQ(silver[0].info.blendingmode, di_alpha_combine().blendingmode);
    const std::vector<Record> blue = canvas.journal().withBitmap(skin->blueButton.normal.get());
    ASSERT_EQ(blue.size(), 9u);
    EXPECT_EQ(blue[3].destination, CRect(395, 119, 400, 124)); // bottom-right corner of (100, 100, 400, 124)
    const std::vector<Record> texts = canvas.journal().outer(Record::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Title");
    EXPECT_EQ(texts[0].points[0], CVector2(106, 108));
    EXPECT_EQ(texts[0].fontSize, 8.0f);

    // The client area below the caption inside the side and bottom frames,
    // then each panel's inner rectangle in its parent's coordinates.
    const std::vector<Record> w = windows();
    ASSERT_EQ(w.size(), 6u);
    EXPECT_EQ(w[0].destination, CRect(105, 124, 395, 295));
    EXPECT_EQ(w[1].destination, CRect(13, 23, 107, 77));
    EXPECT_EQ(w[2].destination, CRect(0, 0, 100, 100));
    EXPECT_EQ(w[5].kind, Record::PopWindow);
    EXPECT_EQ(form->getInnerRect(), CIntRect(105, 124, 395, 295));

    // A menu adds its line under the caption.
    std::unique_ptr<CEMenu> menu(new CEMenu(desktop.get(), form));
    form->setMenu(menu.get());
    canvas.clearJournal();
    desktop->paint(0.0);
    EXPECT_EQ(windows()[0].destination, CRect(105, 148, 395, 295));
    form->setMenu(nullptr);

    // Without the caption bar: no frame, no caption, the whole rectangle.
    form->setCaptionBar(false);
    canvas.clearJournal();
    desktop->paint(0.0);
    EXPECT_TRUE(canvas.journal().withBitmap(skin->silverButton.normal.get()).empty());
    EXPECT_TRUE(canvas.journal().outer(Record::Text).empty());
    EXPECT_EQ(windows()[0].destination, CRect(100, 100, 400, 300));
}

TEST_F(StdFormPainter, CaptionHeightIsMeasuredAtTheFirstPaint)
{
    EXPECT_EQ(painter->getCaptionHeight(), 10);
    EXPECT_EQ(form->getInnerRect(), CIntRect(105, 110, 395, 295));
    desktop->paint(0.0);
    EXPECT_EQ(painter->getCaptionHeight(), 24);
    EXPECT_EQ(changes.count(GuiEventChanged), 1);
    desktop->paint(0.0);
    desktop->paint(0.0);
    EXPECT_EQ(changes.count(GuiEventChanged), 1);
    // Without the caption bar the client area moves up: one more notice.
    form->setCaptionBar(false);
    desktop->paint(0.0);
    EXPECT_EQ(painter->getCaptionHeight(), 0);
    EXPECT_EQ(changes.count(GuiEventChanged), 2);
}

TEST_F(StdFormPainter, InvisibleFormPaintsNothingNotEvenItsChildren)
{
    form->hide();
    desktop->paint(0.0);
    EXPECT_TRUE(canvas.journal().empty());
    EXPECT_EQ(painter->getCaptionHeight(), 10); // not measured either
}

TEST_F(StdFormPainter, FrameHitsOfCornersAndCaption)
{
    // Corner grips 16 x 16, the caption bitmap 24 high, on (100, 100, 400, 300).
    struct Case {
        int x, y, code;
    } cases[] = {
        {100, 100, 2}, {115, 115, 2}, {116, 100, 1}, {399, 100, 3}, {384, 115, 3}, {250, 100, 1},
        {250, 123, 1}, {250, 124, 0}, {100, 299, 4}, {399, 299, 5}, {384, 284, 5}, {383, 283, 0},
        {400, 100, 0}, {99, 100, 0},  {250, 200, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(painter->hitTestFrame(form, CIVector2(c.x, c.y)), c.code) << c.x << "," << c.y;
    // The caption-bar flag does not change the test.
    form->setCaptionBar(false);
    EXPECT_EQ(painter->hitTestFrame(form, CIVector2(250, 110)), 1);
}

} // namespace
