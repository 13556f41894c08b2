// The paint of a class graph and the elements it records for hits.
#include <gtest/gtest.h>

#include "canvas/Canvas.h"
#include "core/AllocationCount.h"
#include "support/ClassGraphFixture.h"

using namespace QelGame;
using namespace QelEditor;
using namespace editortest;
using testsupport::Record;
using Model = CEntityClassDataModel;

namespace {

// A canvas that measures text with the test font and draws nothing, so a
// count of allocations counts only the painting code's.
class QuietCanvas : public CQelCanvas {
public:
    // The pen and the brush are made here, long before the counted paint, so creating them can't
    // appear in its allocation count.
    QuietCanvas() { createPenAndBrush(); }
    void setModelViewMatrix(const CMatrix&) override {}
    void setProjectionMatrix(const CMatrix&) override {}
    void setTextureMatrix(int, const CMatrix&) override {}
    int getWidth() override { return 800; }
    int getHeight() override { return 600; }
    // The drawing calls are only counted. Recording them, as the fixture's journal does, would
    // allocate and spoil the measurement.
    void Line(float, float, float, float) override { ++calls; }
    void Rectangle(float, float, float, float, const DrawInfo&) override { ++calls; }
    void textOutChars(float, float, const char16_t*, int) override { ++calls; }
    // Lets a test tell a paint that allocates nothing from one that draws nothing.
    int calls = 0;
};

class GraphPaint : public ClassGraphTest {
protected:
    // GPHolder accepts GPLeaf as a child, so a test can place a leaf inside a holder as well as at
    // the top level.
    void SetUp() override
    {
        ClassGraphTest::SetUp();
        leaf = describe(u"GPLeaf", 0, {input(u"In"), event(u"Fire")});
        holder = describe(u"GPHolder", 0, {method(u"Do")}, {leaf});
    }
    // The text records that begin with the text, in order.
    std::vector<Record> textsStarting(const std::string& start) const
    {
        std::vector<Record> out;
        // rfind with position 0 can match only at the very start, which makes it a prefix test:
        // "near" finds "near (GPLeaf)" but not a text that has the word further on.
        for (const Record& r : canvas.journal().all(Record::Text))
            if (r.text.rfind(start, 0) == 0)
                out.push_back(r);
        return out;
    }
    EntityModulDesc* leaf = nullptr;
    EntityModulDesc* holder = nullptr;
};

// The areas lie over one another: parent box, child box, slot row, button. The hit goes to the
// element recorded last, so the paint's order from back to front also decides what the mouse
// reaches.
TEST_F(GraphPaint, LaterElementsWinTheHit)
{
    EntityModulInstance* parent = add(holder, u"parent");
    EntityModulInstance* child = add(leaf, u"child", parent, CVector2(150, 50));
    paint();
    EntityDescription* p = desc(parent);
    EntityDescription* c = desc(child);

    // The parent's box, where nothing else lies.
    auto* box = dynamic_cast<Model::SNoneRect*>(model->elementAt(CVector2(p->box.m_min.x + 5, p->box.m_max.y - 5)));
    ASSERT_NE(box, nullptr);
    // The hit element leads back to the description it was recorded for, which tells the parent's
    // box from the child's, both being SNoneRect.
    EXPECT_EQ(box->data.get(), p);
    // Inside the child's box its own box.
    auto* inner = dynamic_cast<Model::SNoneRect*>(model->elementAt(c->box.center()));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->data.get(), c);
    // A slot row over the parent's box; its mode button over the row.
    EntityDescriptionSlot* in = model->findSlot(member<EntityModulProperty>(child, u"In"));
    // Rows are 8 high, so 4 down is the middle. The point is taken near the right end, away from
    // the mode button at the left.
    EXPECT_NE(model->slotElementAt(CVector2(in->row.m_max.x - 10, in->row.m_min.y + 4)), nullptr);
    auto* mode = dynamic_cast<Model::SButton*>(model->elementAt(CVector2(in->row.m_min.x + 5, in->row.m_min.y + 4)));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->type, Model::buttonMakeStatic);
    EXPECT_EQ(model->getToolTip(CVector2(in->row.m_min.x + 5, in->row.m_min.y + 4)), CQelString(u"Make Static Property"));
    // Tooltips only over buttons.
    EXPECT_TRUE(model->getToolTip(CVector2(in->row.m_max.x - 10, in->row.m_min.y + 4)).isEmpty());
    EXPECT_TRUE(model->getToolTip(c->box.center()).isEmpty());
    // The "Add" button of the one child type, right-aligned in the header.
    const CRect& s = p->childrenSection;
    // The button is 8 by 8 in the header's right corner, so 4 in and 4 down is its centre.
    auto* addButton = dynamic_cast<Model::SButton*>(model->elementAt(CVector2(s.m_max.x - 4, s.m_min.y + 4)));
    ASSERT_NE(addButton, nullptr);
    EXPECT_EQ(addButton->type, Model::buttonAdd);
    EXPECT_EQ(addButton->text, CQelString(u"Add: GPLeaf"));
    EXPECT_EQ(addButton->rect, CRect(s.m_max.x - 8, s.m_min.y, s.m_max.x, s.m_min.y + 8));
}

// Hit elements are recorded by the paint that rebuilds, and only for what its visible rectangle
// contains. A later paint without a change draws for the new rectangle but leaves the recorded
// elements alone.
TEST_F(GraphPaint, OnlyWhatWasVisibleWhenRecordedCanBeHit)
{
    EntityModulInstance* near = add(leaf, u"near");
    EntityModulInstance* far = add(leaf, u"far", nullptr, CVector2(2000, 0));
    paint(1.0f, CRect(0, 0, 800, 600));
    // The box of the far module runs from 2000 to 2190, so its centre is well outside the first
    // rectangle, which ends at 800, and inside the second, 1900 to 2700.
    const CVector2 inFar = desc(far)->box.center();
    EXPECT_EQ(model->elementAt(inFar), nullptr);
    EXPECT_NE(model->elementAt(desc(near)->box.center()), nullptr);
    // Scrolled over without a change: drawn, but still not hit.
    canvas.clearJournal();
    paint(1.0f, CRect(1900, 0, 2700, 600));
    EXPECT_FALSE(textsStarting("far (GPLeaf)").empty());
    EXPECT_TRUE(textsStarting("near").empty());
    EXPECT_EQ(model->elementAt(inFar), nullptr);
    // Marks the model for a rebuild, and the same rectangle then makes the far module hittable.
    model->setChanged();
    paint(1.0f, CRect(1900, 0, 2700, 600));
    EXPECT_NE(model->elementAt(inFar), nullptr);
}

// An input without a link is labelled "N:" and has a mode button at its left; a linked one is
// labelled "C:" and has a "Disconnect" button at its right instead.
TEST_F(GraphPaint, InputRowsShowTheirMode)
{
    EntityModulInstance* a = add(leaf, u"A");
    EntityModulInstance* b = add(holder, u"B", nullptr, CVector2(400, 0));
    EntityModulDesc* sourceful = describe(u"GPSource", 0, {source(u"Out")});
    EntityModulInstance* s = add(sourceful, u"S", nullptr, CVector2(0, 300));
    auto* in = member<EntityModulNormalProperty>(a, u"In");
    paint();
    EntityDescriptionSlot* slot = model->findSlot(in);
    std::vector<Record> label = textsStarting("N: In");
    ASSERT_EQ(label.size(), 1u);
    // The label starts 1 inside the row plus 20 for the mode button. Once linked the button is
    // gone, and the label moves left by those 20.
    EXPECT_EQ(label[0].points[0].x, slot->row.m_min.x + 1 + 20);

    in->setSource(member<EntityModulIDProperty>(s, u"Out")->getID());
    in->setIValueType(ivLink);
    model->setChanged();
    canvas.clearJournal();
    paint();
    // Looked up again, because the slot found before belongs to the layout before the rebuild.
    slot = model->findSlot(in);
    label = textsStarting("C: In");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].points[0].x, slot->row.m_min.x + 1);
    EXPECT_TRUE(slot->connected);
    // No mode button; the "Disconnect" button at the row's right end.
    EXPECT_EQ(dynamic_cast<Model::SButton*>(model->elementAt(CVector2(slot->row.m_min.x + 5, slot->row.m_min.y + 4))),
              nullptr);
    auto* disconnect = dynamic_cast<Model::SButton*>(model->elementAt(slot->disconnect.center()));
    ASSERT_NE(disconnect, nullptr);
    EXPECT_EQ(disconnect->type, Model::buttonDisconnect);
    EXPECT_EQ(disconnect->text, CQelString(u"Disconnect"));
    // The button is inset by 2 on three sides, so in a row 8 high it is 4 by 4.
    EXPECT_EQ(disconnect->rect, CRect(slot->row.m_max.x - 6, slot->row.m_min.y + 2, slot->row.m_max.x - 2,
                                      slot->row.m_max.y - 2));
    (void)b;
}

// The number in a list's header is its count of items. The element type is named twice for the
// first list, which gives its header two "Add" buttons, told apart by their index.
TEST_F(GraphPaint, ListsAndItemsDrawTheirHeaders)
{
    EntityClassDesc* point = describeElement(u"GPPoint", {input(u"Weight")});
    EntityModulDesc* lists =
        describe(u"GPLists", 0, {list(u"First", {u"GPPoint", u"GPPoint"}), list(u"Second", {u"GPPoint"})});
    EntityModulInstance* m = add(lists, u"m");
    addItem(m, u"First", point);
    addItem(m, u"First", point);
    paint();
    const std::vector<Record> first = textsStarting("List(2): First");
    const std::vector<Record> second = textsStarting("List(0): Second");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // Header 8, two items with one row each: the second list 40 below.
    EXPECT_EQ(second[0].points[0].y - first[0].points[0].y, 8 + 2 * 16);
    // One text per item header. The prefix test leaves out button texts, which begin with "Add:".
    EXPECT_EQ(textsStarting("GPPoint").size(), 2u);
    // Two "Add" buttons for the two element types, then the item buttons.
    const CRect area = desc(m)->listArea;
    auto* add1 = dynamic_cast<Model::SButton*>(model->elementAt(CVector2(area.m_max.x - 12, area.m_min.y + 4)));
    ASSERT_NE(add1, nullptr);
    // Buttons are 8 wide and lie side by side up to the right edge: 12 from the edge is the middle
    // of the left one, index 0.
    EXPECT_EQ(add1->index, 0);
    // 28 down is the middle of the second item's header: 8 for the list header, 16 for the first
    // item with its row, and 4 more.
    auto* remove = dynamic_cast<Model::SButton*>(model->elementAt(CVector2(area.m_max.x - 12, area.m_min.y + 28)));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->type, Model::buttonDelete);
    EXPECT_EQ(remove->index, 1); // the second item's header
    EXPECT_EQ(dynamic_cast<Model::SButton*>(model->elementAt(CVector2(area.m_max.x - 4, area.m_min.y + 28)))->type,
              Model::buttonEdit);
}

// A paint that finds no change must work from what the rebuild left behind. The entity has a list
// with an item, a nested child and a connection that leaves its parent, so that rows, headers,
// buttons and lines are all part of the measured paint.
TEST_F(GraphPaint, PaintsWithoutChangeAllocateNothing)
{
    // Without a working counter the result would be 0 whatever the paint did, so the test fails
    // here instead.
    ASSERT_TRUE(testsupport::allocationCountAvailable());
    EntityClassDesc* point = describeElement(u"GPPoint", {input(u"Weight"), event(u"Moved")});
    EntityModulDesc* lists = describe(u"GPLists", 0, {list(u"Points", {u"GPPoint"}), event(u"Fire")}, {leaf});
    EntityModulInstance* m = add(lists, u"m");
    EntityModulInstance* child = add(leaf, u"child", m);
    addItem(m, u"Points", point);
    qel_refptr<EntityModulEventEntry> entry(new EntityModulEventEntry());
    entry->setID(member<EntityModulMethod>(add(holder, u"target", nullptr, CVector2(500, 0)), u"Do")->getID());
    member<EntityModulEvent>(child, u"Fire")->pushBackEntry(entry.get());
    QuietCanvas quiet;
    quiet.Font()->setName(CQelString(testsupport::kFixedTestFontName));
    gameCanvas->setCanvas(&quiet);
    // Wide enough to contain all the modules, so none of them is left out of the measured paint.
    gameCanvas->setVisibleRect(CRect(-1000, -1000, 2000, 2000));
    model->paint(gameCanvas.get(), nullptr); // the rebuild
    // A first paint without a rebuild, not counted, so that anything set up on first use is
    // already there.
    model->paint(gameCanvas.get(), nullptr);
    // Drops the calls of the two earlier paints; the check at the end then speaks for the counted
    // paint alone.
    quiet.calls = 0;
    testsupport::startAllocationCount();
    model->paint(gameCanvas.get(), nullptr);
    // Counting stops before the checks, which may allocate themselves.
    const long allocations = testsupport::stopAllocationCount();
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(quiet.calls, 20);
}

} // namespace
