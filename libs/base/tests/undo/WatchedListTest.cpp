// Watched reference lists and references through their adapters: records,
// notices and their order, and reference counts across undo and redo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/GrowList.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "undo/ReferenceAdapter.h"
#include "undo/UndoControl.h"
#include "undo/Watched.h"
#include "tests/support/NamedItems.h"
#include "undo/UndoDocumentTest.h"

namespace {

using Item = basetest::NamedItem;
using List = basetest::NamedItemList;
using basetest::contents;

// Writes each notice with the list contents at that moment.
class ListProbe : public CUndoVectorListener {
public:
    // Left null in the destruction test, where an entry then carries no contents and the probe
    // never reads a list that is going away.
    const List* list = nullptr;
    std::vector<std::string> log;
    std::string now() const { return list && list->getCount() >= 0 ? "[" + contents(*list) + "]" : ""; }
    void objectDestroyed(const void*, ReferenceQelOB*) override { log.push_back("destroyed"); }
    void inserted(const void*, const CUndoListIndex* i, ReferenceQelOB*) override
    {
        // The contents show when a notice was sent: ins0[pqr] already contains the new p, so it
        // came after the insertion, while del0[pqr] still contains it and came before the removal.
        log.push_back("ins" + std::to_string(i->first) + now());
    }
    void exchanged(const void*, const CUndoListIndex* i, ReferenceQelOB*) override
    {
        log.push_back("exc" + std::to_string(i->first) + now());
    }
    void moved(const void*, const CUndoListIndex* i, ReferenceQelOB*) override
    {
        // The two indices are written without a separator, so moving 1 and 3 reads mov13. This
        // stays readable with the single-digit indices used here.
        log.push_back("mov" + std::to_string(i->first) + std::to_string(i->second) + now());
    }
    void deleted(const void*, const CUndoListIndex* i, ReferenceQelOB*) override
    {
        log.push_back("del" + std::to_string(i->first) + now());
    }
    void cleared(const void*, ReferenceQelOB*) override { log.push_back("clr" + now()); }
};

class WatchedListTest : public testsupport::UndoDocumentTest {
protected:
    void SetUp() override
    {
        testsupport::UndoDocumentTest::SetUp();
        // The vector keeps one reference to each item, the baseline of every count below: an item
        // that is also in the list stands at 2.
        for (char c : std::string("pqrs"))
            items.push_back(new Item(c));
        probe.list = &list;
    }
    // Uses the list's own pushBack, not the adapter, and the tests call it before step(), so it
    // adds nothing to the command counts. Names must be p to s: 'r' - 'p' gives index 2, while
    // another letter would index outside items.
    void fill(const std::string& names)
    {
        for (char c : names)
            list.pushBack(items[c - 'p']);
    }
    // Opens a new snapshot. The edits that follow are recorded in it, and one undo() takes them
    // back together.
    void step() { control->snapshot(); }

    std::vector<qel_refptr<Item>> items;
    // The order of these members matters because they are destroyed from last to first. The
    // adapter, which was given the list's address, goes before the list; the list goes before the
    // probe that may be listening to it and before the vector's references.
    ListProbe probe;
    List list;
    qel_refptr<CWatchedListReferenceAdapter<Item>> adapter = new CWatchedListReferenceAdapter<Item>(&list);
};

TEST_F(WatchedListTest, DeletedItemComesBackWithItsCountAndAnInsertNotice)
{
    fill("pqr");
    adapter->registerListener(&probe, nullptr);
    step();
    adapter->removeAt(0);
    EXPECT_EQ(contents(list), "qr");
    // Was 2 with the vector and the list. The removal drops the list's reference and the record
    // adds one, so the count is 2 again.
    EXPECT_EQ(items[0]->getRefCount(), 2) << "the test and the record";
    control->undo();
    EXPECT_EQ(contents(list), "pqr");
    EXPECT_EQ(list.get(0), items[0].get());
    // Vector, list and record: the undone record stays in the history for redo and keeps its
    // reference.
    EXPECT_EQ(items[0]->getRefCount(), 3);
    control->redo();
    EXPECT_EQ(contents(list), "qr");
    // The forward delete is announced after, the redo's before the removal.
    EXPECT_EQ(probe.log, (std::vector<std::string>{"del0[qr]", "ins0[pqr]", "del0[pqr]"}));
    adapter->unregisterListener(&probe, nullptr);
}

TEST_F(WatchedListTest, AddAndInsertNoticesAndTheirUndo)
{
    fill("pq");
    adapter->registerListener(&probe, nullptr);
    step();
    adapter->add(items[3]);
    adapter->insert(1, items[2]);
    EXPECT_EQ(contents(list), "prqs");
    control->undo();
    EXPECT_EQ(contents(list), "pq");
    control->redo();
    EXPECT_EQ(contents(list), "prqs");
    // Undo runs the records backwards: the insertion at 1 goes first, then the one at 2, each
    // announced while the item is still there. Redo replays them in the recorded order, so the
    // indices fit the list again.
    EXPECT_EQ(probe.log, (std::vector<std::string>{"ins2[pqs]", "ins1[prqs]", "del1[prqs]", "del2[pqs]", "ins2[pqs]",
                                                   "ins1[prqs]"}));
    adapter->unregisterListener(&probe, nullptr);
    probe.log.clear();
    adapter->add(items[0]);
    adapter->swap(0, 1);
    EXPECT_TRUE(probe.log.empty()) << "after unregistering, edits notify nobody";
    // The records of this list are still in the history, so a record does not count as a watch.
    EXPECT_EQ(list.getWatchCount(), 0);
}

TEST_F(WatchedListTest, SetSwapAndClear)
{
    fill("pqrs");
    adapter->registerListener(&probe, nullptr);
    step();
    // Two at this point: the vector's reference and the list's. Setting q over q makes it 4, as
    // the record holds q both as the old and as the new object.
    const int before = items[1]->getRefCount();
    adapter->set(1, items[1]); // the same object: count unchanged, still recorded
    EXPECT_EQ(items[1]->getRefCount(), before + 2) << "the list's reference stays; the record holds old and new";
    EXPECT_EQ(document->getNewestSnapshot()->getCommandCount(), 1u);
    adapter->set(2, items[0]);
    // From p, q, p, s this gives p, s, p, q.
    adapter->swap(1, 3);
    EXPECT_EQ(contents(list), "pspq");
    EXPECT_EQ(probe.log, (std::vector<std::string>{"exc1[pqrs]", "exc2[pqps]", "mov13[pqps]"}))
        << "swap announces before the change";
    probe.log.clear();
    control->undo();
    EXPECT_EQ(contents(list), "pqrs");
    // The order is reversed, and the swap now shows the list after it was swapped back (pqps),
    // unlike the forward notice, which came before the change. A listener cannot take the contents
    // at a mov notice to mean the same in both directions.
    EXPECT_EQ(probe.log, (std::vector<std::string>{"mov13[pqps]", "exc2[pqrs]", "exc1[pqrs]"}));

    step();
    probe.log.clear();
    adapter->clear();
    EXPECT_EQ(list.getCount(), 0);
    control->undo();
    EXPECT_EQ(contents(list), "pqrs");
    // The clear is announced while the elements are still there. Its undo has no notice of its
    // own: the elements return one by one from index 0, and a listener sees a partly filled list
    // in between.
    EXPECT_EQ(probe.log, (std::vector<std::string>{"clr[pqrs]", "ins0[p]", "ins1[pq]", "ins2[pqr]", "ins3[pqrs]"}));
    adapter->unregisterListener(&probe, nullptr);
}

TEST_F(WatchedListTest, RemovingAStrangerChangesAndRecordsNothing)
{
    fill("pq");
    step();
    adapter->remove(items[3]);
    EXPECT_EQ(contents(list), "pq");
    EXPECT_EQ(document->getNewestSnapshot()->getCommandCount(), 0u);
    adapter->remove(items[1]);
    EXPECT_EQ(contents(list), "p");
    EXPECT_EQ(adapter->indexOf(items[0]), 0);
    EXPECT_EQ(adapter->indexOf(items[1]), -1);
}

TEST_F(WatchedListTest, WatchedListDestructionTellsListenersOnce)
{
    ListProbe p;
    {
        // The adapter is declared after the list and so dies first. The registration does not end
        // with it, which is why the list's destructor still has a listener to tell. The probe sits
        // outside the block to be alive at that moment.
        List local;
        local.pushBack(items[0]);
        qel_refptr<CWatchedListReferenceAdapter<Item>> a = new CWatchedListReferenceAdapter<Item>(&local);
        a->registerListener(&p, nullptr);
        EXPECT_NE(control->getWatchCounter(&local), 0);
    }
    EXPECT_EQ(p.log, std::vector<std::string>{"destroyed"});
    EXPECT_EQ(items[0]->getRefCount(), 1);
}

TEST_F(WatchedListTest, PlainAdaptersDoNotRecord)
{
    qel_refptr<CListReferenceAdapter<Item>> plain = new CListReferenceAdapter<Item>(&list);
    step();
    // Step by step: p, then qp, then qr, then rq. Removing r leaves q, and removeAt(0) empties the
    // list.
    plain->add(items[0]);
    plain->insert(0, items[1]);
    plain->set(1, items[2]);
    plain->swap(0, 1);
    EXPECT_EQ(contents(list), "rq");
    EXPECT_EQ(plain->get(1), items[1].get());
    plain->remove(items[2]);
    plain->removeAt(0);
    EXPECT_EQ(plain->getCount(), 0);
    EXPECT_EQ(document->getNewestSnapshot()->getCommandCount(), 0u);

    qel_refptr<Item> member;
    qel_refptr<CReferenceAdapter<Item>> ref = new CReferenceAdapter<Item>(&member);
    ref->set(items[0]);
    EXPECT_EQ(ref->get(), items[0].get());
    EXPECT_EQ(document->getNewestSnapshot()->getCommandCount(), 0u);
}

TEST_F(WatchedListTest, AnObjectOfAnUnrelatedClassIsStoredAsNull)
{
    // A crafted save may name an object of another class for a member.
    class Stranger : public ReferenceQelOB {};
    qel_refptr<Stranger> stranger = new Stranger;
    testsupport::LogCapture log;

    qel_refptr<Item> member = items[0];
    qel_refptr<CReferenceAdapter<Item>> ref = new CReferenceAdapter<Item>(&member);
    // The member held p before, so null here means that the wrong object replaces the old value
    // and is not merely ignored.
    ref->set(stranger);
    EXPECT_EQ(member.get(), nullptr);

    qel_refptr<CListReferenceAdapter<Item>> plain = new CListReferenceAdapter<Item>(&list);
    plain->add(stranger);
    // The list still grows by one, with null in the new place.
    ASSERT_EQ(plain->getCount(), 1);
    EXPECT_EQ(plain->get(0), nullptr);

    // One reference, the test's own: neither adapter kept the object. Each of the two refusals
    // wrote one log line.
    EXPECT_EQ(stranger->getRefCount(), 1);
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(WatchedListTest, WatchedReferenceRecordsEveryChange)
{
    struct Probe : CUndoChangeListener {
        std::vector<std::string> log;
        qel_refptr<Item>* member = nullptr;
        std::string now() { return member->get() ? std::string(1, member->get()->name) : "-"; }
        void objectDestroyed(const void*, ReferenceQelOB*) override {}
        void beforeChange(const void*, ReferenceQelOB*) override { log.push_back("b" + now()); }
        void afterChange(const void*, ReferenceQelOB*) override { log.push_back("a" + now()); }
    } probe;
    qel_refptr<Item> member;
    probe.member = &member;
    qel_refptr<CWatchedReferenceAdapter<Item>> ref = new CWatchedReferenceAdapter<Item>(&member);
    // Registered with the control under the member's address, so the adapter's edits are announced
    // without the probe knowing the adapter.
    control->registerListener(&member, &probe, nullptr);
    step();
    ref->set(items[0]);
    ref->set(items[1]);
    // Setting the object already held neither records nor notifies, hence two commands from three
    // calls. The list adapter differs: its set() records the same object too.
    ref->set(items[1]);
    EXPECT_EQ(document->getNewestSnapshot()->getCommandCount(), 2u) << "no first-change rule for references";
    EXPECT_EQ(probe.log, (std::vector<std::string>{"b-", "ap", "bp", "aq"}));
    control->undo();
    EXPECT_EQ(member.get(), nullptr);
    EXPECT_EQ(items[0]->getRefCount(), 2) << "the record keeps the replaced object";
    control->redo();
    EXPECT_EQ(member.get(), items[1].get());
    // The registration refers to two locals, so it has to end before they do.
    control->unregisterListener(&member, &probe);
}

} // namespace
