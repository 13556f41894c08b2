// The graphic model's defaults (hit rectangles, traversal order, touching
// collection, help lines), the sub-model's numbering, and the selection set.
#include <gtest/gtest.h>

#include "../support/GraphicEditorFixture.h"
#include "text/TextConvert.h"

using guitest::TestElement;
using guitest::TestModel;

namespace {

// The two axes differ so that a mix-up of x and y shows: four pixels are 2 units in x but 1 unit
// in y.
const CVector2 kPixel(0.5f, 0.25f); // model units per pixel

// Joins the labels in list order, so one string comparison checks both which elements were found
// and their order. The cast relies on the lists holding nothing but TestElement objects.
std::string labels(const QelElementList& list)
{
    std::string out;
    for (QelElement* e : list)
        out += static_cast<TestElement*>(e)->label;
    return out;
}

} // namespace

TEST(GraphicModel, PointElementsAreHitWithinFourPixelsAndWideOnesOnlyInside)
{
    qel_refptr<TestModel> model = new TestModel();
    model->add(CRect(10, 10, 10, 10), "p");         // a point
    model->add(CRect(0, 20, 0.001f, 30), "w");       // 0.001 wide: no widening in x
    // For the point at (10, 10) the widened rectangle reaches to x = 12 and down to y = 9, and
    // that corner still counts. 4.1 pixels give x = 12.05 or y = 11.025, both outside. The other
    // element gets no margin at all: x = -0.01 misses it although that is a fiftieth of a pixel
    // away.
    struct Case {
        CVector2 at;
        const char* hits;
    } cases[] = {
        {{10 + 4 * kPixel.x, 10 - 4 * kPixel.y}, "p"}, // the corner of the widened rectangle
        {{10 + 4.1f * kPixel.x, 10}, ""},
        {{10, 10 + 4.1f * kPixel.y}, ""},
        {{0.0005f, 25}, "w"},
        {{-0.01f, 25}, ""},
        {{0.0005f, 30 + kPixel.y}, ""}, // 10 tall: no widening in y either
    };
    for (const Case& c : cases) {
        QelElementList out;
        model->hitTest(nullptr, 0, c.at, out, 0, kPixel);
        EXPECT_EQ(labels(out), c.hits) << c.at.x << ", " << c.at.y;
    }
}

TEST(GraphicModel, HitTestAndCollectTakeTopmostFirstAndTouchingBorders)
{
    qel_refptr<TestModel> model = new TestModel();
    model->add(CRect(0, 0, 10, 10), "a");
    model->add(CRect(5, 5, 15, 15), "b");
    model->add(CRect(10, 0, 20, 5), "c");
    QelElementList hit;
    // (10, 5) lies on the right edge of a, on the lower edge of b and on a corner of c. All three
    // count, and the element added last comes first.
    model->hitTest(nullptr, 0, CVector2(10, 5), hit, 0, kPixel);
    EXPECT_EQ(labels(hit), "cba");

    QelElementList touching;
    // The rectangle starts at y = 15, while a ends at y = 10 and c at y = 5, so neither can touch
    // it.
    model->collectInRect(nullptr, 0, CRect(15, 15, 30, 30), CMatrix(), touching);
    EXPECT_EQ(labels(touching), "b"); // shares only the corner (15, 15)

    QelElementList none;
    qel_refptr<TestModel> empty = new TestModel();
    empty->hitTest(nullptr, 0, CVector2(), none, 0, kPixel);
    EXPECT_TRUE(none.empty());
    // Even a wide tolerance finds nothing when there are no lines, and the answer is -1, not index
    // 0.
    EXPECT_EQ(empty->findHelpLine(CVector2(), 100.0f), -1);
}

TEST(GraphicModel, PartsAreTestedFromTheLastDown)
{
    qel_refptr<TestModel> model = new TestModel();
    TestElement* owner = model->add(CRect(0, 0, 100, 100), "o");
    owner->parts.emplace_back(new TestElement(CRect(1, 1, 1, 1), "x"));
    owner->parts.emplace_back(new TestElement(CRect(1, 1, 1, 1), "y"));
    owner->parts.emplace_back(new TestElement(CRect(50, 50, 50, 50), "z"));
    QelElementList out;
    // Kind 1 with an owner searches the parts of that owner. The owner's own rectangle also
    // contains (1, 1), yet it is not in the result, and z lies far outside the four-pixel margin.
    model->hitTest(owner, 1, CVector2(1, 1), out, 0, kPixel);
    EXPECT_EQ(labels(out), "yx");
    EXPECT_EQ(model->indexOfPart(owner, 1, owner->parts[2].get()), 2);
    // The index counts within the owner's parts, and the owner is not a part of itself.
    EXPECT_EQ(model->indexOfPart(owner, 1, owner), -1);
}

TEST(GraphicModel, FindHelpLineAnswersTheFirstWithinTolerance)
{
    qel_refptr<TestModel> model = new TestModel();
    QelHelpLine horizontal;
    horizontal.point = CVector2(0, 10);
    horizontal.normal = CVector2(0, 1);
    QelHelpLine vertical;
    vertical.point = CVector2(20, 0);
    vertical.normal = CVector2(1, 0);
    model->helpLines = {horizontal, vertical};
    // The point is exactly 2 from the horizontal line and 0 from the vertical one. The tolerance
    // includes its limit, and the order of the lines decides, not the smaller distance.
    EXPECT_EQ(model->findHelpLine(CVector2(20, 12), 2.0f), 0); // both within 2: the first wins
    // Here the horizontal line is 10 away and the vertical one 1.5, so the search passes over the
    // first and answers the second.
    EXPECT_EQ(model->findHelpLine(CVector2(21.5f, 0), 2.0f), 1);
    EXPECT_EQ(model->findHelpLine(CVector2(25, 0), 2.0f), -1);
}

TEST(GraphicModel, DefaultsOfTheBaseAndTheNullModel)
{
    qel_refptr<TestModel> model = new TestModel();
    TestElement* e = model->add(CRect(2, 4, 6, 8), "e");
    // The default centre is the middle of the rectangle: (2 + 6) / 2 = 4 and (4 + 8) / 2 = 6.
    EXPECT_FLOAT_EQ(model->getElementCenter(e).x, 4.0f);
    EXPECT_FLOAT_EQ(model->getElementCenter(e).y, 6.0f);
    EXPECT_FALSE(model->isDegenerate(e));
    // The width is about a millionth, not zero, so the test for a degenerate element must allow a
    // small tolerance.
    TestElement* point = model->add(CRect(1, 1, 1.000001f, 1), "p");
    EXPECT_TRUE(model->isDegenerate(point));
    // Both corners move by the same offset, so the size is kept: the left edge goes from 2 to 3
    // and the upper one from 8 to 7.
    model->translateElement(e, CVector2(1, -1));
    EXPECT_FLOAT_EQ(e->rect.get().m_min.x, 3.0f);
    EXPECT_FLOAT_EQ(e->rect.get().m_max.y, 7.0f);
    EXPECT_EQ(model->indexOfElement(point), 1);

    qel_refptr<QelGraphicNullModel> null = new QelGraphicNullModel();
    EXPECT_EQ(null->getElementCount(), 0);
    // The null model has no elements but still reports a fixed, large area, so its bounds are not
    // empty.
    EXPECT_FLOAT_EQ(null->getScrollBounds().m_min.x, -16384.0f);
    EXPECT_FLOAT_EQ(null->getBounds().m_max.y, 16384.0f);
    EXPECT_EQ(toUtf8(null->getClassName()), "QelGraphicNullModel");
}

TEST(GraphicModel, CollectInBoxIsOpenAndCollectsThePartsOfAnOverlappingOwner)
{
    // Gives each flat rectangle a depth from 0 to 1. The query boxes have the same depth, so x and
    // y alone decide what overlaps.
    class BoxModel : public TestModel {
    public:
        CBox getElementBox(QelElement* e) override
        {
            const CRect r = getElementRect(e);
            return CBox(r.m_min.x, r.m_min.y, 0, r.m_max.x, r.m_max.y, 1);
        }
    };
    qel_refptr<BoxModel> model = new BoxModel();
    model->add(CRect(0, 0, 10, 10), "a");
    TestElement* b = model->add(CRect(10, 0, 20, 10), "b");
    b->parts.emplace_back(new TestElement(CRect(), "x"));
    QelElementList out;
    // Unlike collectInRect, where a shared corner is enough, the box query leaves out elements
    // that merely touch.
    model->collectInBox(nullptr, 0, CBox(5, 5, 0, 10, 10, 1), out);
    EXPECT_EQ(labels(out), "a"); // b only touches at x = 10
    out.clear();
    // Up to x = 15 the box overlaps both owners. Kind 1 asks for their parts, and as a has none, x
    // is the whole answer.
    model->collectInBox(nullptr, 1, CBox(5, 5, 0, 15, 10, 1), out);
    EXPECT_EQ(labels(out), "x");
}

TEST(SubGraphicModel, NumbersThePartsOfAllOwnersOneAfterAnother)
{
    qel_refptr<TestModel> model = new TestModel();
    TestElement* first = model->add(CRect(), "1");
    // An owner without parts takes up no numbers, so the numbering must step over it wherever it
    // comes in the order.
    TestElement* empty = model->add(CRect(), "0");
    TestElement* second = model->add(CRect(), "2");
    for (const char* name : {"a", "b"})
        first->parts.emplace_back(new TestElement(CRect(0, 0, 0, 0), name));
    for (const char* name : {"c", "d", "e"})
        second->parts.emplace_back(new TestElement(CRect(5, 5, 5, 5), name));
    QelSelectionInterface* selection = model->sel();
    selection->select(first, true);
    selection->select(empty, true);
    selection->select(second, true);
    // The owners come in the selection's iteration order (by address).
    qel_refptr<QelSubGraphicModel> sub = new QelSubGraphicModel(model.get(), 1, selection);
    ASSERT_EQ(sub->getElementCount(), 5);
    std::string all;
    for (int i = 0; i < 5; ++i)
        all += static_cast<TestElement*>(sub->getElement(i))->label;
    std::string expected;
    // The expected string is built from the owners as the sub-model lists them. Their address
    // order can differ from run to run, giving "abcde" or "cdeab", so a fixed string would not do.
    for (int i = 0; i < sub->getOwnerCount(); ++i) {
        for (const auto& part : static_cast<TestElement*>(sub->getOwner(i))->parts)
            expected += part->label;
    }
    EXPECT_EQ(all, expected);
    // Indices outside 0 to 4 are answered with null, and checkIndex turns them into -1.
    EXPECT_EQ(sub->getElement(5), nullptr);
    EXPECT_EQ(sub->getElement(-1), nullptr);
    EXPECT_EQ(sub->checkIndex(4), 4);
    EXPECT_EQ(sub->checkIndex(5), -1);
    for (int i = 0; i < 5; ++i) {
        // Index and element must lead back to each other across the border between two owners.
        EXPECT_EQ(sub->indexOfElement(sub->getElement(i)), i);
        EXPECT_NE(sub->getElementOwner(i), empty);
    }
    // The owners are elements of the outer model, not of this one.
    EXPECT_EQ(sub->indexOfElement(first), -1);
    // The sub-model has a selection of its own that starts empty, although three owners are
    // selected in the outer model.
    EXPECT_EQ(sub->getSelection()->getCount(), 0);
    EXPECT_EQ(sub->getUndoDocument(), nullptr);

    // With a null element the hit test visits every owner with the own kind.
    QelElementList hit;
    sub->hitTest(nullptr, 0, CVector2(5, 5), hit, 0, kPixel);
    // Both owners are visited, but the parts of the first lie 10 pixels away in x. Only one owner
    // contributes, so this result does not depend on the address order.
    EXPECT_EQ(labels(hit), "edc");
}

TEST(SubGraphicModel, MadeWithNothingSelectedHasNoElements)
{
    qel_refptr<TestModel> model = new TestModel();
    TestElement* owner = model->add(CRect(), "o");
    owner->parts.emplace_back(new TestElement(CRect(), "a"));
    // The owners are read from the selection here, once, and the selection is empty at this
    // moment.
    qel_refptr<QelSubGraphicModel> sub = new QelSubGraphicModel(model.get(), 1, model->sel());
    EXPECT_EQ(sub->getElementCount(), 0);
    EXPECT_EQ(sub->getElement(0), nullptr);
    model->sel()->select(owner, true); // seen only by a new sub-model
    EXPECT_EQ(sub->getElementCount(), 0);
}

// ---------------------------------------------------------------------------
TEST(DefaultSelection, OrderNumbersFollowEverySelectCall)
{
    qel_refptr<TestModel> model = new TestModel();
    TestElement* a = model->add(CRect(), "a");
    TestElement* b = model->add(CRect(), "b");
    qel_refptr<QelDefaultSelectionInterface> s = new QelDefaultSelectionInterface();
    s->select(a, true);
    s->select(b, true);
    // Selecting a again gives it a new number: it had 0, b has 1, and now a has 2. The set itself
    // still holds two elements.
    s->select(a, true);
    EXPECT_EQ(s->getOrder(a), 2);
    EXPECT_EQ(s->getOrder(b), 1);
    EXPECT_EQ(s->getNextOrder(), 3);
    EXPECT_EQ(s->getCount(), 2);

    // A call with false uses up number 3 as well, so the next one is 4.
    s->select(model->add(CRect(), "c"), false); // not selected: nothing but the counter
    EXPECT_EQ(s->getNextOrder(), 4);
    EXPECT_EQ(s->getCount(), 2);
    s->clear();
    EXPECT_EQ(s->getCount(), 0);
    s->select(b, true);
    // Clearing drops the elements but does not restart the counter, so b gets 4 and not 0.
    EXPECT_EQ(s->getOrder(b), 4);
    EXPECT_EQ(s->getOrder(a), -1);
}

TEST(DefaultSelection, IteratesByAddressAndToggleListTogglesEachEntry)
{
    qel_refptr<TestModel> model = new TestModel();
    for (const char* name : {"a", "b", "c", "d"})
        model->add(CRect(), name);
    qel_refptr<QelDefaultSelectionInterface> s = new QelDefaultSelectionInterface();
    // Selecting from the last to the first keeps the order of the calls apart from the order in
    // which the elements were made.
    for (int i = 3; i >= 0; --i)
        s->select(model->at(i), true);
    const QelElementList order = s->elements();
    ASSERT_EQ(order.size(), 4u);
    // The pointers belong to separate objects, for which the built-in < gives no specified order.
    // Comparing them as integers does.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), [](QelElement* x, QelElement* y) {
        return reinterpret_cast<uintptr_t>(x) < reinterpret_cast<uintptr_t>(y);
    }));

    // The list is worked through entry by entry, with no removal of duplicates: the first element
    // is toggled twice and ends as it began, the second once and is dropped.
    QelElementList twice = {model->at(0), model->at(0), model->at(1)};
    s->toggleList(twice);
    EXPECT_TRUE(s->isSelected(model->at(0))); // toggled off and on again
    EXPECT_FALSE(s->isSelected(model->at(1)));
    s->selectList({model->at(1)});
    EXPECT_TRUE(s->isSelected(model->at(1)));
}

TEST(DefaultSelection, ASelectedElementTheModelDropsKeepsItsAddress)
{
    qel_refptr<TestModel> model = new TestModel();
    qel_refptr<QelDefaultSelectionInterface> s = new QelDefaultSelectionInterface();
    TestElement* gone = model->add(CRect(), "gone");
    // From here on the selection holds a reference of its own, and after the removal it is the
    // only one that keeps this pointer valid.
    s->select(gone, true);
    model->removeElement(gone); // the model's reference goes
    // The selection still holds the element: it is alive, and no new element
    // can be made at its address and appear selected.
    EXPECT_EQ(gone->getRefCount(), 1);
    // Many allocations give the heap a chance to hand out the old address again, which it could do
    // if the element had been freed.
    for (int i = 0; i < 64; ++i) {
        TestElement* fresh = model->add(CRect(), "new");
        EXPECT_NE(static_cast<QelElement*>(fresh), static_cast<QelElement*>(gone));
        EXPECT_FALSE(s->isSelected(fresh));
    }
    // After this call the pointer must not be followed any more.
    s->clear(); // the last reference: the element goes now
    EXPECT_EQ(s->getCount(), 0);
}
