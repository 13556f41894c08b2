// The layout of module boxes, the routing of connections into segments and
// the rebuild's writes into the entity model.
#include <gtest/gtest.h>

#include "core/LogCapture.h"
#include "store/GeneralStore.h"
#include "support/ClassGraphFixture.h"
#include "text/TextConvert.h"

using namespace QelGame;
using namespace QelEditor;
using namespace editortest;

namespace {

// The tests describe classes, add instances and call paint(), whose rebuild writes sizes and
// positions into the instances and fills the descriptions that desc() returns. Expected values are
// therefore read after the paint. LineEndsShareTheEdgeFromTheTop alone skips the paint and calls
// the model's placement step directly.
class GraphLayout : public ClassGraphTest {};

// Row height 12.5: the fixed font's height is its size, 8 x zoom.
constexpr float kZoom125 = 1.5625f;

// The row height has a fraction, so truncation shows: three rows are 37.5 high and the box content
// takes 37, while the slot rows outside the box keep their fractions.
TEST_F(GraphLayout, BoxSizesFollowSlotsListsAndChildren)
{
    EntityModulDesc* leaf = describe(u"GLLeaf", 0);
    EntityModulDesc* holder = describe(u"GLHolder", 0, {}, {leaf});
    EntityModulDesc* slots = describe(u"GLSlots", 0, {input(u"A"), input(u"B"), method(u"C"), event(u"D")});
    EntityModulInstance* bare = add(leaf, u"bare");
    EntityModulInstance* empty = add(holder, u"empty", nullptr, CVector2(300, 0));
    EntityModulInstance* rows = add(slots, u"rows", nullptr, CVector2(600, 0));
    paint(kZoom125);
    // Every number below is derived from this height, so the test stops here if the font or zoom
    // gives another one.
    ASSERT_EQ(model->getRowHeight(), 12.5f);

    struct Case {
        EntityModulInstance* modul;
        CVector2 size;
    } cases[] = {
        {bare, CVector2(190, 40)},          // nothing to show: 150 + 40 by 0 + 40
        {empty, CVector2(190, 12 + 40)},    // the "Children" header: trunc(R + 0) + 40
        {rows, CVector2(190, 37 + 40)},     // three left slots: trunc(3 x 12.5) = 37
    };
    for (const Case& c : cases) {
        // The size written into the instance and the box in its description have to agree, so both
        // are compared with the same expected value.
        EXPECT_EQ(c.modul->getSize(), c.size) << toUtf8(c.modul->getModulName());
        EXPECT_EQ(desc(c.modul)->box.getWidth(), c.size.x);
        EXPECT_EQ(desc(c.modul)->box.getHeight(), c.size.y);
    }
    // The columns stand outside the box, one row each from top + 20.
    EntityDescription* d = desc(rows);
    // The inputs A and B and the method C go to the left column, the event D to the right one.
    ASSERT_EQ(d->leftSlots.getCount(), 3);
    ASSERT_EQ(d->rightSlots.getCount(), 1);
    // Third row: top 0 + 20 + 2 x 12.5 = 45, and one row further 57.5. The column is 100 wide and
    // ends at the box's left edge, x = 600.
    EXPECT_EQ(d->leftSlots[2]->row, CRect(500, 45, 600, 57.5f));
    // A right slot's point is at the far end of its column, 600 + 190 + 100 = 890, and half a row
    // down: 20 + 6.25.
    EXPECT_EQ(d->rightSlots[0]->point, CVector2(890, 26.25f));
    EXPECT_EQ(d->outer, CRect(500, 0, 890, 77));
}

TEST_F(GraphLayout, StackedChildrenStandOneBelowTheOther)
{
    EntityModulDesc* two = describe(u"GLTwo", 0, {input(u"A"), input(u"B")});
    EntityModulDesc* four = describe(u"GLFour", 0, {input(u"A"), input(u"B"), input(u"C"), input(u"D")});
    // The 1 makes this class stack its children; GLFree below passes 0 and its children keep their
    // own places.
    EntityModulDesc* stack = describe(u"GLStack", 1, {}, {two, four});
    EntityModulInstance* parent = add(stack, u"parent", nullptr, CVector2(10, 20));
    // The position (500, 500) is there to be overwritten: a stacked child's place comes from its
    // order, not from what was stored.
    EntityModulInstance* first = add(two, u"first", parent, CVector2(500, 500));
    EntityModulInstance* second = add(four, u"second", parent);
    paint(1.25f); // row height 10: the children are 60 and 80 high
    ASSERT_EQ(first->getSize().y, 60);
    ASSERT_EQ(second->getSize().y, 80);

    EntityDescription* d = desc(parent);
    // The area starts 20 right of the parent's left edge, and 20 plus the header row below its
    // top: (10 + 20, 20 + 20 + 10).
    EXPECT_EQ(d->childrenArea.m_min, CVector2(30, 50));
    EXPECT_EQ(first->getPosition(), CVector2(30, 50));
    // The second child starts where the first one ends, 50 + 60 = 110, with no gap between them.
    EXPECT_EQ(second->getPosition(), CVector2(30, 110));
    EXPECT_EQ(desc(first)->box.m_min, CVector2(30, 50)); // read again after the placement
    // Content trunc(140 + R + 0), box 40 more; the widest child is 190.
    EXPECT_EQ(parent->getSize(), CVector2(230, 190));
}

TEST_F(GraphLayout, FreeChildrenAreMovedIntoTheArea)
{
    EntityModulDesc* leaf = describe(u"GLLeaf", 0);
    EntityModulDesc* free = describe(u"GLFree", 0, {}, {leaf});
    EntityModulInstance* parent = add(free, u"parent");
    EntityModulInstance* inside = add(leaf, u"inside", parent, CVector2(200, 100));
    EntityModulInstance* outside = add(leaf, u"outside", parent, CVector2(-50, 0));
    paint();
    // The area starts at (20, 28); only what lies left of or above it moves.
    EXPECT_EQ(inside->getPosition(), CVector2(200, 100));
    // Both coordinates lie before the area's start here, so both are raised to it: -50 to 20 and 0
    // to 28.
    EXPECT_EQ(outside->getPosition(), CVector2(20, 28));
    // W = 390 - 20; the area reaches the lowest child's bottom (140), so the
    // content is trunc(140 - 28 + R) = 120 high.
    EXPECT_EQ(parent->getSize(), CVector2(410, 160));
}

TEST_F(GraphLayout, ListsStackInsideTheBox)
{
    // Only Weight and Moved get rows. The plain member Note gets none, which is why an open item
    // is three rows high, header included, and not four.
    EntityClassDesc* point = describeElement(u"GLPoint", {input(u"Weight"), plain(u"Note"), event(u"Moved")});
    EntityModulDesc* lists = describe(u"GLLists", 0, {list(u"First", {u"GLPoint"}), list(u"Second", {u"GLPoint"})});
    EntityModulInstance* m = add(lists, u"m");
    QelGame::EntityClassInstance* a = addItem(m, u"First", point);
    // A closed item keeps its header row and loses its member rows, so it adds 8 to the list's
    // height instead of 24.
    addItem(m, u"First", point)->setShowChildren(false);
    addItem(m, u"Second", point);
    paint();
    // First: header, item a with two rows, the closed item; Second: header,
    // item, two rows: 8 x (1 + 3 + 1) + 8 x (1 + 3) = 72, padded 82.
    EntityDescription* d = desc(m);
    EXPECT_EQ(d->listArea, CRect(20, 20, 170, 92));
    EXPECT_EQ(m->getSize(), CVector2(190, 82 + 40));
    // The rows of item a: at list left + 2R, attached by kind.
    QelEditor::EntityDescriptionSlot* weight = model->findSlot(member<EntityModulProperty>(a, u"Weight"));
    QelEditor::EntityDescriptionSlot* moved = model->findSlot(member<EntityModulProperty>(a, u"Moved"));
    ASSERT_NE(weight, nullptr);
    ASSERT_NE(moved, nullptr);
    // Down from the area's top at 20: the list header ends at 28, item a's header at 36, and then
    // come its rows of 8 each.
    EXPECT_EQ(weight->row, CRect(36, 36, 170, 44));
    EXPECT_EQ(moved->row, CRect(36, 44, 170, 52));
    EXPECT_EQ(weight->point, CVector2(36, 40));
    // The slot of a list row refers back to the item that owns the member, not just to the module
    // that is drawn.
    EXPECT_EQ(weight->listItem, a);
    // The second list's rows stand below the first one's whole block.
    QelGame::EntityClassInstance* c = member<EntityModulListProperty>(m, u"Second")->getChild(0);
    // The first list takes five rows, 40 high. The second list's header and its item's header add
    // 16, so the row starts at 76.
    EXPECT_EQ(model->findSlot(member<EntityModulProperty>(c, u"Weight"))->row.m_min.y, 20 + 40 + 16);
}

// The ends on one edge start 10 below the box's top and divide the height less 20 among them. With
// a box 100 high and two ends the step is 80 / 2 = 40, giving y = 110 and y = 150.
TEST_F(GraphLayout, LineEndsShareTheEdgeFromTheTop)
{
    // The description has no module and its box is set by hand, so that nothing but placeLineEnds
    // decides the result.
    qel_refptr<EntityDescription> d(new EntityDescription(model.get(), nullptr));
    d->box = CRect(0, 100, 50, 200);
    for (int i = 0; i < 2; ++i) {
        qel_refptr<EntityDescLine> line(new EntityDescLine());
        line->start = new EntitySharedPoint();
        line->end = new EntitySharedPoint();
        // The edge is set before addLine, because adding the line already counts its end for that
        // edge, as rightEnds shows before any placement.
        line->endEdge = EntityDescLine::edgeRight;
        d->addLine(line.get());
    }
    EXPECT_EQ(d->rightEnds, 2);
    model->placeLineEnds(d.get());
    EXPECT_EQ(d->lines[0]->end->x, 50);
    EXPECT_EQ(d->lines[0]->end->y, 110);
    EXPECT_EQ(d->lines[1]->end->y, 110 + 80 / 2);
    EXPECT_EQ(d->lines[0]->start->y, 0); // free ends stay
}

// Two top-level modules A and B; B holds K, K holds M with the method.
class GraphRouting : public ClassGraphTest {
protected:
    // The two classes allow each other as children, which lets modules alternate to any depth,
    // such as B of GRNest, K of GRNode and M of GRNest. GRNest doesn't exist yet when GRNode is
    // described, so that half of the cycle is added afterwards.
    void SetUp() override
    {
        ClassGraphTest::SetUp();
        node = describe(u"GRNode", 0, {input(u"In"), method(u"Do"), source(u"Out"), event(u"Fire")});
        nest = describe(u"GRNest", 0, {method(u"Do"), event(u"Fire")}, {node});
        node->getAllowChildTypes().pushBack(nest);
    }
    // Connections name their target by the ID of the member, not of the module. The class of the
    // module needs a method named Do.
    static SCode methodCode(EntityModulInstance* m)
    {
        return member<EntityModulMethod>(m, u"Do")->getID();
    }
    // Adds the connection to the entity only; segments appear with the next rebuild. The class of
    // the first module needs an event Fire, that of the second a method Do.
    static void connectEvent(EntityModulInstance* from, EntityModulInstance* to)
    {
        qel_refptr<EntityModulEventEntry> entry(new EntityModulEventEntry());
        entry->setID(methodCode(to));
        member<EntityModulEvent>(from, u"Fire")->pushBackEntry(entry.get());
    }
    EntityModulDesc* node = nullptr;
    EntityModulDesc* nest = nullptr;
};

// Both kinds of connection are tried, a property linked to a source of its own module and an event
// that calls a method of its own module. The rebuild takes them out of the entity, not merely out
// of the drawing.
TEST_F(GraphRouting, ConnectionsWithinOneModuleAreRemoved)
{
    EntityModulInstance* a = add(node, u"A");
    auto* in = member<EntityModulNormalProperty>(a, u"In");
    in->setSource(member<EntityModulIDProperty>(a, u"Out")->getID());
    // A link consists of the source's ID and the value type ivLink. Removing it shows as the type
    // going back to ivNone.
    in->setIValueType(ivLink);
    connectEvent(a, a);
    paint();
    EXPECT_EQ(in->getIValueType(), ivNone);
    EXPECT_EQ(member<EntityModulEvent>(a, u"Fire")->getEntryCount(), 0);
    EXPECT_EQ(model->getRootDescription()->lines.getCount(), 0);
}

TEST_F(GraphRouting, DanglingConnectionsAreRemovedAndLiveOnesKept)
{
    EntityModulInstance* a = add(node, u"A");
    EntityModulInstance* b = add(node, u"B", nullptr, CVector2(400, 0));
    auto* fire = member<EntityModulEvent>(a, u"Fire");
    qel_refptr<EntityModulEventEntry> gone(new EntityModulEventEntry());
    // A newly created code belongs to no member of the entity, so the entry has no target.
    gone->setID(createCode());
    // The dead entry has to stand before the live one: a walk that removes index 0 and then goes
    // on to index 1 would pass over the entry that moved up.
    fire->pushBackEntry(gone.get());
    connectEvent(a, b);
    auto* in = member<EntityModulNormalProperty>(b, u"In");
    in->setSource(createCode());
    in->setIValueType(ivLink);
    paint();
    ASSERT_EQ(fire->getEntryCount(), 1); // the next entry took the removed one's place
    EXPECT_EQ(fire->getEntry(0)->getID(), methodCode(b));
    EXPECT_EQ(in->getIValueType(), ivNone);
}

// With both modules at the top level no box edge is crossed, so a single segment runs from slot to
// slot.
TEST_F(GraphRouting, BetweenTopLevelModulesOneRootSegment)
{
    EntityModulInstance* a = add(node, u"A");
    EntityModulInstance* b = add(node, u"B", nullptr, CVector2(400, 0));
    connectEvent(a, b);
    paint();
    EntityDescription* root = model->getRootDescription();
    ASSERT_EQ(root->lines.getCount(), 1);
    EntityDescLine* line = root->lines[0];
    // Edge 0 means that the end is not attached to a box edge; such an end takes its place from
    // the slot's point.
    EXPECT_EQ(line->startEdge, 0);
    EXPECT_EQ(line->endEdge, 0);
    EXPECT_EQ(CVector2(line->start->x, line->start->y), model->findSlot(member<EntityModulEvent>(a, u"Fire"))->point);
    EXPECT_EQ(CVector2(line->end->x, line->end->y), model->findSlot(member<EntityModulMethod>(b, u"Do"))->point);
    EXPECT_EQ(desc(a)->lines.getCount() + desc(b)->lines.getCount(), 0);
}

// The path from A's event to M's method is cut wherever it enters a box: the root holds the part
// up to B's left edge, B the part up to K's left edge, and K the part up to M's slot.
TEST_F(GraphRouting, IntoNestedModulesDownSegmentsFromTheLeftEdges)
{
    EntityModulInstance* a = add(node, u"A");
    EntityModulInstance* b = add(nest, u"B", nullptr, CVector2(400, 0));
    EntityModulInstance* k = add(node, u"K", b);
    EntityModulInstance* m = add(nest, u"M", k);
    connectEvent(a, m);
    paint();
    ASSERT_EQ(model->getRootDescription()->lines.getCount(), 1); // no up segment, the middle one
    ASSERT_EQ(desc(b)->lines.getCount(), 1);
    ASSERT_EQ(desc(k)->lines.getCount(), 1);
    EXPECT_EQ(desc(a)->lines.getCount(), 0);
    // The target itself holds no segment, since its slots stand outside its own box and the line
    // ends there, within K.
    EXPECT_EQ(desc(m)->lines.getCount(), 0);
    EntityDescLine* inB = desc(b)->lines[0];
    EntityDescLine* inK = desc(k)->lines[0];
    EXPECT_EQ(inB->startEdge, EntityDescLine::edgeLeft);
    EXPECT_EQ(inK->startEdge, EntityDescLine::edgeLeft);
    EXPECT_EQ(inB->start->x, desc(b)->box.m_min.x);
    EXPECT_EQ(inK->start->x, desc(k)->box.m_min.x);
    EXPECT_EQ(inB->start->y, desc(b)->box.m_min.y + 10); // the only end on B's left edge
    // One chain of shared points ending at the method's slot.
    EXPECT_EQ(model->getRootDescription()->lines[0]->end.get(), inB->start.get());
    EXPECT_EQ(inB->end.get(), inK->start.get());
    EXPECT_EQ(CVector2(inK->end->x, inK->end->y), model->findSlot(member<EntityModulMethod>(m, u"Do"))->point);
    // The stub is signed. It is -10 at this incoming end on the left side and 10 at the outgoing
    // end on a right edge in the next test.
    EXPECT_EQ(inK->end->incomingStub, -10);
}

// The mirror image of the nested case: the segment inside B runs from K's event to B's right edge,
// and the root's segment goes on from there to T.
TEST_F(GraphRouting, OutOfNestedModulesUpSegmentsToTheRightEdges)
{
    EntityModulInstance* b = add(nest, u"B");
    EntityModulInstance* k = add(node, u"K", b);
    EntityModulInstance* target = add(node, u"T", nullptr, CVector2(600, 0));
    connectEvent(k, target);
    paint();
    ASSERT_EQ(desc(b)->lines.getCount(), 1);
    EntityDescLine* up = desc(b)->lines[0];
    EXPECT_EQ(up->endEdge, EntityDescLine::edgeRight);
    EXPECT_EQ(up->end->x, desc(b)->box.m_max.x);
    EXPECT_EQ(up->end->outgoingStub, 10);
    ASSERT_EQ(model->getRootDescription()->lines.getCount(), 1);
    EXPECT_EQ(model->getRootDescription()->lines[0]->start.get(), up->end.get());
}

// A connection without a visible row must not be taken for a dangling one. It gets no segment, but
// its entry stays in the entity, or closing a list would delete the user's connections.
TEST_F(GraphRouting, ConnectionsOfHiddenRowsStayAsTheyAre)
{
    EntityClassDesc* point = describeElement(u"GRPoint", {event(u"Fire")});
    EntityModulDesc* lists = describe(u"GRLists", 0, {list(u"Points", {u"GRPoint"}), method(u"Do")});
    EntityModulInstance* a = add(lists, u"A");
    EntityModulInstance* b = add(node, u"B", nullptr, CVector2(400, 0));
    QelGame::EntityClassInstance* item = addItem(a, u"Points", point);
    qel_refptr<EntityModulEventEntry> entry(new EntityModulEventEntry());
    entry->setID(methodCode(b));
    member<EntityModulEvent>(item, u"Fire")->pushBackEntry(entry.get());
    // Closing the list takes away the row of the item's event, while the target's method keeps its
    // slot.
    member<EntityModulListProperty>(a, u"Points")->setShowChildren(false);
    paint();
    EXPECT_EQ(member<EntityModulEvent>(item, u"Fire")->getEntryCount(), 1);
    EXPECT_EQ(model->getRootDescription()->lines.getCount(), 0);

    // Shown again, the item's row is routed: a segment out of A, one between.
    member<EntityModulListProperty>(a, u"Points")->setShowChildren(true);
    // Without this the next paint would reuse the layout made while the list was closed.
    model->setChanged();
    paint();
    EXPECT_EQ(desc(a)->lines.getCount(), 1);
    EXPECT_EQ(desc(a)->lines[0]->endEdge, EntityDescLine::edgeRight);
    EXPECT_EQ(model->getRootDescription()->lines.getCount(), 1);
}

// A pointer names a whole module, so its line ends at the centre of the target's box and not at a
// slot. A pointer to an ID that isn't in the entity is set to the null ID and draws nothing.
TEST_F(GraphRouting, PointersToModulesAndGonePointers)
{
    EntityModulDesc* aimer = describe(u"GRAimer", 0, {pointer(u"Target", u"GRNode")});
    EntityModulInstance* a = add(aimer, u"A");
    EntityModulInstance* b = add(node, u"B", nullptr, CVector2(400, 0));
    EntityModulInstance* c = add(aimer, u"C", nullptr, CVector2(0, 300));
    member<EntityModulIDSourceProperty>(a, u"Target")->setID(b->getID());
    member<EntityModulIDSourceProperty>(c, u"Target")->setID(createCode());
    paint();
    EXPECT_EQ(member<EntityModulIDSourceProperty>(a, u"Target")->getID(), b->getID());
    EXPECT_TRUE(member<EntityModulIDSourceProperty>(c, u"Target")->getID().isNull());
    ASSERT_EQ(model->getRootDescription()->lines.getCount(), 1);
    EntityDescLine* line = model->getRootDescription()->lines[0];
    EXPECT_EQ(CVector2(line->end->x, line->end->y), desc(b)->box.center());
}

// Entities whose modules don't fit their class descriptions, or whose trees exceed what the
// rebuild walks, still have to paint.
class GraphDamage : public ClassGraphTest {};

// The instance is built by hand because there is no class description to add it from. It is laid
// out like a module with nothing to show, 150 + 40 by 0 + 40, and accepts no children.
TEST_F(GraphDamage, ModuleWithoutClassDescriptionPaints)
{
    qel_refptr<EntityModulInstance> lost(new EntityModulInstance());
    lost->setModulName(CQelString(u"lost"));
    lost->setDescName(CQelString(u"NoSuchClass"));
    entity->pushBackModul(lost.get());
    paint();
    EXPECT_EQ(lost->getSize(), CVector2(190, 40));
    EXPECT_FALSE(desc(lost.get())->allowsChildren);
    EXPECT_EQ(model->getObjectCount(), 1);
}

TEST_F(GraphDamage, TreesAreWalkedToTheCap)
{
    testsupport::LogCapture log;
    EntityModulDesc* chain = describe(u"GDChain", 1);
    // The class allows itself as a child, so one class is enough for a chain of any depth.
    chain->getAllowChildTypes().pushBack(chain);
    EntityModulInstance* at = add(chain, u"level0");
    // With level0 the chain has maxBuildDepth + 8 modules, eight more than the rebuild takes. At
    // the cap of 32 that is 40 modules, of which 32 are counted.
    for (int level = 1; level < EntityGeneralStore::maxBuildDepth + 8; ++level)
        at = add(chain, u"deeper", at);
    paint();
    EXPECT_EQ(model->getObjectCount(), EntityGeneralStore::maxBuildDepth);
    EXPECT_TRUE(log.contains("deeper than 32 levels"));
}

// Only two modules exist, but the walk meets a, b, a, b and so on, and each visit counts as an
// object. The depth cap is what ends it, so the count equals the cap.
TEST_F(GraphDamage, TreeHoldingItselfEnds)
{
    testsupport::LogCapture log;
    EntityModulDesc* loop = describe(u"GDLoop", 0);
    loop->getAllowChildTypes().pushBack(loop);
    EntityModulInstance* a = add(loop, u"a");
    EntityModulInstance* b = add(loop, u"b", a);
    b->pushBackChild(a); // a module tree that holds itself
    paint();
    // These are EXPECT checks, which let the test go on after a failure, so the cycle is broken
    // below in either case.
    EXPECT_EQ(model->getObjectCount(), EntityGeneralStore::maxBuildDepth);
    EXPECT_TRUE(log.contains("deeper than 32 levels"));
    b->getChildren().clear(); // the cycle would keep both alive
}

class GraphUndo : public ClassGraphTest {};

// The rebuild sizes the parent, moves the stacked child and drops a dangling entry. None of this
// is the user's edit, so it must not be recorded, and an undo must not bring the old values back.
TEST_F(GraphUndo, RebuildWritesNoUndoStep)
{
    EntityModulDesc* leaf = describe(u"GULeaf", 0, {method(u"Do")});
    EntityModulDesc* stack = describe(u"GUStack", 1, {event(u"Fire")}, {leaf});
    EntityModulInstance* parent = add(stack, u"parent");
    EntityModulInstance* child = add(leaf, u"child", parent, CVector2(300, 300));
    qel_refptr<EntityModulEventEntry> gone(new EntityModulEventEntry());
    gone->setID(createCode());
    member<EntityModulEvent>(parent, u"Fire")->pushBackEntry(gone.get());
    // Taken once the entity is complete, so that only the rebuild's writes come after it.
    document->snapshot();

    paint();
    EXPECT_EQ(newestCount(), 0u);
    const CVector2 size = parent->getSize(), position = child->getPosition();
    // Shows that the rebuild did move the child; otherwise the comparisons after the undo would
    // hold without proving anything.
    EXPECT_NE(position, CVector2(300, 300));
    EXPECT_EQ(child->getEntityInstanceField(), nullptr); // only top-level modules get the owner
    EXPECT_EQ(parent->getEntityInstanceField(), entity.get());
    document->undo();
    EXPECT_EQ(parent->getSize(), size);
    EXPECT_EQ(child->getPosition(), position);
    EXPECT_EQ(member<EntityModulEvent>(parent, u"Fire")->getEntryCount(), 0);

    // A second rebuild finds everything in place.
    model->setChanged();
    // This layout starts from values that the first one wrote. If it weren't stable, modules would
    // grow or drift with each change.
    paint();
    EXPECT_EQ(parent->getSize(), size);
    EXPECT_EQ(child->getPosition(), position);
}

} // namespace
