#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "PascalTestSupport.h"

using namespace pascaltest;

namespace {

struct StringRecord {
    int32_t first, length, capacity;
    std::string text;
};

StringRecord recordAt(VirtualPC& m, int32_t s)
{
    return {m.readInt(s), m.readInt(s + 4), m.readInt(s + 8), m.readString(s)};
}

TEST(VMStringsTest, AllocStringOfTheEmptyText)
{
    MachineLog log(false);
    Program p;
    p.gen.emitStp();
    VirtualPC& m = p.makeMachine();
    int32_t s = m.allocString(CQelString(u""));
    ASSERT_NE(s, 0);
    EXPECT_EQ(m.blockSize(s), 32);
    EXPECT_EQ(m.blockType(s), -2);
    StringRecord r = recordAt(m, s);
    EXPECT_EQ(r.first, 1);
    EXPECT_EQ(r.length, 0);
    EXPECT_EQ(r.capacity, 20);
    // Characters keep their low byte.
    int32_t t = m.allocString(CQelString(u"A\u0142"));
    EXPECT_EQ(m.readString(t), std::string("A\x42"));
}

TEST(VMStringsTest, ConcatenationMakesANewRecordThenExtendsItInPlace)
{
    MachineLog log(false);
    Program p;
    // v := 'ab' + 'c'; w := v; v := v + 'd'
    p.gen.emitSsp(32, 0);
    p.gen.emitLoadInt4(p.gen.addStringConstant(CQelString(u"ab")));
    p.gen.emitLoadInt4(p.gen.addStringConstant(CQelString(u"c")));
    p.gen.emitStrAdd();
    p.gen.emitStore4Mem(16);
    p.gen.emitLoad4Mem(16);
    p.gen.emitStore4Mem(20);
    p.gen.emitLoad4Mem(16);
    p.gen.emitLoadInt4(p.gen.addStringConstant(CQelString(u"d")));
    p.gen.emitStrAdd();
    p.gen.emitStore4Mem(24);
    p.gen.emitLoadInt4(16); // strCpy keeps the first word untouched
    p.gen.emitLoad4Mem(24);
    p.gen.emitStrCpy(4);
    p.gen.emitStp();
    VirtualPC& m = p.makeMachine();
    m.writeInt(1, 0x7777);
    EXPECT_FALSE(m.run(100));
    int32_t v = m.readInt(16);
    EXPECT_EQ(v, m.readInt(24)); // extended in place
    StringRecord r = recordAt(m, v);
    EXPECT_EQ(r.text, "abcd");
    EXPECT_EQ(r.capacity, 23);
    EXPECT_EQ(r.first, 1);
    EXPECT_EQ(m.readString(m.readInt(20)), "abcd"); // the variable that held "abc"
    EXPECT_EQ(m.readInt(1), 0x7777);
}

TEST(VMStringsTest, EmptyOperands)
{
    MachineLog log(false);
    Program p;
    p.gen.emitLoadNull();
    p.gen.emitLoadNull();
    p.gen.emitStrAdd();
    int32_t constant = p.gen.addStringConstant(CQelString(u"xy"));
    p.gen.emitLoadInt4(constant);
    p.gen.emitLoadNull();
    p.gen.emitStrAdd();
    p.gen.emitStp();
    VirtualPC& m = p.makeMachine();
    EXPECT_FALSE(m.run(100));
    int32_t empty = m.readInt(0);
    ASSERT_NE(empty, 0);
    EXPECT_EQ(recordAt(m, empty).length, 0);
    EXPECT_EQ(recordAt(m, empty).capacity, 20);
    EXPECT_EQ(m.readInt(4), constant); // unchanged, capacity still its length
    EXPECT_EQ(recordAt(m, constant).capacity, 2);
}

// A program that stops at stp with whatever the test prepared.
struct Heap : Program {
    int32_t listType = 0;
    VirtualPC& m;
    Heap() : m(prepare()) {}
    VirtualPC& prepare()
    {
        // A node: word 0 refers to another node.
        CTypeInfo* ti = unit.getTypeInfo();
        listType = ti->addDebugType(new CDebugRecord(8));
        SGCRecord& r = ti->getGCRecord(listType);
        r.count = 1;
        r.stride = 8;
        r.add(0, listType);
        // The global frame: one pointer at 16.
        int32_t globals = ti->addDebugType(new CDebugRecord(20));
        SGCRecord& g = ti->getGCRecord(globals);
        g.count = 1;
        g.stride = 20;
        g.add(16, listType);
        gen.emitSsp(20, globals);
        gen.emitStp();
        VirtualPC& machine = makeMachine();
        machine.run(10);
        return machine;
    }
};

TEST(VMCollectionTest, RootsKeepBlocksAndEverythingElseIsFreed)
{
    MachineLog log(false);
    Heap h;
    VirtualPC& m = h.m;
    int32_t temporary = m.allocate(8, 0);
    int32_t loose = m.allocate(8, 0);
    int32_t pinned = m.allocatePinned(8, 0);
    int32_t viaVariable = m.allocate(8, h.listType);
    int32_t chained = m.allocate(100, h.listType);
    m.writeInt(viaVariable, chained + 50); // an inner address keeps the block
    m.writeInt(16, viaVariable);
    // A temporary above the global variables.
    m.writeInt(20, temporary);
    m.setSP(24);
    m.collectGarbage();
    EXPECT_TRUE(m.getHeap()->isBlock(temporary));
    EXPECT_FALSE(m.getHeap()->isBlock(loose));
    EXPECT_TRUE(m.getHeap()->isBlock(pinned));
    EXPECT_TRUE(m.getHeap()->isBlock(viaVariable));
    EXPECT_TRUE(m.getHeap()->isBlock(chained));
}

// Blocks with several references (a tree whose nodes hold two children and
// a string, an array of references whose count follows its size): the
// marking follows every branch, whichever it takes first.
TEST(VMCollectionTest, EveryBranchIsFollowed)
{
    MachineLog log(false);
    Heap h;
    VirtualPC& m = h.m;
    CTypeInfo* ti = h.unit.getTypeInfo();
    const int32_t nodeType = ti->addDebugType(new CDebugRecord(12));
    SGCRecord& node = ti->getGCRecord(nodeType);
    node.count = 1;
    node.stride = 12;
    node.add(0, nodeType);
    node.add(4, nodeType);
    node.add(8, -1);
    const int32_t arrayType = ti->addDebugType(new CDebugRecord(4));
    SGCRecord& array = ti->getGCRecord(arrayType);
    array.count = -1;
    array.stride = 4;
    array.add(0, h.listType);
    std::vector<int32_t> kept, dropped;
    // A tree of the given depth; its blocks go to the list.
    std::function<int32_t(int, std::vector<int32_t>&)> tree = [&](int depth, std::vector<int32_t>& blocks) {
        if (depth == 0)
            return 0;
        const int32_t n = m.allocate(12, nodeType);
        const int32_t text = m.allocString(CQelString(u"leaf"));
        blocks.push_back(n);
        blocks.push_back(text);
        m.writeInt(n, tree(depth - 1, blocks));
        m.writeInt(n + 4, tree(depth - 1, blocks));
        m.writeInt(n + 8, text);
        return n;
    };
    const int32_t root = tree(8, kept);
    tree(6, dropped);
    const int32_t elements = m.allocate(4 * 40, arrayType);
    kept.push_back(elements);
    for (int i = 0; i < 40; ++i) {
        const int32_t target = m.allocate(8, h.listType);
        m.writeInt(target, 0);
        m.writeInt(elements + 4 * i, target);
        kept.push_back(target);
    }
    m.writeInt(16, root);
    const int32_t arrayHolder = m.allocate(8, h.listType);
    m.writeInt(arrayHolder, elements);
    kept.push_back(arrayHolder);
    m.writeInt(20, arrayHolder); // a temporary of the global frame
    m.setSP(24);
    m.collectGarbage();
    for (const int32_t b : kept)
        EXPECT_TRUE(m.getHeap()->isBlock(b)) << b;
    for (const int32_t b : dropped)
        EXPECT_FALSE(m.getHeap()->isBlock(b)) << b;
    EXPECT_EQ(m.getHeap()->countUsedBlocks(), static_cast<int32_t>(kept.size()));
}

TEST(VMCollectionTest, CyclesAreFreedUnlessAVariableHoldsOne)
{
    MachineLog log(false);
    Heap h;
    VirtualPC& m = h.m;
    int32_t a = m.allocate(8, h.listType);
    int32_t b = m.allocate(8, h.listType);
    m.writeInt(a, b);
    m.writeInt(b, a);
    m.writeInt(16, a);
    m.collectGarbage();
    EXPECT_TRUE(m.getHeap()->isBlock(a));
    EXPECT_TRUE(m.getHeap()->isBlock(b));
    m.writeInt(16, 0);
    m.collectGarbage();
    EXPECT_FALSE(m.getHeap()->isBlock(a));
    EXPECT_FALSE(m.getHeap()->isBlock(b));
}

TEST(VMCollectionTest, CallFramesAreScannedPreciselyAndTheirTemporariesConservatively)
{
    MachineLog log(false);
    Heap h;
    VirtualPC& m = h.m;
    // A frame at MP 100 whose type lists a pointer at offset 0; temporaries
    // begin behind its 8 bytes of variables.
    int32_t frameType = h.unit.getTypeInfo()->addDebugType(new CDebugRecord(8));
    SGCRecord& r = h.unit.getTypeInfo()->getGCRecord(frameType);
    r.count = 1;
    r.stride = 8;
    r.add(0, h.listType);
    int32_t inVariable = m.allocate(8, h.listType);
    int32_t inTemporary = m.allocate(8, 0);
    int32_t inCallerTemporary = m.allocate(8, 0);
    int32_t unreferenced = m.allocate(8, 0);
    m.writeInt(40, inCallerTemporary); // caller's temporary, below the frame
    m.writeInt(100 - 12, 0);           // saved MP: the global frame
    m.writeInt(100 - 8, frameType);
    m.writeInt(100, inVariable);
    m.writeInt(104, unreferenced + 1000000); // not a heap address of a used block
    m.writeInt(108, inTemporary);
    m.setMP(100);
    m.setSP(112);
    m.collectGarbage();
    EXPECT_TRUE(m.getHeap()->isBlock(inVariable));
    EXPECT_TRUE(m.getHeap()->isBlock(inTemporary));
    EXPECT_TRUE(m.getHeap()->isBlock(inCallerTemporary));
    EXPECT_FALSE(m.getHeap()->isBlock(unreferenced));
}

TEST(VMCollectionTest, OverwrittenFrameHeadersEndTheWalk)
{
    MachineLog log(false);
    Heap h;
    VirtualPC& m = h.m;
    int32_t kept = m.allocate(8, 0);
    m.writeInt(100 - 12, 100); // saved MP pointing at itself
    m.writeInt(100 - 8, 123456);  // a type index that does not exist
    m.writeInt(100, kept);
    m.setMP(100);
    m.setSP(104);
    m.collectGarbage(); // must return
    EXPECT_TRUE(m.getHeap()->isBlock(kept));
}

TEST(VMCollectionTest, AFullHeapIsCollectedAndTheAllocationRetried)
{
    MachineLog log(false);
    Program p;
    // Allocate 1 MiB blocks forever, dropping each.
    int32_t top = p.gen.getPosition();
    p.gen.emitLoadInt4(1 << 20);
    p.gen.emitReserveMemP(0);
    p.gen.emitPop(4);
    p.gen.patch(p.gen.emitUjp(), top);
    VirtualPC& m = p.makeMachine();
    EXPECT_TRUE(m.run(4000));
    EXPECT_FALSE(m.isOutOfMemory());
    EXPECT_EQ(m.getSP(), 0);
}

TEST(VMCollectionTest, HeapFullAfterACollectionRepeatsTheInstructionLater)
{
    MachineLog log(false);
    Program p;
    p.gen.emitLoadInt4(1 << 20);
    p.gen.emitReserveMemP(0); // kept on the stack
    p.gen.emitLoadInt4(1 << 20);
    p.gen.emitReserveMemP(0);
    p.gen.emitLoadInt4(1 << 20);
    p.gen.emitReserveMemP(0); // the region holds two of them
    p.gen.emitStp();
    VirtualPC& m = p.makeMachine();
    EXPECT_TRUE(m.run(100));
    EXPECT_TRUE(m.isOutOfMemory());
    EXPECT_EQ(m.getIP(), 5);
    EXPECT_EQ(m.getSP(), 12); // as before the failed instruction
    m.writeInt(4, 0);         // drop the second block
    EXPECT_FALSE(m.run(100));
    EXPECT_EQ(m.getSP(), 12);
}

} // namespace
