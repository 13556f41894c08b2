// Array<T>: ownership states against copying and resizing, element lifetimes,
// and the failure paths of the resizing operations.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "containers/Array.h"
#include "core/RefPtr.h"

namespace {

// Records its disposals instead of deleting itself; its count stays readable.
class Probe : public ReferenceQelOB {
public:
    int id = 0;
    int disposed = 0;
    std::vector<int>* order = nullptr;
    void dispose() override
    {
        ++disposed;
        if (order)
            order->push_back(id);
    }
};

using Ref = qel_refptr<Probe>;

// ---------------------------------------------------------------------------
// The ownership states and the operations, run for plain and counted elements.

enum class State { EmptyDynamic, DynamicBlock, ViewCopy, ViewShare };
enum class Op { CopyConstruct, Assign, SetSize, SetSizeCopy, SetSizeCopyHighSpeed };
// Where the data of the result points. Renewed: a new block allocated after
// the old one was released, so the allocator may hand back the same address.
enum class Data { Null, Source, Original, Fresh, Renewed };

const char* stateName(State s)
{
    switch (s) {
    case State::EmptyDynamic: return "EmptyDynamic";
    case State::DynamicBlock: return "DynamicBlock";
    case State::ViewCopy: return "ViewCopy";
    case State::ViewShare: return "ViewShare";
    }
    return "?";
}

const char* opName(Op o)
{
    switch (o) {
    case Op::CopyConstruct: return "CopyConstruct";
    case Op::Assign: return "Assign";
    case Op::SetSize: return "SetSize";
    case Op::SetSizeCopy: return "SetSizeCopy";
    case Op::SetSizeCopyHighSpeed: return "SetSizeCopyHighSpeed";
    }
    return "?";
}

struct OwnershipCase {
    State state;
    Op op;
    int n;  // new size of the resizing operations
    bool dynamic;
    Data data;  // Source: the source array's storage; Original: the storage
                // the operated array had before (resizing only)
    int size;
    bool copyFlag;
    int kept;  // leading elements equal to the source's elements
};

// Sources hold {e0, e1, e2}; assignment targets start dynamic with two
// elements of their own.
const OwnershipCase kOwnershipCases[] = {
    // Array(): dynamic, no block
    {State::EmptyDynamic, Op::CopyConstruct, 0, true, Data::Fresh, 0, false, 0},
    {State::EmptyDynamic, Op::Assign, 0, true, Data::Fresh, 0, false, 0},
    {State::EmptyDynamic, Op::SetSize, 0, true, Data::Null, 0, false, 0},
    {State::EmptyDynamic, Op::SetSize, 3, true, Data::Fresh, 3, false, 0},
    {State::EmptyDynamic, Op::SetSizeCopy, 0, true, Data::Null, 0, false, 0},
    {State::EmptyDynamic, Op::SetSizeCopy, 2, true, Data::Fresh, 2, false, 0},
    {State::EmptyDynamic, Op::SetSizeCopyHighSpeed, 2, true, Data::Fresh, 2, false, 0},
    // dynamic with a block
    {State::DynamicBlock, Op::CopyConstruct, 0, true, Data::Fresh, 3, false, 3},
    {State::DynamicBlock, Op::Assign, 0, true, Data::Fresh, 3, false, 3},
    {State::DynamicBlock, Op::SetSize, 3, true, Data::Original, 3, false, 3},
    {State::DynamicBlock, Op::SetSize, 0, true, Data::Null, 0, false, 0},
    {State::DynamicBlock, Op::SetSize, 5, true, Data::Renewed, 5, false, 0},
    {State::DynamicBlock, Op::SetSizeCopy, 3, true, Data::Original, 3, false, 3},
    {State::DynamicBlock, Op::SetSizeCopy, 2, true, Data::Fresh, 2, false, 2},
    {State::DynamicBlock, Op::SetSizeCopy, 5, true, Data::Fresh, 5, false, 3},
    {State::DynamicBlock, Op::SetSizeCopy, 0, true, Data::Fresh, 0, false, 0},
    {State::DynamicBlock, Op::SetSizeCopyHighSpeed, 5, true, Data::Fresh, 5, false, 3},
    {State::DynamicBlock, Op::SetSizeCopyHighSpeed, 0, true, Data::Fresh, 0, false, 0},
    // view of a caller's buffer, copy flag true
    {State::ViewCopy, Op::CopyConstruct, 0, false, Data::Source, 3, false, 3},
    {State::ViewCopy, Op::Assign, 0, true, Data::Fresh, 3, false, 3},
    {State::ViewCopy, Op::SetSize, 3, false, Data::Original, 3, true, 3},
    {State::ViewCopy, Op::SetSize, 2, true, Data::Fresh, 2, true, 0},
    {State::ViewCopy, Op::SetSizeCopy, 5, true, Data::Fresh, 5, true, 3},
    {State::ViewCopy, Op::SetSizeCopy, 3, false, Data::Original, 3, true, 3},
    {State::ViewCopy, Op::SetSizeCopyHighSpeed, 2, true, Data::Fresh, 2, true, 2},
    // view of shareable storage, copy flag false
    {State::ViewShare, Op::CopyConstruct, 0, false, Data::Source, 3, false, 3},
    {State::ViewShare, Op::Assign, 0, false, Data::Source, 3, false, 3},
    {State::ViewShare, Op::SetSize, 4, true, Data::Fresh, 4, false, 0},
    {State::ViewShare, Op::SetSize, 0, true, Data::Null, 0, false, 0},
    {State::ViewShare, Op::SetSizeCopy, 0, true, Data::Fresh, 0, false, 0},
    {State::ViewShare, Op::SetSizeCopy, 2, true, Data::Fresh, 2, false, 2},
    {State::ViewShare, Op::SetSizeCopyHighSpeed, 4, true, Data::Fresh, 4, false, 3},
};

// Element kinds: ints, and counted references whose counts must balance.
struct IntElements {
    using T = int;
    T value(int i) { return 100 + i; }
    T other() { return -7; }
    void expectDefault(const T&) {}
    void expectReleasedAll() {}
};

struct RefElements {
    using T = Ref;
    Probe items[3];
    Probe targetItem;
    RefElements()
    {
        for (int i = 0; i < 3; ++i)
            items[i].id = i;
    }
    T value(int i) { return T(&items[i]); }
    T other() { return T(&targetItem); }
    void expectDefault(const T& e) { EXPECT_EQ(e.get(), nullptr); }
    // Once every array is gone only the backing buffer holds references.
    void expectReleasedAll()
    {
        for (auto& p : items) {
            EXPECT_EQ(p.getRefCount(), 1);
            EXPECT_EQ(p.disposed, 0);
        }
        EXPECT_EQ(targetItem.getRefCount(), 0);
        EXPECT_EQ(targetItem.disposed, 1);
    }
};

template <class Kind>
void runOwnershipCase(const OwnershipCase& c)
{
    using T = typename Kind::T;
    SCOPED_TRACE(std::string(stateName(c.state)) + " x " + opName(c.op) + " n=" + std::to_string(c.n));
    Kind kind;
    // Heap storage of the views: freeing it through an array is reported by
    // the sanitizer as a mismatched or double free.
    std::vector<T> buffer{kind.value(0), kind.value(1), kind.value(2)};
    const std::vector<T> pristine = buffer;
    {
        std::unique_ptr<Array<T>> source;
        switch (c.state) {
        case State::EmptyDynamic: source = std::make_unique<Array<T>>(); break;
        case State::DynamicBlock:
            source = std::make_unique<Array<T>>(3);
            for (int i = 0; i < 3; ++i)
                source->set(i, kind.value(i));
            break;
        case State::ViewCopy: source = std::make_unique<Array<T>>(buffer.data(), 3, true); break;
        case State::ViewShare: source = std::make_unique<Array<T>>(buffer.data(), 3, false); break;
        }
        T* sourceData = source->getData();
        const bool sourceDynamic = source->isDynamic();
        const bool sourceCopyFlag = source->getCopyFlag();
        const int sourceSize = source->size();

        std::unique_ptr<Array<T>> made;
        Array<T>* result = source.get();
        switch (c.op) {
        case Op::CopyConstruct:
            made = std::make_unique<Array<T>>(*source);
            result = made.get();
            break;
        case Op::Assign:
            made = std::make_unique<Array<T>>(2);
            made->fill(kind.other());
            *made = *source;
            result = made.get();
            break;
        case Op::SetSize: source->setSize(c.n); break;
        case Op::SetSizeCopy: source->setSizeCopy(c.n); break;
        case Op::SetSizeCopyHighSpeed:
            if constexpr (std::is_trivially_copyable_v<T>)
                source->setSizeCopyHighSpeed(c.n);
            else
                ADD_FAILURE() << "byte copies need plain elements";
            break;
        }

        EXPECT_EQ(result->isDynamic(), c.dynamic);
        EXPECT_EQ(result->size(), c.size);
        EXPECT_EQ(result->getCopyFlag(), c.copyFlag);
        switch (c.data) {
        case Data::Null: EXPECT_EQ(result->getData(), nullptr); break;
        case Data::Source:
        case Data::Original: EXPECT_EQ(result->getData(), sourceData); break;
        case Data::Fresh:
            EXPECT_NE(result->getData(), nullptr);
            EXPECT_NE(result->getData(), buffer.data());
            EXPECT_NE(result->getData(), source.get() == result ? sourceData : source->getData());
            break;
        case Data::Renewed:
            EXPECT_NE(result->getData(), nullptr);
            EXPECT_NE(result->getData(), buffer.data());
            break;
        }
        for (int i = 0; i < c.kept; ++i)
            EXPECT_EQ(result->get(i), kind.value(i)) << "element " << i;
        if (c.data == Data::Fresh || c.data == Data::Renewed) {
            for (int i = c.kept; i < c.size; ++i)
                kind.expectDefault(result->get(i));
            // Every element of a new block is there to be written and read
            // back (the sanitizer sees a block that is too small or freed).
            for (int i = c.kept; i < c.size; ++i)
                result->set(i, kind.value(i % 3));
            for (int i = c.kept; i < c.size; ++i)
                EXPECT_EQ(result->get(i), kind.value(i % 3)) << "element " << i;
        }

        // The source of a copy or an assignment is left as it was.
        if (result != source.get()) {
            EXPECT_EQ(source->getData(), sourceData);
            EXPECT_EQ(source->isDynamic(), sourceDynamic);
            EXPECT_EQ(source->getCopyFlag(), sourceCopyFlag);
            EXPECT_EQ(source->size(), sourceSize);
        }
    }
    // Viewed storage is neither changed nor released.
    EXPECT_EQ(buffer, pristine);
    buffer.clear();
    kind.expectReleasedAll();
}

void PrintTo(const OwnershipCase& c, std::ostream* os)
{
    *os << stateName(c.state) << " x " << opName(c.op) << " n=" << c.n;
}

std::string caseName(const ::testing::TestParamInfo<OwnershipCase>& info)
{
    return std::string(stateName(info.param.state)) + "_" + opName(info.param.op) + "_" + std::to_string(info.param.n);
}

class ArrayOwnershipTest : public ::testing::TestWithParam<OwnershipCase> {};

TEST_P(ArrayOwnershipTest, PlainElements) { runOwnershipCase<IntElements>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(States, ArrayOwnershipTest, ::testing::ValuesIn(kOwnershipCases), caseName);

// Counted elements: byte copies do not apply to them.
std::vector<OwnershipCase> countedCases()
{
    std::vector<OwnershipCase> out;
    for (const OwnershipCase& c : kOwnershipCases)
        if (c.op != Op::SetSizeCopyHighSpeed)
            out.push_back(c);
    return out;
}

// Only the assignment target's old elements hold targetItem, and the
// assignment releases them.
struct CountedNoTarget : RefElements {
    void expectReleasedAll()
    {
        for (auto& p : items) {
            EXPECT_EQ(p.getRefCount(), 1);
            EXPECT_EQ(p.disposed, 0);
        }
        EXPECT_EQ(targetItem.disposed, 0);
    }
};

class ArrayCountedOwnershipTest : public ::testing::TestWithParam<OwnershipCase> {};

TEST_P(ArrayCountedOwnershipTest, CountsBalance)
{
    if (GetParam().op == Op::Assign)
        runOwnershipCase<RefElements>(GetParam());
    else
        runOwnershipCase<CountedNoTarget>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(States, ArrayCountedOwnershipTest, ::testing::ValuesIn(countedCases()), caseName);

// ---------------------------------------------------------------------------

TEST(ArrayTest, ConstructedStates)
{
    Array<int> empty;
    EXPECT_TRUE(empty.isDynamic());
    EXPECT_EQ(empty.getData(), nullptr);
    EXPECT_EQ(empty.size(), 0);
    EXPECT_FALSE(empty.getCopyFlag());

    Array<int> zero(0);
    EXPECT_TRUE(zero.isDynamic());
    EXPECT_NE(zero.getData(), nullptr);
    EXPECT_EQ(zero.size(), 0);

    Array<Ref> refs(4);
    for (const Ref& r : refs)
        EXPECT_EQ(r.get(), nullptr);

    const int constant[2] = {5, 6};
    Array<const int> view(constant, 2, false);
    EXPECT_FALSE(view.isDynamic());
    EXPECT_EQ(view.get(1), 6);
}

TEST(ArrayTest, AssignmentKeepsTheTargetsCopyFlag)
{
    int local[2] = {1, 2};
    Array<int> target(local, 2, true);
    Array<int> source(3);
    source.fill(4);
    target = source;
    EXPECT_TRUE(target.isDynamic());
    EXPECT_TRUE(target.getCopyFlag());
    EXPECT_EQ(target.get(2), 4);
    EXPECT_EQ(local[0], 1);
}

TEST(ArrayTest, SelfAssignmentCopiesAndKeepsCountsBalanced)
{
    Probe a, b;
    {
        Array<Ref> arr(2);
        arr.set(0, Ref(&a));
        arr.set(1, Ref(&b));
        Ref* before = arr.getData();
        arr = arr;
        EXPECT_NE(arr.getData(), before);
        EXPECT_EQ(arr.get(0).get(), &a);
        EXPECT_EQ(a.getRefCount(), 1);
        EXPECT_EQ(a.disposed, 0);

        int buf[2] = {1, 2};
        Array<int> share(buf, 2, false);
        share = share;
        EXPECT_FALSE(share.isDynamic());
        EXPECT_EQ(share.getData(), buf);
    }
    EXPECT_EQ(a.disposed, 1);
    EXPECT_EQ(b.disposed, 1);
}

TEST(ArrayTest, ReferencesReleasedLastToFirstAndPlainPointersLeftAlone)
{
    std::vector<int> order;
    Probe items[4];
    for (int i = 0; i < 4; ++i) {
        items[i].id = i;
        items[i].order = &order;
    }
    {
        Array<Ref> arr(4);
        for (int i = 0; i < 4; ++i)
            arr.set(i, Ref(&items[i]));
    }
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 0}));

    order.clear();
    {
        Array<Ref> arr(3);
        for (int i = 0; i < 3; ++i)
            arr.set(i, Ref(&items[i]));
        arr.setSizeCopy(1);  // the dropped elements go with the old block
        EXPECT_EQ(order, (std::vector<int>{2, 1}));
        arr.setSize(0);
        EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
        EXPECT_EQ(arr.getData(), nullptr);
        EXPECT_TRUE(arr.isDynamic());
    }

    // Deleting the objects would be a free of stack memory.
    Probe plain;
    {
        Array<Probe*> ptrs(2);
        ptrs.fill(&plain);
    }
    EXPECT_EQ(plain.disposed, 0);
}

TEST(ArrayTest, FillAndCopyToArray)
{
    Array<int> empty;
    empty.fill(3);  // nothing to touch

    Array<int> a(6);
    for (int i = 0; i < 6; ++i)
        a.set(i, i);
    Array<int> b(3);
    b.fill(9);
    a.copyToArray(0, 0, b, 0);
    a.copyToArray(0, -2, b, 0);
    EXPECT_EQ(b.get(0), 9);
    a.copyToArray(4, 2, b, 1);
    EXPECT_EQ(b.get(1), 4);
    EXPECT_EQ(b.get(2), 5);

    // Overlapping, target after the source start: copied forward, so the
    // first source elements repeat.
    a.copyToArray(0, 4, a, 2);
    const int expected[6] = {0, 1, 0, 1, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a.get(i), expected[i]) << i;
}

TEST(ArrayTest, ByteCopies)
{
    Array<unsigned char> src(3);
    src.fill(7);
    Array<unsigned char> copy(src, Array<unsigned char>::ByteCopy{});
    EXPECT_TRUE(copy.isDynamic());
    EXPECT_NE(copy.getData(), src.getData());
    EXPECT_EQ(copy.get(2), 7);

    Array<unsigned char> none;
    Array<unsigned char> emptyCopy(none, Array<unsigned char>::ByteCopy{});
    EXPECT_EQ(emptyCopy.getData(), nullptr);
    EXPECT_TRUE(emptyCopy.isDynamic());

    // Equal sizes: the bytes go into the present block, even a view's.
    unsigned char buf[3] = {0, 0, 0};
    Array<unsigned char> view(buf, 3, false);
    view.assignBytes(src);
    EXPECT_EQ(view.getData(), buf);
    EXPECT_EQ(buf[1], 7);

    // Other sizes: a new owned block; the viewed storage is left alone.
    Array<unsigned char> two(2);
    two.fill(1);
    view.assignBytes(two);
    EXPECT_TRUE(view.isDynamic());
    EXPECT_NE(view.getData(), buf);
    EXPECT_EQ(view.size(), 2);
    EXPECT_EQ(view.get(1), 1);
    view.assignBytes(none);
    EXPECT_EQ(view.getData(), nullptr);
    EXPECT_EQ(view.size(), 0);
}

// Assignment of this element throws once armed.
struct Fragile {
    static inline bool armed = false;
    static inline int live = 0;
    int v = 0;
    Fragile() { ++live; }
    Fragile(const Fragile& o) : v(o.v) { ++live; }
    ~Fragile() { --live; }
    Fragile& operator=(const Fragile& o)
    {
        if (armed)
            throw std::runtime_error("assignment failed");
        v = o.v;
        return *this;
    }
};

TEST(ArrayTest, FailedResizeLeavesAValidArray)
{
    Fragile::live = 0;
    {
        Array<Fragile> arr(3);
        arr.get(1).v = 42;
        Fragile* before = arr.getData();
        Fragile::armed = true;
        EXPECT_THROW(arr.setSizeCopy(5), std::runtime_error);
        EXPECT_THROW({ Array<Fragile> copy(arr); }, std::runtime_error);
        Array<Fragile> target(1);
        EXPECT_THROW(target = arr, std::runtime_error);
        Fragile::armed = false;
        EXPECT_EQ(arr.getData(), before);
        EXPECT_EQ(arr.size(), 3);
        EXPECT_EQ(arr.get(1).v, 42);
        EXPECT_EQ(target.size(), 1);
        EXPECT_EQ(Fragile::live, 4);
    }
    EXPECT_EQ(Fragile::live, 0);

    // A size whose block cannot be had: the standard exception. setSizeCopy
    // builds first and keeps the array; setSize has dropped the old block
    // already and leaves an empty dynamic array.
    Array<int> ints(2);
    ints.set(0, 11);
    EXPECT_THROW(ints.setSizeCopy(-1), std::bad_alloc);
    EXPECT_THROW(ints.setSizeCopyHighSpeed(-1), std::bad_alloc);
    EXPECT_EQ(ints.size(), 2);
    EXPECT_EQ(ints.get(0), 11);
    EXPECT_THROW(ints.setSize(-1), std::bad_alloc);
    EXPECT_EQ(ints.size(), 0);
    EXPECT_EQ(ints.getData(), nullptr);
    EXPECT_TRUE(ints.isDynamic());
    EXPECT_THROW(Array<int>(-5), std::bad_alloc);
}

// The same for elements with a destructor: a negative count is refused before
// it can overflow the block size inside the new-expression.
TEST(ArrayTest, NegativeSizeOfCountedElementsThrows)
{
    Probe a;
    Array<Ref> refs(2);
    refs.set(0, Ref(&a));
    EXPECT_THROW(refs.setSizeCopy(-1), std::bad_alloc);
    EXPECT_EQ(refs.size(), 2);
    EXPECT_EQ(a.getRefCount(), 1);
    EXPECT_THROW(refs.setSize(-1), std::bad_alloc);
    EXPECT_EQ(refs.size(), 0);
    EXPECT_EQ(refs.getData(), nullptr);
    EXPECT_EQ(a.disposed, 1);
    EXPECT_THROW(Array<Ref>(-5), std::bad_alloc);
}

}  // namespace
