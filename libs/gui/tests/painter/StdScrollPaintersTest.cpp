// The standard scroll-bar painter on the recording canvas with the test skin,
// whose button sheet has cells of 16 x 16: what it draws for each state, its
// strict hit table and the unclamped thumb fraction of a point.
#include <gtest/gtest.h>

#include <vector>

#include "canvas/DrawInfo.h"
#include "control/ScrollBar.h"
#include "desktop/Desktop.h"
#include "desktop/Skin.h"
#include "painter/StdScrollPainters.h"
#include "../support/SkinFixture.h"
#include "window/Window.h"

namespace {

using testsupport::Record;

// One cell of the button sheet as drawn: its top-left and its column and row.
struct Cell {
    int x, y, column, row;
    // EXPECT_EQ compares whole vectors of cells through this, so a case fails on a wrong place, a
    // wrong picture, a missing draw or a changed draw order.
    bool operator==(const Cell& o) const { return x == o.x && y == o.y && column == o.column && row == o.row; }
};

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of Cell.
void PrintTo(const Cell& c, std::ostream* os)
{
    *os << "(" << c.x << ", " << c.y << ") cell " << c.column << "," << c.row;
}

// Every test gets a new bar with the painter under test. The painter is reached in two ways:
// through bar->paint(), whose result is read back from the journal, and by calling its query
// methods directly with the bar as argument.
class StdScrollBarPainter : public guitest::SkinnedDesktop {
protected:
    void SetUp() override
    {
        // The base goes first because the bar below is constructed on the desktop that the base
        // fixture holds.
        SkinnedDesktop::SetUp();
        painter = new CEStdScrollBarPainter();
        bar = new CEScrollBar(desktop.get(), nullptr, painter);
    }
    // The rectangle places the bar on the desktop, while presses and hit points are relative to
    // its corner: with the bar at (10, 20), the local point (8, 8) is the desktop point (18, 28).
    void place(bool horizontal, const CIntRect& r)
    {
        bar->setOrientation(horizontal);
        bar->setBounds(r);
    }
    // Keeps the draws taken from the button sheet, in journal order. Dividing the source corner by
    // the cell size gives the picture: a source at (96, 32) is cell 6,2. The track is absent
    // because it comes from another bitmap.
    std::vector<Cell> cells() const
    {
        std::vector<Cell> out;
        for (const Record& r : canvas.journal().withBitmap(skin->buttonSheet.get()))
            out.push_back({static_cast<int>(r.destination.m_min.x), static_cast<int>(r.destination.m_min.y),
                           static_cast<int>(r.source.m_min.x) / 16, static_cast<int>(r.source.m_min.y) / 16});
        return out;
    }

    CEStdScrollBarPainter* painter = nullptr;
    qel_refptr<CEScrollBar> bar;
};

// A held arrow uses the row below its released picture: 6,2 becomes 6,3 for the first horizontal
// arrow and 0,2 becomes 0,3 for the second vertical one. Focus moves the thumb from cell 4,0 to
// 4,1.
TEST_F(StdScrollBarPainter, DrawsTrackArrowsAndThumbForEachState)
{
    struct Case {
        const char* what;
        bool horizontal;
        CIntRect rect;
        float min, max, position;
        CIVector2 press; // a point pressed before painting; (-1, -1) for none
        bool focus;
        // The track fills the space between the arrows, 10 + 16 = 26 to 210 - 16 = 194, and is not
        // cut out under the thumb.
        CRect track;
        // The thumb travels the bar's length less both arrows and itself: 200 - 3 * 16 = 152. At
        // 0.5 it starts at 10 + 16 + 76 = 102. The empty range gives the fraction -0.2, so 26 -
        // 30.4 = -4.4, expected here as -4.
        std::vector<Cell> cells; // first arrow, second arrow, thumb
    } cases[] = {
        {"horizontal at 0.5", true, {10, 20, 210, 36}, 0, 1, 0.5f, {-1, -1}, false, {26, 20, 194, 36},
         {{10, 20, 6, 2}, {194, 20, 6, 0}, {102, 20, 4, 0}}},
        {"horizontal, first arrow held, focused", true, {10, 20, 210, 36}, 0, 1, 0.0f, {8, 8}, true,
         {26, 20, 194, 36}, {{10, 20, 6, 3}, {194, 20, 6, 0}, {26, 20, 4, 1}}},
        {"horizontal, second arrow held", true, {10, 20, 210, 36}, 0, 1, 1.0f, {192, 8}, false,
         {26, 20, 194, 36}, {{10, 20, 6, 2}, {194, 20, 6, 1}, {178, 20, 4, 0}}},
        {"horizontal, empty range", true, {10, 20, 210, 36}, 5, 5, 5.0f, {-1, -1}, false, {26, 20, 194, 36},
         {{10, 20, 6, 2}, {194, 20, 6, 0}, {-4, 20, 4, 0}}},
        {"vertical at 0.5", false, {10, 20, 26, 220}, 0, 1, 0.5f, {-1, -1}, false, {10, 36, 26, 204},
         {{10, 20, 0, 0}, {10, 204, 0, 2}, {10, 112, 4, 0}}},
        {"vertical, first arrow held", false, {10, 20, 26, 220}, 0, 1, 0.0f, {8, 8}, false, {10, 36, 26, 204},
         {{10, 20, 0, 1}, {10, 204, 0, 2}, {10, 36, 4, 0}}},
        {"vertical, second arrow held, focused", false, {10, 20, 26, 220}, 0, 1, 0.0f, {8, 192}, true,
         {10, 36, 26, 204}, {{10, 20, 0, 0}, {10, 204, 0, 3}, {10, 36, 4, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place(c.horizontal, c.rect);
        // One bar serves all cases, so the old range is still set here. Lowering the minimum first
        // keeps it below the maximum at each step, whatever range the previous case left.
        bar->setMin(-100.0f);
        bar->setMax(c.max);
        bar->setMin(c.min);
        bar->setPosition(c.position);
        bar->setFocusFlag(c.focus);
        // The press comes after the position is set and is expected to leave the thumb alone: in
        // the last case the second arrow is held, yet the thumb stays at 20 + 16 = 36.
        if (c.press.x >= 0)
            bar->onMouseDown(c.press.x, c.press.y, GuiButtonLeft);
        // Drops whatever was recorded before, so the counts below cover a single paint.
        canvas.clearJournal();
        bar->paint();
        const std::vector<Record> track = canvas.journal().withBitmap(skin->grayBackground.get());
        // An assertion rather than an expectation, because track[0] must exist for the checks that
        // follow.
        ASSERT_EQ(track.size(), 1u);
        EXPECT_EQ(track[0].kind, Record::Repeat);
        EXPECT_EQ(track[0].destination, c.track);
        EXPECT_EQ(track[0].info.blendingmode, di_normal().blendingmode);
        EXPECT_EQ(cells(), c.cells);
        // Ends the press so that the next case does not start with an arrow still held.
        bar->onMouseUp(0, 0, GuiButtonLeft);
    }
}

// Points on an edge belong to neither neighbour: x = 16 is the end of the first arrow and the
// start of the thumb at position 0, and counts as track. Track points before the thumb's start are
// TrackBefore and the others TrackAfter, so 16 itself is after. Where the arrow and thumb overlap,
// the arrow wins.
TEST_F(StdScrollBarPainter, HitTestIsStrictAndFollowsTheThumb)
{
    struct Case {
        bool horizontal;
        CIntRect rect;
        float min, max, position;
        CIVector2 at;
        int part;
    } cases[] = {
        // 200 x 16 at 0: the thumb spans 16-32.
        {true, {0, 0, 200, 16}, 0, 1, 0.0f, {0, 8}, ScrollPartNone},
        {true, {0, 0, 200, 16}, 0, 1, 0.0f, {8, 0}, ScrollPartNone},
        {true, {0, 0, 200, 16}, 0, 1, 0.0f, {8, 8}, ScrollPartFirstArrow},
        {true, {0, 0, 200, 16}, 0, 1, 0.0f, {15, 15}, ScrollPartFirstArrow},
        {true, {0, 0, 200, 16}, 0, 1, 0.0f, {16, 8}, ScrollPartTrackAfter},
        {true, {0, 0, 200, 16}, 0, 1, 0.0f, {17, 8}, ScrollPartThumb},
        {true, {0, 0, 200, 16}, 0, 1, 0.0f, {31, 8}, ScrollPartThumb},
        {true, {0, 0, 200, 16}, 0, 1, 0.0f, {32, 8}, ScrollPartTrackAfter},
        {true, {0, 0, 200, 16}, 0, 1, 0.0f, {184, 8}, ScrollPartTrackAfter},
        {true, {0, 0, 200, 16}, 0, 1, 0.0f, {185, 8}, ScrollPartSecondArrow},
        {true, {0, 0, 200, 16}, 0, 1, 0.0f, {199, 8}, ScrollPartSecondArrow},
        {true, {0, 0, 200, 16}, 0, 1, 0.0f, {200, 8}, ScrollPartNone},
        {true, {0, 0, 200, 16}, 0, 1, 0.0f, {8, 16}, ScrollPartNone},
        // At 0.5 the thumb spans 92-108.
        {true, {0, 0, 200, 16}, 0, 1, 0.5f, {50, 8}, ScrollPartTrackBefore},
        {true, {0, 0, 200, 16}, 0, 1, 0.5f, {100, 8}, ScrollPartThumb},
        {true, {0, 0, 200, 16}, 0, 1, 0.5f, {150, 8}, ScrollPartTrackAfter},
        // A bar higher than a cell: arrows and thumb keep the cell height, the
        // track takes the rest.
        {true, {0, 0, 200, 20}, 0, 1, 0.5f, {8, 18}, ScrollPartTrackBefore},
        {true, {0, 0, 200, 20}, 0, 1, 0.5f, {100, 18}, ScrollPartTrackAfter},
        // An empty range puts the thumb at -0.2: it spans -14 to 2, under the
        // first arrow.
        {true, {0, 0, 200, 16}, 5, 5, 5.0f, {1, 8}, ScrollPartFirstArrow},
        {true, {0, 0, 200, 16}, 5, 5, 5.0f, {20, 8}, ScrollPartTrackAfter},
        // Vertical: the same along y.
        {false, {0, 0, 16, 200}, 0, 1, 0.0f, {8, 0}, ScrollPartNone},
        {false, {0, 0, 16, 200}, 0, 1, 0.0f, {0, 8}, ScrollPartNone},
        {false, {0, 0, 16, 200}, 0, 1, 0.0f, {8, 8}, ScrollPartFirstArrow},
        {false, {0, 0, 16, 200}, 0, 1, 0.0f, {8, 24}, ScrollPartThumb},
        {false, {0, 0, 16, 200}, 0, 1, 0.0f, {8, 192}, ScrollPartSecondArrow},
        {false, {0, 0, 16, 200}, 0, 1, 0.5f, {8, 50}, ScrollPartTrackBefore},
        {false, {0, 0, 16, 200}, 0, 1, 0.5f, {8, 150}, ScrollPartTrackAfter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.horizontal ? "horizontal " : "vertical ") << c.position << " at "
                                        << c.at.x << "," << c.at.y);
        place(c.horizontal, c.rect);
        // Needed above all after the 5 to 5 cases: setting the maximum to 1 while the minimum is
        // still 5 would turn the range upside down for a moment.
        bar->setMin(-100.0f);
        bar->setMax(c.max);
        bar->setMin(c.min);
        bar->setPosition(c.position);
        EXPECT_EQ(painter->hitTest(bar.get(), c.at), c.part);
    }
}

// The fraction is (point - 16) / 152 along the bar, measured from the thumb's leading edge: 195
// gives 179 / 152, about 1.18, and 8 gives about -0.05.
TEST_F(StdScrollBarPainter, PositionFromPointIsNotClamped)
{
    place(true, CIntRect(10, 20, 210, 36));
    EXPECT_LT(painter->positionFromPoint(bar.get(), CIVector2(8, 8)), 0.0f);
    EXPECT_GT(painter->positionFromPoint(bar.get(), CIVector2(195, 8)), 1.0f);
    // Exact comparison works because 0 / 152, 152 / 152 and, for the vertical bar, 76 / 152 have
    // exact float values.
    EXPECT_EQ(painter->positionFromPoint(bar.get(), CIVector2(16, 8)), 0.0f);
    EXPECT_EQ(painter->positionFromPoint(bar.get(), CIVector2(168, 8)), 1.0f);
    place(false, CIntRect(10, 20, 26, 220));
    EXPECT_EQ(painter->positionFromPoint(bar.get(), CIVector2(8, 92)), 0.5f);
    EXPECT_EQ(bar->getButtonSize(), CIVector2(16, 16));
}

} // namespace
