// The start screen's desktop painter on the recording canvas, driven by the
// desktop clock (CEDesktop::paint) with a seeded generator: cloud changes and
// cross-fades, the circling cloud window, the banner, the help-page panel and
// its timed page changes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "core/Random.h"
#include "desktop/BitmapDesktopPainter.h"
#include "desktop/DesktopHelpText.h"
#include "html/RecordingHtml.h"
#include "resource/BitmapReference.h"
#include "../support/SkinFixture.h"
#include "system/TempFolder.h"

namespace {

using testsupport::Record;

class BitmapDesktopPainter : public guitest::SkinnedDesktop {
protected:
    void SetUp() override
    {
        SkinnedDesktop::SetUp();
        // The seed is set before the painter exists, so every random number the painter draws,
        // even while it is constructed, comes from the same sequence.
        qelSrand(4711);
        painter = new CEBitmapDesktopPainter(desktop.get());
        desktop->painter = painter.get();
    }
    void TearDown() override
    {
        // The desktop lets go of the painter before the fixture drops its own reference, and both
        // happen while the base still has its desktop.
        desktop->painter = nullptr;
        painter = nullptr;
        SkinnedDesktop::TearDown();
    }

    // A width or height of zero leaves the bitmap without any size. The tests use this for banners
    // and clouds that cannot be drawn.
    qel_refptr<CBitmapReference> picture(int w, int h)
    {
        qel_refptr<CQelBitmap> bitmap = canvas.CreateCBitmap();
        if (w > 0 && h > 0)
            bitmap->setSize(w, h, 4);
        return new CBitmapReference(nullptr, nullptr, bitmap.get());
    }
    CBitmapReference* addCloud(int w, int h)
    {
        // The local reference ends on return; the raw pointer stays valid because the painter
        // holds the cloud. Tests use it only to find the cloud's draws.
        qel_refptr<CBitmapReference> cloud = picture(w, h);
        painter->addCloud(cloud.get());
        return cloud.get();
    }
    // Pages titled "P0", "P1", ... with a 64 x 32 picture.
    void addPages(int count)
    {
        // Numbering starts at 0 on each call, so a second call writes page0.html again and adds
        // another page titled "P0". The file is written before the page is added, so its text is
        // there when the page is made.
        for (int i = 0; i < count; ++i) {
            const std::string name = "page" + std::to_string(i) + ".html";
            testsupport::writeFile(std::filesystem::path(folder.path()) / name, "text");
            painter->addHelpPage(fromUtf8("P" + std::to_string(i)), picture(64, 32).get(), folder.wide(name),
                                 html.get());
        }
    }
    // One desktop frame at the current time, then the clock moves by dt;
    // the journal and the HTML renders hold that frame only.
    void frame(double dt)
    {
        // Both recordings are emptied before painting, not after, so a test can look at them until
        // it asks for the next frame.
        canvas.clearJournal();
        html->renders.clear();
        desktop->paint(dt);
    }
    std::vector<Record> drawsOf(const CBitmapReference* ref) const
    {
        // Draws are found by their bitmap, so two pictures made by separate picture() calls are
        // never mixed up. The cast is needed because getBitmap is not const.
        return canvas.journal().withBitmap(const_cast<CBitmapReference*>(ref)->getBitmap());
    }
    // The pages painted this frame: title index and alpha.
    std::vector<std::pair<int, float>> pagesShown() const
    {
        std::vector<std::pair<int, float>> shown;
        for (const testsupport::HtmlRenderCall& r : html->renders) {
            // The title follows the closing bracket of its font tag, so "...>P2</font>..." gives
            // page 2. One digit is read, which limits this to ten pages; a document without such a
            // title gives -1.
            const size_t at = r.document.find(">P");
            shown.emplace_back(at == std::string::npos ? -1 : r.document[at + 2] - '0', r.colour.w);
        }
        return shown;
    }

    testsupport::TempFolder folder;
    qel_refptr<testsupport::RecordingHtmlServices> html = new testsupport::RecordingHtmlServices();
    qel_refptr<CEBitmapDesktopPainter> painter;
};

TEST_F(BitmapDesktopPainter, CloudChangesComeThreeToFiveSecondsApart)
{
    for (int i = 0; i < 6; ++i)
        addCloud(64, 48);
    int changes = 0;
    double next = painter->getNextCloudChange();
    std::map<int, int> picked;
    for (int n = 0; n < 480; ++n) { // 60 s
        // The time is taken before the frame, because frame() moves the clock after painting. The
        // checks below need the time at which the painter decided.
        const double t = desktop->getTime();
        frame(0.125);
        // A change is recognised by the painter setting a new due time. The first check is strict:
        // a frame exactly at the due time must not change the cloud yet.
        if (painter->getNextCloudChange() != next) {
            EXPECT_GT(t, next) << "a change only once the time has passed";
            EXPECT_GE(painter->getNextCloudChange() - t, 3.0);
            EXPECT_LE(painter->getNextCloudChange() - t, 5.0);
            next = painter->getNextCloudChange();
            // A cloud picked for the first time starts at zero in the map, so the map's size at
            // the end is the number of different clouds chosen.
            ++picked[painter->getCloudControl()->getValue()];
            ++changes;
        }
    }
    EXPECT_GE(changes, 12);
    EXPECT_GE(picked.size(), 3u) << "random clouds";
}

TEST_F(BitmapDesktopPainter, OneCloudNeverCrossFadesAndItsWindowCirclesEveryTenPiSeconds)
{
    const CBitmapReference* cloud = addCloud(512, 384);
    for (int n = 0; n < 160; ++n) { // 20 s, several changes
        const double t = desktop->getTime();
        frame(0.125);
        const std::vector<Record> draws = drawsOf(cloud);
        // With one cloud every change can only lead from that cloud to itself. A fade would show
        // as a second draw or as an alpha below 1 in some frame.
        ASSERT_EQ(draws.size(), 1u) << "at " << t;
        EXPECT_EQ(draws[0].info.alpha, di_alpha_combine(1.0f).alpha);
        EXPECT_EQ(draws[0].info.blendingmode, di_alpha_combine(1.0f).blendingmode);
        // 960 x 720 is 4:3 like the cloud: the whole desktop.
        EXPECT_EQ(draws[0].destination, CRect(0, 0, 960, 720));
        // The window is 256 x 192, half of the cloud each way, which leaves 256 and 192 pixels of
        // travel. At t = 0 it starts at (256, 96). Dividing t by 5 gives a turn of 10 pi, about
        // 31.4 s, so the 20 s here cover nearly two thirds of the circle.
        const double x = 256.0 * (0.5 * std::cos(t / 5.0) + 0.5), y = 192.0 * (0.5 * std::sin(t / 5.0) + 0.5);
        EXPECT_NEAR(draws[0].source.m_min.x, x, 1e-3);
        EXPECT_NEAR(draws[0].source.m_min.y, y, 1e-3);
        EXPECT_NEAR(draws[0].source.m_max.x, x + 256.0, 1e-3);
        EXPECT_NEAR(draws[0].source.m_max.y, y + 192.0, 1e-3);
    }
}

TEST_F(BitmapDesktopPainter, StretchedCloudCoversTheDesktopAtAnyAspect)
{
    const CBitmapReference* cloud = addCloud(512, 384);
    struct Size {
        int w, h;
    };
    // One desktop with the cloud's shape, one wider and one taller. For 1280 x 720 the width
    // decides: the cloud becomes 1280 x 960 and reaches from y = -120 to 840. For 720 x 1280 the
    // height decides and the sides are cut off instead.
    for (const Size& s : {Size{800, 600}, Size{1280, 720}, Size{720, 1280}}) {
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
        desktop->setWidth(s.w);
        desktop->setHeight(s.h);
        frame(0.0);
        const std::vector<Record> draws = drawsOf(cloud);
        ASSERT_EQ(draws.size(), 1u);
        const CRect d = draws[0].destination;
        EXPECT_LE(d.m_min.x, 0.0f);
        EXPECT_LE(d.m_min.y, 0.0f);
        EXPECT_GE(d.m_max.x, float(s.w));
        EXPECT_GE(d.m_max.y, float(s.h));
        // Equal overhang on both sides makes the two edges add up to the desktop's size, for
        // example -120 + 840 = 720.
        EXPECT_FLOAT_EQ(d.m_min.x + d.m_max.x, float(s.w)) << "centred";
        EXPECT_FLOAT_EQ(d.m_min.y + d.m_max.y, float(s.h));
        // The 4:3 shape is tested by cross-multiplying: 1280 * 3 = 960 * 4. At least one side must
        // then start exactly at 0, or the cloud would be scaled up further than covering needs.
        EXPECT_FLOAT_EQ((d.m_max.x - d.m_min.x) * 3.0f, (d.m_max.y - d.m_min.y) * 4.0f) << "the cloud's shape";
        EXPECT_TRUE(d.m_min.x == 0.0f || d.m_min.y == 0.0f) << "no larger than needed";
    }
}

TEST_F(BitmapDesktopPainter, BannerIsEightyPercentOfTheCanvasWidthAtY100)
{
    // The banner is left out while the painter has no cloud at all, so this test needs one.
    addCloud(512, 384);
    struct Case {
        int w, h;
        bool drawn;
    };
    // On the 960 wide canvas the banner gets 768 pixels, centred from 96 to 864. Its height keeps
    // the shape, 768 * 50 / 200 = 192, so it ends at 292. The second case has no width to divide
    // by and replaces the first banner on the same painter.
    for (const Case& c : {Case{200, 50, true}, Case{0, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        qel_refptr<CBitmapReference> banner = picture(c.w, c.h);
        painter->setBanner(banner.get());
        frame(0.0);
        const std::vector<Record> draws = drawsOf(banner.get());
        if (!c.drawn) {
            EXPECT_TRUE(draws.empty()) << "a banner without size is left out";
            continue;
        }
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].source, CRect(0, 0, 200, 50));
        EXPECT_FLOAT_EQ(draws[0].destination.m_min.x, 96.0f);
        EXPECT_FLOAT_EQ(draws[0].destination.m_min.y, 100.0f);
        EXPECT_FLOAT_EQ(draws[0].destination.m_max.x, 864.0f);
        EXPECT_FLOAT_EQ(draws[0].destination.m_max.y, 292.0f);
        EXPECT_EQ(draws[0].info.blendingmode, di_alpha_combine().blendingmode);
    }
}

TEST_F(BitmapDesktopPainter, WithoutADrawableFirstCloudTheDesktopIsFilledBlack)
{
    qel_refptr<CBitmapReference> banner = picture(200, 50);
    painter->setBanner(banner.get());
    addPages(1);
    struct Case {
        const char* name;
        bool addEmptyCloud;
        bool restDrawn; // banner and pages
    };
    // The order of the cases matters, as they share one painter and a cloud once added stays. No
    // cloud at all gives only the black fill; a first cloud without size gives the black fill with
    // the banner and page on top.
    for (const Case& c : {Case{"no clouds", false, false}, Case{"a first cloud without size", true, true}}) {
        SCOPED_TRACE(c.name);
        if (c.addEmptyCloud)
            addCloud(0, 0);
        frame(0.0);
        const std::vector<Record> fills = canvas.journal().outer(Record::RectangleFill);
        // At least one fill and not exactly one: when the page is shown, its panel is a filled
        // rectangle too. The black one has to be the first, or it would cover the rest.
        ASSERT_GE(fills.size(), 1u);
        EXPECT_EQ(fills[0].destination, CRect(0, 0, 960, 720));
        EXPECT_EQ(fills[0].brush, CVector4(0, 0, 0, 1));
        // Scaling a picture by a size of zero would give infinite or undefined corners, so no
        // stretched draw may carry one.
        for (const Record& r : canvas.journal().outer(Record::Stretch))
            EXPECT_TRUE(std::isfinite(r.destination.m_max.x) && std::isfinite(r.destination.m_max.y));
        EXPECT_EQ(drawsOf(banner.get()).size(), c.restDrawn ? 1u : 0u);
        EXPECT_EQ(html->renders.size(), c.restDrawn ? 1u : 0u);
    }
}

TEST_F(BitmapDesktopPainter, PanelAndPageAreaSitAtTheRightEdge)
{
    addCloud(512, 384);
    addPages(1);
    frame(0.0);
    // The panel: half-white, 416 wide; then the brush is opaque again.
    std::vector<Record> fills = canvas.journal().outer(Record::RectangleFill);
    // Exactly one fill also shows that a drawable cloud replaces the black background.
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].destination, CRect(960 - 450, 240, 960 - 34, 720 - 48));
    EXPECT_EQ(fills[0].brush, CVector4(1, 1, 1, 0.5f));
    EXPECT_EQ(fills[0].info.blendingmode, di_normal().blendingmode);
    // The panel's half alpha must not stay behind in the canvas's brush or font, or later painting
    // would turn out half transparent.
    EXPECT_EQ(canvas.Brush()->getAlpha(), 1.0f);
    EXPECT_EQ(canvas.Font()->getAlpha(), 1.0f);
    // The page in (Wc - 434, 256) .. (Wc - 50, ...): its picture at the
    // corner, its text 384 wide under it.
    const CEDesktopHelpText* page = painter->getHelpPage(0);
    const std::vector<Record> icon = drawsOf(page->getIcon());
    ASSERT_EQ(icon.size(), 1u);
    EXPECT_EQ(icon[0].destination.m_min, CVector2(960 - 434, 256));
    ASSERT_EQ(html->renders.size(), 1u);
    EXPECT_EQ(html->renders[0].width, 384.0f);
    EXPECT_EQ(html->renders[0].colour, CVector4(1, 1, 1, 1));
    CMatrix at;
    // The text starts 212 below the picture's corner: 192 for the picture and 20 for the gap, so
    // at y = 468. Its width of 384 is the distance between the edges at 434 and 50 from the right.
    at.Translation(960 - 434, 256 + 212, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(html->renders[0].transform.m[i], at.m[i]) << i;
}

TEST_F(BitmapDesktopPainter, PagesChangeEverySevenAndAHalfSecondsWithAHalfSecondCrossFade)
{
    addCloud(512, 384);
    addPages(3);
    frame(0.125);
    // The first page is chosen by chance, so the test reads it and works out the later ones from
    // it. Pages then follow in order and wrap around after the last.
    const int start = painter->getHelpPageIndex();
    ASSERT_GE(start, 0);
    ASSERT_LT(start, 3);
    const int next = (start + 1) % 3;
    // Frames of 1/8 s: the clock is exact. The page is shown at the frames
    // of these times with these alphas.
    struct Expect {
        double time;
        int page;
        float alpha;
    };
    // The change needs more than 7.5 s, so it starts at the 7.625 frame. The old page fades out
    // until 8.125, the new one fades in until 8.625. The next change is due after 15.125 and
    // starts at 15.25, so at 15.5 that fade is a quarter done and the alpha is 0.5.
    const Expect expected[] = {
        {2.0, start, 1.0f},  {7.5, start, 1.0f},  // the change comes after 7.5 s
        {7.625, start, 1.0f},                    // starts here: the old page still whole
        {7.875, start, 0.5f}, {8.125, next, 0.0f}, {8.375, next, 0.5f}, {8.75, next, 1.0f},
        {15.125, next, 1.0f}, {15.5, next, 0.5f}, // the next change 7.5 s after 7.625
    };
    size_t i = 0;
    // The list must be in rising order and hold only multiples of 1/8 s. The loop moves on only
    // when the clock equals the listed time, so a time the clock steps over would never be reached
    // and the loop would not end.
    while (i < std::size(expected)) {
        const double t = desktop->getTime();
        frame(0.125);
        if (t != expected[i].time)
            continue;
        SCOPED_TRACE(testing::Message() << "at " << t);
        const std::vector<std::pair<int, float>> shown = pagesShown();
        // One page per frame, even during a change: the old page is gone before the new one
        // appears, and the two are never painted together.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].first, expected[i].page);
        EXPECT_NEAR(shown[0].second, expected[i].alpha, 1e-5);
        ++i;
    }
    EXPECT_EQ(painter->getHelpPageIndex(), (start + 2) % 3);
    EXPECT_EQ(painter->getLastPageChange(), 15.25);
}

TEST_F(BitmapDesktopPainter, AddingAPageDuringAFadeLeavesIndexAndFadeAlone)
{
    addCloud(512, 384);
    addPages(3);
    // The loop ends with the clock at 7.875, after the 7.75 frame was painted. The change began at
    // 7.625, so a fade is under way when the page is added.
    while (desktop->getTime() < 7.875)
        frame(0.125);
    const int index = painter->getHelpPageIndex();
    CListQueueTimeControl<int>* fade = painter->getHelpControl();
    ASSERT_FALSE(fade->isIdle());
    const int from = fade->getFrom(), to = fade->getTo();
    addPages(1); // a fourth page, also titled "P0"
    frame(0.125); // at 7.875: a quarter of the way
    EXPECT_EQ(painter->getHelpPageIndex(), index);
    EXPECT_EQ(fade->getFrom(), from);
    EXPECT_EQ(fade->getTo(), to);
    // 0.25 s of a fade that lasts 1 s in all have passed. A fade restarted by the new page would
    // be at 0 here.
    EXPECT_NEAR(fade->getProgress(), 0.25f, 1e-5);
    EXPECT_EQ(painter->getHelpPageCount(), 4);
}

} // namespace
