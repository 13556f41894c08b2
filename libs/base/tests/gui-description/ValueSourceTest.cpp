// Sources over undo-watched values and texts: what a write records and when
// it opens an undo step (on a hand-driven clock), the comparison rules, the
// corners of rectangles and boxes, the changed signal on every watched
// change, unregistration, and a value destroyed before its sources.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "core/RefPtr.h"
#include "gui-description/ValueSource.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "system/HandClock.h"
#include "text/QelString.h"
#include "text/TextConvert.h"
#include "undo/UndoControl.h"
#include "undo/Watched.h"
#include "undo/UndoDocumentTest.h"

namespace {

// Each getValue and setValue call in these tests passes this one value-initialised access, so no
// difference in outcome can come from it.
constexpr TSourceAccess kAccess{};
// NaN compares unequal even to itself, so writing it over a stored NaN counts as a change and not
// as a repeat.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Counts the emissions of a source's changed signal; every one carries null.
struct Emissions {
    int count = 0;
    bool nonNull = false;
    void watch(CSource* source)
    {
        // The handler captures this object by address, so an Emissions has to stay where it is for
        // as long as the watched source may emit.
        source->signalChanged.connect([this](CQelOB* object) {
            ++count;
            // Or-ing keeps the flag set once a single emission has carried an object, whatever the
            // later ones carry.
            nonNull |= object != nullptr;
        });
    }
};

// Puts a hand-driven clock under the undo control, so whether two writes share a timed step
// depends on the times a test sets and not on how fast it runs.
class WatchedSourceTest : public testsupport::UndoDocumentTest {
protected:
    void SetUp() override
    {
        testsupport::UndoDocumentTest::SetUp();
        clock.installAsUndoClock();
        // The time of the last timed step is static and outlives a test. Without this reset the
        // first scalar write of a test could be measured against a step of the test before it.
        CUndoTimedSnapshot::setLastTime(CUndoTimedSnapshot::kNever);
    }
    void TearDown() override
    {
        // Cleared again on the way out, so a time taken from this fixture's clock does not leak
        // into whatever runs next.
        CUndoTimedSnapshot::setLastTime(CUndoTimedSnapshot::kNever);
        testsupport::UndoDocumentTest::TearDown();
    }

    // One write through a fresh source on a fresh value holding stored, far
    // from any earlier timed step: what it recorded and emitted.
    struct Outcome {
        // Commands in the newest undo step after the write. The step starts empty, so this is 0 or
        // 1 for a single write.
        unsigned records;
        int emitted;
    };
    // Only S is named by the caller. T comes from the stored argument and fixes the type of the
    // watched value: 0.1f makes a watched float and 1.5 a watched double, so the literal's suffix
    // matters. V may differ from T, as when a double is written to a float.
    template <class S, class T, class V>
    Outcome writeOnce(const T& stored, const V& value)
    {
        // Vector writes join the newest step, so an empty one is opened for them to be counted in.
        // Scalar writes go by the clock instead, and the 10 seconds put them well outside the
        // window of the previous call.
        control->snapshot();
        clock.advance(10.0);
        // Declared before its source, so on return the source is released first and the value is
        // destroyed after it. The counts in the result are read before either goes.
        CWatchedValue<T, true> watched(stored);
        qel_refptr<S> source = new S(&watched);
        Emissions seen;
        seen.watch(source.get());
        source->setValue(kAccess, value);
        EXPECT_FALSE(seen.nonNull);
        return {newestCount(), seen.count};
    }

    testsupport::HandClock clock{100.0};
};

TEST_F(WatchedSourceTest, ScalarWritesChangeOnlyWhatDiffersByTheTypesRule)
{
    struct Row {
        const char* what;
        Outcome outcome;
        bool changes;
    };
    // The calls run while the table is built, top to bottom, each with its own value and step. In
    // the float rows the written double is compared as a float: neighbouring floats near 0.1 lie
    // about 7.5e-9 apart, so 0.1 + 1e-12 still rounds to 0.1f, while 0.1000001 is some 13 floats
    // away and counts as a change. The vector rows compare just the components the stored type
    // has, so an extra z or w makes no difference.
    const Row rows[] = {
        {"int 3 -> 3", writeOnce<CIntValueSource>(3, 3), false},
        {"int 3 -> 4", writeOnce<CIntValueSource>(3, 4), true},
        {"bool true -> true", writeOnce<CBoolValueSource>(true, true), false},
        {"bool true -> false", writeOnce<CBoolValueSource>(true, false), true},
        {"double 1.5 -> 1.5", writeOnce<CFloatValueSource>(1.5, 1.5), false},
        {"double NaN -> NaN", writeOnce<CFloatValueSource>(kNaN, kNaN), true},
        {"double 1.5 -> NaN", writeOnce<CFloatValueSource>(1.5, kNaN), true},
        {"float 0.1f -> 0.1", writeOnce<CRealFloatValueSource>(0.1f, 0.1), false},
        {"float 0.1f -> 0.1 + 1e-12", writeOnce<CRealFloatValueSource>(0.1f, 0.1 + 1e-12), false},
        {"float 0.1f -> 0.1000001", writeOnce<CRealFloatValueSource>(0.1f, 0.1000001), true},
        {"float NaN -> NaN", writeOnce<CRealFloatValueSource>(std::nanf(""), kNaN), true},
        {"vector2 (1,2) -> (1,2,3,4)", writeOnce<CVector2ValueSource>(CVector2(1, 2), CVector4(1, 2, 3, 4)), false},
        {"vector3 NaN z", writeOnce<CVector3ValueSource>(CVector3(1, 2, NAN), CVector4(1, 2, NAN, 0)), true},
        {"ivector3 -> same, other w", writeOnce<CIVector3ValueSource>(CIVector3(1, 2, 3), CIVector4(1, 2, 3, 7)),
         false},
        {"ivector4 w differs", writeOnce<CIVector4ValueSource>(CIVector4(1, 2, 3, 4), CIVector4(1, 2, 3, 5)), true},
    };
    // Records and emissions are checked against the same flag: a write that changes nothing must
    // neither record nor emit.
    for (const Row& row : rows) {
        EXPECT_EQ(row.outcome.records, row.changes ? 1u : 0u) << row.what;
        EXPECT_EQ(row.outcome.emitted, row.changes ? 1 : 0) << row.what;
    }
}

TEST_F(WatchedSourceTest, ScalarWritesFormTimedStepsAndVectorWritesJoinTheNewest)
{
    CWatchedValue<int> number(0);
    CWatchedValue<CVector3> position(CVector3(0, 0, 0));
    qel_refptr<CIntValueSource> numberSource = new CIntValueSource(&number);
    qel_refptr<CVector3ValueSource> positionSource = new CVector3ValueSource(&position);
    // A baseline, so the checks below do not depend on how many steps the fixture has already
    // made.
    const int steps = document->getUndoCount();

    clock.set(200.0);
    numberSource->setValue(kAccess, 1);
    EXPECT_EQ(document->getUndoCount(), steps + 1) << "a new step after a long pause";
    // The window is measured from the last write, not from the opening of the step. The second
    // write finds the value already recorded in this step, so it adds no record.
    clock.set(200.4);
    numberSource->setValue(kAccess, 2);
    EXPECT_EQ(document->getUndoCount(), steps + 1) << "0.4 s later: the same step";
    EXPECT_EQ(newestCount(), 1u) << "one record for both writes";
    clock.set(200.8);
    numberSource->setValue(kAccess, 2); // unchanged, but restarts the window
    // This is 0.8 s after the last write that changed something, but 0.4 s after the unchanged one
    // at 200.8. It stays in the step only because the unchanged write moved the last time forward.
    clock.set(201.2);
    numberSource->setValue(kAccess, 3);
    EXPECT_EQ(document->getUndoCount(), steps + 1);
    clock.set(201.8);
    numberSource->setValue(kAccess, 4);
    EXPECT_EQ(document->getUndoCount(), steps + 2) << "0.6 s later: a new step";

    // Almost 100 s have passed, which would open a new step for a scalar. The vector writes still
    // land in the step that the int's write of 4 opened.
    clock.set(300.0);
    positionSource->setValue(kAccess, CVector4(1, 2, 3, 0));
    positionSource->setValue(kAccess, CVector4(4, 5, 6, 0));
    EXPECT_EQ(document->getUndoCount(), steps + 2) << "vector writes open no step";
    EXPECT_EQ(newestCount(), 2u) << "the int's record and one for the vector";

    // Takes back the whole newest step, both the int's write of 4 and the two vector writes, so
    // each value returns to what it held when that step first recorded it.
    control->undo();
    EXPECT_EQ(number.get(), 3);
    EXPECT_EQ(position.get(), CVector3(0, 0, 0)) << "the record holds the value before the first write";
    // The older step covers the writes 1, 2 and 3 but holds one record, made before the first of
    // them, so the int goes straight from 3 to 0.
    control->undo();
    EXPECT_EQ(number.get(), 0);
    control->redo();
    control->redo();
    EXPECT_EQ(number.get(), 4);
    EXPECT_EQ(position.get(), CVector3(4, 5, 6));
}

TEST_F(WatchedSourceTest, ASourceRecordsIntoItsOwnDocumentWhenNoneIsAttached)
{
    // With nothing attached to the control, the write has to rely on the document handed to the
    // source's constructor.
    control->detachDocument(nullptr);
    qel_refptr<CUndoDocument> own = new CUndoDocument();
    CWatchedValue<double> w(1.0);
    qel_refptr<CFloatValueSource> source = new CFloatValueSource(&w, own.get());
    source->setValue(kAccess, 2.0);
    EXPECT_EQ(source->getValue(kAccess), 2.0);
    EXPECT_EQ(own->getNewestSnapshot()->getCommandCount(), 1u);
    EXPECT_EQ(control->getAttachDepth(), 0) << "attached only for the write";
    // Undo is called on the document itself, because the control has none attached at this point.
    own->undo();
    EXPECT_EQ(w.get(), 1.0);
    EXPECT_EQ(own->getRedoCount(), 1);
}

TEST_F(WatchedSourceTest, VectorsRectanglesAndBoxesWriteTheirComponentsAndRecordTheWhole)
{
    CWatchedValue<CVector2> v2(CVector2(0, 0));
    qel_refptr<CVector2ValueSource> s2 = new CVector2ValueSource(&v2);
    s2->setValue(kAccess, CVector4(1, 2, 3, 4));
    EXPECT_EQ(v2.get(), CVector2(1, 2));
    // Components the value lacks read back as 0, not as the 3 and 4 that were passed in.
    EXPECT_EQ(s2->getValue(kAccess), CVector4(1, 2, 0, 0));

    CWatchedValue<CIVector3> i3(CIVector3(0, 0, 0));
    qel_refptr<CIVector3ValueSource> si3 = new CIVector3ValueSource(&i3);
    si3->setValue(kAccess, CIVector4(7, 8, 9, 10));
    EXPECT_EQ(i3.get(), CIVector3(7, 8, 9));
    EXPECT_EQ(si3->getValue(kAccess), CIVector4(7, 8, 9, 0));

    const CRect rect(1, 1, 2, 2);
    // With true the source edits the first two numbers of the rectangle, with false the last two.
    // Writing (5, 6, 7, 8) to (1, 1, 2, 2) gives (5, 6, 2, 2) or (1, 1, 5, 6), and the 7 and 8 are
    // dropped.
    for (bool corner : {true, false}) {
        CWatchedValue<CRect> r(rect);
        qel_refptr<CRectValueSource> s = new CRectValueSource(&r, corner);
        s->setValue(kAccess, CVector4(5, 6, 7, 8));
        EXPECT_EQ(r.get(), corner ? CRect(5, 6, 2, 2) : CRect(1, 1, 5, 6)) << corner;
        EXPECT_EQ(s->getValue(kAccess), CVector4(5, 6, 0, 0)) << corner;
    }

    const CBox box(1, 1, 1, 4, 4, 4);
    CWatchedValue<CBox> b(box);
    // Two sources on one box, one for each corner. A write through either leaves the other corner
    // alone.
    qel_refptr<CBoxValueSource> sb = new CBoxValueSource(&b, false);
    qel_refptr<CBoxValueSource> sbMin = new CBoxValueSource(&b, true);
    // Gives both box writes a step of their own, so the count below covers just them and one undo
    // takes back both.
    control->snapshot();
    sb->setValue(kAccess, CVector4(1, 2, 3, 9));
    EXPECT_EQ(b.get(), CBox(1, 1, 1, 1, 2, 3));
    EXPECT_EQ(sb->getValue(kAccess), CVector4(1, 2, 3, 0));
    EXPECT_EQ(sbMin->getValue(kAccess), CVector4(1, 1, 1, 0));
    // The box is now (0, 0, 0, 1, 2, 3). This second write changes the other corner but finds the
    // box already recorded in this step.
    sbMin->setValue(kAccess, CVector4(0, 0, 0, 0));
    EXPECT_EQ(newestCount(), 1u) << "one record per value and step";
    control->undo();
    EXPECT_EQ(b.get(), box) << "the record holds the whole old box";

    CWatchedValue<CIntRect> ir(CIntRect(0, 0, 10, 10));
    qel_refptr<CIntRectValueSource> sir = new CIntRectValueSource(&ir, true);
    sir->setValue(kAccess, CIVector4(3, 4, 5, 6));
    EXPECT_EQ(ir.get(), CIntRect(3, 4, 10, 10));
    CWatchedValue<CIntBox> ib(CIntBox(0, 0, 0, 10, 10, 10));
    qel_refptr<CIntBoxValueSource> sib = new CIntBoxValueSource(&ib, false);
    sib->setValue(kAccess, CIVector4(3, 4, 5, 6));
    EXPECT_EQ(ib.get(), CIntBox(0, 0, 0, 3, 4, 5));
    EXPECT_EQ(sib->getValue(kAccess), CIVector4(3, 4, 5, 0));
    // Only the fourth number differs from the previous write, and a box corner has three, so the
    // box stays as it was.
    sib->setValue(kAccess, CIVector4(3, 4, 5, 99));
    EXPECT_EQ(ib.get(), CIntBox(0, 0, 0, 3, 4, 5));
}

TEST_F(WatchedSourceTest, EveryWatchedChangeMakesEverySourceOnTheValueEmitInsideTheAssignment)
{
    CWatchedValue<int> w(0);
    qel_refptr<CIntValueSource> a = new CIntValueSource(&w);
    qel_refptr<CIntValueSource> b = new CIntValueSource(&w);
    Emissions seenA, seenB;
    seenA.watch(a.get());
    seenB.watch(b.get());
    int valueSeen = -1;
    int depthSeen = -1;
    // Looks at the value and the snapshot depth from inside the emission, which shows where in the
    // write the signal comes. Both start at -1, so a handler that was not called could not pass
    // the checks.
    b->signalChanged.connect([&](CQelOB*) {
        valueSeen = w.get();
        depthSeen = control->getSnapshotDepth();
    });

    a->setValue(kAccess, 5);
    EXPECT_EQ(seenA.count, 1);
    EXPECT_EQ(seenB.count, 1);
    EXPECT_EQ(valueSeen, 5) << "emitted after the value is stored";
    EXPECT_EQ(depthSeen, 1) << "and before the write's timed step closes";

    w = 6; // the owner's own watched assignment
    EXPECT_EQ(seenA.count, 2);
    EXPECT_EQ(seenB.count, 2);

    // The assignment of 6 was recorded in the step that the write of 5 opened, and the record
    // holds the 0 from before both. One undo therefore goes back to 0, and no source emits.
    control->undo(); // swaps without notices
    EXPECT_EQ(w.get(), 0);
    EXPECT_EQ(seenA.count, 2);

    // A row writes and then notifies: it hears its source twice.
    a->setValue(kAccess, 7);
    // Emits from this source alone. The write took both counts from 2 to 3, and this call takes
    // only the first on to 4.
    a->notifyChanged();
    EXPECT_EQ(seenA.count, 4);
    EXPECT_EQ(seenB.count, 3);
    EXPECT_FALSE(seenA.nonNull || seenB.nonNull);
}

TEST_F(WatchedSourceTest, DestroyingTheSourcesEndsTheirRegistrations)
{
    CWatchedValue<double> w(0.0);
    {
        qel_refptr<CFloatValueSource> a = new CFloatValueSource(&w);
        EXPECT_EQ(control->getListenerCount(w.address()), 1);
        qel_refptr<CFloatValueSource> b = new CFloatValueSource(&w);
        EXPECT_EQ(control->getListenerCount(w.address()), 2);
        // A source counts its own registrations: one here, although two listeners are registered
        // at the address.
        EXPECT_EQ(a->getRegistrations().getCount(), 1);
        // Drops the only reference, so the source is destroyed here and its listener goes while
        // the other source's stays.
        a = nullptr;
        EXPECT_EQ(control->getListenerCount(w.address()), 1);
    }
    EXPECT_EQ(control->getListenerCount(w.address()), 0);
    EXPECT_FALSE(control->hasListeners(w.address()));
    w = 1.0; // nobody to notify
    EXPECT_EQ(w.get(), 1.0);
}

// A row that drops other rows while it refreshes: the sources it releases
// are not told any more, and releasing the emitting source itself is safe.
TEST_F(WatchedSourceTest, ASourceReleasedByAnotherSourcesSignalIsNotToldAnyMore)
{
    CWatchedValue<CVector4> w(CVector4(0, 0, 0, 0));
    std::vector<qel_refptr<CVector4ValueSource>> rows;
    for (int i = 0; i < 4; ++i)
        rows.emplace_back(new CVector4ValueSource(&w));
    int emitted = 0;
    // Whichever source emits first empties the vector and so releases all four, the writer among
    // them. The total must then stop at 1 instead of reaching 4.
    for (auto& row : rows) {
        row->signalChanged.connect([&](CQelOB*) {
            ++emitted;
            rows.clear();
        });
    }
    // A plain pointer that adds no reference. The vector holds the writer's only one here, so the
    // handler lets go of the writer while its setValue is still running.
    CVector4ValueSource* writer = rows[2].get();
    writer->setValue(kAccess, CVector4(1, 2, 3, 4));
    EXPECT_EQ(emitted, 1);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(control->getListenerCount(w.address()), 0);
    EXPECT_EQ(w.get(), CVector4(1, 2, 3, 4));
}

TEST_F(WatchedSourceTest, TextsCompareEmptyAsEmptyAndOnlyTheRecordingFormRecords)
{
    struct Row {
        const char16_t* stored;
        const char16_t* written;
        bool changes;
    };
    const Row rows[] = {
        {u"abc", u"abc", false}, {u"abc", u"abd", true}, {u"", u"", false},
        {u"", u"abc", true},     {u"abc", u"", true},
    };
    for (const Row& row : rows) {
        // Both forms go through the same texts. They must agree on what counts as a change and on
        // emitting, and differ only in recording.
        for (bool recording : {true, false}) {
            control->snapshot();
            clock.advance(10.0);
            // Texts built at run time (with storage), as rows hand them over.
            CQelString stored = CQelString(row.stored) + CQelString();
            CQelString written = CQelString(row.written) + CQelString();
            Emissions seen;
            if (recording) {
                CWatchedValue<CQelString, true> w;
                // Sets the starting text without adding a record; an unchanged write below still
                // has to find the step empty.
                w.assignDirect(stored);
                qel_refptr<CStringValueSource<true>> s = new CStringValueSource<true>(&w);
                seen.watch(s.get());
                s->setValue(kAccess, written);
                EXPECT_TRUE(s->getValue(kAccess) == written);
                EXPECT_EQ(newestCount(), row.changes ? 1u : 0u);
                if (row.changes) {
                    // Done only after a change: the step of an unchanged write holds no record of
                    // this text that could be taken back.
                    control->undo();
                    EXPECT_TRUE(w.get() == stored);
                }
            } else {
                CWatchedValue<CQelString, false> w;
                w.assignDirect(stored);
                qel_refptr<CStringValueSource<false>> s = new CStringValueSource<false>(&w);
                seen.watch(s.get());
                s->setValue(kAccess, written);
                EXPECT_TRUE(w.get() == written);
                EXPECT_EQ(newestCount(), 0u);
            }
            // In the recording form this count is read after the undo, so it also shows that
            // undoing emitted nothing.
            EXPECT_EQ(seen.count, row.changes ? 1 : 0);
            EXPECT_FALSE(seen.nonNull);
        }
    }
}

// The value dies while its sources live: each source sets its destroyed flag
// and emits once, then reads the neutral value, ignores writes, and leaves
// the control's registrations alone when it goes.
TEST_F(WatchedSourceTest, AValueDestroyedFirstLeavesItsSourcesNeutral)
{
    // Allocated by hand so that the test can end each value while the source on it is still held.
    auto* number = new CWatchedValue<int>(7);
    auto* rect = new CWatchedValue<CRect>(CRect(1, 2, 3, 4));
    auto* text = new CWatchedValue<CQelString>(CQelString(u"abc") + CQelString());
    qel_refptr<CIntValueSource> numberSource = new CIntValueSource(number);
    qel_refptr<CRectValueSource> rectSource = new CRectValueSource(rect, false);
    qel_refptr<CStringValueSource<true>> textSource = new CStringValueSource<true>(text);
    Emissions seenNumber, seenRect, seenText;
    seenNumber.watch(numberSource.get());
    seenRect.watch(rectSource.get());
    seenText.watch(textSource.get());
    delete number;
    delete rect;
    delete text;

    EXPECT_EQ(seenNumber.count, 1);
    EXPECT_EQ(seenRect.count, 1);
    EXPECT_EQ(seenText.count, 1);
    EXPECT_TRUE(numberSource->isValueDestroyed());
    EXPECT_TRUE(rectSource->isValueDestroyed());
    EXPECT_TRUE(textSource->isValueDestroyed());
    EXPECT_EQ(numberSource->getValue(kAccess), 0);
    EXPECT_EQ(rectSource->getValue(kAccess), CVector4(0, 0, 0, 0));
    EXPECT_TRUE(textSource->getValue(kAccess).isEmpty());
    // The three writes that follow must leave this count as it is, since they no longer have a
    // value to change.
    const unsigned records = newestCount();
    numberSource->setValue(kAccess, 8);
    rectSource->setValue(kAccess, CVector4(9, 9, 9, 9));
    textSource->setValue(kAccess, CQelString(u"x") + CQelString());
    EXPECT_EQ(newestCount(), records);
    // One emission for each source, all from the destruction above. The ignored writes add none.
    EXPECT_EQ(seenNumber.count + seenRect.count + seenText.count, 3);
    // The source keeps its registration entry after the value has gone, but the entry is marked as
    // no longer registered.
    EXPECT_FALSE(numberSource->getRegistrations().getEntry(0)->isRegistered());

    // A new value in the same place, watched by a new source: the old
    // source's end does not touch the new registration.
    alignas(CWatchedValue<int>) unsigned char place[sizeof(CWatchedValue<int>)];
    auto* first = new (place) CWatchedValue<int>(1);
    qel_refptr<CIntValueSource> old = new CIntValueSource(first);
    // Built by placement new, so the destructor is called by hand. The storage stays and the next
    // value takes the same address, which is what listeners are looked up by.
    first->~CWatchedValue();
    auto* second = new (place) CWatchedValue<int>(2);
    qel_refptr<CIntValueSource> fresh = new CIntValueSource(second);
    Emissions seenFresh;
    seenFresh.watch(fresh.get());
    // Released only after the new source has registered at the same address. If the old source
    // still removed by address, the count below would be 0 and the assignment of 3 would go
    // unheard.
    old = nullptr;
    EXPECT_EQ(control->getListenerCount(second->address()), 1);
    *second = 3;
    EXPECT_EQ(seenFresh.count, 1);
    // The source goes before its value, so this time it ends its registration itself while the
    // value is alive.
    fresh = nullptr;
    second->~CWatchedValue();
}

// Every kind made, written, read and released, with its value destroyed
// before or after the source. Whichever goes first, the control keeps no
// listener of the value's address once both are gone, and a source whose
// value went first is told so (a use of what either left behind would trip
// the address sanitizer as well).
TEST_F(WatchedSourceTest, CreateEditDestroyCyclesOfEveryKind)
{
    for (bool valueFirst : {false, true}) {
        // Takes over both pointers: it deletes the value itself and leaves the source to its
        // reference count. The caller must not use either afterwards.
        auto cycle = [&](auto* value, auto* source, auto written) {
            // Taken up front because the count is asked for again after the value has been
            // deleted.
            const void* address = value->address();
            // The only reference to the source. The plain source pointer is good until this is set
            // to null.
            qel_refptr<CSource> hold = source;
            EXPECT_GT(control->getListenerCount(address), 0) << toUtf8(source->getClassName());
            source->setValue(kAccess, written);
            (void)source->getValue(kAccess);
            if (valueFirst) {
                delete value;
                EXPECT_TRUE(source->isValueDestroyed()) << toUtf8(source->getClassName());
                hold = nullptr;
            } else {
                hold = nullptr;
                EXPECT_EQ(control->getListenerCount(address), 0) << "a released source still listens";
                delete value;
            }
            EXPECT_EQ(control->getListenerCount(address), 0) << "valueFirst " << valueFirst;
        };
        const CVector4 v(1, 2, 3, 4);
        const CIVector4 iv(1, 2, 3, 4);
        // The first kind also passes a document to its source, so that constructor form goes
        // through both orders of destruction too.
        auto* i = new CWatchedValue<int>();
        cycle(i, new CIntValueSource(i, document.get()), 1);
        auto* b = new CWatchedValue<bool>();
        cycle(b, new CBoolValueSource(b), true);
        auto* d = new CWatchedValue<double>();
        cycle(d, new CFloatValueSource(d), 1.0);
        auto* f = new CWatchedValue<float>();
        cycle(f, new CRealFloatValueSource(f), 1.0);
        auto* v2 = new CWatchedValue<CVector2>();
        cycle(v2, new CVector2ValueSource(v2), v);
        auto* v3 = new CWatchedValue<CVector3>();
        cycle(v3, new CVector3ValueSource(v3), v);
        auto* v4 = new CWatchedValue<CVector4>();
        cycle(v4, new CVector4ValueSource(v4), v);
        auto* r = new CWatchedValue<CRect>();
        cycle(r, new CRectValueSource(r, true), v);
        auto* bx = new CWatchedValue<CBox>();
        cycle(bx, new CBoxValueSource(bx, false), v);
        auto* i2 = new CWatchedValue<CIVector2>();
        cycle(i2, new CIVector2ValueSource(i2), iv);
        auto* i3 = new CWatchedValue<CIVector3>();
        cycle(i3, new CIVector3ValueSource(i3), iv);
        auto* i4 = new CWatchedValue<CIVector4>();
        cycle(i4, new CIVector4ValueSource(i4), iv);
        auto* ir = new CWatchedValue<CIntRect>();
        cycle(ir, new CIntRectValueSource(ir, false), iv);
        auto* ib = new CWatchedValue<CIntBox>();
        cycle(ib, new CIntBoxValueSource(ib, true), iv);
        auto* s = new CWatchedValue<CQelString>();
        cycle(s, new CStringValueSource<true>(s), CQelString(u"a"));
        auto* sf = new CWatchedValue<CQelString, false>();
        cycle(sf, new CStringValueSource<false>(sf), CQelString(u"b"));
    }
    // Every value written above has been destroyed by now, while undo steps were made for the
    // recording kinds. Nothing is asserted: the two calls just have to get through without
    // reaching for a value that is gone.
    control->undo();
    control->redo();
}

} // namespace
