// The property kinds: recorded and plain object, viewer and value properties,
// the sticky boolean, cascade delete, and records of a destroyed property.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/RefPtr.h"
#include "undo/UndoControl.h"
#include "viewer/ClassDescription.h"
#include "viewer/DataContainer.h"
#include "viewer/Properties.h"
#include "undo/UndoDocumentTest.h"

namespace {

// Referenced object that counts deleteMe calls instead of acting on them. The counter is optional
// but must outlive the object, since only its address is kept.
class Thing : public ReferenceQelOB {
public:
    explicit Thing(int* deletes = nullptr) : m_deletes(deletes) {}
    void deleteMe(CQelOB*) override
    {
        if (m_deletes)
            ++*m_deletes;
    }

private:
    int* m_deletes;
};

class PropertiesTest : public testsupport::UndoDocumentTest {};

TEST_F(PropertiesTest, ValueChangedThreeTimesInOneStepHasOneRecord)
{
    OrdinaryPropertyUndo<float> p(0, 0.5f);
    // Opens a new undo step; newestCount() then counts only the records made from here on.
    control->snapshot();
    p.setValue(1.0f);
    p.setValue(2.0f);
    p.setValue(3.0f);
    EXPECT_EQ(newestCount(), 1u);
    control->snapshot();
    p.setValue(3.0f); // the value it has: nothing
    EXPECT_EQ(newestCount(), 0u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    p.setValue(nan);
    p.setValue(nan); // a NaN never equals: still one record (first change)
    EXPECT_EQ(newestCount(), 1u);
    // Two steps are taken back: the NaN step returns to 3.0, the one before it to 0.5. The redo
    // gives 3.0, the last value of its step, and not the 1.0 that made the record.
    control->undo();
    control->undo();
    EXPECT_EQ(p.getValue(), 0.5f);
    control->redo();
    EXPECT_EQ(p.getValue(), 3.0f);
}

TEST_F(PropertiesTest, ObjectPropertyRecordsEveryChange)
{
    qel_refptr<Thing> before = new Thing(), a = new Thing(), b = new Thing();
    ClassPropertyUndo p;
    // Set before the snapshot, so this change lies in an earlier step and the undo below stops at
    // before.
    p.setValue(before.get());
    control->snapshot();
    p.setValue(a.get());
    p.setValue(b.get());
    // Unlike value properties, object properties do not merge changes within a step. The undo has
    // to run both records, b to a and a to before, to end at the right object.
    EXPECT_EQ(newestCount(), 2u);
    control->undo();
    EXPECT_EQ(p.getValue(), before.get());
    control->redo();
    EXPECT_EQ(p.getValue(), b.get());

    ClassPropertyUndo empty;
    control->snapshot();
    empty.clear();
    EXPECT_EQ(newestCount(), 0u) << "clearing an empty property records nothing";
    p.clear();
    EXPECT_EQ(newestCount(), 1u);
    EXPECT_FALSE(p.isEmpty()) << "only the plain object property reports emptiness";
}

TEST_F(PropertiesTest, OwnedObjectsAndEmptiness)
{
    int deaths = 0;
    // Counts destructor runs, so the test sees when the last reference goes, which deleteMe would
    // not show.
    struct Dying : ReferenceQelOB {
        int* deaths;
        explicit Dying(int* d) : deaths(d) {}
        ~Dying() override { ++*deaths; }
    };
    ClassProperty plain;
    EXPECT_TRUE(plain.isEmpty());
    // The property holds the only reference, so releaseOwned() destroys the object at once.
    plain.setValue(new Dying(&deaths));
    EXPECT_FALSE(plain.isEmpty());
    plain.releaseOwned();
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(plain.isEmpty());

    ClassPropertyUndo recorded;
    recorded.setValue(new Dying(&deaths));
    // The recorded kind keeps its object here, where the plain kind let go of it.
    recorded.releaseOwned();
    EXPECT_NE(recorded.getValue(), nullptr);

    ReferenceProperty viewer;
    // Nothing was ever set, yet the answer is false: isEmpty() says nothing about the value for
    // this kind.
    EXPECT_FALSE(viewer.isEmpty());
}

TEST_F(PropertiesTest, ListenersHearValueChangesWithoutADocument)
{
    // With no document attached there is nowhere to record, but listeners still have to be told.
    control->detachDocument(nullptr);
    struct Probe : CUndoChangeListener {
        OrdinaryPropertyUndo<int>* p = nullptr;
        std::vector<int> seen;
        // Pushes a marker rather than reading p, because the property is being destroyed when this
        // is called.
        void objectDestroyed(const void*, ReferenceQelOB*) override { seen.push_back(-1); }
        void beforeChange(const void*, ReferenceQelOB*) override { seen.push_back(p->getValue()); }
        void afterChange(const void*, ReferenceQelOB*) override { seen.push_back(p->getValue()); }
    } probe;
    auto* p = new OrdinaryPropertyUndo<int>(0, 1);
    probe.p = p;
    // Listeners are registered for the address of the value, not of the property object.
    control->registerListener(p->valueAddress(), &probe, nullptr);
    p->setValue(2);
    delete p;
    // 1 is read before the change, 2 after it, and -1 comes from the delete.
    EXPECT_EQ(probe.seen, (std::vector<int>{1, 2, -1}));
}

TEST_F(PropertiesTest, RecordsOfADestroyedPropertyDoNothing)
{
    auto* value = new OrdinaryPropertyUndo<int>(0, 1);
    auto* object = new ClassPropertyUndo();
    qel_refptr<Thing> thing = new Thing();
    control->snapshot();
    value->setValue(5);
    object->setValue(thing.get());
    // The records stay in the history after their targets are gone, so undo and redo must notice
    // that and not write to the freed properties.
    delete value;
    delete object;
    control->undo();
    control->redo();
    // Only the test's own pointer is left; neither the destroyed property nor its record still
    // holds the object.
    EXPECT_EQ(thing->getRefCount(), 1);
}

TEST_F(PropertiesTest, StickyValue)
{
    StickyProperty sticky;
    // A plain setValue is ignored; only markChanged or a holder matters to this property. equals()
    // is false even for the value getValue() returns, and takeFirst() without holders gives 0.
    sticky.setValue(true);
    EXPECT_FALSE(sticky.getValue());
    EXPECT_FALSE(sticky.equals(false));
    EXPECT_EQ(sticky.takeFirst(), 0u);
    EXPECT_EQ(sticky.getFlags(), 0u);
    sticky.markChanged(0, nullptr, nullptr);
    EXPECT_TRUE(sticky.getValue());
    sticky.addHolder(9);
    sticky.addHolder(4);
    // Holders come out smallest first and not in the order added: 4, then 9. The value stays true
    // until the last one is taken.
    EXPECT_EQ(sticky.takeFirst(), 4u);
    EXPECT_TRUE(sticky.getValue());
    EXPECT_EQ(sticky.takeFirst(), 9u);
    EXPECT_FALSE(sticky.getValue());
}

TEST_F(PropertiesTest, CascadeDeleteFollowsTheDescription)
{
    // Kept for the whole run, so that a repeated test reuses the class instead of registering the
    // name again.
    static ClassDescription* c = nullptr;
    if (!c) {
        c = new ClassDescription(CQelString(u"TestCascade"), nullptr);
        auto* cascading = new ClassPropertyDescription(c);
        cascading->m_cascadeDelete = true;
        c->addProperty(cascading);
        c->addProperty(new ClassPropertyDescription(c));
    }
    int deletes = 0;
    qel_refptr<DataContainer> container = new DataContainer(c, nullptr, nullptr, -1);
    qel_refptr<Thing> first = new Thing(&deletes), second = new Thing(&deletes);
    // The cast is unchecked and relies on both descriptions being object properties of class c.
    static_cast<Property<ReferenceQelOB*>*>(container->getProperty(0))->setValue(first.get());
    static_cast<Property<ReferenceQelOB*>*>(container->getProperty(1))->setValue(second.get());
    container->deleteMe(nullptr);
    // Only property 0 has m_cascadeDelete, so first is told and second is not. Both objects stay
    // alive through the test's pointers.
    EXPECT_EQ(deletes, 1);
    // The class has two properties, so 7 is outside the valid indexes 0 and 1.
    EXPECT_THROW(container->getProperty(0)->collectReferences(nullptr, container, 7), std::out_of_range);
}

TEST_F(PropertiesTest, RecordedDefaultsAndOlderNames)
{
    auto* c = new ClassDescription(CQelString(u"TestDefaults"), nullptr);
    auto* d = new PropertyDescription<int>(c);
    d->m_default = 4;
    d->m_recordsUndo = true;
    c->addProperty(d);
    // Has to come before the container is created, since creating it writes the default and the
    // record should land in this step.
    control->snapshot();
    qel_refptr<DataContainer> container = new DataContainer(c, nullptr, nullptr, -1);
    auto* p = static_cast<OrdinaryPropertyUndo<int>*>(container->getProperty(0));
    EXPECT_EQ(p->getValue(), 4);
    EXPECT_EQ(newestCount(), 1u) << "the default goes through the recorded setter";

    OrdinaryProperty<int> source(0, 8);
    const int nine = 9;
    p->assignFrom(&source);
    EXPECT_EQ(p->getValue(), 8);
    p->setValue(&nine);
    EXPECT_TRUE(p->equals(&nine));
    p->calculate(0, nullptr, nullptr);
    EXPECT_TRUE(p->isChanged());
}

} // namespace
