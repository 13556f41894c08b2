// VirtualPC benchmarks, each against a reference in the same run:
//   instruction loop   a hand-assembled counting loop against the same loop
//                      in C++, with the trace switch off and on
//   heap               getMem/freeMem pairs and address lookups against
//                      malloc/free and a std::map interval lookup
//   collection         one collection over 100,000 live blocks of a linked
//                      list and 50,000 unreachable blocks made before each
//                      collection, against a plain mark-and-sweep collector
//                      over the same list and garbage of malloc'ed nodes
//                      (mark from the root through an explicit stack, then a
//                      sweep over every allocated node that frees the
//                      unmarked and clears the marks); after each collection
//                      both sides must hold exactly the live list
// Every benchmark times both sides per iteration and reports the counters
// ours_ns, ref_ns and ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "codegen/VPCCompiler.h"
#include "core/Log.h"
#include "core/Random.h"
#include "heap/BuddyHeap.h"
#include "vm/Trace.h"
#include "vm/VirtualPC.h"

namespace {

// i := 0; while i < n do i := i + 1   (7 instructions per round)
void countingLoop(BaseCompiler& g, int32_t n)
{
    g.emitSsp(20, 0);
    g.emitLoadInt4(0);
    g.emitStore4Mem(16);
    int32_t top = g.getPosition();
    g.emitLoad4Mem(16);
    g.emitLoadInt4(n);
    g.emitInt4Less();
    int32_t exit = g.emitFjp();
    g.emitLoad4Mem(16);
    g.emitLoadInt4(1);
    g.emitInt4Add();
    g.emitStore4Mem(16);
    g.patch(g.emitUjp(), top);
    g.patchToHere(exit);
    g.emitStp();
}

void BM_InstructionLoop(benchmark::State& state)
{
    QuietLog quiet;
    const bool trace = state.range(0) != 0;
    setPascalTrace(trace);
    constexpr int32_t rounds = 100000;
    VirtualProgram unit;
    qel_refptr<ForeignFuncDescTable> table(new ForeignFuncDescTable);
    VPCAssembler assembler(&unit, table.get());
    VPCCompiler gen(&assembler);
    countingLoop(gen, rounds);
    qel_refptr<VirtualPC> machine(new VirtualPC(&unit, table.get()));
    PairTimer t;
    volatile int32_t sink = 0;
    for (auto _ : state) {
        machine->setIP(0);
        machine->setSP(0);
        t.ours += PairTimer::time([&] { machine->run(1 << 30); });
        t.ref += PairTimer::time([&] {
            volatile int32_t i = 0;
            while (i < rounds)
                i = i + 1;
            sink = i;
        });
    }
    benchmark::DoNotOptimize(sink);
    setPascalTrace(false);
    t.report(state, 9.0 * rounds);
}
BENCHMARK(BM_InstructionLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HeapPairs(benchmark::State& state)
{
    QuietLog quiet;
    setPascalTrace(false);
    constexpr int n = 4096;
    BuddyManager heap(4063680, 163456);
    std::vector<int32_t> sizes(n);
    CQelRandom rng(5);
    for (int& s : sizes)
        s = 8 + rng.next() % 500;
    std::vector<int32_t> blocks(n);
    std::vector<void*> pointers(n);
    PairTimer t;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            for (int i = 0; i < n; ++i)
                blocks[i] = heap.getMem(sizes[i], 0, 0);
            for (int i = 0; i < n; ++i)
                heap.freeMem(blocks[i]);
        });
        t.ref += PairTimer::time([&] {
            for (int i = 0; i < n; ++i)
                pointers[i] = std::malloc(static_cast<size_t>(sizes[i]));
            for (int i = 0; i < n; ++i)
                std::free(pointers[i]);
        });
    }
    t.report(state, 2.0 * n);
}
BENCHMARK(BM_HeapPairs)->Unit(benchmark::kMicrosecond);

void BM_AddressLookup(benchmark::State& state)
{
    setPascalTrace(false);
    constexpr int n = 4096;
    BuddyManager heap(4063680, 163456);
    std::map<int32_t, int32_t> intervals; // start -> end
    std::vector<int32_t> probes;
    CQelRandom rng(9);
    for (int i = 0; i < n; ++i) {
        int32_t size = 8 + rng.next() % 300;
        int32_t a = heap.getMem(size, 0, 0);
        intervals.emplace(a, a + size);
        probes.push_back(a + rng.next() % size);
    }
    PairTimer t;
    int64_t found = 0;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            for (int32_t p : probes)
                found += heap.isBlock(p);
        });
        t.ref += PairTimer::time([&] {
            for (int32_t p : probes) {
                auto it = intervals.upper_bound(p);
                found += it != intervals.begin() && std::prev(it)->second > p;
            }
        });
    }
    benchmark::DoNotOptimize(found);
    t.report(state, static_cast<double>(probes.size()));
}
BENCHMARK(BM_AddressLookup)->Unit(benchmark::kMicrosecond);

// The reference collector: nodes of one reference each, every allocated
// node listed, the root held outside.
class PlainHeap {
public:
    struct Node {
        Node* next;
        bool marked;
    };

    explicit PlainHeap(int count)
    {
        for (int i = 0; i < count; ++i)
            m_root = add(m_root);
    }
    ~PlainHeap()
    {
        for (Node* n : m_all)
            std::free(n);
    }
    PlainHeap(const PlainHeap&) = delete;
    PlainHeap& operator=(const PlainHeap&) = delete;

    // Nodes that nothing reaches.
    void addGarbage(int count)
    {
        for (int i = 0; i < count; ++i)
            add(nullptr);
    }

    void collect()
    {
        m_stack.clear();
        if (m_root)
            m_stack.push_back(m_root);
        while (!m_stack.empty()) {
            Node* n = m_stack.back();
            m_stack.pop_back();
            if (n->marked)
                continue;
            n->marked = true;
            if (n->next && !n->next->marked)
                m_stack.push_back(n->next);
        }
        size_t kept = 0;
        for (Node* n : m_all) {
            if (!n->marked) {
                std::free(n);
                continue;
            }
            n->marked = false;
            m_all[kept++] = n;
        }
        m_all.resize(kept);
    }
    int liveCount() const { return static_cast<int>(m_all.size()); }
    // Nodes on the list from the root.
    int listLength() const
    {
        int n = 0;
        for (const Node* at = m_root; at; at = at->next)
            ++n;
        return n;
    }

private:
    Node* add(Node* next)
    {
        Node* n = static_cast<Node*>(std::malloc(sizeof(Node)));
        n->next = next;
        n->marked = false;
        m_all.push_back(n);
        return n;
    }

    Node* m_root = nullptr;
    std::vector<Node*> m_all;
    std::vector<Node*> m_stack;
};

void BM_Collection(benchmark::State& state)
{
    QuietLog quiet;
    setPascalTrace(false);
    constexpr int live = 100000;
    constexpr int garbage = 50000;
    VirtualProgram unit;
    // A node with one reference at offset 0; the global frame holds the head.
    CTypeInfo* info = unit.getTypeInfo();
    int32_t node = info->addDebugType(new CDebugRecord(8));
    info->getGCRecord(node).count = 1;
    info->getGCRecord(node).stride = 8;
    info->getGCRecord(node).add(0, node);
    int32_t globals = info->addDebugType(new CDebugRecord(20));
    info->getGCRecord(globals).count = 1;
    info->getGCRecord(globals).stride = 20;
    info->getGCRecord(globals).add(16, node);
    qel_refptr<ForeignFuncDescTable> table(new ForeignFuncDescTable);
    VPCAssembler assembler(&unit, table.get());
    VPCCompiler gen(&assembler);
    gen.emitSsp(20, globals);
    gen.emitStp();
    qel_refptr<VirtualPC> machine(new VirtualPC(&unit, table.get()));
    machine->run(10);
    int32_t head = 0;
    for (int i = 0; i < live; ++i) {
        int32_t b = machine->allocate(8, node);
        machine->writeInt(b, head);
        head = b;
    }
    machine->writeInt(16, head);
    // The nodes on our list from the global frame's head.
    const auto ourListLength = [&] {
        int n = 0;
        for (int32_t at = machine->readInt(16); at != 0 && n <= live; at = machine->readInt(at))
            ++n;
        return n;
    };
    PlainHeap plain(live);
    PairTimer t;
    for (auto _ : state) {
        for (int i = 0; i < garbage; ++i)
            machine->writeInt(machine->allocate(8, node), 0);
        plain.addGarbage(garbage);
        t.ours += PairTimer::time([&] { machine->collectGarbage(); });
        t.ref += PairTimer::time([&] { plain.collect(); });
        // Both kept the live list and freed the garbage.
        const int oursKept = machine->getHeap()->countUsedBlocks();
        if (oursKept != plain.liveCount() || oursKept != live || ourListLength() != live ||
            plain.listLength() != live) {
            state.SkipWithError(("the collections differ: ours kept " + std::to_string(oursKept) + " blocks, the "
                                 "plain collector " + std::to_string(plain.liveCount()) + " nodes, of " +
                                 std::to_string(live) + " live")
                                    .c_str());
            return;
        }
    }
    t.report(state, live + garbage);
}
BENCHMARK(BM_Collection)->Unit(benchmark::kMillisecond);

} // namespace
