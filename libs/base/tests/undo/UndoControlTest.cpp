// The undo control: documents, snapshots and their nesting, the first-change
// rule, listener registrations with the watch counter table, and the
// per-thread controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>

#include <string>
#include <thread>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "system/HandClock.h"
#include "text/QelString.h"
#include "undo/UndoControl.h"
#include "undo/Watched.h"
#include "undo/UndoDocumentTest.h"

namespace {

// Records every notice as text, with the watched value seen at that moment.
class ChangeProbe : public CUndoChangeListener {
public:
    // Not owned. Several probes can write to one list, so the order of its entries is the order of
    // the calls.
    std::vector<std::string>* log;
    // When set, its current value ends the before and after entries, which shows whether the
    // change had already happened.
    const CWatchedValue<int>* watched = nullptr;
    std::string tag;
    explicit ChangeProbe(std::vector<std::string>* l, std::string t = "") : log(l), tag(std::move(t)) {}
    // Makes the cookie visible in the entry: "before+1" is a before notice with a cookie at value
    // 1, "after0" an after notice without a cookie and without a watched value.
    std::string cookieText(ReferenceQelOB* cookie) { return cookie ? "+" : "0"; }
    // Leaves the watched value out even if one is set, because the value is being destroyed when
    // this notice comes.
    void objectDestroyed(const void*, ReferenceQelOB* cookie) override
    {
        log->push_back(tag + "destroyed" + cookieText(cookie));
    }
    void beforeChange(const void*, ReferenceQelOB* cookie) override
    {
        log->push_back(tag + "before" + cookieText(cookie) + (watched ? std::to_string(watched->get()) : ""));
    }
    void afterChange(const void*, ReferenceQelOB* cookie) override
    {
        log->push_back(tag + "after" + cookieText(cookie) + (watched ? std::to_string(watched->get()) : ""));
    }
};

// Has no content; the tests read its reference count to see whether a registration holds it.
class Cookie : public ReferenceQelOB {};

// A document attached to this thread's control for the test, and the log.
class UndoTest : public testsupport::UndoDocumentTest {
protected:
    // The base class goes first, as it prepares the control and the document; what it logs on the
    // way is then thrown away.
    void SetUp() override
    {
        testsupport::UndoDocumentTest::SetUp();
        logged.clear(); // what the test does, not the set-up
    }
    // Counts lines that match in full, so a longer line that merely contains the text does not
    // count.
    int count(const std::string& line) const
    {
        int n = 0;
        for (const auto& l : logged.lines)
            n += l == line;
        return n;
    }

    testsupport::LogCapture logged;
};

// The first change of a value in a snapshot stores the old value and later ones join that record.
// For i, which runs 1, 2, 3, undo must give 1 and not 2, and redo must give 3. Four value types
// take the same path.
TEST_F(UndoTest, TwoChangesInOneSnapshotUndoToTheOriginalAndRedoToTheLatest)
{
    CWatchedValue<int> i(1);
    CWatchedValue<float> f(0.5f);
    CWatchedValue<CQelString> s(CQelString(u"alt"));
    CWatchedValue<CVector3> v(CVector3(1, 2, 3));

    control->beginSnapshot();
    i = 2;
    i = 3;
    f = -0.0f;
    f = 7.25f;
    s = CQelString(u"neu");
    // set() and the assignment operator are mixed here and must end up in the same record.
    s.set(CQelString(u"neuer"));
    v = CVector3(1, 2, 4);
    v = CVector3(9, 9, 9);
    control->endSnapshot();
    EXPECT_EQ(document->getNewestSnapshot()->getCommandCount(), 4u) << "one record per value";

    control->undo();
    EXPECT_EQ(i.get(), 1);
    EXPECT_EQ(f.get(), 0.5f);
    EXPECT_EQ(s.get(), CQelString(u"alt"));
    EXPECT_EQ(v.get(), CVector3(1, 2, 3));
    control->redo();
    EXPECT_EQ(i.get(), 3);
    EXPECT_EQ(f.get(), 7.25f);
    EXPECT_EQ(s.get(), CQelString(u"neuer"));
    EXPECT_EQ(v.get(), CVector3(9, 9, 9));
    EXPECT_EQ(count("CUndoControl::undo()"), 1);
    EXPECT_EQ(count("CUndoControl::redo()"), 1);
}

// Assigning an equal value must stop before both the record and the notice. The probe is
// registered for i alone, and the single command counted below belongs to the NaN value.
TEST_F(UndoTest, EqualValuesRecordAndNotifyNothing)
{
    std::vector<std::string> log;
    ChangeProbe probe(&log);
    CWatchedValue<int> i(5);
    CWatchedValue<CQelString> s(CQelString(u"x"));
    control->registerListener(&i, &probe, nullptr);
    control->beginSnapshot();
    i = 5;
    s = CQelString(u"x");
    CWatchedValue<float> nan(0.0f);
    nan = std::numeric_limits<float>::quiet_NaN();
    nan = std::numeric_limits<float>::quiet_NaN(); // a NaN never equals: recorded once (first change)
    EXPECT_EQ(document->getNewestSnapshot()->getCommandCount(), 1u);
    control->endSnapshot();
    EXPECT_TRUE(log.empty());
    control->unregisterListener(&i, &probe);
}

// Strings compare equal only when both hold text storage. A string that is
// empty over a text it does not own (the shared empty text every string
// starts with, or an empty literal) has none, so assigning to or from it
// always counts as a change.
TEST_F(UndoTest, StringsWithoutTextStorageAlwaysCountAsChanged)
{
    // Takes away the only character of a one-letter string, which leaves an empty text that still
    // has storage of its own.
    auto ownedEmpty = [] {
        CQelString s(u"x", false);
        s.remove(0, 1);
        return s;
    };
    // change states whether assigning assigned over current counts as a change: then one record
    // and two notices, before and after, are expected, otherwise none.
    struct Row {
        const char* name;
        CQelString current;
        CQelString assigned;
        bool change;
    };
    // The pair to note is "default over default" and "owned empty over owned empty": both put an
    // empty text over an empty text, yet only the second is equal, because both sides have storage
    // there.
    const Row rows[] = {
        {"default over default", CQelString(), CQelString(), true},
        {"empty literal over default", CQelString(), CQelString(u""), true},
        {"owned empty over default", CQelString(), ownedEmpty(), true},
        {"default over owned empty", ownedEmpty(), CQelString(), true},
        {"owned empty over owned empty", ownedEmpty(), ownedEmpty(), false},
        {"equal literal text", CQelString(u"x"), CQelString(u"x", false), false},
        {"other text", CQelString(u"x"), CQelString(u"y"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> log;
        ChangeProbe probe(&log);
        CWatchedValue<CQelString> s(row.current);
        control->registerListener(&s, &probe, nullptr);
        control->beginSnapshot();
        s = row.assigned;
        EXPECT_EQ(newestCount(), row.change ? 1u : 0u);
        EXPECT_EQ(log.size(), row.change ? 2u : 0u);
        control->endSnapshot();
        // Only changed rows can be undone: for the others the snapshot is empty and gets dropped,
        // and undo() would take back an earlier step.
        if (row.change) {
            control->undo();
            EXPECT_EQ(s.get().ownsBuffer(), row.current.ownsBuffer()) << "undo restores the string itself";
        }
        control->unregisterListener(&s, &probe);
    }
}

TEST_F(UndoTest, NoticesOnlyWhileListenersAreRegistered)
{
    std::vector<std::string> log;
    ChangeProbe probe(&log);
    CWatchedValue<int> w(0);
    probe.watched = &w;
    // Compared with its earlier reading and not with 0, because addresses with the same remainder
    // share a counter.
    const int counterBefore = control->getWatchCounter(&w);
    w = 1;
    EXPECT_TRUE(log.empty());

    qel_refptr<Cookie> cookie = new Cookie();
    control->registerListener(&w, &probe, cookie);
    EXPECT_EQ(control->getWatchCounter(&w), counterBefore + 1);
    // The registration holds a reference to the cookie, so the count goes from 1 to 2 and falls
    // back to 1 when the listener is unregistered.
    EXPECT_EQ(cookie->getRefCount(), 2);
    w = 2;
    EXPECT_EQ(log, (std::vector<std::string>{"before+1", "after+2"})) << "old value before, new value after";

    // A second registration of the same listener keeps the first cookie.
    control->registerListener(&w, &probe, nullptr);
    // Registering twice adds no second entry, so the single unregister call below is enough to
    // bring the counter back.
    EXPECT_EQ(control->getListenerCount(&w), 1);
    control->unregisterListener(&w, &probe);
    EXPECT_EQ(control->getWatchCounter(&w), counterBefore);
    EXPECT_EQ(cookie->getRefCount(), 1);
    log.clear();
    w = 3;
    EXPECT_TRUE(log.empty());
}

// The watch counter is a coarse first test that several addresses share, and the exact address
// then decides who is told. Both halves are checked here, along with the calling order.
TEST_F(UndoTest, ListenersAreCalledInPointerOrderAndSharedRemaindersCallNobody)
{
    std::vector<std::string> log;
    ChangeProbe probes[2] = {ChangeProbe(&log, "a"), ChangeProbe(&log, "b")};
    ChangeProbe* low = &probes[0] < &probes[1] ? &probes[0] : &probes[1];
    ChangeProbe* high = low == &probes[0] ? &probes[1] : &probes[0];
    // The block is 8 bytes longer than the table so that the index kWatchTableSize still lies
    // inside it. Its bytes are never read; the addresses serve as keys.
    alignas(8) static char block[CUndoControl::kWatchTableSize + 8];
    const void* one = &block[0];
    const void* twin = &block[CUndoControl::kWatchTableSize]; // same remainder
    // The higher pointer is registered first, so the expected order low, high cannot be mere
    // registration order.
    control->registerListener(one, high, nullptr);
    control->registerListener(one, low, nullptr);
    control->notifyAfterChange(one);
    EXPECT_EQ(log, (std::vector<std::string>{low->tag + "after0", high->tag + "after0"}));
    log.clear();
    // The twin address sees a counter that is not 0 without a listener of its own, and a notice
    // for it must still reach nobody.
    EXPECT_NE(control->getWatchCounter(twin), 0);
    control->notifyAfterChange(twin);
    EXPECT_TRUE(log.empty());
    control->unregisterListener(one, low);
    EXPECT_EQ(control->getListenerCount(one), 1);
    EXPECT_NE(control->getWatchCounter(one), 0);
    control->unregisterListener(one, high);
    EXPECT_EQ(control->getWatchCounter(one), 0);
}

TEST_F(UndoTest, DestroyingAWatchedValueTellsEachListenerOnce)
{
    std::vector<std::string> log;
    ChangeProbe a(&log, "a"), b(&log, "b");
    qel_refptr<Cookie> cookie = new Cookie();
    // The value goes; its address stays a key that is never followed.
    std::optional<CWatchedValue<int>> w(std::in_place, 1);
    // Taken while the value exists, since dereferencing the emptied optional afterwards would not
    // be allowed.
    const void* address = &*w;
    control->registerListener(&*w, &a, cookie);
    control->registerListener(&*w, &b, nullptr);
    w.reset();
    // a and b are separate locals whose addresses have no fixed order. As listeners are told in
    // pointer order, the log is sorted before it is compared.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"adestroyed+", "bdestroyed0"}));
    EXPECT_EQ(control->getListenerCount(address), 0);
    // Destroying the value also ends its registrations, counter and cookie reference included,
    // without a call to unregisterListener().
    EXPECT_EQ(control->getWatchCounter(address), 0);
    EXPECT_EQ(cookie->getRefCount(), 1);
    control->unregisterListener(address, &a); // finds nothing
    // A late unregister must not count down again: the counter stays at 0 and does not go below
    // it.
    EXPECT_EQ(control->getWatchCounter(address), 0);
}

// A listener that, when told, unregisters and destroys another listener of
// the same address (a panel that drops a row while it refreshes).
class DroppingProbe : public CUndoChangeListener {
public:
    std::vector<std::string>* log;
    // The key under which the victim is registered; it has to be set before the first notice
    // comes.
    const void* address = nullptr;
    // Must come from new, as told() deletes it; null means there is nobody left to drop.
    DroppingProbe* victim = nullptr;
    explicit DroppingProbe(std::vector<std::string>* l) : log(l) {}
    // All three notices end here. The victim is unregistered before it is deleted, so that the
    // control keeps no pointer to a dead object, and then set to null so that a later notice does
    // not delete it twice.
    void told(const char* what)
    {
        log->push_back(what);
        if (victim) {
            CUndoControl::getCurrent()->unregisterListener(address, victim);
            delete victim;
            victim = nullptr;
        }
    }
    void objectDestroyed(const void*, ReferenceQelOB*) override { told("destroyed"); }
    void beforeChange(const void*, ReferenceQelOB*) override { told("before"); }
    void afterChange(const void*, ReferenceQelOB*) override { told("after"); }
};

// The control must cope with a listener list that changes while it is being told. If it went on
// over a list copied beforehand without checking it again, it would call a deleted object.
TEST_F(UndoTest, AListenerDroppedDuringANoticeIsNotToldAnyMore)
{
    enum class Notice { Before, After, Destroyed };
    for (Notice notice : {Notice::Before, Notice::After, Notice::Destroyed}) {
        std::vector<std::string> log;
        // On the heap, so that in the third case the delete itself sends the notice.
        auto* w = new CWatchedValue<int>(0);
        const void* address = w->address();
        // Listeners are told in address order: the lower one drops the other.
        auto* a = new DroppingProbe(&log);
        auto* b = new DroppingProbe(&log);
        DroppingProbe* dropper = a < b ? a : b;
        dropper->victim = a < b ? b : a;
        dropper->address = address;
        control->registerListener(address, a, nullptr);
        control->registerListener(address, b, nullptr);
        if (notice == Notice::Before)
            control->notifyBeforeChange(address);
        else if (notice == Notice::After)
            control->notifyAfterChange(address);
        else
            delete w;
        // One entry, from the dropper; a second would mean that the victim was still called.
        EXPECT_EQ(log.size(), 1u) << static_cast<int>(notice);
        EXPECT_EQ(dropper->victim, nullptr);
        if (notice != Notice::Destroyed) {
            EXPECT_EQ(control->getListenerCount(address), 1);
            delete w; // tells the dropper, which has nobody left to drop
            EXPECT_EQ(log.size(), 2u);
        }
        EXPECT_EQ(control->getListenerCount(address), 0);
        EXPECT_EQ(control->getWatchCounter(address), 0);
        // Only the dropper is left to free, the victim having been deleted in told().
        delete dropper;
    }
}

// Nested pairs count as one: the step is closed by the outermost endSnapshot(), with the change
// made inside the inner pair. A pair without any change leaves no step.
TEST_F(UndoTest, SnapshotNestingAndEmptySnapshots)
{
    CWatchedValue<int> w(0);
    const int before = document->getUndoCount();
    control->beginSnapshot();
    control->beginSnapshot();
    w = 1;
    control->endSnapshot();
    control->endSnapshot();
    EXPECT_EQ(document->getUndoCount(), before + 1);
    EXPECT_EQ(document->getNewestSnapshot()->getCommandCount(), 1u);
    EXPECT_EQ(count("CUndoControl::snapshot()"), 1);

    control->beginSnapshot();
    control->endSnapshot();
    EXPECT_EQ(document->getUndoCount(), before + 1);
    EXPECT_EQ(count("CUndoDocument::clearIfSnapShotIsEmpty() was successful"), 1);
}

// Follows the two step counts through a new document: one undo step at first, moved to the redo
// side by undo(), and then dropped from there when a new value is recorded.
TEST_F(UndoTest, FreshDocumentAndANewEditThatDropsTheRedoStack)
{
    qel_refptr<CUndoDocument> fresh = new CUndoDocument();
    control->setDocument(fresh);
    // A document that has just been set already has one step without any records, which is why
    // other tests compare counts with an earlier reading.
    EXPECT_EQ(fresh->getUndoCount(), 1);
    control->undo();
    EXPECT_EQ(fresh->getUndoCount(), 0);
    EXPECT_EQ(fresh->getRedoCount(), 1);
    // With no undo step left, a further undo() changes nothing.
    control->undo();
    EXPECT_EQ(fresh->getRedoCount(), 1);
    CWatchedValue<int> w(0);
    w = 4; // a new snapshot is made for the record
    EXPECT_EQ(fresh->getUndoCount(), 1);
    EXPECT_EQ(fresh->getRedoCount(), 0) << "a new edit makes the redo steps stale";
    control->undo();
    EXPECT_EQ(w.get(), 0);
    EXPECT_EQ(fresh->getRedoCount(), 1);
    control->redo();
    EXPECT_EQ(w.get(), 4);
    control->undo();
    // Assigning 6 after the undo throws away the redo step that would have brought back 4.
    w = 6;
    control->redo(); // nothing left to redo: the change stays
    EXPECT_EQ(w.get(), 6);
    // Puts the fixture's document back in place of the local one before the test ends.
    control->setDocument(document);
}

TEST_F(UndoTest, WithoutADocumentValuesChangeAndNothingIsRecorded)
{
    // Called with null, this detaches whatever document is attached, as the next line makes sure.
    control->detachDocument(nullptr);
    ASSERT_EQ(control->getDocument(), nullptr);
    std::vector<std::string> log;
    ChangeProbe probe(&log);
    CWatchedValue<int> w(0);
    control->registerListener(&w, &probe, nullptr);
    EXPECT_TRUE(control->isRecordingSuppressed(&w));
    w = 9;
    EXPECT_EQ(w.get(), 9);
    // Notices do not depend on recording: before and after are both sent although nothing can be
    // undone.
    EXPECT_EQ(log.size(), 2u);
    control->undo();
    control->redo();
    EXPECT_EQ(count("CUndoControl::undo()"), 0);
    EXPECT_EQ(w.get(), 9);
    control->unregisterListener(&w, &probe);
}

// Attachments are counted, and the first document stays the current one. With the fixture's own
// attachment the depth is 1; attaching other makes it 2 without changing the document.
TEST_F(UndoTest, NestedAttachmentsKeepTheFirstDocument)
{
    qel_refptr<CUndoDocument> other = new CUndoDocument();
    control->attachDocument(other);
    EXPECT_EQ(control->getDocument(), document.get());
    control->detachDocument(other);
    EXPECT_EQ(control->getDocument(), document.get());
    {
        // The guard attaches and detaches by scope, which does the same as the pair of calls
        // above.
        CUndoDocumentGuard guard(other);
        EXPECT_EQ(control->getAttachDepth(), 2);
    }
    control->detachDocument(document);
    EXPECT_EQ(control->getDocument(), nullptr);
    // The detach that ends the first attachment brings the depth to 0 and removes the document.
    EXPECT_EQ(control->getAttachDepth(), 0);
}

TEST_F(UndoTest, RollbackRestoresAndEmptiesTheNewestSnapshot)
{
    CWatchedValue<int> w(1);
    control->beginSnapshot();
    w = 2;
    // Takes w from 2 back to 1 and leaves the snapshot open and empty, so the test still has to
    // end it.
    control->rollback();
    EXPECT_EQ(w.get(), 1);
    EXPECT_EQ(document->getNewestSnapshot()->getCommandCount(), 0u);
    w = 3; // recorded again: the address set was emptied too
    EXPECT_EQ(document->getNewestSnapshot()->getCommandCount(), 1u);
    control->endSnapshot();
}

// Recording goes by the thread that makes the change and not by the one that made the value: mine
// belongs to the test thread, but its change lands in the worker's document.
TEST_F(UndoTest, ASecondThreadRecordsIntoItsOwnControlOnly)
{
    CWatchedValue<int> mine(0);
    const unsigned before = document->getNewestSnapshot()->getCommandCount();
    CUndoControl* theirs = nullptr;
    bool theirsHadNoDocument = false;
    int theirsRecorded = -1;
    std::thread worker([&] {
        theirs = CUndoControl::getCurrent();
        theirsHadNoDocument = theirs->getDocument() == nullptr;
        qel_refptr<CUndoDocument> own = new CUndoDocument();
        theirs->attachDocument(own);
        CWatchedValue<int> local(0);
        // Together with the next assignment this makes the two records expected below; no snapshot
        // is begun explicitly.
        local = 5;
        mine = 7; // recorded in the worker's document, not in ours
        theirsRecorded = static_cast<int>(own->getNewestSnapshot()->getCommandCount());
        // Undone while local still exists, as its record refers to it.
        own->undo();
        theirs->detachDocument(own);
    });
    // The results are read only after the join, so the two threads never use the shared variables
    // at the same time.
    worker.join();
    EXPECT_NE(theirs, control);
    EXPECT_TRUE(theirsHadNoDocument);
    EXPECT_EQ(theirsRecorded, 2);
    EXPECT_EQ(document->getNewestSnapshot()->getCommandCount(), before);
    EXPECT_EQ(mine.get(), 0) << "the worker's undo put the value back";
    EXPECT_EQ(CUndoControl::getCurrent(), control);
}

// Each row: the clock reading of one timed change and whether it opens a new
// undo step; "end" rows close an explicit step (undoEndSnapshot) first.
struct TimedRow {
    double time;
    bool endBefore;
    bool opens;
};

// The gap is measured from the previous change, not from the start of the step: 1.1 lies far from
// 0.0 but 0.4 after 0.7, so it joins. 1.7 comes 0.6 later and opens a step. The first 1.8 is near
// enough, but an explicit end came before it, so it opens one too.
TEST_F(UndoTest, TimedSnapshotsGroupChangesWithinHalfASecondOfThePreviousOne)
{
    testsupport::HandClock clock;
    clock.installAsUndoClock();
    // The time of the last change is shared and may stem from an earlier test; without this reset,
    // the first row could join instead of opening a step.
    CUndoTimedSnapshot::setLastTime(CUndoTimedSnapshot::kNever);
    const TimedRow rows[] = {
        {0.0, false, true}, {0.3, false, false}, {0.7, false, false}, {1.1, false, false},
        {1.7, false, true}, {1.8, true, true},   {1.8, false, false},
    };
    CWatchedValue<int> w(0);
    int value = 0;
    for (const TimedRow& row : rows) {
        if (row.endBefore) {
            // An empty explicit pair leaves no step behind, but it ends the current group. The
            // undo count is read after it.
            undoBeginSnapshot();
            undoEndSnapshot();
        }
        const int before = document->getUndoCount();
        clock.set(row.time);
        {
            // The block ends the timed scope before the undo count is compared.
            CUndoTimedSnapshot scope;
            EXPECT_EQ(scope.openedSnapshot(), row.opens) << "t=" << row.time;
            w = ++value;
        }
        EXPECT_EQ(document->getUndoCount(), before + (row.opens ? 1 : 0)) << "t=" << row.time;
    }
    // Undoing the last step (1.8) and the one before (1.7).
    control->undo();
    // The rows assign 1 to 7 in turn. The last step holds 6 and 7, so undoing it gives 5; the one
    // before holds 5 alone and gives back 4.
    EXPECT_EQ(w.get(), 5);
    control->undo();
    EXPECT_EQ(w.get(), 4);
    control->undo(); // 0 .. 1.1 form one step
    EXPECT_EQ(w.get(), 0);

    // Without a document the shared time is left alone.
    control->detachDocument(nullptr);
    // Far more than half a second after 1.8, so with a document attached this scope would have
    // opened a step.
    clock.set(50.0);
    {
        CUndoTimedSnapshot scope;
        EXPECT_FALSE(scope.openedSnapshot());
    }
    EXPECT_EQ(CUndoTimedSnapshot::getLastTime(), 1.8);
}

// Undo records point at the address of the value they restore. Destroying the value has to cut
// them loose, since its memory may by then belong to something else.
TEST_F(UndoTest, RecordsOfADestroyedWatchedValueDoNothing)
{
    auto* w = new CWatchedValue<int>(1);
    const void* address = w->address();
    control->beginSnapshot();
    *w = 2;
    control->endSnapshot();
    EXPECT_EQ(undoCommandsPointingAt(address), 1);
    delete w;
    EXPECT_EQ(undoCommandsPointingAt(address), 0);
    control->undo(); // would write into freed memory without the registry
    control->redo();
    // The undo was followed by a redo, so no step may be left waiting on the redo side.
    EXPECT_EQ(document->getRedoCount(), 0);
}

TEST_F(UndoTest, DocumentListenerHearsEveryRecord)
{
    struct Listener : CUndoDocumentListener {
        int calls = 0;
        void documentChanged(CUndoDocument*) override { ++calls; }
    } listener;
    document->setDocumentListener(&listener);
    CWatchedValue<int> w(0);
    control->beginSnapshot();
    w = 1;
    w = 2;
    control->endSnapshot();
    // One call for two assignments: the second joins the existing record, and it is records that
    // are reported, not changes.
    EXPECT_EQ(listener.calls, 1);
    // The listener is a local object, so the document must let go of its address before the test
    // returns.
    document->setDocumentListener(nullptr);
}

} // namespace
