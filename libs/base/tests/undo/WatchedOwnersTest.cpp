// Watched references, maps and the owners of registrations: records that hold
// what they may put back, records whose target is gone, the redo stack after
// a new edit, and signal listeners registered through
// CEventRegisterUnregister.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/GrowList.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "undo/ChangeEvents.h"
#include "undo/UndoControl.h"
#include "undo/Watched.h"
#include "tests/support/NamedItems.h"
#include "undo/UndoDocumentTest.h"

namespace {

using Item = basetest::NamedItem;
using List = basetest::NamedItemList;
using basetest::contents;

class WatchedOwnersTest : public testsupport::UndoDocumentTest {};

TEST_F(WatchedOwnersTest, ReferenceSetTwiceInOneStepUndoesToTheFirstAndKeepsItAlive)
{
    int deaths = 0;
    CWatchedReference<Item> ref;
    ref = new Item('a', &deaths);
    control->snapshot();
    ref = new Item('b', &deaths);
    ref = new Item('c', &deaths);
    EXPECT_EQ(newestCount(), 2u);
    EXPECT_EQ(deaths, 0) << "a and b are held by the records";
    control->undo();
    EXPECT_EQ(ref->name, 'a');
    control->redo();
    EXPECT_EQ(ref->name, 'c');

    control->snapshot();
    Item* c = ref.get();
    ref = nullptr;
    control->undo();
    EXPECT_EQ(ref.get(), c) << "the same object comes back";
    EXPECT_EQ(deaths, 0);

    // Dropping the history releases what the records held (a and b), while
    // the counter they report to still exists.
    control->detachDocument(nullptr);
    document = nullptr;
    EXPECT_EQ(deaths, 2);
}

TEST_F(WatchedOwnersTest, ANewEditAfterUndoNeverReplaysAStaleListIndex)
{
    qel_refptr<Item> p = new Item('p'), q = new Item('q'), x = new Item('x');
    List list;
    list.pushBack(p);
    list.pushBack(q);
    control->snapshot();
    list.insertAtWatched(0, x); // [x, p, q]
    EXPECT_EQ(contents(list), "xpq");
    control->undo();
    control->snapshot();
    list.deleteItemWatched(0); // [q]
    control->redo();           // would insert x at 0 into a list it was not recorded for
    EXPECT_EQ(contents(list), "q");
    EXPECT_EQ(document->getRedoCount(), 0);
}

TEST_F(WatchedOwnersTest, RecordsOfADestroyedListLeaveItAlone)
{
    int deaths = 0;
    auto* list = new List();
    list->pushBackWatched(new Item('a', &deaths));
    list->pushBackWatched(new Item('b', &deaths));
    control->snapshot();
    list->deleteItemWatched(0);
    list->clearWatched();
    EXPECT_EQ(undoCommandsPointingAt(list), 4); // two pushes, the delete and the clear
    delete list;
    EXPECT_EQ(undoCommandsPointingAt(list), 0);
    control->undo(); // the list is gone: nothing happens
    control->redo();
    EXPECT_EQ(deaths, 0) << "the records still hold the elements";
    document = nullptr; // the history goes: so do the elements
    control->detachDocument(nullptr);
    EXPECT_EQ(deaths, 2);
}

TEST_F(WatchedOwnersTest, MapRecordsPutBackTheVerySameEntries)
{
    qel_refptr<Item> k1 = new Item('k'), v1 = new Item('v'), v2 = new Item('w');
    CReferenceMap<Item, Item> map;
    using Insert = CWatchedMapInsertUndo<Item*, Item*>;
    using Erase = CWatchedMapEraseUndo<Item*, Item*>;
    using Clear = CWatchedMapClearUndo<Item*, Item*>;

    control->snapshot();
    control->addCommand(new Insert(k1, v1, &map));
    map.insert(k1, v1);
    EXPECT_EQ(v1->getRefCount(), 3); // ours, the map's, the record's
    control->undo();
    EXPECT_FALSE(map.contains(k1));
    map.insert(k1, v2); // the key comes back meanwhile with another value
    control->redo();
    EXPECT_EQ(map.find(k1), v2.get()) << "a present key keeps its value";

    control->snapshot();
    control->addCommand(new Erase(k1, v2, &map));
    map.erase(k1);
    EXPECT_EQ(v2->getRefCount(), 2) << "the record keeps the erased value";
    control->undo();
    EXPECT_EQ(map.find(k1), v2.get());

    control->snapshot();
    control->addCommand(new Clear(&map));
    map.clear();
    EXPECT_EQ(map.getCount(), 0);
    control->undo();
    EXPECT_EQ(map.find(k1), v2.get());
    control->redo();
    EXPECT_EQ(map.getCount(), 0);
}

TEST_F(WatchedOwnersTest, OwnerRegistrationsEndWithTheOwnerAndAfterTheValue)
{
    CWatchedValue<int> a(0), b(0);
    auto* c = new CWatchedValue<int>(0);
    const int aBefore = control->getWatchCounter(&a);
    std::vector<std::string> log;
    {
        CEventRegisterUnregister owner;
        for (auto [value, tag] : {std::pair{&a, "a"}, std::pair{&b, "b"}, std::pair{c, "c"}}) {
            qel_refptr<CUndoChangeEvents> events = new CUndoChangeEvents();
            std::string t = tag;
            events->signalAfterChange.connect([&log, t](ReferenceQelOB*) { log.push_back(t + "after"); });
            events->signalAfterChange.connect([&log, t](ReferenceQelOB*) { log.push_back(t + "after2"); });
            events->signalDestroyed.connect([&log, t](ReferenceQelOB*) { log.push_back(t + "destroyed"); });
            owner.add(value, events.get());
        }
        EXPECT_EQ(owner.getCount(), 3);
        a = 1;
        delete c; // the value dies before its observer
        EXPECT_EQ(log, (std::vector<std::string>{"aafter", "aafter2", "cdestroyed"}));
    }
    EXPECT_EQ(control->getWatchCounter(&a), aBefore);
    EXPECT_EQ(control->getListenerCount(&b), 0);
    log.clear();
    a = 2;
    b = 2;
    EXPECT_TRUE(log.empty());
}

// A handler that drops the last holder of the listener it runs in: the
// listener ends after the emission (the handlers after it still run, nothing
// leaks); one that takes the listener up again keeps it.
TEST_F(WatchedOwnersTest, ChangeEventsOutliveTheEmissionThatReleasedThem)
{
    CWatchedValue<int> w(0);
    std::vector<std::string> log;
    qel_refptr<CUndoChangeEvents> events = new CUndoChangeEvents();
    qel_refptr<CUndoChangeEvents> revived;
    events->signalAfterChange.connect([&](ReferenceQelOB*) {
        log.push_back("first");
        control->unregisterListener(w.address(), events.get());
        revived = events;
        events = nullptr;
    });
    events->signalAfterChange.connect([&](ReferenceQelOB*) {
        log.push_back("second");
        revived = nullptr;
    });
    control->registerListener(w.address(), events.get(), nullptr);
    w = 1;
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(control->getListenerCount(w.address()), 0);

    // Released and taken up again inside the emission: it stays.
    qel_refptr<CUndoChangeEvents> kept = new CUndoChangeEvents();
    qel_refptr<CUndoChangeEvents> again;
    int told = 0;
    kept->signalAfterChange.connect([&](ReferenceQelOB*) {
        if (++told == 1) {
            CUndoChangeEvents* same = kept.get();
            kept = nullptr;
            again = same;
        }
    });
    control->registerListener(w.address(), kept.get(), nullptr);
    w = 2;
    w = 3;
    EXPECT_EQ(told, 2);
    control->unregisterListener(w.address(), again.get());
}

TEST(SigNotifyEvent, FiresTheFirstSignalThenTheSecond)
{
    qel_refptr<CSigNotifyEvent> event = new CSigNotifyEvent();
    std::vector<int> seen;
    event->signalFirst.connect([&](int32_t a) { seen.push_back(a); });
    event->signalSecond.connect([&](int32_t a, int32_t b) {
        seen.push_back(a);
        seen.push_back(b);
    });
    event->fire(3, 4);
    EXPECT_EQ(seen, (std::vector<int>{3, 3, 4}));
}

} // namespace
