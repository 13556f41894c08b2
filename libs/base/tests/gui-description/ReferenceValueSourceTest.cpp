// Reference sources over the adapters of a reference member and a watched
// reference list: reads and writes, item sources that find their element
// again and keep it alive, indexes outside the list, sources without an
// adapter, and the list's notices reaching a listener added through the
// source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/GrowList.h"
#include "core/RefPtr.h"
#include "gui-description/ReferenceValueSource.h"
#include "undo/ReferenceAdapter.h"
#include "undo/UndoControl.h"
#include "undo/Watched.h"
#include "tests/support/NamedItems.h"
#include "undo/UndoDocumentTest.h"

namespace {

constexpr TSourceAccess kAccess{};

using Item = basetest::NamedItem;
using List = basetest::NamedItemList;

// A null reference gives '-'. The unchecked cast requires that each object met here is an Item.
char nameOf(ReferenceQelOB* object) { return object ? static_cast<Item*>(object)->name : '-'; }

class ReferenceSourceTest : public testsupport::UndoDocumentTest {
protected:
    void SetUp() override
    {
        // This override hides the base fixture's SetUp, so it has to be called by hand; control
        // and document, which the tests use, come from that fixture.
        testsupport::UndoDocumentTest::SetUp();
        for (char c : std::string("pqrsxyz"))
            items[static_cast<unsigned char>(c)] = new Item(c, &deaths);
    }
    void fill(const std::string& names)
    {
        // The elements are appended to the list directly and before a test takes its snapshot, so
        // a later undo does not take them away again.
        for (char c : names)
            list.pushBack(items[static_cast<unsigned char>(c)].get());
    }
    std::string contents() const
    {
        std::string s;
        for (int i = 0; i < list.getCount(); ++i)
            s += nameOf(list.get(i));
        return s;
    }

    // Each Item gets the address of this counter. It is declared before the items and the list, so
    // it is still there when they are destroyed in reverse order at the end.
    int deaths = 0;
    qel_refptr<Item> items[128];
    List list;
    // The adapter works on the list by its address, and being declared after the list it is
    // destroyed before it.
    qel_refptr<CWatchedListReferenceAdapter<Item>> adapter = new CWatchedListReferenceAdapter<Item>(&list);
};

TEST_F(ReferenceSourceTest, AReferenceSourceReadsAndWritesThroughItsAdapter)
{
    CWatchedReference<Item> member;
    member = items['p'].get();
    qel_refptr<CReferenceValueSource> source =
        new CReferenceValueSource(new CWatchedReferenceAdapter<Item>(member.member()), document.get());
    EXPECT_EQ(nameOf(source->getReference(kAccess)), 'p');
    // The snapshot starts a new undo step, so the undo below takes back the write of q and nothing
    // before it.
    control->snapshot();
    source->setReference(kAccess, items['q'].get());
    EXPECT_EQ(member->name, 'q');
    control->undo(); // the watched adapter recorded the change
    EXPECT_EQ(member->name, 'p');
    EXPECT_TRUE(source->getLabel().isEmpty());

    qel_refptr<CReferenceValueSource> bare = new CReferenceValueSource(nullptr);
    EXPECT_EQ(bare->getReference(kAccess), nullptr);
    // Without an adapter there is nowhere to write to; the call has to pass without effect.
    bare->setReference(kAccess, items['q'].get());
}

TEST_F(ReferenceSourceTest, ItemSourcesAreFreshAndStandForTheElementTheyWereMadeFor)
{
    fill("pqr");
    qel_refptr<CReferenceValueList> source = new CReferenceValueList(adapter, document.get(), items['z'].get());
    EXPECT_EQ(source->getCount(), 3);
    CReferenceSource* first = source->getItemSource(1);
    // The second request for the same index makes another source, so two users of one element do
    // not share an object.
    CReferenceSource* second = source->getItemSource(1);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->getRefCount(), 0) << "the caller takes it over";
    // Both sources arrive with a count of zero, so they are put into counted pointers before
    // anything else could take and drop a reference to them.
    qel_refptr<CReferenceSource> a = first, b = second;
    EXPECT_EQ(nameOf(a->getReference(kAccess)), 'q');
    EXPECT_EQ(a->getUndoDocument(), document.get());
    EXPECT_EQ(a->getOwner(), items['z'].get());
    // With three elements, 3 is the first index past the end. Like -1 and 100 it gives null and no
    // source.
    for (int outside : {-1, 3, 100})
        EXPECT_EQ(source->getItemSource(outside), nullptr) << outside;

    // An element inserted in front: the item source writes where q is now.
    list.insertAt(0, items['x'].get());
    // The list is xpqr now. The source was made for index 1 but remembers q, finds it at 2 and
    // writes s there. A write to the old index would have replaced p.
    a->setReference(kAccess, items['s'].get());
    EXPECT_EQ(contents(), "xpsr");
    EXPECT_EQ(nameOf(a->getReference(kAccess)), 'q') << "the remembered element stays";
    // q is no longer in the list: nothing is written.
    b->setReference(kAccess, items['y'].get());
    EXPECT_EQ(contents(), "xpsr");

    // Moved by a swap.
    qel_refptr<CReferenceSource> p = source->getItemSource(1);
    // The source was made for p at index 1 of xpsr. After the swap the list is pxsr, so y is
    // written at index 0 and gives yxsr.
    list.swap(0, 1);
    p->setReference(kAccess, items['y'].get());
    EXPECT_EQ(contents(), "yxsr");
}

TEST_F(ReferenceSourceTest, AnItemSourceKeepsItsElementAliveAfterItLeftTheList)
{
    fill("pq");
    qel_refptr<CReferenceValueList> source = new CReferenceValueList(adapter);
    qel_refptr<CReferenceSource> item = source->getItemSource(0);
    list.clear();
    // The list and the array have both let go of p, so the item source holds the last reference.
    // Were its pointer uncounted, the object would die here and deaths would be 1.
    items['p'] = nullptr;
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(nameOf(item->getReference(kAccess)), 'p');
    // Another object in the list must not be taken for the element.
    list.pushBack(new Item('n', &deaths));
    // The new object sits at index 0, where p used to be. The source looks for p itself, does not
    // find it and leaves n alone.
    item->setReference(kAccess, items['x'].get());
    EXPECT_EQ(contents(), "n");
    item = nullptr;
    // The one death is p, released with its item source. The object n still lives in the list.
    EXPECT_EQ(deaths, 1);
}

TEST_F(ReferenceSourceTest, ListChangesGoToTheAdapterAndIndexesOutsideAreIgnored)
{
    fill("pqr");
    qel_refptr<CReferenceValueList> source = new CReferenceValueList(adapter);
    // The lambdas in the table capture nothing, which lets them convert to the plain function
    // pointer; source and item are handed in as arguments instead.
    struct Row {
        const char* what;
        void (*change)(CReferenceValueList*, Item*);
        const char* after;
    };
    // Each row starts from pqr. An insertion may go to index 3, the position after the last
    // element, while removing and swapping need an index from 0 to 2. This is why 3 appears once
    // as a working index and twice as an ignored one.
    const Row rows[] = {
        {"insert at 3", [](CReferenceValueList* s, Item* x) { s->insert(3, x); }, "pqrx"},
        {"insert at 0", [](CReferenceValueList* s, Item* x) { s->insert(0, x); }, "xpqr"},
        {"insert at 4", [](CReferenceValueList* s, Item* x) { s->insert(4, x); }, "pqr"},
        {"insert at -1", [](CReferenceValueList* s, Item* x) { s->insert(-1, x); }, "pqr"},
        {"remove 1", [](CReferenceValueList* s, Item*) { s->removeAt(1); }, "pr"},
        {"remove 3", [](CReferenceValueList* s, Item*) { s->removeAt(3); }, "pqr"},
        {"swap 0 2", [](CReferenceValueList* s, Item*) { s->swap(0, 2); }, "rqp"},
        {"swap 0 3", [](CReferenceValueList* s, Item*) { s->swap(0, 3); }, "pqr"},
        {"swap -1 0", [](CReferenceValueList* s, Item*) { s->swap(-1, 0); }, "pqr"},
    };
    for (const Row& row : rows) {
        // One snapshot and one undo for each row bring the list back to pqr, so the rows do not
        // depend on each other or on their order. After an ignored change the undo must leave pqr
        // as it is.
        control->snapshot();
        row.change(source.get(), items['x'].get());
        EXPECT_EQ(contents(), row.after) << row.what;
        control->undo(); // the watched adapter recorded what it did
        EXPECT_EQ(contents(), "pqr") << row.what;
    }

    qel_refptr<CReferenceValueList> bare = new CReferenceValueList(nullptr);
    EXPECT_EQ(bare->getCount(), 0);
    EXPECT_EQ(bare->getItemSource(0), nullptr);
    bare->insert(0, items['x'].get());
    bare->removeAt(0);
    bare->swap(0, 0);
    // None of the three changes above did anything, not even the insertion at 0, which would be a
    // valid position in an empty list.
    EXPECT_EQ(bare->getCount(), 0);
}

TEST_F(ReferenceSourceTest, AListenerAddedThroughTheSourceHearsTheList)
{
    // Each notice is logged as a short word and its index, so a single comparison covers the kind,
    // the place and the order of all notices.
    struct Probe : CUndoVectorListener {
        std::vector<std::string> log;
        void objectDestroyed(const void*, ReferenceQelOB*) override { log.push_back("destroyed"); }
        void inserted(const void*, const CUndoListIndex* i, ReferenceQelOB*) override
        {
            log.push_back("ins" + std::to_string(i->first));
        }
        void exchanged(const void*, const CUndoListIndex* i, ReferenceQelOB*) override
        {
            log.push_back("exc" + std::to_string(i->first));
        }
        void moved(const void*, const CUndoListIndex* i, ReferenceQelOB*) override
        {
            // The two indexes are written without a separator: 0 and 2 give mov02. That can be
            // read back because the indexes in this test have one digit.
            log.push_back("mov" + std::to_string(i->first) + std::to_string(i->second));
        }
        void deleted(const void*, const CUndoListIndex* i, ReferenceQelOB*) override
        {
            log.push_back("del" + std::to_string(i->first));
        }
        void cleared(const void*, ReferenceQelOB*) override { log.push_back("clr"); }
    };
    qel_refptr<Probe> probe = new Probe();
    fill("pq");
    qel_refptr<CReferenceValueList> source = new CReferenceValueList(adapter);
    source->addListener(probe.get(), nullptr);
    // The list goes from pq to pxq here, then to qxp by the swap and to xp by the removal.
    source->insert(1, items['x'].get());
    source->swap(0, 2);
    source->removeAt(0);
    qel_refptr<CReferenceSource> item = source->getItemSource(0);
    // The item source stands for x at index 0, and its write turns xp into yp. It reaches the
    // listener as an exchange, although it did not come from the list source itself.
    item->setReference(kAccess, items['y'].get());
    source->removeListener(probe.get(), nullptr);
    source->insert(0, items['z'].get());
    // The last insertion is missing from the log because the listener had already been removed.
    EXPECT_EQ(probe->log, (std::vector<std::string>{"ins1", "mov02", "del0", "exc0"}));
    // Both the list source and the item source are still alive here, so neither of them watches
    // the list on its own account.
    EXPECT_EQ(list.getWatchCount(), 0);
}

} // namespace
