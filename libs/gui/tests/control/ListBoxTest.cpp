// CEListBox with the standard list painter under real input. The list box
// lies at (100, 50), 200 x 120: item area (8, 8)-(176, 112) of it, rows 8
// high (16 in a check list), 104 pixels of rows (the height less the grey
// edge's 16), its scroll bar the 16-pixel column at its right edge.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "control/ListBox.h"
#include "control/ScrollBar.h"
#include "layout/Layout.h"
#include "painter/StdListPainters.h"
#include "../support/ListFixture.h"

namespace {

using testsupport::Record;

class ListBox : public guitest::ListDesktop {
protected:
    void SetUp() override
    {
        ListDesktop::SetUp();
        list = new CEListBox(desktop.get(), form, new CEStdListBoxPainter());
        list->setBounds(100, 50, 200, 120);
        list->keyHandler = &log;
    }
    void fill(int count)
    {
        for (int i = 0; i < count; ++i)
            list->addItem(CQelString(fromUtf8(std::to_string(i))));
    }
    void paint()
    {
        canvas.clearJournal();
        desktop->paint(0.0);
    }
    // Desktop point of row r (8 high) at local x.
    int rowY(int r, int h = 8) const { return 50 + 8 + r * h + h / 2; }
    // What the list drew in its item area: (text, y) of each row.
    std::vector<std::pair<std::string, float>> rows()
    {
        std::vector<std::pair<std::string, float>> out;
        int depth = 0;
        for (const Record& r : canvas.journal().outer()) {
            if (r.kind == Record::PushWindow)
                ++depth;
            else if (r.kind == Record::PopWindow)
                --depth;
            else if (r.kind == Record::Text && depth == 2)
                out.emplace_back(r.text, r.points[0].y);
        }
        return out;
    }
    void focusAt(int selected)
    {
        form->setFocusedControl(list);
        list->setSelectedIndex(selected);
    }

    CEListBox* list = nullptr;
    guitest::GuiEventLog log;
};

TEST_F(ListBox, ElementAccessorsIgnoreIndicesOutsideTheList)
{
    fill(3);
    int data = 7;
    list->setItemData(1, &data);
    for (int bad : {-1, 3, 1000, -1000}) {
        EXPECT_EQ(list->getItem(bad), nullptr) << bad;
        EXPECT_TRUE(list->getItemText(bad).isEmpty()) << bad;
        EXPECT_EQ(list->getItemData(bad), nullptr) << bad;
        EXPECT_FALSE(list->isItemChecked(bad)) << bad;
        list->setItemText(bad, CQelString(u"x"));
        list->setItemData(bad, &data);
        list->setItemChecked(bad, true);
        list->swapItems(0, bad);
        list->swapItems(bad, 2);
        list->removeItem(bad);
    }
    ASSERT_EQ(list->getItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list->getItemText(i), CQelString(fromUtf8(std::to_string(i))));
        EXPECT_FALSE(list->isItemChecked(i));
    }
    EXPECT_EQ(list->getItemData(1), &data);
    EXPECT_EQ(list->getItemData(0), nullptr);
    list->swapItems(0, 2);
    EXPECT_EQ(list->getItemText(0), CQelString(u"2"));
}

TEST_F(ListBox, RemovingAnElementKeepsSelectionAndAnchorOnTheirElements)
{
    const struct {
        int count, selected, anchor, removed;
        int selectedAfter, anchorAfter;
    } cases[] = {
        {6, 3, 3, 1, 2, 2},    // below: both move up with their element
        {6, 3, 3, 4, 3, 3},    // above: unchanged
        {6, 3, 3, 3, 3, 3},    // the selected one: its successor takes the place
        {6, 5, 5, 5, 4, 4},    // the last one: the new last row
        {6, 1, 4, 2, 1, 3},    // inside a range
        {6, -1, -1, 0, -1, -1}, // nothing selected stays so
        {1, 0, 0, 0, -1, -1},  // the only one: none left
    };
    for (const auto& c : cases) {
        list->clear();
        fill(c.count);
        list->setMultiSelect(true);
        list->setSelectedIndex(c.selected);
        list->setAnchorIndex(c.anchor);
        list->removeItem(c.removed);
        EXPECT_EQ(list->getItemCount(), c.count - 1);
        EXPECT_EQ(list->getSelectedIndex(), c.selectedAfter) << c.selected << " remove " << c.removed;
        EXPECT_EQ(list->getAnchorIndex(), c.anchorAfter) << c.anchor << " remove " << c.removed;
    }
    list->clear();
    fill(4);
    list->removeItem(1);
    EXPECT_EQ(list->getItemText(1), CQelString(u"2"));
}

TEST_F(ListBox, PaintsTheRowsInViewFromTheOffset)
{
    list->setCheckList(true); // rows 16 high
    fill(20);
    paint();
    CEScrollBar* bar = list->getScrollBar();
    EXPECT_EQ(bar->getSmallChange(), 16.0f);
    EXPECT_EQ(bar->getLargeChange(), 64.0f);
    EXPECT_EQ(bar->getMax(), 16.0f * 20 - 104);
    // The bar reports a position of 40: rows from index 2 at -8.
    bar->setPosition(40.0f);
    bool handled = false;
    EXPECT_EQ(list->receiveEvent(bar, GuiEventScrollChanged, 0, nullptr, &handled), 1);
    EXPECT_EQ(list->getScrollOffset(), -40);
    paint();
    const auto drawn = rows();
    ASSERT_EQ(drawn.size(), 8u); // rows 2 .. (104 + 40) / 16 = 9
    EXPECT_EQ(drawn.front(), std::make_pair(std::string("2"), -8.0f));
    EXPECT_EQ(drawn.back(), std::make_pair(std::string("9"), 104.0f));

    // An empty list keeps a sliver of range; a hidden one paints nothing.
    list->clear();
    EXPECT_EQ(list->getScrollOffset(), 0);
    EXPECT_EQ(bar->getPosition(), 0.0f);
    paint();
    EXPECT_FLOAT_EQ(bar->getMax(), 0.01f);
    list->setVisible(false);
    paint();
    EXPECT_TRUE(rows().empty());
}

TEST_F(ListBox, ClicksSelectTheRowOrNoneAndAlwaysAct)
{
    fill(6);
    click(140, rowY(3));
    EXPECT_EQ(list->getSelectedIndex(), 3);
    EXPECT_EQ(list->getAnchorIndex(), 3);
    ASSERT_EQ(log.count(GuiEventAction), 1);
    EXPECT_EQ(log.ofType(GuiEventAction)[0].param, GuiButtonLeft);
    EXPECT_EQ(form->getFocusedControl(), list);
    // Below the last row: nothing selected, the action is still sent.
    click(140, rowY(9));
    EXPECT_EQ(list->getSelectedIndex(), -1);
    EXPECT_EQ(list->getAnchorIndex(), -1);
    EXPECT_EQ(log.count(GuiEventAction), 2);
    // Right button: its code is the parameter.
    input.click(140.0f, static_cast<float>(rowY(1)), 2).frame();
    EXPECT_EQ(list->getSelectedIndex(), 1);
    EXPECT_EQ(log.ofType(GuiEventAction).back().param, GuiButtonRight);
    // Outside the item area (the inset left, the bar's column): no change.
    log.clear();
    click(104, rowY(4));
    click(100 + 178, rowY(4));
    EXPECT_EQ(list->getSelectedIndex(), 1);
    EXPECT_EQ(log.count(GuiEventAction), 0);
    // A disabled list ignores clicks.
    list->setEnabled(false);
    click(140, rowY(4));
    EXPECT_EQ(list->getSelectedIndex(), 1);
}

TEST_F(ListBox, ShiftExtendsTheRangeOnlyWithMultiSelect)
{
    fill(8);
    const struct {
        bool multi;
        std::set<int> selected;
    } cases[] = {{true, {2, 3, 4, 5}}, {false, {5}}};
    for (const auto& c : cases) {
        list->setMultiSelect(c.multi);
        click(140, rowY(2));
        shiftClick(140, rowY(5));
        std::set<int> selected;
        for (int i = 0; i < 8; ++i)
            if (list->isSelected(i))
                selected.insert(i);
        EXPECT_EQ(selected, c.selected) << c.multi;
    }
    // Shift with an arrow key extends as well; without Shift the anchor
    // follows.
    list->setMultiSelect(true);
    click(140, rowY(2));
    shiftKey(QelKey::Down);
    EXPECT_EQ(list->getSelectedIndex(), 3);
    EXPECT_EQ(list->getAnchorIndex(), 2);
    key(QelKey::Down);
    EXPECT_EQ(list->getAnchorIndex(), 4);
}

TEST_F(ListBox, KeysMoveTheSelectionInsideTheList)
{
    const struct {
        int count, start, code, expected;
    } cases[] = {
        {3, 0, QelKey::PageDown, 2}, {3, 2, QelKey::Down, 2},   {3, 1, QelKey::Right, 2},
        {3, 0, QelKey::Up, 0},       {3, 1, QelKey::Left, 0},   {3, 2, QelKey::PageUp, 0},
        {10, 1, QelKey::PageDown, 5}, {10, 7, QelKey::PageUp, 3}, {3, 2, QelKey::Home, 0},
        {3, 0, QelKey::End, 2},      {3, -1, QelKey::Down, 0},  {3, -1, QelKey::Up, 0},
        {0, -1, QelKey::Down, -1},   {0, -1, QelKey::End, -1},  {0, -1, QelKey::Home, -1},
        {0, -1, QelKey::PageUp, -1}, {3, 1, QelKey::Tab, 1},
    };
    for (const auto& c : cases) {
        list->clear();
        fill(c.count);
        focusAt(c.start);
        key(c.code);
        EXPECT_EQ(list->getSelectedIndex(), c.expected) << c.count << " " << c.start << " " << std::hex << c.code;
    }
    // No key acts while a mouse button is held, or on a hidden list.
    list->setSelectedIndex(0);
    input.moveTo(500, 500).press().frame();
    key(QelKey::Down);
    input.release().frame();
    EXPECT_EQ(list->getSelectedIndex(), 0);
    list->setVisible(false);
    key(QelKey::Down);
    EXPECT_EQ(list->getSelectedIndex(), 0);
    EXPECT_EQ(log.count(GuiEventAction), 0); // keys send nothing
}

TEST_F(ListBox, CheckMarksBySpaceAndByTheCheckColumn)
{
    fill(4);
    // Space toggles without the check list too.
    focusAt(1);
    key(QelKey::Space);
    EXPECT_TRUE(list->isItemChecked(1));
    key(QelKey::Space);
    EXPECT_FALSE(list->isItemChecked(1));
    list->setSelectedIndex(-1);
    key(QelKey::Space); // nothing selected: nothing happens
    // In a check list a click left of the column width (18) toggles; at 18
    // it only selects.
    list->setCheckList(true);
    click(100 + 17, rowY(2, 16));
    EXPECT_TRUE(list->isItemChecked(2));
    click(100 + 18, rowY(2, 16));
    EXPECT_TRUE(list->isItemChecked(2));
    EXPECT_EQ(list->getSelectedIndex(), 2);
    click(100 + 17, rowY(2, 16));
    EXPECT_FALSE(list->isItemChecked(2));
    // Without the check list the column is an ordinary part of the row.
    list->setCheckList(false);
    click(100 + 10, rowY(3));
    EXPECT_FALSE(list->isItemChecked(3));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(list->isItemChecked(i)) << i;
}

TEST_F(ListBox, WheelStepsOneLineWithinTheRange)
{
    fill(40);
    paint(); // range 0 .. 40 x 8 - 104 = 216, one line = 8
    input.moveTo(140, 100).frame();
    for (int i = 0; i < 10; ++i)
        input.wheelDown();
    input.frame();
    EXPECT_EQ(list->getScrollBar()->getPosition(), 80.0f);
    EXPECT_EQ(list->getScrollOffset(), -80);
    for (int i = 0; i < 30; ++i)
        input.wheelDown();
    input.frame();
    EXPECT_EQ(list->getScrollOffset(), -216);
    for (int i = 0; i < 40; ++i)
        input.wheelUp();
    input.frame();
    EXPECT_EQ(list->getScrollOffset(), 0);

    // Ten steps of 16 in a check list: 160.
    list->setCheckList(true);
    paint();
    for (int i = 0; i < 10; ++i)
        input.wheelDown();
    input.frame();
    EXPECT_EQ(list->getScrollBar()->getPosition(), 160.0f);
    EXPECT_EQ(list->getScrollOffset(), -160);
}

TEST_F(ListBox, EnsureSelectedVisibleScrollsTheRowIntoTheView)
{
    fill(40);
    paint();
    focusAt(0);
    key(QelKey::End); // row 39 ends at the bottom of the 104 rows
    EXPECT_EQ(list->getScrollOffset(), 104 - 8 - 39 * 8);
    EXPECT_EQ(list->getScrollBar()->getPosition(), 216.0f);
    // Upwards in half-window steps (60) until the row is in view.
    list->setSelectedIndex(15);
    list->showSelected();
    EXPECT_EQ(list->getScrollOffset(), -96);
    EXPECT_EQ(list->getScrollBar()->getPosition(), 96.0f);
    // Past the top: back to 0.
    key(QelKey::Home);
    EXPECT_EQ(list->getScrollOffset(), 0);
    EXPECT_EQ(list->getScrollBar()->getPosition(), 0.0f);
    EXPECT_EQ(list->getIndexAt(4), 0);
    EXPECT_EQ(list->getIndexAt(-1), -1);
    EXPECT_EQ(list->getIndexAt(39 * 8), 39);
    EXPECT_EQ(list->getIndexAt(40 * 8), -1);
    input.moveTo(140, static_cast<float>(rowY(5))).frame();
    EXPECT_EQ(list->getIndexUnderMouse(), 5);
    input.moveTo(90, static_cast<float>(rowY(5))).frame();
    EXPECT_EQ(list->getIndexUnderMouse(), -1);
}

// A look whose line height is 0 (a font that measures nothing).
class FlatListPainter : public CEStdListBoxPainter {
public:
    int getLineHeight(CEBaseWindow*) override { return 0; }
};

TEST_F(ListBox, ALineHeightOfZeroCountsAsOne)
{
    auto* flat = new CEListBox(desktop.get(), form, new FlatListPainter());
    flat->setBounds(400, 50, 200, 120);
    for (int i = 0; i < 300; ++i)
        flat->addItem(CQelString(u"x"));
    EXPECT_EQ(flat->getLineHeight(), 1);
    paint();
    EXPECT_EQ(flat->getScrollBar()->getMax(), 300.0f - 104);
    EXPECT_EQ(flat->getIndexAt(5), 5);
    click(440, 50 + 8 + 5);
    EXPECT_EQ(flat->getSelectedIndex(), 5);
    form->setFocusedControl(flat);
    key(QelKey::End);
    EXPECT_EQ(flat->getScrollOffset(), 104 - 1 - 299);
}

TEST_F(ListBox, TheBarIsASiblingThatLayoutsSkipAndThatLeavesWithTheList)
{
    CEScrollBar* bar = list->getScrollBar();
    EXPECT_EQ(bar->getParent(), form);
    EXPECT_FALSE(bar->getOrientation());
    EXPECT_EQ(bar->getKeyHandler(), list);
    EXPECT_TRUE(dynamic_cast<CENoLayoutInfo*>(bar->getLayoutInfo()));
    EXPECT_EQ(bar->getWindowRect(), CIntRect(284, 50, 300, 170));
    list->setBounds(CIntRect(10, 10, 110, 60));
    EXPECT_EQ(bar->getWindowRect(), CIntRect(94, 10, 110, 60));
    const int children = form->getChildCount();
    form->removeChild(list);
    EXPECT_EQ(form->getChildCount(), children - 2);
}

} // namespace
