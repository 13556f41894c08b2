// qel_refptr<T>: counting, the order of reference changes on assignment, and
// throwing disposals.
#include <gtest/gtest.h>

#include <stdexcept>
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
    std::vector<int> log;
    qel_refptr<Node> p(new Node(1, &log));
    p->child = new Node(2, &log);
    p = p->child.get();  // the child lives only through its parent
    EXPECT_EQ(log, std::vector<int>{1});
    ASSERT_NE(p.get(), nullptr);
    EXPECT_EQ(p->getRefCount(), 1);
    p.release();
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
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
