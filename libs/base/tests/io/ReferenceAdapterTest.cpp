/*
 * Pins down how the reference adapters count references while they change a list or a single
 * member through a generic interface. Entries append their name to a shared string when disposed,
 * so a test sees which object died and in which order. The adapters work on storage they do not
 * own: the list or member outlives them and keeps its objects. Lookups by a foreign class and
 * replacement during disposal are the delicate cases.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "containers/GrowList.h"
#include "core/LogCapture.h"
#include "undo/ReferenceAdapter.h"

namespace {

// Records its disposal; the hook runs while the object is being disposed.
class Entry : public ReferenceQelOB {
public:
    Entry(char n, std::string* log) : name(n), m_log(log) {}
    void dispose() override
    {
        if (m_log)
            *m_log += name;
        if (onDispose)
            onDispose();
        // Comes last, because the name, the log pointer and the hook above are all members of the
        // object.
        delete this;
    }
    char name;
    std::function<void()> onDispose;

private:
    std::string* m_log;
};

// Shares only the base class with Entry, so it can be passed to the generic calls but is not an
// Entry.
class Foreign : public ReferenceQelOB {};

// Member order matters: destruction runs backwards, so the adapter goes before the list it points
// to, and entries the list still holds can write into disposed while that string exists.
class ReferenceAdapterTest : public ::testing::Test {
protected:
    // The new object has no reference yet; the first holder that takes it becomes its owner.
    Entry* make(char name) { return new Entry(name, &disposed); }

    testsupport::QuietLog quiet;
    std::string disposed;
    CReferenceList<Entry> list;
    qel_refptr<CListReferenceAdapter<Entry>> adapter = new CListReferenceAdapter<Entry>(&list);
};

TEST_F(ReferenceAdapterTest, ObjectHeldOnlyByTheListIsDisposedWhenItLeaves)
{
    // Each change hits index 1, where the object without another holder sits; index 0 has the one
    // that is also kept outside.
    const std::vector<std::pair<const char*, std::function<void(CBaseListReferenceAdapter*, Entry*)>>> cases = {
        {"removeAt", [](CBaseListReferenceAdapter* a, Entry*) { a->removeAt(1); }},
        {"remove", [](CBaseListReferenceAdapter* a, Entry* e) { a->remove(e); }},
        {"clear", [](CBaseListReferenceAdapter* a, Entry*) { a->clear(); }},
        {"set", [](CBaseListReferenceAdapter* a, Entry*) { a->set(1, nullptr); }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        // The previous round's kept object is disposed at the end of its scope and adds a k, which
        // must not reach this round's check.
        disposed.clear();
        qel_refptr<Entry> kept(make('k'));
        Entry* only = make('o');
        adapter->add(kept.get());
        adapter->add(only);
        EXPECT_EQ(only->getRefCount(), 1);
        change(adapter.get(), only);
        EXPECT_EQ(disposed, "o");
        // Only clear also takes index 0 away, leaving the outside reference; after the others the
        // list still counts as the second.
        EXPECT_EQ(kept->getRefCount(), std::string(name) == "clear" ? 1 : 2);
        list.clear();
    }
}

TEST_F(ReferenceAdapterTest, NullEntriesSetAndSwap)
{
    qel_refptr<Entry> a(make('a')), b(make('b'));
    // Two nulls surround a, so the lookup of null has to return the first match, 0, and not 2.
    adapter->add(nullptr);
    adapter->add(a.get());
    adapter->add(nullptr);
    EXPECT_EQ(adapter->getCount(), 3);
    EXPECT_EQ(adapter->indexOf(nullptr), 0);
    EXPECT_EQ(a->getRefCount(), 2);

    adapter->set(1, a.get()); // the object it holds: no change
    EXPECT_EQ(a->getRefCount(), 2);
    adapter->set(1, b.get());
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(b->getRefCount(), 2);
    // Swapping an entry with itself must change neither the order nor a count.
    adapter->swap(1, 1);
    adapter->swap(0, 1);
    EXPECT_EQ(adapter->get(0), b.get());
    EXPECT_EQ(adapter->get(1), nullptr);
    EXPECT_EQ(b->getRefCount(), 2);
}

TEST_F(ReferenceAdapterTest, InsertAtEndAndAtStart)
{
    qel_refptr<Entry> a(make('a')), b(make('b')), c(make('c'));
    adapter->insert(0, a.get()); // at count: appends
    adapter->insert(1, b.get());
    adapter->insert(0, c.get());
    ASSERT_EQ(adapter->getCount(), 3);
    // The list grew from a to a, b and then to c, a, b.
    EXPECT_EQ(adapter->get(0), c.get());
    EXPECT_EQ(adapter->get(1), a.get());
    EXPECT_EQ(adapter->get(2), b.get());
    EXPECT_EQ(c->getRefCount(), 2);
}

TEST_F(ReferenceAdapterTest, ClearLeavesNoStorage)
{
    adapter->clear();
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.getCapacity(), 0);
    adapter->add(make('x'));
    adapter->add(nullptr);
    adapter->clear();
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.getCapacity(), 0);
    EXPECT_EQ(list.getData(), nullptr);
    EXPECT_EQ(disposed, "x");
}

TEST_F(ReferenceAdapterTest, AnObjectOfAnotherClassMatchesNoEntry)
{
    // Looking up a stranger must not find (and remove) an empty entry.
    qel_refptr<Foreign> stranger(new Foreign());
    qel_refptr<Entry> a(make('a'));
    adapter->add(nullptr);
    adapter->add(a.get());
    EXPECT_EQ(adapter->indexOf(stranger.get()), -1);
    adapter->remove(stranger.get());
    EXPECT_EQ(adapter->getCount(), 2);

    // A second adapter over the same list, which holds null and a, must give the same answers.
    qel_refptr<CWatchedListReferenceAdapter<Entry>> watched = new CWatchedListReferenceAdapter<Entry>(&list);
    EXPECT_EQ(watched->indexOf(stranger.get()), -1);
    EXPECT_EQ(watched->indexOf(nullptr), 0);
    watched->remove(stranger.get());
    EXPECT_EQ(list.getCount(), 2);
    EXPECT_EQ(stranger->getRefCount(), 1);
}

TEST_F(ReferenceAdapterTest, AdapterLifetimeFollowsItsHolders)
{
    bool gone = false;
    struct Probe : CListReferenceAdapter<Entry> {
        Probe(CReferenceList<Entry>* l, bool* g) : CListReferenceAdapter<Entry>(l), flag(g) {}
        ~Probe() override { *flag = true; }
        bool* flag;
    };
    auto* loose = new Probe(&list, &gone);
    EXPECT_EQ(loose->getRefCount(), 0);
    // The list takes the reference to the entry, so the entry does not depend on the adapter's
    // life.
    loose->add(make('a'));
    loose->registerListener(nullptr, nullptr); // a plain list is not watched
    loose->unregisterListener(nullptr, nullptr);
    loose->addListener(nullptr, nullptr);
    loose->removeListener(nullptr, nullptr);
    {
        qel_refptr<CBaseListReferenceAdapter> call(loose); // a generic call holds it
    }
    // The count went from 0 to 1 and back to 0, which deletes the adapter but leaves the list's
    // content alone.
    EXPECT_TRUE(gone);
    ASSERT_EQ(list.getCount(), 1);
    EXPECT_EQ(list.get(0)->name, 'a');
}

TEST_F(ReferenceAdapterTest, ReferenceSetStoresBeforeTheOldIsDisposed)
{
    qel_refptr<Entry> member(make('o'));
    qel_refptr<CReferenceAdapter<Entry>> ref = new CReferenceAdapter<Entry>(&member);
    Entry* old = member.get();
    ref->set(old); // the held object: nothing happens
    EXPECT_EQ(old->getRefCount(), 1);

    Entry* fresh = make('n');
    Entry* seen = nullptr;
    // Looks at the member in the middle of the old object's disposal, which shows whether the new
    // pointer was already stored.
    old->onDispose = [&] { seen = member.get(); };
    ref->set(fresh);
    EXPECT_EQ(disposed, "o");
    EXPECT_EQ(seen, fresh);
    EXPECT_EQ(fresh->getRefCount(), 1);

    // The old object owning the only other reference to the new one: the new
    // one must survive the old one's disposal.
    Entry* owner = member.get();
    qel_refptr<Entry>* inner = new qel_refptr<Entry>(make('c'));
    Entry* child = inner->get();
    owner->onDispose = [inner] { delete inner; };
    // The child goes from 1 to 2 when the member takes it and back to 1 when the owner's hook
    // deletes inner. Releasing the owner first would drop the child to 0 before it was stored.
    ref->set(child);
    EXPECT_EQ(disposed, "on");
    EXPECT_EQ(member.get(), child);
    EXPECT_EQ(child->getRefCount(), 1);
    ref->set(nullptr);
    EXPECT_EQ(disposed, "onc");
}

} // namespace
