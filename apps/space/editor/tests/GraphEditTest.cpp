// Editing a class graph: its objects, moving, the buttons and connecting by
// a drag from slot to slot, each an undoable edit of the entity model.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/ClassGraphFixture.h"
#include "view/EntityClassEditor.h"
#include "view/TwoDEditor.h"

using namespace QelGame;
using namespace QelEditor;
using namespace editortest;
using Model = CEntityClassDataModel;

namespace {

// The property editor: what it was told, in order.
class RecordingHost : public CEditorObjectHost {
public:
    // Only notes the object. Nothing is held, so the recorded pointers are good for comparing but
    // not for use after a deletion.
    void showObject(CQelOB* object) override { shown.push_back(object); }
    void forgetObject(CQelOB* object) override
    {
        // Noted before the callback runs, so the callback already finds the object in the list. It
        // runs inside the call, which lets a test look at the model at that very moment.
        forgotten.push_back(object);
        if (onForget)
            onForget(object);
    }
    std::vector<CQelOB*> shown;
    std::vector<CQelOB*> forgotten;
    std::function<void(CQelOB*)> onForget;
};

// Drives the class model directly with points taken from its painted layout. No desktop or window
// is needed.
class GraphEdit : public ClassGraphTest {
protected:
    void SetUp() override
    {
        ClassGraphTest::SetUp();
        owner = new C2DEditor(nullptr, &host);
        editor = new CEntityClassEditor(owner.get(), entity.get());
        // Borrowed from the editor and not held, so it is cleared first in TearDown, before the
        // editor goes.
        model = editor->getClassModel();
        // One slot of each kind that can be connected: two inputs of different types, an event, a
        // source, a method and a pointer that accepts modules of class GEOther.
        leaf = describe(u"GELeaf", 0, {input(u"In"), input(u"Count", ptInt), event(u"Fire"), source(u"Out"),
                                       method(u"Do"), pointer(u"Target", u"GEOther")});
        other = describe(u"GEOther", 0);
    }
    void TearDown() override
    {
        model = nullptr;
        editor = nullptr;
        owner = nullptr;
        ClassGraphTest::TearDown();
    }
    static SEditorMouseEvent at(const CVector2& p)
    {
        SEditorMouseEvent e;
        e.x = p.x;
        e.y = p.y;
        return e;
    }
    // The middle of the property's slot row (right of a mode button).
    CVector2 slotPoint(EntityModulProperty* p)
    {
        // The slot comes from the last layout and is not checked for null, so a test has to paint
        // before using this.
        EntityDescriptionSlot* slot = model->findSlot(p);
        return CVector2(slot->row.m_max.x - 30, slot->row.center().y);
    }
    // The result tells what was hit: 0 is nothing to press, 1 a button that has acted, and 2 a
    // slot row from which a connection starts.
    int click(const CVector2& p) { return model->mouseDown(at(p), -1); }
    // Hands both ends to the model at once; the mouse movement between them plays no part.
    void drag(EntityModulProperty* from, EntityModulProperty* to)
    {
        model->connect(at(slotPoint(from)), at(slotPoint(to)), -1);
    }

    RecordingHost host;
    qel_refptr<C2DEditor> owner;
    qel_refptr<CEntityClassEditor> editor;
    EntityModulDesc* leaf = nullptr;
    EntityModulDesc* other = nullptr;
};

TEST_F(GraphEdit, EventsAndMethodsConnectFromEitherEnd)
{
    EntityModulInstance* a = add(leaf, u"A");
    EntityModulInstance* b = add(leaf, u"B", nullptr, CVector2(400, 0));
    paint();
    auto* fire = member<EntityModulEvent>(a, u"Fire");
    auto* method = member<EntityModulMethod>(b, u"Do");
    // Dragged from the method to the event, but the entry is still stored in the event, which
    // refers to the method by its identity.
    drag(method, fire);
    ASSERT_EQ(fire->getEntryCount(), 1);
    EXPECT_EQ(fire->getEntry(0)->getID(), method->getID());
    drag(fire, method);
    // The same pair again from the other end is the same connection and is not entered twice.
    EXPECT_EQ(fire->getEntryCount(), 1);
    // From nothing, or onto nothing, nothing happens.
    model->connect(at(CVector2(-5000, 0)), at(slotPoint(method)), -1);
    drag(fire, member<EntityModulEvent>(b, u"Fire"));
    EXPECT_EQ(fire->getEntryCount(), 1);
    // One step back in the store's history (here the test's document).
    document->undo();
    // A single undo takes the connection away, so the repeated and the refused drags above have
    // added no steps of their own.
    EXPECT_EQ(fire->getEntryCount(), 0);
}

TEST_F(GraphEdit, InputsTakeIdentitiesOfTheirValueType)
{
    EntityModulInstance* a = add(leaf, u"A");
    EntityModulInstance* b = add(leaf, u"B", nullptr, CVector2(400, 0));
    // A plain value marked as a source (no identity of its own).
    qel_refptr<EntityModulNormalProperty> plainSource(new EntityModulNormalProperty());
    plainSource->setName(CQelString(u"Plain"));
    plainSource->setMode(pmSource);
    plainSource->setParent(b);
    // Added by hand, as the class description has no such member; both the parent link and the
    // list entry are needed.
    b->pushBackProperty(plainSource.get());
    paint();
    auto* in = member<EntityModulNormalProperty>(a, u"In");
    auto* count = member<EntityModulNormalProperty>(a, u"Count");
    auto* out = member<EntityModulIDProperty>(b, u"Out");

    drag(in, plainSource.get());
    // Without an identity there is nothing the input could refer to, so it keeps its old state.
    EXPECT_EQ(in->getIValueType(), ivNone);
    drag(count, out); // an int input, a float source
    EXPECT_EQ(count->getIValueType(), ivNone);
    drag(out, in);
    EXPECT_EQ(in->getIValueType(), ivLink);
    // The link is kept at the input, whichever end the drag began at; the source knows nothing of
    // it.
    EXPECT_EQ(in->getSource(), out->getID());
}

TEST_F(GraphEdit, PointersTakeModulesOfTheirClass)
{
    EntityModulInstance* a = add(leaf, u"A");
    EntityModulInstance* b = add(other, u"B", nullptr, CVector2(400, 0));
    EntityModulInstance* c = add(leaf, u"C", nullptr, CVector2(0, 400));
    paint();
    auto* target = member<EntityModulIDSourceProperty>(a, u"Target");
    model->connect(at(slotPoint(target)), at(desc(c)->box.center()), -1);
    // C is a GELeaf and the pointer asks for a GEOther, so the drop is refused.
    EXPECT_TRUE(target->getID().isNull());
    model->connect(at(slotPoint(target)), at(desc(b)->box.center()), -1);
    EXPECT_EQ(target->getID(), b->getID());
    model->connect(at(slotPoint(target)), at(CVector2(-3000, -3000)), -1);
    // A drop on empty space leaves the pointer as it was; it does not clear it.
    EXPECT_EQ(target->getID(), b->getID());
}

TEST_F(GraphEdit, ModeButtonCyclesNoneStaticInstanced)
{
    EntityModulInstance* a = add(leaf, u"A");
    auto* in = member<EntityModulNormalProperty>(a, u"In");
    // The input starts at none, so three clicks go once round and end where they began.
    const TEntityModulPropertyIValueType expected[] = {ivStatic, ivInstanced, ivNone};
    for (TEntityModulPropertyIValueType mode : expected) {
        paint();
        // The row is fetched again after each paint, since the layout may have been rebuilt by the
        // change.
        const CRect row = model->findSlot(in)->row;
        // The mode button sits at the left end of the row; 10 in from the edge lands on it.
        EXPECT_EQ(click(CVector2(row.m_min.x + 10, row.center().y)), 1);
        EXPECT_EQ(in->getIValueType(), mode);
        EXPECT_TRUE(model->isChanged());
    }
    paint();
    EXPECT_EQ(click(slotPoint(in)), 2); // the row itself starts a connection
    EXPECT_EQ(click(desc(a)->box.center()), 0);
}

TEST_F(GraphEdit, AddPicksTheTypeByIndexAndAFreeName)
{
    EntityModulDesc* first = describe(u"GEFirst", 0);
    EntityModulDesc* second = describe(u"GESecond", 0);
    EntityModulDesc* third = describe(u"GEThird", 0);
    EntityModulDesc* parentType = describe(u"GEParent", 0, {}, {first, second, third});
    EntityModulInstance* parent = add(parentType, u"P");
    // Takes the first free name in advance, so the module made below has to become "Unnamed1".
    add(first, u"Unnamed0", parent, CVector2(100, 100));
    paint();
    const CRect s = desc(parent)->childrenSection;
    // The buttons stand right-aligned in type order: the middle one is type 1.
    EXPECT_EQ(click(CVector2(s.m_max.x - 12, s.m_min.y + 4)), 1);
    // Asserted before child 1 is fetched.
    ASSERT_EQ(parent->getChildCount(), 2);
    EntityModulInstance* made = parent->getChild(1);
    EXPECT_EQ(made->getClassDescription(), second);
    EXPECT_EQ(made->getModulName(), CQelString(u"Unnamed1"));
    EXPECT_EQ(made->getParent(), parent);
    paint();
    // The parent, "Unnamed0" and the new module.
    EXPECT_EQ(model->getObjectCount(), 3);
}

TEST_F(GraphEdit, DeleteClearsThePropertyEditorFirst)
{
    EntityClassDesc* point = describeElement(u"GEPoint", {input(u"Weight")});
    EntityModulDesc* lists = describe(u"GELists", 0, {list(u"Points", {u"GEPoint"})});
    EntityModulInstance* m = add(lists, u"m");
    QelGame::EntityClassInstance* item = addItem(m, u"Points", point);
    auto* points = member<EntityModulListProperty>(m, u"Points");
    // Stays at -1 if the callback never runs, so that cannot be mistaken for an empty list.
    int countWhenForgotten = -1;
    host.onForget = [&](CQelOB*) { countWhenForgotten = points->getChildCount(); };
    paint();
    const CRect area = desc(m)->listArea;
    EXPECT_EQ(click(CVector2(area.m_max.x - 4, area.m_min.y + 12)), 1); // "Edit"
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0], item);
    paint();
    // The same row as before, one button further left: "Edit" is hit 4 in from the right edge,
    // "Delete" 12 in.
    EXPECT_EQ(click(CVector2(area.m_max.x - 12, area.m_min.y + 12)), 1); // "Delete"
    ASSERT_EQ(host.forgotten.size(), 1u);
    EXPECT_EQ(host.forgotten[0], item);
    // The item was still in the list when the property editor was told. In the other order the
    // editor could be left showing an item that is already gone.
    EXPECT_EQ(countWhenForgotten, 1);
    EXPECT_EQ(points->getChildCount(), 0);
}

TEST_F(GraphEdit, StaleElementsAreNotHitAgain)
{
    EntityClassDesc* point = describeElement(u"GEPoint", {input(u"Weight")});
    EntityModulDesc* lists = describe(u"GELists", 0, {list(u"Points", {u"GEPoint"})});
    EntityModulInstance* m = add(lists, u"m");
    addItem(m, u"Points", point);
    addItem(m, u"Points", point)->setShowChildren(false);
    auto* points = member<EntityModulListProperty>(m, u"Points");
    paint();
    // Worked out once and used for every press, so the presses differ only in what the layout
    // holds at that point.
    const CVector2 remove(desc(m)->listArea.m_max.x - 12, desc(m)->listArea.m_min.y + 12);
    // Two presses before the next paint: the second finds no element.
    EXPECT_EQ(click(remove), 1);
    // The layout still describes the deleted item, but its elements no longer count, so the second
    // item is not removed by mistake.
    EXPECT_EQ(click(remove), 0);
    EXPECT_EQ(points->getChildCount(), 1);
    EXPECT_EQ(model->elementAt(remove), nullptr);
    EXPECT_TRUE(model->getToolTip(remove).isEmpty());
    paint();
    // After the paint the remaining item has moved up into the first row, and the same point now
    // hits its button.
    EXPECT_EQ(click(remove), 1);
    EXPECT_EQ(points->getChildCount(), 0);
}

TEST_F(GraphEdit, DisconnectRemovesTheConnectionUndoably)
{
    EntityModulInstance* a = add(leaf, u"A");
    EntityModulInstance* b = add(leaf, u"B", nullptr, CVector2(400, 0));
    paint();
    auto* fire = member<EntityModulEvent>(a, u"Fire");
    drag(fire, member<EntityModulMethod>(b, u"Do"));
    model->setChanged();
    // Records the connected state as a step of its own, so that the undo below returns to it and
    // not to the time before the drag.
    document->snapshot();
    // The slot learns that it is connected, and where its disconnect button lies, from this paint.
    paint();
    EntityDescriptionSlot* slot = model->findSlot(fire);
    ASSERT_TRUE(slot->connected);
    EXPECT_EQ(click(slot->disconnect.center()), 1);
    EXPECT_EQ(fire->getEntryCount(), 0);
    document->undo();
    EXPECT_EQ(fire->getEntryCount(), 1);
}

TEST_F(GraphEdit, ListsShowAndHideTheirItems)
{
    EntityClassDesc* point = describeElement(u"GEPoint", {input(u"Weight")});
    EntityModulDesc* lists = describe(u"GELists", 0, {list(u"Points", {u"GEPoint"})});
    EntityModulInstance* m = add(lists, u"m");
    QelGame::EntityClassInstance* item = addItem(m, u"Points", point);
    auto* points = member<EntityModulListProperty>(m, u"Points");
    paint();
    const CRect area = desc(m)->listArea;
    // The item's chevron lies 12 right and 12 down from the area's corner, that of the list itself
    // only 2 and 2.
    EXPECT_EQ(click(CVector2(area.m_min.x + 12, area.m_min.y + 12)), 1); // the item's chevron
    EXPECT_FALSE(item->getShowChildren());
    paint();
    EXPECT_EQ(click(CVector2(area.m_min.x + 2, area.m_min.y + 2)), 1); // the list's chevron
    EXPECT_FALSE(points->getShowChildren());
    paint();
    // With the list closed only a strip 8 high is left, without any item rows.
    EXPECT_EQ(desc(m)->listArea.getHeight(), 8);
}

TEST_F(GraphEdit, MovingATreeMovesItsModulesNotItsItems)
{
    EntityClassDesc* point = describeElement(u"GEPoint", {input(u"Weight")});
    EntityModulDesc* holder = describe(u"GEHolder", 0, {list(u"Points", {u"GEPoint"})}, {leaf});
    EntityModulInstance* parent = add(holder, u"P", nullptr, CVector2(200, 0));
    EntityModulInstance* child = add(leaf, u"C", parent, CVector2(400, 100));
    QelGame::EntityClassInstance* item = addItem(parent, u"Points", point);
    paint();
    const CVector2 parentAt = parent->getPosition(), childAt = child->getPosition(), itemAt = item->getPosition();
    // The list item is not counted: the model's objects are the modules alone.
    ASSERT_EQ(model->getObjectCount(), 2);
    const SModelObject object = model->getObject(0);
    ASSERT_EQ(object.object, parent);
    const CRect bounds = model->getObjectBounds(object);
    EXPECT_EQ(bounds, desc(parent)->outer);
    model->moveObjectTo(object, bounds.m_min);
    // The target is the outer bounds' present corner, so the distance to move is zero.
    EXPECT_EQ(parent->getPosition(), parentAt);
    model->moveObjectTo(object, CVector2(bounds.m_min.x + 10, bounds.m_min.y));
    EXPECT_EQ(parent->getPosition(), parentAt + CVector2(10, 0));
    // The child moves by the same 10, because the move is applied to each module's own position
    // and not just to the parent's.
    EXPECT_EQ(child->getPosition(), childAt + CVector2(10, 0));
    EXPECT_EQ(item->getPosition(), itemAt);
    // Dragged past the document's left or top edge, the tree stops there
    // with its input rows whole.
    model->setChanged();
    paint();
    model->moveObjectTo(object, CVector2(-900, -50));
    model->setChanged();
    paint();
    // The corner of the document area, whose left edge is at -100 and whose top is at 0.
    EXPECT_EQ(desc(parent)->outer.m_min, CVector2(-100, 0));
    // The limit is applied to the tree as a whole, so the child keeps its distance from the
    // parent.
    EXPECT_EQ(child->getPosition() - parent->getPosition(), childAt - parentAt);
}

TEST_F(GraphEdit, ObjectsAreTheModulesPreOrder)
{
    EntityModulDesc* holder = describe(u"GEHolder", 0, {}, {leaf});
    EntityModulInstance* parent = add(holder, u"P");
    EntityModulInstance* child = add(leaf, u"C", parent, CVector2(300, 100));
    EntityModulInstance* next = add(leaf, u"N", nullptr, CVector2(900, 0));
    paint();
    ASSERT_EQ(model->getObjectCount(), 3);
    // A child comes directly after its parent and before the next top-level module: P, C, N.
    EXPECT_EQ(model->getObject(1).object, child);
    EXPECT_EQ(model->getObject(2).index, 2);
    // This point lies inside the parent's box as well; the child comes later in the order and
    // therefore wins.
    EXPECT_EQ(model->objectAt(desc(child)->box.center()).object, child);
    // Just inside the parent's lower left corner, where the child does not reach.
    EXPECT_EQ(model->objectAt(CVector2(desc(parent)->box.m_min.x + 2, desc(parent)->box.m_max.y - 2)).object, parent);
    EXPECT_EQ(model->objectAt(desc(next)->box.center()).object, next);
    EXPECT_EQ(model->objectAt(CVector2(-500, -500)).object, nullptr);
    // A pointer the model does not hold is nobody's object.
    SModelObject stranger;
    stranger.object = owner.get();
    // An unknown object gives an empty rectangle instead of a failure.
    EXPECT_EQ(model->getObjectBounds(stranger), CRect(0, 0, 0, 0));
    EXPECT_EQ(model->getDocumentRect(), CRect(-100, 0, 4096, 4096));
}

} // namespace
