// The data model base, the dummy and image models, and the game canvas's
// drawing in model coordinates.
#include <gtest/gtest.h>

#include "bitmap/QelBitmap.h"
#include "canvas/RecordingCanvas.h"
#include "font/FixedTestFont.h"
#include "model/DataModel.h"
#include "model/GameCanvas.h"

using namespace QelEditor;
using testsupport::Record;

namespace {

// A glyph source that answers more characters than a text holds.
class OverreachingCanvas : public testsupport::RecordingCanvas {
public:
    // Gives 1000 for every text and position, far more than the length of the strings drawn here,
    // so a caller that uses the count unchecked would index past the end of its text.
    int XPosToCurser(const CQelString&, float) override { return 1000; }
};

// The game canvas draws into a recording canvas and the tests read back its journal. The game
// canvas is declared after the font and the recorder it points to, so it is released before them.
class GameCanvasDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The widths worked out in the tests hold only with this font, so it is chosen before
        // anything is drawn.
        canvas.Font()->setName(CQelString(testsupport::kFixedTestFontName));
        game->setCanvas(&canvas);
    }
    // Collects the texts in drawing order from everything journaled since the last clearJournal().
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const Record& r : canvas.journal().all(Record::Text))
            out.push_back(r.text);
        return out;
    }

    testsupport::FixedTestFontInstall font;
    testsupport::RecordingCanvas canvas;
    qel_refptr<CGameCanvas> game{new CGameCanvas()};
};

TEST_F(GameCanvasDrawing, TextIsCutToItsRectangle)
{
    // Size 8: every character is 4 wide, "..." 12.
    struct Case {
        // Six characters need 6 * 4 = 24, so 40 holds the whole text and the other three widths do
        // not.
        float width;
        // A cut text arrives as two separate text records, the kept characters first and then the
        // ellipsis.
        std::vector<std::string> drawn;
    } cases[] = {
        {40, {"abcdef"}},         // fits whole (24)
        {20, {"a", "..."}},       // the characters before the cursor at 20 - 12
        {12, {"..."}},            // only the ellipsis
        {11, {}},                 // not even that
    };
    for (const Case& c : cases) {
        // Without this, the texts of the earlier widths would still be in the journal and be
        // compared again.
        canvas.clearJournal();
        game->drawText(CRect(10, 10, 10 + c.width, 30), CQelString(u"abcdef"), 8, CVector3(0, 0, 0));
        EXPECT_EQ(texts(), c.drawn) << "width " << c.width;
    }
    // The cut text's two runs sit side by side at the zoomed top left.
    game->setZoom(2);
    // The offset is added before the zoom is applied: x = (0 + 5) * 2 = 10, which is where the
    // first run must start.
    game->setOffset(5, 0);
    canvas.clearJournal();
    // The rectangle and the font both double, so the cut is the one of width 20 above: "a" and the
    // ellipsis.
    game->drawText(CRect(0, 0, 20, 10), CQelString(u"abcdef"), 8, CVector3(1, 0, 0));
    const std::vector<Record> drawn = canvas.journal().all(Record::Text);
    // An assertion rather than an expectation, because the lines below index both records.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].fontSize, 16);
    EXPECT_EQ(drawn[0].points[0], CVector2(10, 0));
    EXPECT_EQ(drawn[1].points[0], CVector2(10 + 8, 0)); // after "a" (8 wide at size 16)
    EXPECT_EQ(drawn[0].colour.x, 1);
}

TEST(GameCanvasText, CutNeverReadsPastTheText)
{
    testsupport::FixedTestFontInstall font;
    OverreachingCanvas canvas;
    canvas.Font()->setName(CQelString(testsupport::kFixedTestFontName));
    qel_refptr<CGameCanvas> game(new CGameCanvas());
    game->setCanvas(&canvas);
    // The text is 8 * 4 = 32 wide and the rectangle 20, so the cut is taken and the oversized
    // cursor answer comes into play.
    game->drawText(CRect(0, 0, 20, 10), CQelString(u"abcdefgh"), 8, CVector3(0, 0, 0));
    const std::vector<Record> drawn = canvas.journal().all(Record::Text);
    ASSERT_EQ(drawn.size(), 2u);
    // 1000 is brought down to the text's length of 8, so the whole text is drawn, still followed
    // by the ellipsis.
    EXPECT_EQ(drawn[0].text, "abcdefgh");
    EXPECT_EQ(drawn[1].text, "...");
}

TEST_F(GameCanvasDrawing, IconButtonsAreAWhiteSquareWithTheirSign)
{
    const CRect r(0, 0, 16, 16);
    for (int icon : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
        canvas.clearJournal();
        game->drawIconButton(r, icon);
        const std::vector<Record> outer = canvas.journal().outer();
        ASSERT_FALSE(outer.empty());
        EXPECT_EQ(outer[0].kind, Record::Rectangle) << icon;
        EXPECT_EQ(outer[0].destination, r);
        EXPECT_EQ(outer[0].brush, CVector4(1, 1, 1, 1));
        EXPECT_EQ(outer[0].pen.x, 0);
        const std::vector<std::string> text = texts();
        switch (icon) {
        case 7: EXPECT_EQ(text, std::vector<std::string>{"->I"}); break;
        case 8: EXPECT_EQ(text, std::vector<std::string>{"->S"}); break;
        case 9: EXPECT_EQ(text, std::vector<std::string>{"->N"}); break;
        default: EXPECT_TRUE(text.empty()) << icon;
        }
        // Icons 0 to 6 but 4 are two strokes; 4 is the bare square.
        const bool strokes = icon <= 6 && icon != 4;
        // More than one record means that something lies on the square: strokes for icons 0 to 3,
        // 5 and 6, a text for 7 to 9.
        EXPECT_EQ(outer.size() > 1, strokes || icon >= 7) << icon;
    }
}

TEST_F(GameCanvasDrawing, FillsMapByZoomAndOffset)
{
    game->setZoom(2);
    game->setOffset(10, -5);
    game->fillRect(CRect(0, 10, 20, 30), CVector3(1, 0, 0), CVector3(1, 0.8f, 0.8f), 1);
    const std::vector<Record> rects = canvas.journal().outer(Record::Rectangle);
    ASSERT_EQ(rects.size(), 1u);
    // Each edge is (model + offset) * zoom: left (0 + 10) * 2 = 20, top (10 - 5) * 2 = 10, right
    // (20 + 10) * 2 = 60, bottom (30 - 5) * 2 = 50.
    EXPECT_EQ(rects[0].destination, CRect(20, 10, 60, 50));
    // The first colour becomes the pen, with an alpha of 1 added as the fourth component.
    EXPECT_EQ(rects[0].pen, CVector4(1, 0, 0, 1));
    game->setVisibleRect(CRect(0, 0, 100, 100));
    EXPECT_TRUE(game->isVisible(CRect(100, 100, 200, 200))); // edges meet
    // Half a unit beyond the right edge is already outside, although the y ranges overlap.
    EXPECT_FALSE(game->isVisible(CRect(100.5f, 0, 200, 10)));
}

TEST(DataModels, EmptyModelsHaveNoObjects)
{
    qel_refptr<CDataModel> dummy(new CDummyDataModel());
    const SModelObject none = dummy->objectAt(CVector2(5, 5));
    EXPECT_EQ(none.object, nullptr);
    EXPECT_EQ(none.reserved, 0);
    EXPECT_EQ(none.index, 0);
    // Even without objects the dummy has a document area of 400 by 400.
    EXPECT_EQ(dummy->getDocumentRect(), CRect(0, 0, 400, 400));
}

TEST(DataModels, ObjectAtTakesTheLastHit)
{
    struct Boxes : CDataModel {
        CRect getDocumentRect() override { return CRect(0, 0, 100, 100); }
        int getObjectCount() override { return 2; }
        SModelObject getObject(int index) override { return SModelObject{&objects[index], 0, index}; }
        bool objectIntersects(const SModelObject& o, const CRect& r) override
        {
            const CRect& b = boxes[o.index];
            // Negates the four ways in which two rectangles can lie apart. The comparisons are
            // strict, so rectangles that only touch still intersect.
            return !(r.m_min.x > b.m_max.x || r.m_min.y > b.m_max.y || b.m_min.x > r.m_max.x || b.m_min.y > r.m_max.y);
        }
        void paint(CGameCanvas*, CQelOB*) override {}
        CQelOB objects[2];
        CRect boxes[2] = {CRect(0, 0, 50, 50), CRect(40, 40, 60, 60)};
    };
    qel_refptr<Boxes> model(new Boxes());
    // (45, 45) lies in both boxes, 0 to 50 and 40 to 60, and the higher index wins.
    EXPECT_EQ(model->objectAt(CVector2(45, 45)).index, 1);
    EXPECT_EQ(model->objectAt(CVector2(10, 10)).object, &model->objects[0]);
    EXPECT_EQ(model->objectAt(CVector2(70, 70)).object, nullptr);
}

TEST_F(GameCanvasDrawing, ImageModelStretchesItsBitmap)
{
    qel_refptr<CQelBitmap> bitmap(canvas.CreateCBitmap());
    bitmap->setSize(30, 20, 1);
    qel_refptr<CImageDataModel> image(new CImageDataModel(bitmap.get()));
    EXPECT_EQ(image->getDocumentRect(), CRect(0, 0, 30, 20));
    game->setZoom(2);
    game->setOffset(10, 0);
    image->paint(game.get(), nullptr);
    const std::vector<Record> drawn = canvas.journal().withBitmap(bitmap.get());
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].kind, Record::Stretch);
    // The zoom and offset apply to the destination: left (0 + 10) * 2 = 20, right (30 + 10) * 2 =
    // 80, bottom 20 * 2 = 40.
    EXPECT_EQ(drawn[0].destination, CRect(20, 0, 2 * (30 + 10), 2 * 20));
    // The source stays in the bitmap's own 30 by 20, untouched by the zoom.
    EXPECT_EQ(drawn[0].source, CRect(0, 0, 30, 20));
    EXPECT_EQ(drawn[0].info.blendingmode, di_normal().blendingmode);
}

} // namespace
