// qel_refptr<T>: counting, the order of reference changes on assignment,
// moves, and throwing disposals.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"

namespace {

// Records its disposals instead of deleting itself, so that counts stay
// readable after the last release.
class Probe : public ReferenceQelOB {
public:
    int disposed = 0;
    void dispose() override { ++disposed; }
};

// Deleted on its last release; logs its id on destruction.
class Node : public ReferenceQelOB {
public:
    Node(int id, std::vector<int>* log) : m_id(id), m_log(log) {}
    ~Node() override
    {
        if (m_log)
            m_log->push_back(m_id);
    }
    qel_refptr<Node> child;

private:
    int m_id;
    std::vector<int>* m_log;
};

class Derived : public Probe {};

TEST(RefPtrTest, CountsFollowHoldersAndDisposeOnce)
{
    Probe a;
    {
        qel_refptr<Probe> p;
        EXPECT_EQ(p.get(), nullptr);
        p = nullptr;  // null onto empty: nothing
        p = &a;
        EXPECT_EQ(a.getRefCount(), 1);
        p = &a;  // the pointer already held
        EXPECT_EQ(a.getRefCount(), 1);
        p = p;
        EXPECT_EQ(a.getRefCount(), 1);
        {
            qel_refptr<Probe> q(p);
            EXPECT_EQ(a.getRefCount(), 2);
            qel_refptr<Probe> r;
            r = q;
            EXPECT_EQ(a.getRefCount(), 3);
        }
        EXPECT_EQ(a.getRefCount(), 1);
        EXPECT_EQ(a.disposed, 0);
        p.release();
        EXPECT_EQ(p.get(), nullptr);
        EXPECT_EQ(a.getRefCount(), 0);
        EXPECT_EQ(a.disposed, 1);
        p.release();  // releasing an empty pointer does nothing
    }
    EXPECT_EQ(a.disposed, 1);

    Probe b;
    {
        qel_refptr<Probe> p(&b);
    }
    EXPECT_EQ(b.getRefCount(), 0);
    EXPECT_EQ(b.disposed, 1);
}

TEST(RefPtrTest, AssigningAnotherObjectReleasesTheOld)
{
    Probe a, b, keep;
    qel_refptr<Probe> p(&a);
    qel_refptr<Probe> other(&keep);
    p = &b;
    EXPECT_EQ(p.get(), &b);
    EXPECT_EQ(b.getRefCount(), 1);
    EXPECT_EQ(a.disposed, 1);

    qel_refptr<Probe> second(&b);
    p = &keep;  // b still held by second: not disposed
    EXPECT_EQ(b.getRefCount(), 1);
    EXPECT_EQ(b.disposed, 0);
    EXPECT_EQ(keep.getRefCount(), 2);
}

// The old object's dispose already sees the new value in the field.
class Watcher : public ReferenceQelOB {
public:
    qel_refptr<ReferenceQelOB>* holder = nullptr;
    ReferenceQelOB* seen = reinterpret_cast<ReferenceQelOB*>(1);
    void dispose() override { seen = holder->get(); }
};

TEST(RefPtrTest, FieldHoldsTheNewPointerWhileTheOldDisposes)
{
    Watcher old;
    Probe next;
    qel_refptr<ReferenceQelOB> p(&old);
    old.holder = &p;
    p = &next;
    EXPECT_EQ(old.seen, &next);

    Watcher gone;
    qel_refptr<ReferenceQelOB> q(&gone);
    gone.holder = &q;
    q.release();
    EXPECT_EQ(gone.seen, nullptr);
}

TEST(RefPtrTest, AssigningTheOldObjectsOwnChildIsSafe)
{
    // The child lives only through its parent: assigned as a plain pointer,
    // and moved out of the parent's field (emptied before the parent goes).
    using Assign = void (*)(qel_refptr<Node>&);
    for (Assign assign : {Assign([](qel_refptr<Node>& p) { p = p->child.get(); }),
                          Assign([](qel_refptr<Node>& p) { p = std::move(p->child); })}) {
        std::vector<int> log;
        qel_refptr<Node> p(new Node(1, &log));
        p->child = new Node(2, &log);
        assign(p);
        EXPECT_EQ(log, std::vector<int>{1});
        ASSERT_NE(p.get(), nullptr);
        EXPECT_EQ(p->getRefCount(), 1);
        p.release();
        EXPECT_EQ(log, (std::vector<int>{1, 2}));
    }
}

TEST(RefPtrTest, ConvertsFromDerivedAndToPlainPointer)
{
    Derived d;
    {
        qel_refptr<Derived> pd(&d);
        qel_refptr<Probe> pb(pd);
        EXPECT_EQ(d.getRefCount(), 2);
        Probe* raw = pb;
        EXPECT_EQ(raw, &d);
        EXPECT_TRUE(pb == pd);
        EXPECT_EQ(d.getRefCount(), 2);
    }
    EXPECT_EQ(d.getRefCount(), 0);
    EXPECT_EQ(d.disposed, 1);
}

// Counts every reference change, so that a move that secretly copies (one
// extra increment and decrement) shows even where the count ends the same.
struct Counted {
    int refs = 0;
    int incs = 0;
    int decs = 0;
    int disposed = 0;
    void incRef() { ++refs, ++incs; }
    void decRef()
    {
        ++decs;
        if (--refs == 0)
            ++disposed;
    }
    int changes() const { return incs + decs; }
};
struct CountedChild : Counted {};

TEST(RefPtrTest, MovesHandTheReferenceOverWithoutCounting)
{
    Counted a, b;
    qel_refptr<Counted> p(&a);
    qel_refptr<Counted> q(std::move(p));
    EXPECT_EQ(p.get(), nullptr);
    EXPECT_EQ(q.get(), &a);
    EXPECT_EQ(a.refs, 1);
    EXPECT_EQ(a.changes(), 1);

    // Onto an empty pointer, onto one holding another object, onto one
    // holding the same object through a second reference.
    qel_refptr<Counted> r;
    r = std::move(q);
    EXPECT_EQ(q.get(), nullptr);
    EXPECT_EQ(r.get(), &a);
    EXPECT_EQ(a.changes(), 1);

    qel_refptr<Counted> s(&b);
    s = std::move(r);
    EXPECT_EQ(r.get(), nullptr);
    EXPECT_EQ(s.get(), &a);
    EXPECT_EQ(a.refs, 1);
    EXPECT_EQ(b.refs, 0);
    EXPECT_EQ(b.disposed, 1);

    qel_refptr<Counted> t(s);
    EXPECT_EQ(a.refs, 2);
    t = std::move(s);
    EXPECT_EQ(s.get(), nullptr);
    EXPECT_EQ(t.get(), &a);
    EXPECT_EQ(a.refs, 1);
    EXPECT_EQ(a.disposed, 0);

    // A null source empties the target.
    t = std::move(s);
    EXPECT_EQ(t.get(), nullptr);
    EXPECT_EQ(a.disposed, 1);

    // Moving onto itself keeps the pointer and its count.
    Counted c;
    qel_refptr<Counted> self(&c);
    qel_refptr<Counted>& alias = self;
    self = std::move(alias);
    EXPECT_EQ(self.get(), &c);
    EXPECT_EQ(c.refs, 1);
    EXPECT_EQ(c.changes(), 1);
}

TEST(RefPtrTest, ConvertingMovesFromDerived)
{
    CountedChild d, e;
    Counted old;
    qel_refptr<CountedChild> pd(&d);
    qel_refptr<Counted> pb(std::move(pd));
    EXPECT_EQ(pd.get(), nullptr);
    EXPECT_EQ(pb.get(), &d);
    EXPECT_EQ(d.changes(), 1);

    qel_refptr<CountedChild> pe(&e);
    qel_refptr<Counted> target(&old);
    target = std::move(pe);
    EXPECT_EQ(pe.get(), nullptr);
    EXPECT_EQ(target.get(), &e);
    EXPECT_EQ(e.changes(), 1);
    EXPECT_EQ(old.disposed, 1);

    // A function returning the base type from a local of the derived one.
    CountedChild f;
    auto make = [&]() -> qel_refptr<Counted> {
        qel_refptr<CountedChild> local(&f);
        return local;
    };
    qel_refptr<Counted> made = make();
    EXPECT_EQ(made.get(), &f);
    EXPECT_EQ(f.changes(), 1);
}

TEST(RefPtrTest, MoveAssignmentReleasesTheOldObjectLast)
{
    Watcher old;
    Probe next;
    qel_refptr<ReferenceQelOB> p(&old);
    qel_refptr<ReferenceQelOB> source(&next);
    old.holder = &p;
    p = std::move(source);
    EXPECT_EQ(old.seen, &next);
    EXPECT_EQ(source.get(), nullptr);
    EXPECT_EQ(next.getRefCount(), 1);
}

TEST(RefPtrTest, ContainersAndSwapMoveWithoutCounting)
{
    std::vector<Counted> objects(40);
    {
        std::vector<qel_refptr<Counted>> v;
        for (Counted& o : objects)
            v.push_back(&o);  // grows several times
        v.insert(v.begin(), v.back());
        v.erase(v.begin());
        // Only the copy inserted and erased again counted, on the last one.
        for (const Counted& o : objects) {
            EXPECT_EQ(o.refs, 1);
            EXPECT_EQ(o.changes(), &o == &objects.back() ? 3 : 1);
        }

        std::swap(v.front(), v.back());
        EXPECT_EQ(v.front().get(), &objects.back());
        EXPECT_EQ(v.back().get(), &objects.front());
        EXPECT_EQ(objects.front().changes(), 1);

        std::map<int, qel_refptr<Counted>> m;
        m.emplace(0, std::move(v.front()));
        EXPECT_EQ(v.front().get(), nullptr);
        std::optional<qel_refptr<Counted>> held = std::move(m.at(0));
        EXPECT_EQ(m.at(0).get(), nullptr);
        EXPECT_EQ(held->get(), &objects.back());
        EXPECT_EQ(objects.back().refs, 1);
        EXPECT_EQ(objects.back().changes(), 3);
    }
    for (const Counted& o : objects) {
        EXPECT_EQ(o.refs, 0);
        EXPECT_EQ(o.disposed, 1);
    }
}

class Thrower : public ReferenceQelOB {
public:
    void dispose() override { throw std::runtime_error("dispose failed"); }
};

using RefPtrDeathTest = ::testing::Test;

TEST_F(RefPtrDeathTest, ThrowingDisposeEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Thrower t;
            qel_refptr<Thrower> p(&t);
            p = nullptr;
        },
        "");
    EXPECT_DEATH(
        {
            Thrower t;
            qel_refptr<Thrower> p(&t);
            p.release();
        },
        "");
    EXPECT_DEATH(
        {
            Thrower t;
            Probe other;
            qel_refptr<ReferenceQelOB> p(&t);
            p = &other;
        },
        "");
    EXPECT_DEATH(
        {
            Thrower t;
            qel_refptr<Thrower> p(&t);
        },
        "");
}

}  // namespace
