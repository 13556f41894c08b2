// Data-flow sources over real nodes of a small class: the value conversions
// of every type, locked attributes, reads as fresh calculations on the
// global context, links, the timed undo step of writes, the mark bit, and the
// owner the rows register under.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "gui-description/DataFlowSource.h"
#include "gui-description/DeleteNotify.h"
#include "undo/UndoControl.h"
#include "viewer/ClassDescription.h"
#include "viewer/DataContainer.h"
#include "viewer/Viewer.h"

namespace {

// The values are property indices: they must follow the order in which nodeClass adds its
// properties, from kText = 0 to kImage = 10. A property inserted in one place and not in the other
// shifts the later bindings.
enum Attribute : int {
    kText,
    kFlag,
    kCount,
    kRatio,
    kPrecise,
    kOffset,
    kNormal,
    kColour,
    kCountTwice,
    kNoise,
    kImage,
};

// Global because the class callbacks are plain functions without a test object; SetUp resets both
// counters.
int g_noiseCalls = 0;
int g_countCallbacks = 0;

// Passes the context on, so the read of kCount belongs to the calculation already running. A count
// of 5 gives 10.
void computeCountTwice(BaseViewer*, DataContainer* c, int, bool, CalcContext* x)
{
    static_cast<Property<int>*>(c->getProperty(kCountTwice))->setValue(2 * c->getValue<int>(kCount, x));
}

// The result is the number of the call, so a read answered from an old result would repeat the
// previous number.
void computeNoise(BaseViewer*, DataContainer* c, int, bool, CalcContext*)
{
    ++g_noiseCalls;
    static_cast<Property<float>*>(c->getProperty(kNoise))->setValue(static_cast<float>(g_noiseCalls));
}

void noteCount(BaseViewer*, DataContainer*, int) { ++g_countCallbacks; }

// The property's index is its place in the order of these calls. Recording undo is switched on
// here because the undo test needs the writes to leave steps, and T() makes the defaults zero,
// false or empty.
template <class T>
PropertyDescription<T>* add(ClassDescription* c, const char16_t* name, T value = T())
{
    auto* d = new PropertyDescription<T>(c);
    d->m_name = CQelString(name);
    d->m_default = value;
    d->m_recordsUndo = true;
    c->addProperty(d);
    return d;
}

// Built once on the first call and then shared by the nodes of the tests. The order of the
// additions has to match Attribute.
ClassDescription* nodeClass()
{
    static ClassDescription* c = [] {
        auto* d = new ClassDescription(CQelString(u"DataFlowTestNode"), nullptr);
        add<CQelString>(d, u"text");
        add<bool>(d, u"flag");
        auto* count = add<int>(d, u"count");
        // count permits the mark and offset, below, forbids it; the mark test needs one of both
        // kinds.
        count->m_switchAllowed = true;
        count->setChangeCallback(&noteCount);
        add<float>(d, u"ratio");
        add<double>(d, u"precise");
        add<CVector2>(d, u"offset")->m_switchAllowed = false;
        add<CVector3>(d, u"normal");
        add<CVector4>(d, u"colour");
        add<int>(d, u"countTwice")->setCalculateFunction(&computeCountTwice);
        // Declares that countTwice follows count; this is what makes a write to count reach the
        // computed value.
        d->addDependency(kCount, kCountTwice);
        add<float>(d, u"noise")->setCalculateFunction(&computeNoise);
        // Built by hand, as add makes value properties, while this one stands for a class-typed
        // attribute whose source has no value to show.
        auto* image = new ClassPropertyDescription(d);
        image->m_name = CQelString(u"image");
        d->addProperty(image);
        return d;
    }();
    return c;
}

class DataFlowTestNode : public BaseViewer {
public:
    // Called here and not left to the base constructor, where a virtual call would not yet reach
    // this class's getClassDescription.
    DataFlowTestNode() { initDataContainer(); }
    ClassDescription* getClassDescription() override { return nodeClass(); }
    CQelString getClassName() override { return u"DataFlowTestNode"; }
};

// The cast is unchecked: the caller must name the type that belongs to the index, such as
// Property<float> for kRatio.
template <class P>
P* property(DataContainer* c, int index)
{
    return static_cast<P*>(c->getProperty(index));
}

// Exact comparison is enough, since the components used are small whole numbers that a float holds
// exactly.
bool same(const CVector4& a, const CVector4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

class DataFlowSource : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_noiseCalls = 0;
        g_countCallbacks = 0;
        // Forgets the time of the last write, so that a test's first write opens its own undo step
        // and is not merged into one from an earlier test.
        CUndoTimedSnapshot::setLastTime(CUndoTimedSnapshot::kNever);
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the graph is emptied while
        // the fixture's document still exists.
        ChangeGraph::instance().clear();
        // The undo test installs a clock that reads one of its local variables; left in place, it
        // would read a variable that no longer exists.
        CUndoTimedSnapshot::setClock(nullptr);
        CUndoTimedSnapshot::setLastTime(CUndoTimedSnapshot::kNever);
    }

    testsupport::QuietLog quiet;
    qel_refptr<DataFlowTestNode> viewer = new DataFlowTestNode();
    // A plain pointer into the viewer, usable only as long as the viewer lives. It must stay
    // declared after viewer, because members are initialised in that order.
    DataContainer* node = viewer->getDataContainer();
    qel_refptr<CUndoDocument> document = new CUndoDocument();
};

} // namespace

TEST_F(DataFlowSource, EveryTypeConvertsOnTheWayInAndOut)
{
    qel_refptr<CStringDAGSource> text = new CStringDAGSource(node, kText, 0, document);
    text->setValue({}, CQelString(u"Funke"));
    // Looks at the stored property as well as the source's answer, so two conversions that cancel
    // each other out would not go unnoticed.
    EXPECT_EQ(property<Property<CQelString>>(node, kText)->getValue(), CQelString(u"Funke"));
    EXPECT_EQ(text->getValue({}), CQelString(u"Funke"));

    qel_refptr<CBoolDAGSource> flag = new CBoolDAGSource(node, kFlag, 0, document);
    flag->setValue({}, true);
    EXPECT_TRUE(flag->getValue({}));

    qel_refptr<CIntDAGSource> count = new CIntDAGSource(node, kCount, 0, document);
    count->setValue({}, -7);
    EXPECT_EQ(count->getValue({}), -7);

    // A float attribute holds the nearest float; the read widens it back.
    qel_refptr<CFloatDAGSource> ratio = new CFloatDAGSource(node, kRatio, 0, document);
    // The floats near 1 lie about 1e-7 apart, so 1 + 1e-12 is stored as 1. Finite values beyond
    // the range are limited to the largest float, since a plain conversion of them is undefined in
    // C++; infinity is kept as it is.
    struct {
        double written;
        float stored;
    } const floats[] = {
        {0.1, 0.1f},
        {1.0 + 1e-12, 1.0f},
        {16777217.0, 16777216.0f}, // halfway: to even
        {1e300, FLT_MAX},          // beyond the range: the largest float
        {-1e300, -FLT_MAX},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : floats) {
        ratio->setValue({}, c.written);
        EXPECT_EQ(property<Property<float>>(node, kRatio)->getValue(), c.stored) << c.written;
        EXPECT_EQ(ratio->getValue({}), static_cast<double>(c.stored)) << c.written;
    }
    EXPECT_NE(ratio->getValue({}), 0.1);

    // A double attribute keeps what a float cannot.
    qel_refptr<CDoubleDAGSource> precise = new CDoubleDAGSource(node, kPrecise, 0, document);
    precise->setValue({}, 0.1);
    EXPECT_EQ(precise->getValue({}), 0.1);
    precise->setValue({}, 1e300);
    EXPECT_EQ(precise->getValue({}), 1e300);

    // Vectors take the components they have and read the others as 0.
    const CVector4 written(1, 2, 3, 4);
    qel_refptr<CVector2DAGSource> offset = new CVector2DAGSource(node, kOffset, 0, document);
    offset->setValue({}, written);
    // The two components that a CVector2 cannot hold are lost in the store, so the read fills them
    // with 0 and 3 and 4 do not return.
    EXPECT_TRUE(same(offset->getValue({}), CVector4(1, 2, 0, 0)));
    qel_refptr<CVector3DAGSource> normal = new CVector3DAGSource(node, kNormal, 0, document);
    normal->setValue({}, written);
    EXPECT_TRUE(same(normal->getValue({}), CVector4(1, 2, 3, 0)));
    qel_refptr<CVector4DAGSource> colour = new CVector4DAGSource(node, kColour, 0, document);
    colour->setValue({}, written);
    EXPECT_TRUE(same(colour->getValue({}), written));
}

TEST_F(DataFlowSource, ALockedAttributeDropsWritesAndReadsZeroWithoutACalculation)
{
    qel_refptr<CVector2DAGSource> offset = new CVector2DAGSource(node, kOffset, 0, document);
    offset->setValue({}, CVector4(1, 2, 0, 0));
    CalcContext* global = CalcContext::getGlobal();
    // Taken after the write, so the difference counts the reads alone.
    const int64_t before = global->getCalculationCount();
    EXPECT_TRUE(same(offset->getValue({}), CVector4(1, 2, 0, 0)));
    EXPECT_EQ(global->getCalculationCount(), before + 1);

    property<BaseProperty>(node, kOffset)->setFlag0x20(true);
    EXPECT_TRUE(same(offset->getValue({}), CVector4(0, 0, 0, 0)));
    EXPECT_EQ(global->getCalculationCount(), before + 1) << "a locked read starts no calculation";
    offset->setValue({}, CVector4(5, 6, 0, 0));
    // Unlocked before the read, because a locked read gives zero anyway and could not tell a
    // dropped write from a stored one.
    property<BaseProperty>(node, kOffset)->setFlag0x20(false);
    EXPECT_TRUE(same(offset->getValue({}), CVector4(1, 2, 0, 0))) << "the locked write was dropped";

    // Every type: 0x20 reads the zero value and takes no write.
    qel_refptr<CStringDAGSource> text = new CStringDAGSource(node, kText, 0, document);
    qel_refptr<CBoolDAGSource> flag = new CBoolDAGSource(node, kFlag, 0, document);
    qel_refptr<CIntDAGSource> count = new CIntDAGSource(node, kCount, 0, document);
    qel_refptr<CFloatDAGSource> ratio = new CFloatDAGSource(node, kRatio, 0, document);
    qel_refptr<CDoubleDAGSource> precise = new CDoubleDAGSource(node, kPrecise, 0, document);
    qel_refptr<CVector3DAGSource> normal = new CVector3DAGSource(node, kNormal, 0, document);
    qel_refptr<CVector4DAGSource> colour = new CVector4DAGSource(node, kColour, 0, document);
    // offset is left out because it was covered above; kCountTwice and kNoise are computed and
    // kImage has no value.
    for (int i : {kText, kFlag, kCount, kRatio, kPrecise, kNormal, kColour})
        property<BaseProperty>(node, i)->setFlag0x20(true);
    text->setValue({}, CQelString(u"x"));
    flag->setValue({}, true);
    count->setValue({}, 3);
    ratio->setValue({}, 0.5);
    precise->setValue({}, 0.5);
    normal->setValue({}, CVector4(1, 1, 1, 1));
    colour->setValue({}, CVector4(1, 1, 1, 1));
    // The locks come off first, so the zeros below prove that the writes were dropped and not
    // merely hidden.
    for (int i : {kText, kFlag, kCount, kRatio, kPrecise, kNormal, kColour})
        property<BaseProperty>(node, i)->setFlag0x20(false);
    EXPECT_TRUE(text->getValue({}).isEmpty());
    EXPECT_FALSE(flag->getValue({}));
    EXPECT_EQ(count->getValue({}), 0);
    EXPECT_EQ(ratio->getValue({}), 0.0);
    EXPECT_EQ(precise->getValue({}), 0.0);
    EXPECT_TRUE(same(normal->getValue({}), CVector4(0, 0, 0, 0)));
    EXPECT_TRUE(same(colour->getValue({}), CVector4(0, 0, 0, 0)));

    // The attribute computed from another of the node carries 0x20 itself.
    qel_refptr<CIntDAGSource> twice = new CIntDAGSource(node, kCountTwice, 0, document);
    count->setValue({}, 4);
    // The row shows 0 although the node computes 2 * 4 = 8, as the direct read below confirms;
    // that read also shows that the 9 was not stored.
    EXPECT_EQ(twice->getValue({}), 0);
    twice->setValue({}, 9);
    EXPECT_EQ(node->getValue<int>(kCountTwice, CalcContext::getGlobal()), 8);
}

TEST_F(DataFlowSource, AnUnfitBindingReadsZeroAndWritesNothing)
{
    // An index outside the node, a missing node and an attribute of another
    // value type: no exception reaches the row.
    qel_refptr<CIntDAGSource> outside = new CIntDAGSource(node, 99, 0, document);
    qel_refptr<CIntDAGSource> negative = new CIntDAGSource(node, -1, 0, document);
    qel_refptr<CIntDAGSource> unbound = new CIntDAGSource(nullptr, 0, 0, document);
    qel_refptr<CIntDAGSource> mistyped = new CIntDAGSource(node, kRatio, 0, document);
    // The four bindings must behave alike: writes and marks are ignored, reads give 0, and nothing
    // is thrown.
    for (CIntDAGSource* s : {outside.get(), negative.get(), unbound.get(), mistyped.get()}) {
        s->setValue({}, 5);
        EXPECT_EQ(s->getValue({}), 0);
        s->setAttributeMarked(true);
        EXPECT_FALSE(s->isAttributeMarked());
    }
    // The write of 5 through the int source must not have touched the float attribute behind it.
    EXPECT_EQ(property<Property<float>>(node, kRatio)->getValue(), 0.0f);

    // A feeder of another type behind a link.
    qel_refptr<DataFlowTestNode> feeder = new DataFlowTestNode();
    // The link itself is accepted although a float feeds an int; the mismatch shows up at the
    // read, which gives 0.
    ASSERT_TRUE(feeder->connectTo(kRatio, node, kCount, false));
    qel_refptr<CIntDAGSource> count = new CIntDAGSource(node, kCount, 0, document);
    EXPECT_EQ(count->getValue({}), 0);
}

TEST_F(DataFlowSource, EveryReadIsANewCalculation)
{
    qel_refptr<CFloatDAGSource> noise = new CFloatDAGSource(node, kNoise, 0, document);
    // One read must run the calculation exactly once: two reads give 1 and 2, and the counter
    // stands at 2.
    EXPECT_EQ(noise->getValue({}), 1.0);
    EXPECT_EQ(noise->getValue({}), 2.0) << "the visited set of the previous read is gone";
    EXPECT_EQ(g_noiseCalls, 2);
}

TEST_F(DataFlowSource, ALinkedRowReadsItsFeederAndTakesNoWrites)
{
    qel_refptr<DataFlowTestNode> feeder = new DataFlowTestNode();
    // A value of the node's own that the link has to override; if it came back, the read would
    // have ignored the feeder.
    property<Property<CQelString>>(node, kText)->setValue(CQelString(u"stored before"));
    qel_refptr<CStringDAGSource> upstream = new CStringDAGSource(feeder->getDataContainer(), kText, 0, document);
    upstream->setValue({}, CQelString(u"Quelle"));
    ASSERT_TRUE(feeder->connectTo(kText, node, kText, false));

    qel_refptr<CStringDAGSource> text = new CStringDAGSource(node, kText, 0, document);
    EXPECT_EQ(text->getValue({}), CQelString(u"Quelle"));
    // The name given is that of the feeder's class, not of the linked attribute.
    EXPECT_EQ(text->getLinkName(), CQelString(u"DataFlowTestNode"));
    text->setValue({}, CQelString(u"overwritten"));
    // The property holds what the read above fetched from the feeder: neither the earlier text nor
    // the refused write.
    EXPECT_EQ(property<Property<CQelString>>(node, kText)->getValue(), CQelString(u"Quelle"));

    // A change upstream reaches the next read.
    upstream->setValue({}, CQelString(u"neu"));
    EXPECT_EQ(text->getValue({}), CQelString(u"neu"));
}

TEST_F(DataFlowSource, WritingTheHeldValueChangesNothingAndANewOneIsOneTimedUndoStep)
{
    double now = 100.0;
    // A lambda without captures can still use a static variable, so the clock reaches the local
    // time through this pointer.
    static double* clock = nullptr;
    clock = &now;
    CUndoTimedSnapshot::setClock([] { return *clock; });

    qel_refptr<CIntDAGSource> count = new CIntDAGSource(node, kCount, 0, document);
    qel_refptr<CIntDAGSource> twice = new CIntDAGSource(node, kCountTwice, 0, document);
    // The checks below count from here, so they do not depend on what the document holds at the
    // start.
    const int steps = document->getUndoCount();
    count->setValue({}, 5);
    EXPECT_EQ(g_countCallbacks, 1);
    EXPECT_EQ(node->getValue<int>(kCountTwice, CalcContext::getGlobal()), 10) << "the dependent follows";
    EXPECT_EQ(document->getUndoCount(), steps + 1);

    count->setAttributeMarked(true);
    // A full second later, so the equal write cannot merge into the first step and would show up
    // as a step of its own.
    now += 1.0;
    count->setValue({}, 5);
    EXPECT_EQ(g_countCallbacks, 1) << "an equal value recalculates nothing";
    // The read above brought countTwice up to date; an equal write must not mark it as changed
    // again.
    EXPECT_FALSE(node->isChanged(kCountTwice));
    EXPECT_TRUE(count->isAttributeMarked()) << "and keeps the mark";
    EXPECT_EQ(document->getUndoCount(), steps + 1) << "the empty step is dropped";

    // Writes less than half a second apart form one step.
    now += 1.0;
    // A real change clears the mark. This write, at 102.0 seconds, opens the second step; the 7 at
    // 102.2 joins it, and the 8 at 103.2 opens the third.
    count->setValue({}, 6);
    EXPECT_FALSE(count->isAttributeMarked());
    EXPECT_EQ(g_countCallbacks, 2);
    now += 0.2;
    count->setValue({}, 7);
    EXPECT_EQ(document->getUndoCount(), steps + 2);
    now += 1.0;
    count->setValue({}, 8);
    EXPECT_EQ(document->getUndoCount(), steps + 3);

    // Makes this document the current one, which the undo calls below work on.
    CUndoDocumentGuard attach(document);
    CUndoControl::getCurrent()->undo();
    EXPECT_EQ(count->getValue({}), 7);
    CUndoControl::getCurrent()->undo();
    // Goes from 7 straight to 5, because 6 and 7 share one step.
    EXPECT_EQ(count->getValue({}), 5);
}

TEST_F(DataFlowSource, TheMarkIsSetOnlyWhereTheDescriptionAllowsIt)
{
    qel_refptr<CIntDAGSource> count = new CIntDAGSource(node, kCount, 0, document);
    qel_refptr<CVector2DAGSource> offset = new CVector2DAGSource(node, kOffset, 0, document);
    // Columns: the mark before, the value asked for, the mark after. For offset, setting is
    // refused, but a mark that is already there survives the refusal and can still be cleared.
    struct {
        CSource* source;
        bool before;
        bool on;
        bool after;
    } const cases[] = {
        {count.get(), false, true, true},   {count.get(), true, false, false},
        {offset.get(), false, true, false}, {offset.get(), true, true, true},
        {offset.get(), true, false, false},
    };
    for (const auto& c : cases) {
        // Sets the flag on the property directly, past the description's rule; offset could not
        // start out marked otherwise.
        node->getProperty(c.source->getAttributeIndex())->setFlag0x100(c.before);
        c.source->setAttributeMarked(c.on);
        EXPECT_EQ(c.source->isAttributeMarked(), c.after)
            << c.source->getAttributeIndex() << " " << c.before << " " << c.on;
        // The mark is the property's own flag 0x100, so property and source must agree.
        EXPECT_EQ(node->getProperty(c.source->getAttributeIndex())->testFlag0x100(), c.after);
    }
}

TEST_F(DataFlowSource, TheBindingNamesTheViewerAsOwnerAndCountsNothing)
{
    // A source holds no reference to node or viewer, so it must be dropped before they go. The
    // rows further down do this through the deletion notice.
    const int nodeRefs = node->getRefCount();
    const int viewerRefs = viewer->getRefCount();
    qel_refptr<CFloatDAGSource> ratio = new CFloatDAGSource(node, kRatio, 17, document);
    qel_refptr<CClassPropertyDAGSource> image = new CClassPropertyDAGSource(node, kImage, 3, document);
    EXPECT_EQ(node->getRefCount(), nodeRefs);
    EXPECT_EQ(viewer->getRefCount(), viewerRefs);

    EXPECT_EQ(ratio->getDataContainer(), node);
    EXPECT_EQ(ratio->getAttributeIndex(), kRatio);
    EXPECT_EQ(ratio->getTag(), 17);
    EXPECT_EQ(ratio->getUndoDocument(), document.get());
    EXPECT_EQ(ratio->getOwner(), viewer.get()) << "rows register under what gets deleted";
    EXPECT_TRUE(ratio->isDataBound());
    EXPECT_TRUE(ratio->hasValue());

    // A class-typed attribute is bound like the others but has no value to show, so hasValue and
    // isDataBound must be asked separately.
    EXPECT_FALSE(image->hasValue());
    EXPECT_TRUE(image->isDataBound());
    EXPECT_EQ(image->getOwner(), viewer.get());
    EXPECT_EQ(image->getTag(), 3);

    // A node without a viewer is its own owner.
    qel_refptr<DataContainer> loose = new DataContainer(nodeClass(), nullptr, nullptr, 1);
    // The null document means there is no undo to record; the write below still has to go through.
    qel_refptr<CIntDAGSource> count = new CIntDAGSource(loose, kCount, 0, nullptr);
    EXPECT_EQ(count->getOwner(), loose.get());
    count->setValue({}, 3);
    EXPECT_EQ(count->getValue({}), 3);
}

namespace {

// A panel row over a data-flow source: registers under the source's owner,
// as rows do, and leaves its panel (dropping the source) when asked.
class SourceRow : public ReferenceQelOB, public CDeleteNotifyListener {
public:
    // Takes the owner's address once and keeps it, so that the destructor can unregister under the
    // same key without asking the source, whose node may be going away by then.
    SourceRow(std::vector<qel_refptr<SourceRow>>* panel, CIntDAGSource* source)
        : m_panel(panel), m_source(source), m_owner(source->getOwner())
    {
        CDeleteNotifySingleton::getInstance()->registerListener(m_owner, this);
    }
    ~SourceRow() override { CDeleteNotifySingleton::getInstance()->unregisterListener(m_owner, this); }
    // Called for the deletion notice. The panel's reference is normally the last one, so erasing
    // it runs the destructor, which also unregisters the row.
    void removeFromParent() override
    {
        for (auto it = m_panel->begin(); it != m_panel->end(); ++it) {
            if (it->get() == this) {
                m_panel->erase(it); // destroys this row
                // Has to leave at once: the iterator is invalid and m_panel belongs to a row that
                // no longer exists.
                return;
            }
        }
    }
    CIntDAGSource* source() const { return m_source.get(); }

private:
    // Not owned: the vector must outlive its rows.
    std::vector<qel_refptr<SourceRow>>* m_panel;
    qel_refptr<CIntDAGSource> m_source;
    // Serves as a key for the registration and is not dereferenced here.
    const void* m_owner;
};

// Reads, writes and marks through each row still in the panel, so a row left behind would reach
// into a deleted node. With an empty panel it does nothing.
void editPanel(const std::vector<qel_refptr<SourceRow>>& panel)
{
    for (const auto& row : panel) {
        row->source()->setValue({}, row->source()->getValue({}) + 1);
        row->source()->setAttributeMarked(true);
    }
}

} // namespace

TEST_F(DataFlowSource, RowsLeaveThePanelWhenTheirViewerIsDeletedOrDestroyed)
{
    std::vector<qel_refptr<SourceRow>> panel;
    panel.push_back(new SourceRow(&panel, new CIntDAGSource(node, kCount, 0, document)));
    panel.push_back(new SourceRow(&panel, new CIntDAGSource(node, kCount, 0, document)));
    editPanel(panel);
    // Both rows edit the same attribute, so the count goes from 0 to 1 to 2.
    EXPECT_EQ(node->getValue<int>(kCount, CalcContext::getGlobal()), 2);

    // The deletion notice (the viewer stays alive, held by an undo step).
    viewer->deleteMe(nullptr);
    // Both rows must be gone, even though each one unregisters itself while the notice is still
    // being handled.
    EXPECT_TRUE(panel.empty());
    // Gives up the fixture's reference; from here on node must not be used.
    viewer = nullptr;
    editPanel(panel);

    // The last release of a viewer takes its rows and its node along.
    qel_refptr<DataFlowTestNode> other = new DataFlowTestNode();
    panel.push_back(new SourceRow(&panel, new CIntDAGSource(other->getDataContainer(), kCount, 0, document)));
    editPanel(panel);
    // No deleteMe this time: the destruction of the viewer alone must notify the rows.
    other = nullptr;
    EXPECT_TRUE(panel.empty());
    editPanel(panel);
}
