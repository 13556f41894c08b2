// Help pages: the page source, the parse and resolve through the HTML
// services, and the picture and text placement, against the recording canvas
// and the recording HTML services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "canvas/DrawInfo.h"
#include "canvas/RecordingCanvas.h"
#include "core/RefPtr.h"
#include "desktop/DesktopHelpText.h"
#include "html/RecordingHtml.h"
#include "resource/BitmapReference.h"
#include "system/TempFolderTest.h"
#include "text/TextConvert.h"

namespace {

using testsupport::Record;

class DesktopHelpText : public testsupport::TempFolderTest {
protected:
    // A picture of w x h held by a bitmap reference.
    qel_refptr<CBitmapReference> picture(int w, int h)
    {
        qel_refptr<CQelBitmap> bitmap = canvas.CreateCBitmap();
        // A picture of 0 x 0 keeps its bitmap without a size, which is the case with no height in
        // the placement test.
        if (w > 0 && h > 0)
            bitmap->setSize(w, h, 4);
        return new CBitmapReference(nullptr, nullptr, bitmap.get());
    }

    testsupport::RecordingCanvas canvas;
    qel_refptr<testsupport::RecordingHtmlServices> html = new testsupport::RecordingHtmlServices();
};

TEST_F(DesktopHelpText, SourceIsTheTitleHeadingThenTheFileParsedAndResolvedOnce)
{
    putFile("page.html", "Hello");
    qel_refptr<CEDesktopHelpText> page = new CEDesktopHelpText(u"Moving", picture(64, 32).get(), path("page.html"),
                                                               html.get());
    const std::string source = "<font size=\"20\">Moving</font><br>Hello";
    EXPECT_EQ(toUtf8(page->getText()), source);
    // Parsed without resolver, resolved afterwards over a canvas creator with
    // an empty base path, then the renderer.
    EXPECT_EQ(html->log, (std::vector<std::string>{"parser null", "parse " + source, "resolver creator",
                                                   "resolve  resolver", "renderer"}));

    // A missing file leaves the heading alone.
    qel_refptr<CEDesktopHelpText> empty =
        new CEDesktopHelpText(u"T", picture(8, 8).get(), path("missing.html"), html.get());
    EXPECT_EQ(toUtf8(empty->getText()), "<font size=\"20\">T</font><br>");
}

TEST_F(DesktopHelpText, PictureIs192HighAndTextStartsTwentyBelowIt)
{
    putFile("page.html", "Hello");
    struct Case {
        int w, h;
        float alpha;
        bool drawn;
        float right, textTop; // of the picture; where the text starts
    };
    const float left = 30.0f, top = 50.0f, areaRight = 430.0f;
    // The scale is 192 divided by the picture's height. 64 x 32 grows by 6 to 384 wide, 100 x 400
    // shrinks by 0.48 to 48 wide. The text starts at top + 192 + 20 whatever the width is.
    const Case cases[] = {
        {64, 32, 0.75f, true, left + 384.0f, top + 212.0f},
        {100, 400, 1.0f, true, left + 48.0f, top + 212.0f},
        {64, 32, 0.0f, true, left + 384.0f, top + 212.0f}, // invisible but laid out all the same
        {0, 0, 0.5f, false, 0.0f, top},                    // no height: no picture, text at the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " alpha " << c.alpha);
        // Canvas and services are shared by all cases, so their recordings are emptied to hold one
        // page's paint only.
        canvas.clearJournal();
        html->renders.clear();
        // The reference is kept in a local variable because its bitmap is compared with the
        // recorded draw after painting.
        qel_refptr<CBitmapReference> icon = picture(c.w, c.h);
        qel_refptr<CEDesktopHelpText> page = new CEDesktopHelpText(u"T", icon.get(), path("page.html"), html.get());
        page->paint(&canvas, left, top, areaRight, c.alpha);

        const std::vector<Record> draws = canvas.journal().outer(Record::Stretch);
        if (c.drawn) {
            ASSERT_EQ(draws.size(), 1u);
            EXPECT_EQ(draws[0].bitmap, icon->getBitmap());
            EXPECT_EQ(draws[0].source.m_max, CVector2(float(c.w), float(c.h)));
            EXPECT_EQ(draws[0].destination.m_min, CVector2(left, top));
            EXPECT_FLOAT_EQ(draws[0].destination.m_max.x, c.right);
            EXPECT_FLOAT_EQ(draws[0].destination.m_max.y, top + 192.0f);
            const DrawInfo want = di_alpha_combine(c.alpha);
            EXPECT_EQ(draws[0].info.blendingmode, want.blendingmode);
            EXPECT_EQ(draws[0].info.alpha, want.alpha);
        } else {
            EXPECT_TRUE(draws.empty());
        }

        ASSERT_EQ(html->renders.size(), 1u);
        const testsupport::HtmlRenderCall& r = html->renders[0];
        EXPECT_TRUE(r.painting);
        EXPECT_EQ(r.canvas, &canvas);
        // The text takes the whole width of the area, 430 - 30 = 400, and does not depend on how
        // wide the picture came out.
        EXPECT_FLOAT_EQ(r.width, areaRight - left);
        CMatrix want;
        // Drawn pictures put the text at y = 50 + 212 = 262; without a picture both its height and
        // the gap drop out and the text starts at 50.
        want.Translation(left, c.textTop, 0.0f);
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(r.transform.m[i], want.m[i]) << i;
        // The alpha goes into both text colours, so text and picture fade together.
        EXPECT_EQ(r.colour, CVector4(1.0f, 1.0f, 1.0f, c.alpha));
        EXPECT_EQ(r.secondColour, CVector4(1.0f, 1.0f, 1.0f, c.alpha));
    }
}

TEST_F(DesktopHelpText, WithoutHtmlServicesOnlyThePictureIsDrawn)
{
    putFile("page.html", "Hello");
    // The picture's temporary reference ends with this statement, so the page has to hold its own
    // for the paint below to find the bitmap.
    qel_refptr<CEDesktopHelpText> page = new CEDesktopHelpText(u"T", picture(64, 32).get(), path("page.html"),
                                                               nullptr);
    // Without services no document is made, and paint has to leave out the text instead of using
    // the missing document.
    EXPECT_EQ(page->getDocument(), nullptr);
    page->paint(&canvas, 0, 0, 400, 1.0f);
    EXPECT_EQ(canvas.journal().outer(Record::Stretch).size(), 1u);
}

} // namespace
