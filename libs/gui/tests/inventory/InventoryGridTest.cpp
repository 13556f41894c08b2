// Inventory grids with their standard and black painters, and the
// recent-entry list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InventoryFixture.h"
#include "bitmap/QelBitmap.h"
#include "inventory/InventoryGrid.h"
#include "painter/BlackInventoryGridPainter.h"
#include "painter/StdInventoryGridPainter.h"

namespace {

using guitest::entry;
using guitest::texts;
using testsupport::Record;

// Puts entries into grids and a recent-entry list on the test form, renders frames and compares
// where the shared icon was drawn with rectangles worked out from the control's size. makeGrid
// joins a painter to a grid, the setters change its state, and the next frame records what cells
// and texts then read. Hit tests ask the painter directly. The black painter animates with the
// frame times, so its tests depend on the order and length of their frames.
class InventoryGridTest : public guitest::InventoryDesktop {
protected:
    void SetUp() override
    {
        InventoryDesktop::SetUp();
        icon = canvas.CreateCBitmap();
        icon->setSize(16, 16, 3);
    }
    // A grid of the form at (0, 0), 150 x 100 unless given.
    CEInventoryGrid* makeGrid(CEInventoryGridPainter* painter, int columns = 3, int rows = 2, int w = 150, int h = 100)
    {
        auto* g = new CEInventoryGrid(desktop.get(), form, columns, rows, painter);
        g->setBounds(0, 0, w, h);
        return g;
    }
    CEInventoryBoxString* iconEntry(const char* name, int count = 1)
    {
        CEInventoryBoxString* e = entry(name, count);
        // The shared icon is what cells() looks for; an entry made with entry() alone would draw
        // its name and not be found there.
        e->bitmapOverride = icon;
        return e;
    }
    // Where the icon was drawn in the last frame, in drawing order, so an index stands for a
    // painted entry and not for a cell number.
    std::vector<CRect> cells() const
    {
        std::vector<CRect> out;
        for (const Record& r : canvas.journal().withBitmap(icon.get()))
            out.push_back(r.destination);
        return out;
    }
    qel_refptr<CQelBitmap> icon;
};

TEST_F(InventoryGridTest, CellsAndTheResultCell)
{
    auto* painter = new CEStdInventoryGridPainter();
    CEInventoryGrid* grid = makeGrid(painter);
    EXPECT_TRUE(grid->getCaption().isEmpty()); // no placeholder in the cells
    grid->setCell(0, 0, iconEntry("a"));
    grid->setCell(2, 1, iconEntry("b"));
    frame(0.01);
    // Cells 50 x 50; entries in the frame's inner rectangle (8 in).
    EXPECT_EQ(painter->getCellRect(2, 1), CIntRect(100, 50, 150, 100));
    // Cell (2, 1) spans (100, 50)-(150, 100); 8 in from each side gives (108, 58, 142, 92).
    EXPECT_EQ(cells(), (std::vector<CRect>{CRect(8, 8, 42, 42), CRect(108, 58, 142, 92)}));
    EXPECT_TRUE(texts(drawn(Record::Text)).empty());

    // The three columns now share the width with two more, so a column is 150 / 5 = 30 wide. The
    // result cell takes the last one, x 120 to 150, and is one row high and centred, y 25 to 75,
    // which is (128, 33, 142, 67) after the inset.
    grid->setResultCell(true);
    grid->setResultEntry(iconEntry("r"));
    frame(0.01);
    // Five columns of 30: cells, the arrow column, the result cell.
    EXPECT_EQ(cells(), (std::vector<CRect>{CRect(8, 8, 22, 42), CRect(68, 58, 82, 92), CRect(128, 33, 142, 67)}));
    const std::vector<Record> text = drawn(Record::Text);
    ASSERT_EQ(texts(text), std::vector<std::string>{"--->"});
    EXPECT_EQ(text[0].points[0], CVector2(100, 35));
    // getCellRect does not count the result columns.
    EXPECT_EQ(painter->getCellRect(2, 1), CIntRect(100, 50, 150, 100));

    // A default cell means no hit. Point (89, 99) is column 89 / 30 = 2 and row 99 / 50 = 1. The
    // arrow column (x 95) and the result cell (x 130) report no cell, and y 100 is just past the
    // last row.
    const struct {
        int x, y;
        SInventoryGridCell cell;
    } hits[] = {{-1, 10, {}}, {29, 10, {0, 0}}, {95, 10, {}}, {89, 99, {2, 1}}, {10, 100, {}}, {130, 50, {}}};
    for (const auto& h : hits) {
        SCOPED_TRACE(std::to_string(h.x) + "," + std::to_string(h.y));
        EXPECT_EQ(painter->cellAt(CIVector2(h.x, h.y)), h.cell);
    }
    grid->setResultCell(false);
    // The change counts at once, without a frame: columns are 50 wide again, so 95 / 50 = 1.
    EXPECT_EQ(painter->cellAt(CIVector2(95, 10)), (SInventoryGridCell{1, 0}));
}

TEST_F(InventoryGridTest, AGridSmallerThanItsCellsHasNone)
{
    // Both painters must cope with a column width of zero: 5 pixels over 6 columns plus 2 for the
    // result is 5 / 8 = 0 in whole pixels. Nothing is drawn then, and a hit test gives an invalid
    // cell.
    for (bool black : {false, true}) {
        SCOPED_TRACE(black);
        CEInventoryGridPainter* painter =
            black ? static_cast<CEInventoryGridPainter*>(new CEBlackInventoryGridPainter(0.8f))
                  : new CEStdInventoryGridPainter();
        // 5 pixels (the least window width) for 6 columns and a result cell.
        CEInventoryGrid* grid = makeGrid(painter, 6, 2, 5, 100);
        grid->setResultCell(true);
        grid->setCell(0, 0, iconEntry("a"));
        grid->setResultEntry(iconEntry("r"));
        frame(0.01);
        EXPECT_TRUE(cells().empty());
        EXPECT_TRUE(texts(drawn(Record::Text)).empty());
        EXPECT_FALSE(painter->cellAt(CIVector2(1, 1)).valid());
        EXPECT_FALSE(painter->cellAt(CIVector2(0, 0)).valid());
        // Takes the grid off the form, so the next round's frame does not paint this one as well.
        form->removeChild(grid);
    }
    // No columns at all.
    auto* painter = new CEStdInventoryGridPainter();
    CEInventoryGrid* empty = makeGrid(painter, 0, 2);
    // The grid ignores this entry and takes no reference, so the test has to hold one for it to be
    // freed.
    qel_refptr<CEInventoryBoxString> a(iconEntry("a"));
    empty->setCell(0, 0, a.get());
    EXPECT_EQ(empty->getCell(0, 0), nullptr);
    frame(0.01);
    EXPECT_TRUE(cells().empty());
    EXPECT_FALSE(painter->cellAt(CIVector2(10, 10)).valid());
}

TEST_F(InventoryGridTest, CellsOutsideTheGridAreIgnored)
{
    CEInventoryGrid* grid = makeGrid(new CEStdInventoryGridPainter());
    qel_refptr<CEInventoryBoxString> e(iconEntry("a"));
    // One step past each edge of a 3 x 2 grid. Naming the first pair's type lets the braced ones
    // after it follow.
    for (auto [c, r] : {std::pair{3, 0}, {0, 2}, {-1, 0}, {0, -1}}) {
        grid->setCell(c, r, e.get());
        EXPECT_EQ(grid->getCell(c, r), nullptr);
    }
    // Still the test's own reference alone: the ignored calls kept none. The valid cell below
    // raises it to 2.
    EXPECT_EQ(e->getRefCount(), 1);
    grid->setCell(2, 1, e.get());
    EXPECT_EQ(grid->getCell(2, 1), e.get());
    EXPECT_EQ(e->getRefCount(), 2);
}

TEST_F(InventoryGridTest, CountsOnlyWhenTheGridShowsThem)
{
    // A new grid hides counts, so even a count of 7 draws no text until setShowCounts.
    CEInventoryGrid* grid = makeGrid(new CEStdInventoryGridPainter());
    grid->setCell(0, 0, iconEntry("a", 7));
    frame(0.01);
    EXPECT_TRUE(texts(drawn(Record::Text)).empty());
    grid->setShowCounts(true);
    frame(0.01);
    EXPECT_EQ(texts(drawn(Record::Text)), std::vector<std::string>{"7"});
}

TEST_F(InventoryGridTest, BlackCellsShowTheCaptionAndPopTheFirstCount)
{
    auto* painter = new CEBlackInventoryGridPainter(0.8f);
    CEInventoryGrid* grid = makeGrid(painter);
    grid->setCaption(CQelString(u"Slot"));
    grid->setCell(0, 0, iconEntry("a"));
    grid->setCell(1, 0, iconEntry("b"));
    frame(0.01);
    // The first count seen starts a pulse too, so it has to run out before resting rectangles can
    // be compared.
    frame(1.0); // the pulse of the first count is over
    // No frames: inner rectangles of the plain cells; the caption in every
    // cell at its lower left at half alpha.
    EXPECT_EQ(cells(), (std::vector<CRect>{CRect(8, 8, 42, 42), CRect(58, 8, 92, 42)}));
    const std::vector<Record> text = drawn(Record::Text);
    // One caption for each of the 3 x 2 cells, filled or empty. The last belongs to cell (2, 1),
    // whose inner rectangle ends at y 92, so its text starts at 92 - 12 = 80.
    ASSERT_EQ(text.size(), 6u);
    EXPECT_EQ(text[0].text, "Slot");
    EXPECT_EQ(text[0].points[0], CVector2(8, 42 - 12));
    EXPECT_EQ(text[5].points[0], CVector2(108, 92 - 12));
    EXPECT_EQ(text[0].colour, CVector4(1, 1, 1, 0.5f));

    // A count change of another cell does not pop.
    static_cast<CEInventoryBoxString*>(grid->getCell(1, 0))->count = 5;
    frame(0.25);
    EXPECT_EQ(cells()[0], CRect(8, 8, 42, 42));
    // The first cell's does, by up to 4 pixels after 0.25 s, and shrinks back.
    static_cast<CEInventoryBoxString*>(grid->getCell(0, 0))->count = 3;
    frame(0.01); // seen here
    frame(0.25);
    // At its peak the rectangle is 4 larger on each side: 8 - 4 = 4 and 42 + 4 = 46.
    EXPECT_EQ(cells()[0], CRect(4, 4, 46, 46));
    EXPECT_EQ(cells()[1], CRect(58, 8, 92, 42));
    // Shrinking takes as long as growing, so half of 0.25 s leaves 2 of the 4 pixels.
    frame(0.125);
    EXPECT_EQ(cells()[0], CRect(6, 6, 44, 44));
    frame(0.2);
    EXPECT_EQ(cells()[0], CRect(8, 8, 42, 42));

    grid->setCaption(CQelString());
    frame(0.01);
    EXPECT_TRUE(texts(drawn(Record::Text)).empty());
}

TEST_F(InventoryGridTest, BlackOutlineFadesInWithTheHighlight)
{
    CEInventoryGrid* grid = makeGrid(new CEBlackInventoryGridPainter(0.8f), 1, 1, 50, 50);
    frame(0.01);
    CQelBitmap* field = skin->colorField.get();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(canvas.journal().withBitmap(field).empty());
    grid->setHighlight(true);
    // The alpha grows with time, reaching 0.4 after 0.15 s and 0.8 after 0.3 s. The long third
    // step shows that it stops there.
    const struct {
        double step;
        float alpha;
    } steps[] = {{0.15, 0.4f}, {0.15, 0.8f}, {0.5, 0.8f}};
    for (const auto& s : steps) {
        frame(s.step);
        const std::vector<Record> bars = canvas.journal().withBitmap(field);
        // The outline is four bars, one draw of the colour field bitmap per side.
        ASSERT_EQ(bars.size(), 4u);
        EXPECT_NEAR(bars[0].info.alpha, s.alpha, 1e-4);
    }
    grid->setHighlight(false);
    // Longer than the 0.3 s of the full fade, after which no bar is drawn at all, not even a
    // transparent one.
    frame(0.35);
    EXPECT_TRUE(canvas.journal().withBitmap(field).empty());
}

TEST_F(InventoryGridTest, RecentListKeepsTheNewestFive)
{
    auto* list = new CEInventoryList(desktop.get(), form);
    list->setBounds(0, 0, 100, 400);
    // Six entries go into a list that keeps five: the newest takes index 0 and r0 drops out. The
    // last gets a count of 2, as a count of 1 would draw no number.
    for (int i = 0; i < 6; ++i)
        list->addEntry(iconEntry(("r" + std::to_string(i)).c_str(), i == 5 ? 2 : 1));
    ASSERT_EQ(list->getEntryCount(), 5);
    EXPECT_EQ(toUtf8(list->getEntry(0)->getItemName()), "r5");
    EXPECT_EQ(toUtf8(list->getEntry(4)->getItemName()), "r1");
    EXPECT_EQ(list->getEntry(5), nullptr);
    frame(0.01);
    const std::vector<CRect> at = cells();
    ASSERT_EQ(at.size(), 5u);
    // Rows repeat every 64 units, from y 2 to y 66, with 1 unit left between them.
    EXPECT_EQ(at[0], CRect(34, 2, 98, 65));
    EXPECT_EQ(at[1], CRect(34, 66, 98, 129));
    EXPECT_EQ(texts(drawn(Record::Text)), std::vector<std::string>{"2"}); // the list shows counts
    list->removeLast();
    EXPECT_EQ(toUtf8(list->getEntry(3)->getItemName()), "r2");
    // Four entries are left, so the last two calls meet an empty list and must change nothing.
    for (int i = 0; i < 6; ++i)
        list->removeLast();
    EXPECT_EQ(list->getEntryCount(), 0);
}

} // namespace
