// The undoable edits of particle effects: member setters, the emitter's
// lists, the sub-emitter's references, the deletion traversal, and undo of
// edits while particles live.
#include <gtest/gtest.h>

#include "io/ClassCollector.h"
#include "particles/ParticleDescription.h"
#include "support/OneEmitterSource.h"
#include "undo/UndoControl.h"

namespace {

// Counts the invalidations its children pass on.
class InvalidationProbe : public BaseViewerContainer {
public:
    int count = 0;
    // Does not call the base class, so the count is the only effect and the argument plays no part
    // in it.
    void invalidate(int /*what*/) override { ++count; }
};

// An undo document attached for the test, with a fresh snapshot.
class UndoEdits : public ::testing::Test {
protected:
    // The snapshot gives commands() a starting point of zero. Objects built later in a test record
    // their defaults, which is why tests take another snapshot after their setup.
    void SetUp() override
    {
        control = CUndoControl::getCurrent();
        control->attachDocument(document.get());
        document->snapshot();
    }
    void TearDown() override
    {
        // The control is obtained through getCurrent and not owned by the fixture, so attachments
        // left on it would reach the next test. Looping to depth zero also covers a test that
        // stopped early or detached on its own.
        while (control->getAttachDepth() > 0)
            control->detachDocument(nullptr);
    }
    // Looks at the newest snapshot only, so taking a snapshot sets the count back to zero without
    // losing older records.
    unsigned commands() const { return document->getNewestSnapshot()->getCommandCount(); }

    qel_refptr<CUndoDocument> document = new CUndoDocument();
    CUndoControl* control = nullptr;
};

} // namespace

TEST_F(UndoEdits, AnEqualMemberValueRecordsNothingButStillInvalidates)
{
    qel_refptr<InvalidationProbe> probe = new InvalidationProbe();
    qel_refptr<CParticleDescription> d = new CParticleDescription();
    // Makes the probe the receiver of the description's invalidations. The snapshot follows the
    // setup so that only the edits below are counted.
    d->assignParentDirect(probe.get());
    document->snapshot();

    // True is already the value: no command is recorded, yet the parent is told.
    d->setOldestFirst(true);
    EXPECT_EQ(commands(), 0u);
    EXPECT_EQ(probe->count, 1);

    d->setOldestFirst(false);
    d->setParticleAngle(paDirection);
    EXPECT_EQ(commands(), 2u);
    EXPECT_EQ(probe->count, 3);
    // One undo takes back the whole snapshot, so both setters are reverted together.
    document->undo();
    EXPECT_TRUE(d->getOldestFirst());
    EXPECT_EQ(d->getParticleAngle(), paValue);

    // Data-container properties record too, and their change reaches the
    // owner's invalidation.
    qel_refptr<CEmitter> e = new CEmitter();
    e->assignParentDirect(probe.get());
    document->snapshot();
    e->setPreTime(std::nan("")); // NaN never equals: always a change
    e->setNumber(4.0f);
    EXPECT_GE(commands(), 2u);
    // The three counted before plus one for each of the two setters; the undo in between must not
    // have added any.
    EXPECT_EQ(probe->count, 5);
    document->undo();
    CalcContext context;
    EXPECT_EQ(e->getNumber(&context), 1.0f);
    EXPECT_EQ(e->getPreTime(), 0.0);
}

TEST_F(UndoEdits, AddThenUndoRestoresTheListAndDropsTheListsReference)
{
    qel_refptr<CEmitter> e = new CEmitter();
    qel_refptr<CParticleDescription> d = new CParticleDescription();
    document->snapshot();
    // Taken after construction and snapshot, so references held by then do not disturb the
    // differences below.
    const int before = d->getRefCount();
    ASSERT_TRUE(e->addParticleDescription(d.get()));
    EXPECT_EQ(d->getParent(), e.get());
    EXPECT_EQ(e->getParticleDescriptionCount(), 1);
    const int added = d->getRefCount();
    EXPECT_EQ(added, before + 2) << "the list and the record";
    document->undo();
    EXPECT_EQ(e->getParticleDescriptionCount(), 0);
    // Undo gives up the list's reference but the record keeps its own, since redo has to put the
    // same object back. With before = 1 the counts would run 1, 3, 2.
    EXPECT_EQ(d->getRefCount(), added - 1);
    EXPECT_EQ(d->getParent(), nullptr);
    document->redo();
    EXPECT_EQ(e->getParticleDescription(0), d.get());

    // Clearing an empty list still records and invalidates.
    qel_refptr<InvalidationProbe> probe = new InvalidationProbe();
    qel_refptr<CEmitter> empty = new CEmitter();
    empty->assignParentDirect(probe.get());
    document->snapshot();
    empty->clearParticleDescriptions();
    EXPECT_EQ(commands(), 1u);
    EXPECT_EQ(probe->count, 1);
    empty->clearSubEmitters();
    EXPECT_EQ(commands(), 2u);
}

TEST_F(UndoEdits, OutOfRangeIndicesAndNoneChangeNothing)
{
    qel_refptr<InvalidationProbe> probe = new InvalidationProbe();
    qel_refptr<CEmitter> e = new CEmitter();
    e->assignParentDirect(probe.get());
    qel_refptr<CParticleDescription> a = new CParticleDescription(), b = new CParticleDescription();
    qel_refptr<CSubEmitter> s = new CSubEmitter();
    ASSERT_TRUE(e->addParticleDescription(a.get()));
    ASSERT_TRUE(e->addSubEmitter(s.get()));
    document->snapshot();
    // Adding the two objects above has already invalidated the parent, so the count starts afresh.
    probe->count = 0;

    EXPECT_FALSE(e->addParticleDescription(nullptr));
    EXPECT_FALSE(e->addSubEmitter(nullptr));
    // Inserting accepts 0 up to the count, removing only 0 up to the count minus one. With one
    // entry in each list, index 1 is a valid place to insert but nothing to remove, hence 2 here
    // and 1 in the loop for removal.
    for (int index : {-1, 2, 1 << 30}) {
        EXPECT_FALSE(e->insertParticleDescription(index, b.get())) << index;
        EXPECT_FALSE(e->insertSubEmitter(index, s.get())) << index;
    }
    EXPECT_FALSE(e->insertParticleDescription(0, nullptr));
    for (int index : {-1, 1, 1 << 30}) {
        EXPECT_FALSE(e->removeParticleDescription(index)) << index;
        EXPECT_FALSE(e->removeSubEmitter(index)) << index;
    }
    EXPECT_EQ(commands(), 0u);
    EXPECT_EQ(probe->count, 0);
    EXPECT_EQ(e->getParticleDescriptionCount(), 1);
    EXPECT_EQ(e->getSubEmitterCount(), 1);

    // Removing a stranger removes nothing but invalidates.
    e->removeParticleDescription(b.get());
    EXPECT_EQ(e->getParticleDescriptionCount(), 1);
    EXPECT_EQ(probe->count, 1);

    // Insert at the end and at the front, remove by index and by value.
    EXPECT_TRUE(e->insertParticleDescription(1, b.get()));
    // The same description may stand in the list twice. The list runs [a], [a, b], [b, a, b], then
    // [a, b] after removing index 0 and [b] after removing a by pointer.
    EXPECT_TRUE(e->insertParticleDescription(0, b.get()));
    EXPECT_EQ(e->getParticleDescription(1), a.get());
    EXPECT_TRUE(e->removeParticleDescription(0));
    e->removeParticleDescription(a.get());
    EXPECT_EQ(e->getParticleDescriptionCount(), 1);
    EXPECT_EQ(e->getParticleDescription(0), b.get());
    // All four list edits belong to one snapshot, so a single undo leads from [b] back to [a].
    document->undo();
    EXPECT_EQ(e->getParticleDescriptionCount(), 1);
    EXPECT_EQ(e->getParticleDescription(0), a.get());
}

TEST_F(UndoEdits, SubEmitterReferencesRecordEveryChangeButNotTheHeldObject)
{
    qel_refptr<InvalidationProbe> probe = new InvalidationProbe();
    qel_refptr<CSubEmitter> s = new CSubEmitter();
    s->assignParentDirect(probe.get());
    // A new sub-emitter already has an emitter of its own. The reference held here keeps that
    // object for the comparison after the undo.
    qel_refptr<CEmitter> held = s->getEmitter();
    qel_refptr<CEmitter> other = new CEmitter(); // a new object records its defaults
    document->snapshot();
    s->setEmitter(held.get());
    EXPECT_EQ(commands(), 0u);
    EXPECT_EQ(probe->count, 0);

    s->setEmitter(other.get());
    // Null is a valid value for the reference and counts as a change, so it is recorded like any
    // other.
    s->setParticleDescription(nullptr);
    EXPECT_EQ(commands(), 2u);
    EXPECT_EQ(probe->count, 0) << "reference edits do not invalidate";
    document->undo();
    EXPECT_EQ(s->getEmitter(), held.get());
    EXPECT_NE(s->getParticleDescription(), nullptr);
}

TEST_F(UndoEdits, RemovingADescriptionWithLiveParticlesAndUndoingIsSafe)
{
    qel_refptr<CEmitter> e = new CEmitter();
    qel_refptr<CParticleController> controller = new CParticleController();
    controller->setAccess(new scenetest::OneEmitterSource(e.get()));
    {
        // The inner scope drops the local reference, leaving the description to the emitter's list
        // and the undo records. The last part of the test depends on that.
        qel_refptr<CParticleDescription> d = new CParticleDescription();
        e->addParticleDescription(d.get());
    }
    document->snapshot();
    // With the default number of 20, a step of 0.05 brings one particle (20 x 0.05 = 1), so two
    // steps give two. The whole test covers 0.2, below the default life time of 0.5, so no
    // particle ends by age.
    controller->step(0.05);
    controller->step(0.05);
    ASSERT_EQ(controller->getParticleCount(), 2);

    // Removed: the undo record keeps the description, its particles live on.
    e->removeParticleDescription(0);
    controller->step(0.05);
    // The removed description emits nothing more, but its two particles stay because the object is
    // still alive in the record.
    EXPECT_EQ(controller->getParticleCount(), 2);
    document->undo();
    ASSERT_EQ(e->getParticleDescriptionCount(), 1);
    controller->step(0.05);
    EXPECT_EQ(controller->getParticleCount(), 3);

    // Removed again and the history dropped: the description goes and
    // takes its particles along.
    document->snapshot();
    e->removeParticleDescription(0);
    // Order matters: the document is detached first, and replacing the fixture's pointer then
    // frees the old history together with the last reference to the description.
    control->detachDocument(nullptr);
    document = new CUndoDocument();
    EXPECT_EQ(controller->getParticleCount(), 0);
    // Stepping and drawing after the description has gone must not touch the particles that went
    // with it.
    controller->step(0.05);
    controller->renderParticles(false);
    control->attachDocument(document.get());
}

TEST(ParticleEdits, TheDeletionTraversalWalksDescriptionsAndSubEmittersOnce)
{
    qel_refptr<CEmitter> e = new CEmitter();
    qel_refptr<CParticleDescription> d = new CParticleDescription();
    qel_refptr<CSubEmitter> s = new CSubEmitter();
    e->addParticleDescription(d.get());
    e->addSubEmitter(s.get());
    qel_refptr<CSubEmitter> back = new CSubEmitter();
    // Forms a ring from the emitter through this sub-emitter and back, so the traversal only ends
    // if it recognises what it has already collected.
    back->setEmitter(e.get()); // leads back to the emitter
    e->addSubEmitter(back.get());
    qel_refptr<CClassCollector> collector = new CClassCollector();
    e->deleteMe(collector.get());
    // Besides the added objects, the list holds the description and the emitter that the first
    // sub-emitter created for itself; the traversal has to follow its references to find them.
    for (CQelOB* o : {static_cast<CQelOB*>(e.get()), static_cast<CQelOB*>(d.get()), static_cast<CQelOB*>(s.get()),
                      static_cast<CQelOB*>(s->getParticleDescription()), static_cast<CQelOB*>(s->getEmitter()),
                      static_cast<CQelOB*>(back.get())})
        EXPECT_TRUE(collector->contains(o)) << o->getClassName().length();
    EXPECT_TRUE(collector->contains(d->getDataContainer()));
    e->clearSubEmitters(); // breaks the loop of references
}
