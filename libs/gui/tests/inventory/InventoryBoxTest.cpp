// The inventory box on the black test desktop: layout of icon and list
// views, selection by mouse and keys, filters, pings and the selection
// pulse, scrolling, and drag and drop between boxes and grids through the
// desktop's mouse events.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "InventoryFixture.h"
#include "bitmap/QelBitmap.h"
#include "control/ScrollBar.h"
#include "inventory/InventoryBox.h"
#include "inventory/InventoryGrid.h"
#include "painter/StdInventoryGridPainter.h"
#include "platform/Keys.h"
#include "time/ListTimeControls.h"

namespace {

using guitest::entry;
using guitest::texts;
using testsupport::Record;

// The skin: cells of the button sheet 16 wide (the scroll-bar width), gray
// corners 16 x 16 (the inner rectangle 8 in), top and side bitmaps 16.
constexpr int kBar = 16;
// The frame takes this much on both sides, so a box 200 high has 200 - 16 = 184 pixels for its
// rows.
constexpr int kInset = 8;

class InventoryBoxTest : public guitest::InventoryDesktop {
protected:
    // The base class makes the desktop, form and canvas that the icon and the box need, so it runs
    // first. The box keeps its default of one fixed row; tests that want the cells to start at the
    // top set that to 0.
    void SetUp() override
    {
        InventoryDesktop::SetUp();
        icon = canvas.CreateCBitmap();
        icon->setSize(16, 16, 3);
        box = makeBox(0, 0, 200, 200);
        box->keyHandler = &log;
    }
    CEInventoryBox* makeBox(int x, int y, int w, int h)
    {
        auto* b = new CEInventoryBox(desktop.get(), form);
        b->setBounds(x, y, w, h);
        return b;
    }
    // An entry drawn with the test icon, so its cell is the icon's record.
    CEInventoryBoxString* iconEntry(const char* name, int count = 1)
    {
        // The key equals the name, and that is the string the ping test passes to find its entry.
        CEInventoryBoxString* e = entry(name, count);
        e->bitmapOverride = icon;
        e->key = fromUtf8(name);
        return e;
    }
    void fill(CEInventoryBox* b, int n)
    {
        // Names start at e0 in each call, so the number in a name is the element's index in a box
        // that was empty before.
        for (int i = 0; i < n; ++i)
            b->addElement(iconEntry(("e" + std::to_string(i)).c_str()));
    }
    // The cells the box drew its icons in, in drawing order.
    std::vector<CRect> cells() const
    {
        // The journal covers the last frame alone, so the count is that of the entries shown. The
        // rectangles are in the box's drawing coordinates, where the first cell starts at (2, 2).
        std::vector<CRect> out;
        for (const Record& r : canvas.journal().withBitmap(icon.get()))
            out.push_back(r.destination);
        return out;
    }
    std::vector<int> typesOf(const guitest::GuiEventLog& l, std::initializer_list<int> wanted) const
    {
        // The result keeps the order of the log, not that of the wanted list, so it can prove
        // which of two events came first.
        std::vector<int> out;
        for (int t : l.types())
            for (int w : wanted)
                if (t == w)
                    out.push_back(t);
        return out;
    }
    // Left button down at a desktop point, a move, up at another.
    void drag(int x0, int y0, int x1, int y1)
    {
        // The step of 5 pixels each way goes past the drag threshold while the pointer is still
        // near the source, so the drag starts there and not at the target.
        desktop->mouseMove(-1, x0, y0);
        desktop->mouseDown(-1, x0, y0);
        desktop->mouseMove(-1, x0 + 5, y0 + 5);
        desktop->mouseMove(-1, x1, y1);
        desktop->mouseUp(-1, x1, y1);
    }

    qel_refptr<CQelBitmap> icon;
    CEInventoryBox* box = nullptr;
};

// Whole cells only: the inner rectangle (8 in from the frame, less the bar's
// 16) holds columns x 32 + 2 pixels.
TEST_F(InventoryBoxTest, ColumnsFollowTheWidth)
{
    fill(box, 8);
    box->setFixedRows(0);
    // Two widths on each side of a limit. 162 - 16 - 16 - 2 = 128 gives 4 columns and 161 gives
    // 127, so 3; 66 leaves exactly one cell of 32 and 65 leaves 31, so none. With no columns
    // nothing is drawn.
    const struct {
        int width, columns;
    } cases[] = {{162, 4}, {161, 3}, {66, 1}, {65, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // A height of 400 leaves room for all 8 entries even in a single column, so the width
        // alone decides how many are drawn.
        box->setBounds(0, 0, c.width, 400);
        frame(0.01);
        frame(0.01); // the second paint uses the columns of the first
        EXPECT_EQ(box->getColumns(), c.columns);
        EXPECT_EQ(cells().size(), c.columns == 0 ? 0u : 8u);
    }
    // Three columns: the fourth entry starts the second row.
    box->setBounds(0, 0, 130, 200);
    frame(0.01);
    const std::vector<CRect> at = cells();
    ASSERT_EQ(at.size(), 8u);
    // Cells lie 32 apart both ways and are drawn 32 wide and 31 high. Entry 3 is in column 0 of
    // row 1, so it starts at (2, 2 + 32).
    EXPECT_EQ(at[0], CRect(2, 2, 34, 33));
    EXPECT_EQ(at[2], CRect(66, 2, 98, 33));
    EXPECT_EQ(at[3], CRect(2, 34, 34, 65));
}

TEST_F(InventoryBoxTest, AFixedRowTakesNoSelectionButReportsThePress)
{
    fill(box, 3);
    box->eventReceiver = &log; // the press (12) goes there, the action (0) to the key handler
    frame(0.01);
    // A y of 20 is inside the fixed row, which is the top 32 pixels of the box.
    desktop->mouseDown(-1, 20, 20);
    desktop->mouseUp(-1, 20, 20);
    EXPECT_EQ(box->getSelected(), -1);
    EXPECT_EQ(typesOf(log, {GuiEventAction, GuiEventMouseDown}), (std::vector<int>{GuiEventMouseDown}));
    log.clear();
    // 50 - 32 = 18 into the scrolled area, less half the top edge (8).
    desktop->mouseDown(-1, 50, 50);
    desktop->mouseUp(-1, 50, 50);
    EXPECT_EQ(box->getSelected(), 1);
    EXPECT_EQ(box->getAnchor(), 1);
    // Both handlers are the same log, so this also fixes the order: the press is reported before
    // the action.
    EXPECT_EQ(typesOf(log, {GuiEventAction, GuiEventMouseDown}),
              (std::vector<int>{GuiEventMouseDown, GuiEventAction}));
    EXPECT_EQ(log.ofType(GuiEventAction)[0].param, GuiButtonLeft);
}

TEST_F(InventoryBoxTest, ListViewRowsWithNameAndWeight)
{
    box->setViewMode(1);
    box->setFixedRows(0);
    CEInventoryBoxString* heavy = iconEntry("Iron", 2);
    heavy->weight = 1.25f;
    box->addElement(heavy);
    CEInventoryBoxString* light = iconEntry("Air");
    light->weight = 0.0f;
    box->addElement(light);
    box->setSelected(0);
    frame(0.01);
    const std::vector<Record> text = drawn(Record::Text);
    std::vector<std::string> rows;
    // The names and weights of the rows start at x 39; texts drawn elsewhere are left out.
    for (const Record& r : text)
        if (r.points[0].x == 39.0f)
            rows.push_back(r.text + "@" + std::to_string(static_cast<int>(r.points[0].y)));
    // The weight shown is that of the whole stack, 2 x 1.25 = 2.5. An entry that weighs nothing
    // gets no weight line. The second row is 32 lower, so its name moves from 4 to 36.
    EXPECT_EQ(rows, (std::vector<std::string>{"Iron@4", "Weight: 2.5@16", "Air@36"}));
    // The selection spans the row less the bar.
    bool found = false;
    for (const Record& r : drawn(Record::RectangleFill))
        if (r.destination == CRect(0, 2, 200 - kBar, 33))
            found = true;
    EXPECT_TRUE(found);
    // "Down" moves by one entry.
    form->setFocusedControl(box);
    desktop->keyDown(QelKey::Down, 0);
    EXPECT_EQ(box->getSelected(), 1);
}

// An entry without icon shows its name: white on the black form, dark on
// the light selection bar (fully faded in).
TEST_F(InventoryBoxTest, NamesWithoutIconContrastWithWhatIsBehindThem)
{
    box->setFixedRows(0);
    box->addElement(entry("Stone", 12));
    box->addElement(entry("Wood", 3));
    box->setSelected(1);
    frame(0.01);
    // The half second lets the selection bar finish its fade before the text colours are read.
    frame(0.5);
    std::vector<Record> names;
    for (const Record& r : drawn(Record::Text))
        if (r.text == "Stone" || r.text == "Wood")
            names.push_back(r);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].text, "Stone");
    EXPECT_EQ(names[0].colour, CVector4(1, 1, 1, 1));
    EXPECT_EQ(names[1].text, "Wood");
    EXPECT_EQ(names[1].colour, CVector4(0, 0, 0, 1));
}

TEST_F(InventoryBoxTest, KeysMoveWithinTheDisplayOrder)
{
    box->setFixedRows(0);
    box->setBounds(0, 0, 130, 300); // three columns
    fill(box, 7);
    frame(0.01);
    // The moves below are worked out for rows of three: 0 to 2, 3 to 5, and 6 alone.
    ASSERT_EQ(box->getColumns(), 3);
    form->setFocusedControl(box);
    // Up and Down move by a row and stay put where there is no entry: from 5, Down would need
    // entry 8, and it does not fall back to 6. PageUp and PageDown move by four entries here, so
    // they also change the column. With nothing selected (-1), Right takes the first entry.
    const struct {
        int from, key, to;
    } cases[] = {
        {6, QelKey::Right, 6}, {1, QelKey::Up, 1},      {4, QelKey::Up, 1},        {1, QelKey::Down, 4},
        {5, QelKey::Down, 5},  {4, QelKey::Left, 3},    {0, QelKey::Left, 0},      {5, QelKey::PageUp, 1},
        {1, QelKey::PageDown, 5}, {4, QelKey::Home, 0}, {2, QelKey::End, 6},       {-1, QelKey::Right, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " key " + std::to_string(c.key));
        box->setSelected(c.from);
        log.clear();
        desktop->keyDown(c.key, 0);
        EXPECT_EQ(box->getSelected(), c.to);
        EXPECT_EQ(box->getAnchor(), c.to);
        // The key event is sent even when the selection cannot move, as with Left on entry 0.
        EXPECT_EQ(log.count(GuiEventKeyDown), 1);
    }
}

TEST_F(InventoryBoxTest, FilterShowsMatchingAndModeZeroEntries)
{
    box->setFixedRows(0);
    const int modes[] = {0, 1, 2, 1, 2};
    for (int i = 0; i < 5; ++i) {
        CEInventoryBoxString* e = iconEntry(("m" + std::to_string(i)).c_str());
        e->inventoryMode = modes[i];
        box->addElement(e);
    }
    box->setFilter(2);
    // The order holds element indices, not positions. Filter 2 drops elements 1 and 3, whose mode
    // is 1, and keeps element 0 because its mode is 0.
    EXPECT_EQ(box->getDisplayOrder(), (std::vector<int32_t>{0, 2, 4}));
    // A position past the end gives the last shown element, while a hidden element has position
    // -1.
    EXPECT_EQ(box->getElementAtPosition(7), 4);
    EXPECT_EQ(box->getPositionOfElement(3), -1);
    frame(0.01);
    EXPECT_EQ(cells().size(), 3u);
    // The third shown cell is element 4.
    desktop->mouseDown(-1, 2 * 32 + 20, 20);
    desktop->mouseUp(-1, 2 * 32 + 20, 20);
    EXPECT_EQ(box->getSelected(), 4);
    // Filter 0 shows every element again.
    box->setFilter(0);
    EXPECT_EQ(box->getDisplayOrder().size(), 5u);
    // A new element that fails the filter is kept but not shown.
    box->setFilter(1);
    box->addElement(iconEntry("late"));
    box->getElement(5)->inventoryMode = 2;
    // The count includes elements that the filter hides: the five from the loop and the new one.
    EXPECT_EQ(box->getElementCount(), 6);
}

TEST_F(InventoryBoxTest, PingsGrowShrinkAndFlash)
{
    box->setFixedRows(0);
    box->addElement(iconEntry("Axe"));
    frame(0.01);
    const CRect cell(2, 2, 34, 33);
    struct Case {
        int kind;
        double after;
        CRect drawn;
        bool flash;
    };
    // After 0.125 seconds kind 1 has grown the cell by 2 pixels on each side, from (2, 2, 34, 33)
    // to (0, 0, 36, 35), and kind 0 has shrunk it by as much. After 0.6 seconds kind 2 is over and
    // the cell is back in its place.
    const Case cases[] = {
        {1, 0.125, CRect(0, 0, 36, 35), false},
        {0, 0.125, CRect(4, 4, 32, 31), false},
        {2, 0.6, cell, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        frame(1.0); // any earlier ping is over
        box->ping(CQelString(u"Axe"), SInventoryPingInfo{c.kind});
        frame(c.after);
        ASSERT_EQ(cells().size(), 1u);
        EXPECT_EQ(cells()[0], c.drawn);
        int whiteFills = 0;
        // A fill counts as a flash when it is white and covers exactly the resting cell.
        for (const Record& r : drawn(Record::RectangleFill))
            if (r.brush.x == 1.0f && r.brush.y == 1.0f && r.destination == cell)
                ++whiteFills;
        EXPECT_EQ(whiteFills, 0);
    }
    // Kind 2 while it runs: a white flash of the level over the cell and a
    // shake of at most 4 x level.
    frame(1.0);
    box->ping(CQelString(u"Axe"), SInventoryPingInfo{2});
    frame(0.125);
    int flashes = 0;
    // The level is 0.5 at this moment, and the flash uses it as its alpha.
    for (const Record& r : drawn(Record::RectangleFill))
        if (r.destination == cell && r.brush == CVector4(1, 1, 1, 0.5f))
            ++flashes;
    EXPECT_EQ(flashes, 1);
    ASSERT_EQ(cells().size(), 1u);
    // The shake is at most 4 x 0.5 = 2 pixels, hence the tolerance of 2 around the resting x of 2.
    // It moves the icon without changing its width.
    EXPECT_NEAR(cells()[0].m_min.x, 2.0f, 2.0f);
    EXPECT_NEAR(cells()[0].m_max.x - cells()[0].m_min.x, 32.0f, 1e-4);
}

TEST_F(InventoryBoxTest, SelectionPulsesBetweenGreyLevels)
{
    box->setFixedRows(0);
    fill(box, 2);
    box->setSelected(1);
    const CRect cell(34, 2, 66, 33);
    for (double step : {0.1, 0.3, 0.25, M_PI / 4}) {
        frame(step);
        // The expected level comes from the desktop's own clock after the frame, so the time spent
        // in earlier frames does not matter.
        const double t = desktop->getTime();
        std::vector<Record> fills;
        for (const Record& r : drawn(Record::RectangleFill))
            if (r.destination == cell)
                fills.push_back(r);
        ASSERT_EQ(fills.size(), 2u) << "under and over the entry";
        // The grey runs between 0.6 and 1. At t = 0 it is 1.0; a quarter of pi later the cosine is
        // -1 and it is 0.6.
        const float b = static_cast<float>(0.2 * std::cos(4 * t) + 0.8);
        EXPECT_NEAR(fills[0].brush.x, b, 1e-5);
        // The same grey is drawn twice, at three quarters under the entry and at one quarter over
        // it, so the entry stays visible but tinted.
        EXPECT_NEAR(fills[0].brush.w, 0.75f, 1e-5);
        EXPECT_NEAR(fills[1].brush.w, 0.25f, 1e-5);
    }
}

TEST_F(InventoryBoxTest, WheelScrollsAndShowingTheFormReturnsToTheTop)
{
    box->setFixedRows(0);
    fill(box, 40); // 10 rows of 4 in a box of 200
    box->setBounds(0, 0, 162, 200);
    frame(0.01);
    frame(0.01);
    CEScrollBar* bar = box->getScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getWindowRect(), CIntRect(162 - kBar, 0, 162, 200));
    EXPECT_EQ(bar->getSmallChange(), 32.0f);
    // The range allows for one row more than the ten there are: 11 x 32 = 352, less the 184 pixels
    // of inner height, gives 168.
    EXPECT_EQ(bar->getMax(), 32.0f * 11 - (200 - 16));
    box->onMouseWheel(-1.0f, -2);
    // The offset is negative when scrolled down, and two wheel steps are two rows of 32. With four
    // entries to a row, the first one at the top is then element 8.
    EXPECT_EQ(box->getScrollOffset(), -64);
    EXPECT_EQ(box->elementAt(5, 5), 8);
    form->hide();
    // Showing the form again must reset both the offset and the bar, or the two would disagree.
    form->show(false);
    EXPECT_EQ(box->getScrollOffset(), 0);
    EXPECT_EQ(bar->getPosition(), 0.0f);
    // Keys scroll the selection into view.
    form->setFocusedControl(box);
    box->setSelected(0);
    desktop->keyDown(QelKey::End, 0);
    EXPECT_EQ(box->getSelected(), 39);
    // Element 39 is in row 9, so the offset is 184 - 64 - 288 = -168, which is exactly the end of
    // the bar's range.
    EXPECT_EQ(box->getScrollOffset(), (200 - 16) - 2 * 32 - 9 * 32);
    EXPECT_EQ(bar->getPosition(), static_cast<float>(-box->getScrollOffset()));
    desktop->keyDown(QelKey::Home, 0);
    EXPECT_EQ(box->getScrollOffset(), 0);
}

TEST_F(InventoryBoxTest, CellSizeBelowOneCountsAsOne)
{
    box->setFixedRows(0);
    fill(box, 3);
    box->setCellSize(0);
    box->setBounds(0, 0, 100, 100);
    frame(0.01);
    // With cells one pixel wide the columns equal the free width: 100 - 16 - 16 - 2 = 66.
    EXPECT_EQ(box->getColumns(), 100 - 2 * kInset - kBar - 2);
    // Each pixel across is now another entry, so the x of 4 is chosen to hit element 2.
    desktop->mouseMove(-1, 4, 8);
    desktop->mouseDown(-1, 4, 8);
    desktop->mouseUp(-1, 4, 8);
    frame(0.01);
    EXPECT_EQ(box->getSelected(), 2);
    form->setFocusedControl(box);
    desktop->keyDown(QelKey::Left, 0);
    EXPECT_EQ(box->getSelected(), 1);
    // A negative size is also taken as one, and looking up a point still gives a valid element.
    box->setCellSize(-5);
    frame(0.01);
    EXPECT_EQ(box->elementAt(0, 0), 0);
}

TEST_F(InventoryBoxTest, ElementsOutsideTheListAreNull)
{
    fill(box, 3);
    EXPECT_EQ(box->getElement(-1), nullptr);
    EXPECT_EQ(box->getElement(3), nullptr);
    EXPECT_NE(box->getElement(2), nullptr);
    // An index past the end selects the last element, here 2, and emptying the list resets the
    // selection to -1.
    box->setSelectedAndAnchor(10);
    EXPECT_EQ(box->getSelected(), 2);
    box->clearElements();
    EXPECT_EQ(box->getSelected(), -1);
    EXPECT_EQ(box->getElement(0), nullptr);
}

TEST_F(InventoryBoxTest, SelectionAndHoverFadesPlayTheirSounds)
{
    box->setFixedRows(0);
    fill(box, 3);
    // The pointer is moved off the cells first, so that no hover sound mixes with the ones checked
    // below.
    hoverNowhere();
    frame(0.01);
    // Reading the sounds also clears them, so this call throws away what has been played so far.
    played();
    // Set by the program: no sound. Chosen by a click: the selection sound.
    box->setSelected(1);
    frame(0.01);
    EXPECT_TRUE(played().empty());
    desktop->mouseDown(-1, 80, 20);
    desktop->mouseUp(-1, 80, 20);
    frame(0.01);
    EXPECT_EQ(box->getSelected(), 2);
    EXPECT_EQ(played(), std::vector<std::string>{"play sound/ui/clicksound3.wav 0"});
    hoverAt(kInset + 40, kInset + 10); // over element 1
    frame(0.01);
    EXPECT_EQ(played(), std::vector<std::string>{"play sound/ui/click1.wav 0"});
    EXPECT_EQ(box->getHoveredElement(), 1);
    // The extra time lets the hover look fade in before its alphas are read.
    frame(0.15);
    // The hover look: the colour field over the cell, full and a quarter.
    std::vector<float> alphas;
    // The skin's colour field is looked for in the rectangle of element 1 alone. Element 2 is the
    // selected one, so the selection does not add to this cell.
    for (const Record& r : canvas.journal().withBitmap(skin->colorField.get()))
        if (r.destination == CRect(34, 2, 66, 33))
            alphas.push_back(r.info.alpha);
    ASSERT_EQ(alphas.size(), 2u);
    EXPECT_NEAR(alphas[1], alphas[0] * 0.25f, 1e-5);
    hoverNowhere();
    frame(0.01);
    EXPECT_EQ(box->getHoveredElement(), -1);
}

TEST_F(InventoryBoxTest, AHiddenBoxAndItsBarIgnoreInput)
{
    box->setFixedRows(0);
    fill(box, 3);
    box->eventReceiver = &log;
    frame(0.01);
    box->setVisible(false);
    EXPECT_FALSE(box->getScrollBar()->isVisible());
    // These calls go straight to the box and not through the desktop, so the box itself must
    // refuse the input while hidden.
    box->onMouseDown(20, 20, GuiButtonLeft);
    box->onKeyDown(QelKey::Right, 0);
    box->onChar(u'a', 0);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(box->getSelected(), -1);
    frame(0.01);
    EXPECT_TRUE(cells().empty());
    box->setVisible(true);
    EXPECT_TRUE(box->getScrollBar()->isVisible());
    // Characters below 30 send nothing; others the key event.
    box->onChar(char16_t(13), 0);
    box->onChar(u'a', 0);
    // The log is both key handler and event receiver here, so the one accepted character appears
    // twice.
    EXPECT_EQ(log.events(), (std::vector<guitest::GuiEventLog::SEvent>{{GuiEventKeyDown, 'a'}, {GuiEventKeyDown, 'a'}}));
}

// ---------------------------------------------------------------------------
// Drag and drop through the desktop

class InventoryDragTest : public InventoryBoxTest {
protected:
    void SetUp() override
    {
        InventoryBoxTest::SetUp();
        // The target covers x 300 to 500, clear of the source box. Its key handler and receiver
        // get separate logs, so a test can tell which of them was called.
        other = makeBox(300, 0, 200, 200);
        other->keyHandler = &otherKeys;
        other->eventReceiver = &otherReceiver;
        fill(box, 3);
        // What a drop carried, read while the event runs.
        otherKeys.action = [this](int type) {
            // The log adds its entry before it calls the action, so the last entry is the event
            // now running. The payload is read here because the desktop lets go of it when the
            // drop ends. The target's receiver has no action, so a drop sent to both is noted
            // once.
            if (type == GuiEventDrop || type == GuiEventDropOwnRows)
                carried.push_back(carriedBy(otherKeys.entries.back().object));
        };
        log.action = [this](int type) {
            if (type == GuiEventDrop || type == GuiEventDropOwnRows)
                carried.push_back(carriedBy(log.entries.back().object));
        };
        frame(0.01);
    }
    static std::string carriedBy(CQelOB* object)
    {
        // The cast gives null for a null object as well as for another type, so both end as
        // "none".
        auto* payload = dynamic_cast<CEInventoryDragDrop*>(object);
        if (!payload || !payload->entry)
            return "none";
        return toUtf8(payload->entry->getItemName()) + " x" + std::to_string(payload->entry->getCount());
    }

    CEInventoryBox* other = nullptr;
    guitest::GuiEventLog otherKeys, otherReceiver;
    std::vector<std::string> carried;
};

TEST_F(InventoryDragTest, TheDragStartsBeyondTwoPixels)
{
    // The box has its fixed row here, so y 50 is in the first scrolled row and x 50 is in its
    // second column: element 1.
    desktop->mouseMove(-1, 50, 50);
    desktop->mouseDown(-1, 50, 50);
    // Exactly two pixels are not enough; one more pixel down starts the drag.
    desktop->mouseMove(-1, 52, 50);
    EXPECT_FALSE(desktop->isDragging());
    desktop->mouseMove(-1, 52, 51);
    EXPECT_TRUE(desktop->isDragging());
    EXPECT_NE(dynamic_cast<CEInventoryDragDrop*>(desktop->getDragObject()), nullptr);
    desktop->mouseUp(-1, 52, 51);
}

TEST_F(InventoryDragTest, ADropFromAnotherBoxGoesToKeyHandlerThenReceiver)
{
    static_cast<CEInventoryBoxString*>(box->getElement(1))->count = 5;
    drag(50, 50, 350, 100);
    EXPECT_EQ(otherKeys.count(GuiEventDrop), 1);
    ASSERT_EQ(otherReceiver.count(GuiEventDrop), 1);
    // Handler and receiver must get the very same payload. Only the pointers are compared, as the
    // drop is over by now.
    EXPECT_EQ(otherKeys.ofType(GuiEventDrop)[0].object, otherReceiver.ofType(GuiEventDrop)[0].object);
    // The copy is carried with count 0 unless dragWithCount is set, whatever the source holds.
    EXPECT_EQ(carried, (std::vector<std::string>{"e1 x0"}));
    EXPECT_EQ(box->getElement(1)->getCount(), 5) << "the source is not changed";
    EXPECT_EQ(desktop->getDragObject(), nullptr);

    // With dragWithCount the copy keeps its count.
    carried.clear();
    box->dragWithCount = true;
    drag(50, 50, 350, 100);
    EXPECT_EQ(carried, (std::vector<std::string>{"e1 x5"}));
}

TEST_F(InventoryDragTest, ANonDraggableEntryGivesNoPayload)
{
    box->getElement(1)->draggable = false;
    desktop->mouseMove(-1, 50, 50);
    desktop->mouseDown(-1, 50, 50);
    desktop->mouseMove(-1, 60, 60);
    // The desktop still counts this as a drag, but without a payload, so the release over the
    // other box sends no drop.
    EXPECT_TRUE(desktop->isDragging());
    EXPECT_EQ(desktop->getDragObject(), nullptr);
    desktop->mouseUp(-1, 350, 100);
    EXPECT_EQ(otherKeys.count(GuiEventDrop), 0);
}

TEST_F(InventoryDragTest, ADropOnItsOwnBoxCountsOnlyOnTheFixedRows)
{
    drag(50, 50, 150, 100);
    EXPECT_TRUE(carried.empty());
    EXPECT_EQ(log.count(GuiEventDrop) + log.count(GuiEventDropOwnRows), 0);
    // The release at y 20 is in the fixed row, which gives the separate event for the box's own
    // rows; the drop at y 100 above gave none.
    drag(50, 50, 150, 20);
    EXPECT_EQ(log.count(GuiEventDropOwnRows), 1);
    EXPECT_EQ(carried, (std::vector<std::string>{"e1 x0"}));
}

TEST_F(InventoryDragTest, GridCellsFillEmptyAndDragOutWithoutCount)
{
    guitest::GuiEventLog gridKeys;
    auto* grid = new CEInventoryGrid(desktop.get(), form, 3, 2, new CEStdInventoryGridPainter());
    // 150 x 100 for 3 x 2 cells makes each cell 50 x 50, so the point (75, 325) is in column 1,
    // row 1.
    grid->setBounds(0, 250, 150, 100);
    grid->keyHandler = &gridKeys;
    static_cast<CEInventoryBoxString*>(box->getElement(2))->count = 4;
    frame(0.01);

    // Box element 2 into cell (1, 1).
    drag(90, 50, 75, 325);
    ASSERT_NE(grid->getCell(1, 1), nullptr);
    EXPECT_EQ(toUtf8(grid->getCell(1, 1)->getItemName()), "e2");
    EXPECT_EQ(grid->getCell(1, 1)->getCount(), 0);
    // The grid reports a changed cell to its key handler with this event.
    EXPECT_EQ(gridKeys.count(GuiEventScrollChanged), 1);

    // Out of the grid into the other box: a copy with count 0; the cell stays.
    static_cast<CEInventoryBoxString*>(grid->getCell(1, 1))->count = 9;
    drag(75, 325, 350, 100);
    EXPECT_EQ(carried, (std::vector<std::string>{"e2 x0"}));
    EXPECT_NE(grid->getCell(1, 1), nullptr);

    // An empty cell gives no payload.
    desktop->mouseMove(-1, 20, 270);
    desktop->mouseDown(-1, 20, 270);
    desktop->mouseMove(-1, 30, 280);
    EXPECT_EQ(desktop->getDragObject(), nullptr);
    desktop->mouseUp(-1, 30, 280);

    // The right button empties a cell, also an empty one; outside the cells
    // nothing.
    gridKeys.clear();
    desktop->mouseDown(GuiButtonRight, 75, 325);
    desktop->mouseUp(GuiButtonRight, 75, 325);
    EXPECT_EQ(grid->getCell(1, 1), nullptr);
    desktop->mouseDown(GuiButtonRight, 20, 270);
    desktop->mouseUp(GuiButtonRight, 20, 270);
    // One event for the filled cell and one for the cell that was already empty. The presses do
    // not show up as mouse events.
    EXPECT_EQ(gridKeys.count(GuiEventScrollChanged), 2);
    EXPECT_EQ(gridKeys.count(GuiEventMouseDown), 0);
    // The arrow and the result cell add two columns, so each is 150 / 5 = 30 wide. The arrow
    // column runs from 90 to 120 and is no cell, so the count stays at 2.
    grid->setResultCell(true); // cells 30 wide: x 95 is the arrow column
    desktop->mouseDown(GuiButtonRight, 95, 260);
    desktop->mouseUp(GuiButtonRight, 95, 260);
    EXPECT_EQ(gridKeys.count(GuiEventScrollChanged), 2);
}

} // namespace
