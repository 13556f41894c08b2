// CETreeView under real input. The tree lies at (100, 50), 200 x 150; its
// bars take the right and bottom 16 pixels, so the view is (100, 50)-(284,
// 184), 184 x 134. It draws at font size 8 (FixedTest: rows 8 high, 4 per
// character): the root has no row, the first level's rows start at (2, 2)
// of the view, every level 8 further right, the expand box left of the
// text.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "control/ScrollBar.h"
#include "control/TreeView.h"
#include "../support/ListFixture.h"

namespace {

using testsupport::Record;

// Records each selection event with the selection it sees.
class SelectionProbe : public CQelOB {
public:
    explicit SelectionProbe(CETreeView** tree) : m_tree(tree) {}
    int receiveEvent(CQelOB*, int type, int, CQelOB*, bool*) override
    {
        seen.emplace_back(type, (*m_tree)->getSelected());
        return 0;
    }
    std::vector<std::pair<int, CETreeItem*>> seen;

private:
    CETreeView** m_tree;
};

class TreeView : public guitest::ListDesktop {
protected:
    void SetUp() override
    {
        ListDesktop::SetUp();
        tree = new CETreeView(desktop.get(), form, nullptr);
        tree->setBounds(100, 50, 200, 150);
        tree->keyHandler = &probe;
        root = tree->getRoot();
        b = tree->addItem(root, CQelString(u"Beta"), nullptr);
        a = tree->insertItem(root, 0, CQelString(u"Alpha"), nullptr);
        a1 = tree->addItem(a, CQelString(u"Alpha 1"), nullptr);
        a2 = tree->addItem(a, CQelString(u"Alpha 2"), nullptr);
        tree->expand(a);
    }
    void paint()
    {
        canvas.clearJournal();
        desktop->paint(0.0);
    }
    // A view point on the desktop.
    void clickView(int x, int y) { click(100 + x, 50 + y); }
    // Adds n leaves "Item k" under the root, after the rest.
    void addLeaves(int n)
    {
        for (int k = 0; k < n; ++k)
            leaves.push_back(tree->addItem(root, CQelString(fromUtf8("Item " + std::to_string(k))), nullptr));
    }
    std::vector<std::string> texts()
    {
        std::vector<std::string> out;
        for (const Record& r : canvas.journal().outer(Record::Text))
            if (r.text != "+" && r.text != "-" && !r.text.empty())
                out.push_back(r.text);
        return out;
    }

    CETreeView* tree = nullptr;
    SelectionProbe probe{&tree};
    CETreeItem *root = nullptr, *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr;
    std::vector<CETreeItem*> leaves;
};

TEST_F(TreeView, DisplayOrderWalksShownItems)
{
    const struct {
        CETreeItem** item;
        CETreeItem** next;
        CETreeItem** previous;
    } expanded[] = {
        {&root, &a, &root}, {&a, &a1, &root}, {&a1, &a2, &a}, {&a2, &b, &a1}, {&b, &b, &a2},
    };
    for (const auto& c : expanded) {
        EXPECT_EQ((*c.item)->next(), *c.next) << toUtf8((*c.item)->getText());
        EXPECT_EQ((*c.item)->previous(), *c.previous) << toUtf8((*c.item)->getText());
    }
    tree->collapse(a);
    EXPECT_EQ(a->next(), b);
    EXPECT_EQ(b->previous(), a);
    EXPECT_EQ(root->getChild(0), a); // inserted before Beta
    EXPECT_EQ(root->getChild(2), nullptr);
}

TEST_F(TreeView, KeysWalkAndFold)
{
    form->setFocusedControl(tree);
    const struct {
        CETreeItem** from; // null: nothing selected
        int code;
        CETreeItem** to;
    } cases[] = {
        // The root has no row: where it would be selected, the first item is.
        {&a2, QelKey::Down, &b}, {&b, QelKey::Up, &a2},   {&a, QelKey::Up, &a}, {nullptr, QelKey::Up, &a},
        {nullptr, QelKey::Down, &a}, {&a1, QelKey::Home, &a}, {&b, QelKey::Down, &b},
        {&a, QelKey::Down, &a1},
    };
    for (const auto& c : cases) {
        tree->setSelected(c.from ? *c.from : nullptr);
        key(c.code);
        EXPECT_EQ(tree->getSelected(), *c.to) << std::hex << c.code;
    }
    // Left folds the selected item and keeps the selection; on a leaf it does
    // nothing; Right unfolds.
    tree->setSelected(a);
    key(QelKey::Left);
    EXPECT_FALSE(a->isExpanded());
    EXPECT_EQ(tree->getSelected(), a);
    EXPECT_EQ(a->next(), b);
    key(QelKey::Right);
    EXPECT_TRUE(a->isExpanded());
    tree->setSelected(a1);
    key(QelKey::Left);
    key(QelKey::Right);
    EXPECT_EQ(tree->getSelected(), a1);
    EXPECT_FALSE(a1->isExpanded());
}

TEST_F(TreeView, SelectionEventsSurroundTheChange)
{
    tree->setSelected(a1);
    ASSERT_EQ(probe.seen.size(), 2u);
    EXPECT_EQ(probe.seen[0], std::make_pair(static_cast<int>(GuiEventTreeSelecting), static_cast<CETreeItem*>(nullptr)));
    EXPECT_EQ(probe.seen[1], std::make_pair(static_cast<int>(GuiEventTreeSelected), a1));
    tree->setSelected(a1); // already selected: nothing
    EXPECT_EQ(probe.seen.size(), 2u);
    // An item of another tree is not taken.
    CETreeView other(desktop.get(), nullptr, nullptr);
    tree->setSelected(other.addItem(nullptr, CQelString(u"elsewhere"), nullptr));
    EXPECT_EQ(tree->getSelected(), a1);
}

TEST_F(TreeView, PaintsRowsAndRecordsTheirHitEntries)
{
    tree->setSelected(b);
    paint();
    EXPECT_EQ(texts(), (std::vector<std::string>{"Alpha", "Alpha 1", "Alpha 2", "Beta"}));
    const std::vector<Record> fills = canvas.journal().outer(Record::RectangleFill);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].destination, CRect(0, 0, 184, 134)); // the view, white
    EXPECT_EQ(fills[0].brush, CVector4(1, 1, 1, 1));
    EXPECT_EQ(fills[1].destination, CRect(10, 26, 26, 34)); // behind "Beta", green
    EXPECT_EQ(fills[1].brush, CVector4(0, 1, 0, 1));
    // The expand box of Alpha alone (the root has no row), "-" centred in it.
    const std::vector<Record> boxes = canvas.journal().outer(Record::Rectangle);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].destination, CRect(2, 2, 10, 10));
    EXPECT_EQ(boxes[0].pen, CVector4(0, 0, 0, 1));
    for (const Record& r : canvas.journal().outer(Record::Text))
        if (r.text == "-") {
            EXPECT_EQ(r.points[0], CVector2(4, 2));
            break;
        }

    using Hit = CETreeView::SHitEntry;
    std::vector<std::pair<CIntRect, int>> entries;
    for (const Hit& e : tree->getHitEntries())
        entries.emplace_back(e.rect, e.kind);
    const std::vector<std::pair<CIntRect, int>> expected{
        {CIntRect(10, 2, 30, 10), 0},  {CIntRect(2, 2, 10, 10), 1}, {CIntRect(18, 10, 46, 18), 0},
        {CIntRect(18, 18, 46, 26), 0}, {CIntRect(10, 26, 26, 34), 0},
    };
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(tree->getContentHeight(), 4 * 8 + 4);
    EXPECT_EQ(tree->getContentWidth(), 46 - 2 + 4);
}

TEST_F(TreeView, ClicksSelectTextsAndToggleExpandBoxes)
{
    paint();
    clickView(15, 30); // "Beta"
    EXPECT_EQ(tree->getSelected(), b);
    EXPECT_NE(form->getFocusedControl(), tree); // no click focus
    clickView(5, 5); // Alpha's box: folds Alpha alone
    EXPECT_FALSE(a->isExpanded());
    EXPECT_TRUE(root->isExpanded());
    EXPECT_TRUE(tree->isLayoutDirty());
    EXPECT_EQ(tree->getSelected(), b);
    paint();
    clickView(15, 14); // Beta moved up to row 2
    EXPECT_EQ(tree->getSelected(), b);
    clickView(5, 5); // unfolds again
    paint();
    // Where a leaf would have its box: nothing at all.
    probe.seen.clear();
    clickView(12, 14);
    EXPECT_TRUE(a1->isExpanded() == false && tree->getSelected() == b);
    EXPECT_TRUE(probe.seen.empty());
    clickView(150, 100); // empty space
    EXPECT_EQ(tree->getSelected(), b);
}

TEST_F(TreeView, RemovedItemsLoseTheirHitEntriesAtOnce)
{
    tree->setSelected(a1);
    paint();
    probe.seen.clear();
    tree->removeItem(a); // Alpha with its children
    for (const CETreeView::SHitEntry& e : tree->getHitEntries())
        EXPECT_EQ(e.item, b);
    EXPECT_EQ(tree->getSelected(), nullptr);
    EXPECT_EQ(probe.seen.size(), 2u); // the selection was cleared with its events
    // A click where Alpha 1 was, before any paint, reaches nothing.
    clickView(30, 14);
    EXPECT_EQ(tree->getSelected(), nullptr);
    clickView(5, 5); // nor Alpha's box
    clickView(15, 30); // Beta's old row still answers until the next paint
    EXPECT_EQ(tree->getSelected(), b);

    tree->removeChildren(root);
    EXPECT_EQ(tree->getSelected(), nullptr);
    EXPECT_TRUE(tree->getHitEntries().empty()); // the root has none
    tree->removeItem(root); // the root stays
    EXPECT_EQ(tree->getRoot(), root);
}

TEST_F(TreeView, FullLayoutCachesTheVisibleChildren)
{
    tree->removeChildren(root);
    addLeaves(100);
    paint();
    // Rows of 8 from y = 2 in a view 134 high: children 0 .. 16 show.
    EXPECT_EQ(texts().size(), 17u);
    EXPECT_EQ(root->getFirstVisibleChild(), 0);
    EXPECT_EQ(root->getLastVisibleChild(), 17);
    EXPECT_EQ(root->getSubtreeHeight(), 800);
    EXPECT_EQ(root->getHiddenHeight(), 0);
    EXPECT_EQ(tree->getHitEntries().size(), 17u);
    EXPECT_EQ(tree->getContentHeight(), 100 * 8 + 4);
    // A paint without changes draws the same from the cache.
    paint();
    EXPECT_EQ(texts().size(), 17u);
    EXPECT_FALSE(tree->isLayoutDirty());
    // Scrolled by 100: children 12 .. 28, 96 pixels of children above.
    tree->getVerticalBar()->setPosition(100.0f);
    paint();
    EXPECT_EQ(root->getFirstVisibleChild(), 12);
    EXPECT_EQ(root->getLastVisibleChild(), 29);
    EXPECT_EQ(root->getHiddenHeight(), 96);
    std::vector<std::string> shown = texts();
    ASSERT_EQ(shown.size(), 17u);
    EXPECT_EQ(shown.front(), "Item 12");
    paint();
    EXPECT_EQ(texts(), shown);
}

TEST_F(TreeView, ANewSelectionScrollsJustIntoView)
{
    tree->removeChildren(root);
    addLeaves(100);
    paint();
    paint(); // the range from the measured content: 804 - 134
    CEScrollBar* bar = tree->getVerticalBar();
    EXPECT_EQ(bar->getMax(), 670.0f);
    // Item 50's row is 402 .. 410: its bottom comes to the view's bottom.
    tree->setSelected(leaves[50]);
    EXPECT_EQ(bar->getPosition(), 410.0f - 134.0f);
    // Item 10 (82 .. 90) lies above: its top comes to the view's top.
    tree->setSelected(leaves[10]);
    EXPECT_EQ(bar->getPosition(), 82.0f);
    // Item 12 is in view: no move.
    tree->setSelected(leaves[12]);
    EXPECT_EQ(bar->getPosition(), 82.0f);
    paint();
    EXPECT_EQ(tree->getScrollY(), -82);
    // Down at the last visible row moves by one row.
    tree->setSelected(leaves[25]); // 202 .. 210, in view up to 216
    form->setFocusedControl(tree);
    key(QelKey::Down);
    EXPECT_EQ(bar->getPosition(), 82.0f + 2.0f);
    // Newly expanded children are reached although the last paint's range
    // was smaller.
    CETreeItem* last = leaves[99];
    for (int k = 0; k < 20; ++k)
        tree->addItem(last, CQelString(u"deep"), nullptr);
    tree->expand(last);
    tree->setSelected(last->getChild(19));
    EXPECT_EQ(bar->getPosition(), 2.0f + 120 * 8 - 134.0f);
    // A row wider than the view is aligned at its left edge.
    CETreeItem* wide = tree->addItem(leaves[0], CQelString(std::u16string(60, u'w').c_str()), nullptr);
    tree->expand(leaves[0]);
    tree->setSelected(wide);
    EXPECT_EQ(tree->getHorizontalBar()->getPosition(), 2.0f + 2 * 8);
}

TEST_F(TreeView, WheelMovesTheVerticalBarByItsSmallChange)
{
    tree->removeChildren(root);
    addLeaves(100);
    paint();
    input.moveTo(150, 100).frame();
    for (int i = 0; i < 3; ++i)
        input.wheelDown();
    input.frame();
    EXPECT_EQ(tree->getVerticalBar()->getPosition(), 60.0f);
    for (int i = 0; i < 5; ++i)
        input.wheelUp();
    input.frame();
    EXPECT_EQ(tree->getVerticalBar()->getPosition(), 0.0f);
}

} // namespace
