// The standard list-box and notebook painters, recorded on the test skin:
// symbol cells W = H = 16, half corners hw = hh = 8, the grey top-edge
// bitmap 16 high (item inset 8), the page tile "hud/FormBG.bmp". The
// desktop's frame sets font size 12 (FixedTest: 6 per character); the list
// painter draws at 8.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "canvas/DrawInfo.h"
#include "control/ListBox.h"
#include "control/Notebook.h"
#include "control/ScrollBar.h"
#include "painter/StdListPainters.h"
#include "painter/StdScrollPainters.h"
#include "../support/ListFixture.h"

namespace {

using testsupport::Record;

CRect unionOf(const std::vector<Record>& records)
{
    CRect u = records.at(0).destination;
    for (const Record& r : records) {
        u.m_min.x = std::min(u.m_min.x, r.destination.m_min.x);
        u.m_min.y = std::min(u.m_min.y, r.destination.m_min.y);
        u.m_max.x = std::max(u.m_max.x, r.destination.m_max.x);
        u.m_max.y = std::max(u.m_max.y, r.destination.m_max.y);
    }
    return u;
}

// Records of a kind made between the n-th PushWindow and its PopWindow.
std::vector<Record> inside(const std::vector<Record>& all, int push, Record::Kind kind)
{
    std::vector<Record> out;
    int seen = -1, depth = 0;
    for (const Record& r : all) {
        if (r.kind == Record::PushWindow && ++seen == push && depth == 0) {
            depth = 1;
            continue;
        }
        if (depth > 0) {
            if (r.kind == Record::PushWindow)
                ++depth;
            else if (r.kind == Record::PopWindow && --depth == 0)
                break;
            else if (r.kind == kind && depth == 1)
                out.push_back(r);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
class StdNotebookPainter : public guitest::ListDesktop {
protected:
    void SetUp() override
    {
        ListDesktop::SetUp();
        painter = new CEStdNotebookPainter(desktop.get());
        book = new CENotebook(desktop.get(), form, painter);
        book->setBoundsAndClientRect(CIntRect(10, 20, 210, 170));
        for (int i = 0; i < 3; ++i)
            pages.push_back(new CEPanel(desktop.get(), book, new CEStdPanelPainter()));
        // Two titles for three pages: the third tab is labelled "caption".
        book->addPage(CQelString(u"One"));
        book->addPage(CQelString(u"Two"));
    }

    CEStdNotebookPainter* painter = nullptr;
    CENotebook* book = nullptr;
    std::vector<CEPanel*> pages;
};

TEST_F(StdNotebookPainter, TabsOnlyTheActiveOneFramedThenTheTiledPage)
{
    EXPECT_EQ(painter->getTabHeight(), 28); // 12 + 2 x 8, at construction
    book->setActivePage(7);                 // clamped: the third page
    form->updateLayoutRecursive();
    canvas.clearJournal();
    desktop->paint(0.0);

    // Tabs from x = 10 + 8, each 6 x characters + 16 wide, 24 apart.
    std::vector<Record> texts = canvas.journal().outer(Record::Text);
    ASSERT_EQ(texts.size(), 3u);
    const struct {
        const char* text;
        float x;
    } tabs[] = {{"One", 26}, {"Two", 84}, {"caption", 142}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[i].text, tabs[i].text);
        EXPECT_EQ(texts[i].points[0], CVector2(tabs[i].x, 20 + 16)) << i;
    }
    const std::vector<Record> frame = canvas.journal().withBitmap(skin->blueButton.pressed.get());
    ASSERT_EQ(frame.size(), 9u);
    EXPECT_EQ(unionOf(frame), CRect(134, 28, 192, 56));
    EXPECT_EQ(frame[0].info.blendingmode, di_alpha_combine().blendingmode);
    EXPECT_TRUE(canvas.journal().withBitmap(skin->blueButton.normal.get()).empty());

    // The page background covers exactly the client rectangle, and the
    // active page is painted inside it.
    const std::vector<Record> tiles = canvas.journal().withBitmap(skin->formBackground.get());
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].kind, Record::Repeat);
    EXPECT_EQ(tiles[0].destination, CRect(18, 52, 210, 170));
    EXPECT_EQ(tiles[0].info.blendingmode, di_normal().blendingmode);
    std::vector<Record> pushes = canvas.journal().outer(Record::PushWindow);
    ASSERT_EQ(pushes.size(), 3u); // the form, the page area, the third page's inner rectangle
    EXPECT_EQ(pushes[1].destination, CRect(18, 52, 210, 170));
    EXPECT_EQ(pushes[2].destination, CRect(0, 0, 192, 118));
}

TEST_F(StdNotebookPainter, TabHitsIncludeEveryEdge)
{
    book->setActivePage(0);
    struct Case {
        int x, y;
        bool found;
        int tab;
    } cases[] = {
        {8, 8, true, 0},    {42, 36, true, 0},  {43, 20, false, 0}, {65, 20, false, 0}, {66, 20, true, 1},
        {100, 8, true, 1},  {124, 36, true, 2}, {182, 20, true, 2}, {183, 20, false, 0}, {20, 7, false, 0},
        {20, 37, false, 0}, {7, 20, false, 0},
    };
    for (const Case& c : cases) {
        const STabHit hit = painter->hitTestTab(book, CIVector2(c.x, c.y));
        EXPECT_EQ(hit.found, c.found) << c.x << "," << c.y;
        EXPECT_EQ(hit.index, c.tab) << c.x << "," << c.y;
    }
    // Tabs scrolled away start the row with the first shown one.
    book->setFirstTab(1);
    EXPECT_EQ(painter->hitTestTab(book, CIVector2(10, 20)).index, 1);
}

TEST_F(StdNotebookPainter, NoBorderPainterShowsOnlyThePageInTheWholeRectangle)
{
    auto* plain = new CENotebook(desktop.get(), form, new CENotebookNoBorderPainter());
    plain->setBoundsAndClientRect(CIntRect(300, 20, 400, 120));
    new CEPanel(desktop.get(), plain, new CEStdPanelPainter());
    plain->addPage(CQelString(u"Hidden"));
    book->setVisible(false);
    form->updateLayoutRecursive();
    canvas.clearJournal();
    desktop->paint(0.0);
    EXPECT_TRUE(canvas.journal().outer(Record::Text).empty());
    EXPECT_TRUE(canvas.journal().withBitmap(skin->formBackground.get()).empty());
    const std::vector<Record> pushes = canvas.journal().outer(Record::PushWindow);
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(pushes[1].destination, CRect(300, 20, 400, 120));
    EXPECT_EQ(pushes[2].destination, CRect(0, 0, 100, 100));
    EXPECT_FALSE(plain->getPainter() && dynamic_cast<CENotebookPainter*>(plain->getPainter())
                                           ->hitTestTab(plain, CIVector2(10, 10))
                                           .found);
}

// ---------------------------------------------------------------------------
class StdListBoxPainter : public guitest::ListDesktop {
protected:
    void SetUp() override
    {
        ListDesktop::SetUp();
        painter = new CEStdListBoxPainter();
        list = new CEListBox(desktop.get(), form, painter);
        list->setBounds(100, 50, 200, 120);
        for (int i = 0; i < 6; ++i)
            list->addItem(CQelString(u"item"));
    }
    void paint()
    {
        canvas.clearJournal();
        desktop->paint(0.0);
    }
    // The rows with selection bars: fills drawn in the item area (relative
    // to it), by their top.
    std::set<int> markedRows()
    {
        std::set<int> rows;
        for (const Record& fill : inside(canvas.journal().outer(), 1, Record::RectangleFill))
            rows.insert(static_cast<int>(fill.destination.m_min.y) / 8);
        return rows;
    }

    CEStdListBoxPainter* painter = nullptr;
    CEListBox* list = nullptr;
};

TEST_F(StdListBoxPainter, GeometryOfTheFieldTheItemsAndTheBar)
{
    EXPECT_EQ(painter->getItemArea(list), CIntRect(8, 8, 176, 112));
    int x = 0, y = 0, w = 0, h = 0;
    painter->getScrollBarBounds(list, x, y, w, h);
    EXPECT_EQ(CIntRect(x, y, x + w, y + h), CIntRect(284, 50, 300, 170));
    EXPECT_EQ(list->getScrollBar()->getWindowRect(), CIntRect(284, 50, 300, 170));
    EXPECT_TRUE(dynamic_cast<CEStdScrollBarPainter*>(list->getScrollBar()->getPainter()));
    EXPECT_EQ(painter->getCheckColumnWidth(list), 18);
    // The painter's font size 8, and in a check list the cell height.
    EXPECT_EQ(painter->getLineHeight(list), 8);
    EXPECT_EQ(canvas.Font()->getSize(), 8.0f);
    list->setCheckList(true);
    EXPECT_EQ(painter->getLineHeight(list), 16);

    list->setCheckList(false);
    paint();
    const std::vector<Record> fills = canvas.journal().outer(Record::RectangleFill);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills[0].destination, CRect(100, 50, 284, 170)); // the bar's column left free
    EXPECT_EQ(fills[0].brush, CVector4(1, 1, 1, 1));
    // Unfocused: no bar at the right of the item area; focused: three pixels.
    EXPECT_TRUE(inside(canvas.journal().outer(), 0, Record::FrameRect).empty());
    form->setFocusedControl(list);
    paint();
    const std::vector<Record> frames = inside(canvas.journal().outer(), 0, Record::FrameRect);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].destination, CRect(273, 58, 276, 162));
    EXPECT_EQ(frames[0].brush, CVector4(0, 0, 0, 1));
}

TEST_F(StdListBoxPainter, SelectionMarksSpanFromTheCurrentIndexToTheAnchor)
{
    list->setMultiSelect(true);
    const struct {
        int current, anchor;
        std::set<int> marked;
    } cases[] = {
        {-1, -1, {}}, {-1, 3, {}}, {2, 2, {2}}, {2, 4, {2, 3, 4}}, {4, 1, {1, 2, 3, 4}}, {0, 5, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        list->setSelectedIndex(c.current);
        list->setAnchorIndex(c.anchor);
        paint();
        EXPECT_EQ(markedRows(), c.marked) << c.current << "," << c.anchor;
    }
    // A mark is a dark bar one line high across the item area, drawn before
    // the row's text, which is white; the other rows stay black.
    list->setSelectedIndex(1);
    list->setAnchorIndex(1);
    paint();
    const std::vector<Record> fills = inside(canvas.journal().outer(), 1, Record::RectangleFill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].destination, CRect(0, 8, 168, 16));
    EXPECT_LT(fills[0].brush.x + fills[0].brush.y + fills[0].brush.z, 1.0f);
    EXPECT_TRUE(inside(canvas.journal().outer(), 1, Record::FrameRect).empty());
    const std::vector<Record> texts = inside(canvas.journal().outer(), 1, Record::Text);
    ASSERT_EQ(texts.size(), 6u);
    for (size_t i = 0; i < texts.size(); ++i) {
        const CVector4 expected = i == 1 ? CVector4(1, 1, 1, 1) : CVector4(0, 0, 0, 1);
        EXPECT_EQ(texts[i].colour, expected) << "row " << i;
    }
}

TEST_F(StdListBoxPainter, CheckListDrawsTheCellBeforeTheText)
{
    list->setCheckList(true);
    list->setItemChecked(1, true);
    paint();
    const std::vector<Record> texts = inside(canvas.journal().outer(), 1, Record::Text);
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[1].points[0], CVector2(20, 16));
    EXPECT_EQ(texts[1].fontSize, 8.0f);
    const std::vector<Record> cells = canvas.journal().withBitmap(skin->buttonSheet.get());
    ASSERT_GE(cells.size(), 2u);
    EXPECT_EQ(cells[0].destination, CRect(2, 0, 18, 16));
    EXPECT_EQ(cells[0].source, CRect(48, 32, 64, 48)); // unchecked: column 3, row 2
    EXPECT_EQ(cells[1].destination, CRect(2, 16, 18, 32));
    EXPECT_EQ(cells[1].source, CRect(48, 0, 64, 16)); // checked: column 3, row 0
    // Without the check list the text starts at 2 and no cell is drawn.
    list->setCheckList(false);
    paint();
    EXPECT_EQ(inside(canvas.journal().outer(), 1, Record::Text)[1].points[0], CVector2(2, 8));
}

} // namespace
