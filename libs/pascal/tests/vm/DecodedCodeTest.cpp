// The machine runs its code through a decoded form in which some short
// instruction sequences are carried out at once. These tests hold it to the
// instructions as stored: the same registers after every single instruction,
// the same fault at the same IP, jumps into the middle of such a sequence,
// and code changed between two runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PascalTestSupport.h"

using namespace pascaltest;
using namespace vpc;

namespace {

// Straight-line code through every kind of sequence that runs at once. The
// comments give SP and the depth of remembered SPs after the instruction.
void straightLine(Program& p)
{
    p.raw(DebugPushSP);     //  0: sp 0, depth 1
    p.raw(DebugPushSP);     //  1: sp 0, depth 2
    p.raw(LoadInt4, 16);    //  2: sp 4
    p.raw(LoadInt4, 9);     //  3: sp 8
    p.raw(Sto4);            //  4: sp 0, [16] = 9
    p.raw(LoadInt4, 20);    //  5: sp 4
    p.raw(Ind4);            //  6: sp 4, top [20] = 0
    p.raw(Load4Mem, 16);    //  7: sp 8
    p.raw(LoadInt4, 2);     //  8: sp 12
    p.raw(Int4Mul);         //  9: sp 8
    p.raw(Int4Add);         // 10: sp 4, top 18
    p.raw(Load4Mem, 16);    // 11: sp 8
    p.raw(Int4Add);         // 12: sp 4, top 27
    p.raw(LoadInt4, 3);     // 13: sp 8
    p.raw(Int4Add);         // 14: sp 4, top 30
    p.raw(Store4Mem, 24);   // 15: sp 0, [24] = 30
    p.raw(DebugPopSP);      // 16: depth 1
    p.raw(DebugPushSP);     // 17: depth 2
    p.raw(DebugPopSP);      // 18: depth 1
    p.raw(DebugPopSP);      // 19: depth 0
    p.raw(LoadInt4, 28);    // 20: sp 4
    p.raw(Load4Mem, 24);    // 21: sp 8
    p.raw(Sto4);            // 22: sp 0, [28] = 30
    p.raw(Load4Mem, 16);    // 23: sp 4
    p.raw(Load4Mem, 24);    // 24: sp 8
    p.raw(Int4Less);        // 25: sp 4
    p.raw(fjp, 30);         // 26: sp 0, 9 < 30: on
    p.raw(Load4Mem, 16);    // 27: sp 4
    p.raw(LoadInt4, 9);     // 28: sp 8
    p.raw(Int4NotEqual);    // 29: sp 4
    p.raw(fjp, 33);         // 30: sp 0, 9 = 9: to 33
    p.raw(LoadInt4, 111);   // 31
    p.raw(stp);             // 32
    p.raw(LoadInt4, 222);   // 33: sp 4
    p.raw(stp);             // 34
}

// An array element read and a sum stored under a statement check.
void elementAndStore(Program& p)
{
    p.raw(LoadInt4, 99);    //  0: sp 4
    p.raw(Store4Mem, 48);   //  1: sp 0, [48] = 99
    p.raw(LoadInt4, 2);     //  2: sp 4
    p.raw(Store4Mem, 16);   //  3: sp 0, [16] = 2
    p.raw(DebugPushSP);     //  4: depth 1
    p.raw(LoadInt4, 24);    //  5: sp 4
    p.raw(LoadInt4, 40);    //  6: sp 8, the array at 40
    p.raw(Load4Mem, 16);    //  7: sp 12
    p.raw(LoadInt4, 4);     //  8: sp 16
    p.raw(Int4Mul);         //  9: sp 12
    p.raw(Int4Add);         // 10: sp 8, element 2 at 48
    p.raw(Ind4);            // 11: sp 8, top 99
    p.raw(LoadInt4, 3);     // 12: sp 12
    p.raw(LoadInt4, 6);     // 13: sp 16
    p.raw(Int4Mul);         // 14: sp 12
    p.raw(Int4Add);         // 15: sp 8, top 117
    p.raw(Sto4);            // 16: sp 0, [24] = 117
    p.raw(DebugPopSP);      // 17: depth 0
    p.raw(stp);             // 18
}

// IP, SP and the depth of remembered SPs after k instructions.
struct State {
    int32_t ip, sp, depth;
};

// A run of k instructions on a fresh machine, for every k, and one machine
// driven one instruction at a time, against the states; both end with stp.
void checkEveryBudget(const std::function<void(Program&)>& build, const std::vector<State>& after)
{
    Program stepped;
    build(stepped);
    VirtualPC& single = stepped.makeMachine();
    for (size_t k = 0; k < after.size(); ++k) {
        SCOPED_TRACE(k);
        Program p;
        build(p);
        VirtualPC& m = p.makeMachine();
        EXPECT_TRUE(m.run(static_cast<int32_t>(k)));
        EXPECT_EQ(m.getIP(), after[k].ip);
        EXPECT_EQ(m.getSP(), after[k].sp);
        EXPECT_EQ(m.getSPCheckDepth(), static_cast<size_t>(after[k].depth));
        if (k > 0) {
            EXPECT_TRUE(single.run(1));
        }
        EXPECT_EQ(single.getIP(), after[k].ip);
        EXPECT_EQ(single.getSP(), after[k].sp);
        // The same words, above SP as well: what the single instructions
        // left there.
        for (int32_t at = 0; at < 64; at += 4)
            EXPECT_EQ(m.readInt(at), single.readInt(at)) << "at " << at;
    }
    EXPECT_FALSE(single.run(1));
    EXPECT_TRUE(single.getLastError().isEmpty());
}

TEST(DecodedCodeTest, EveryBudgetStopsBehindThatManyInstructions)
{
    MachineLog log(false);
    checkEveryBudget(straightLine, {
                                       {0, 0, 0},   {1, 0, 1},   {2, 0, 2},   {3, 4, 2},   {4, 8, 2},
                                       {5, 0, 2},   {6, 4, 2},   {7, 4, 2},   {8, 8, 2},   {9, 12, 2},
                                       {10, 8, 2},  {11, 4, 2},  {12, 8, 2},  {13, 4, 2},  {14, 8, 2},
                                       {15, 4, 2},  {16, 0, 2},  {17, 0, 1},  {18, 0, 2},  {19, 0, 1},
                                       {20, 0, 0},  {21, 4, 0},  {22, 8, 0},  {23, 0, 0},  {24, 4, 0},
                                       {25, 8, 0},  {26, 4, 0},  {27, 0, 0},  {28, 4, 0},  {29, 8, 0},
                                       {30, 4, 0},  {33, 0, 0},  {34, 4, 0},
                                   });
    checkEveryBudget(elementAndStore, {
                                          {0, 0, 0},   {1, 4, 0},   {2, 0, 0},   {3, 4, 0},   {4, 0, 0},
                                          {5, 0, 1},   {6, 4, 1},   {7, 8, 1},   {8, 12, 1},  {9, 16, 1},
                                          {10, 12, 1}, {11, 8, 1},  {12, 8, 1},  {13, 12, 1}, {14, 16, 1},
                                          {15, 12, 1}, {16, 8, 1},  {17, 0, 1},  {18, 0, 0},
                                      });
    // The results of whole runs.
    Program first, second;
    straightLine(first);
    elementAndStore(second);
    EXPECT_FALSE(first.makeMachine().run(100));
    EXPECT_FALSE(second.makeMachine().run(100));
    EXPECT_EQ(first.topInt(), 222);
    EXPECT_EQ(first.machine->readInt(16), 9);
    EXPECT_EQ(first.machine->readInt(28), 30);
    EXPECT_EQ(second.machine->readInt(24), 117);
    EXPECT_EQ(log.errorLines(), 0);
}

TEST(DecodedCodeTest, AFaultInsideASequenceIsReportedAtItsOwnInstruction)
{
    struct Case {
        const char* name;
        int32_t startSP;
        std::function<void(Program&)> build;
        int32_t ip; // IP of the stopped machine: behind the failed instruction
        const char* error;
    };
    const Case cases[] = {
        {"constant stored through nil", 0,
         [](Program& p) {
             p.raw(LoadInt4, 0);
             p.raw(LoadInt4, 5);
             p.raw(Sto4);
         },
         3, "Runtime error: nil dereference at 0"},
        {"constant stored past the memory", 0,
         [](Program& p) {
             p.raw(LoadInt4, MemorySize - 2);
             p.raw(LoadInt4, 5);
             p.raw(Sto4);
         },
         3, "Runtime error: memory access outside the machine at 4227134 (4 bytes)"},
        {"remembered SP differs before it is remembered again", 0,
         [](Program& p) {
             p.raw(DebugPushSP);
             p.raw(LoadInt4, 1);
             p.raw(DebugPopSP);
             p.raw(DebugPushSP);
         },
         3, "SP should be 0. But it is 4"},
        {"second of two checks differs", 0,
         [](Program& p) {
             p.raw(LoadInt4, 1);
             p.raw(DebugPushSP);
             p.raw(pop, 4);
             p.raw(DebugPushSP);
             p.raw(DebugPopSP);
             p.raw(DebugPopSP);
         },
         6, "SP should be 4. But it is 0"},
        {"index scaling with no room for its constant", DefaultDataBase - 4,
         [](Program& p) {
             p.raw(Load4Mem, 16);
             p.raw(LoadInt4, 4);
             p.raw(Int4Mul);
             p.raw(Int4Add);
         },
         2, "Stack overflow"},
        {"index scaling with nothing below", 0,
         [](Program& p) {
             p.raw(Load4Mem, 16);
             p.raw(LoadInt4, 4);
             p.raw(Int4Mul);
             p.raw(Int4Add);
         },
         4, "Runtime error: stack underflow at SP 4"},
        {"variable added with nothing below", 0,
         [](Program& p) {
             p.raw(Load4Mem, 16);
             p.raw(Int4Add);
         },
         2, "Runtime error: stack underflow at SP 4"},
        {"loop test with no room for its constant", DefaultDataBase - 4,
         [](Program& p) {
             p.raw(Load4Mem, 16);
             p.raw(LoadInt4, 0);
             p.raw(Int4Equal);
             p.raw(fjp, 0);
         },
         2, "Stack overflow"},
        {"frame word outside the memory in a test", 0,
         [](Program& p) {
             p.raw(Load4Stack, MemorySize);
             p.raw(LoadInt4, 2);
             p.raw(Int4Less);
             p.raw(fjp, 0);
         },
         1, "Runtime error: memory access outside the machine at 4227136 (4 bytes)"},
        {"frame word outside the memory in a difference", 0,
         [](Program& p) {
             p.raw(Load4Stack, -4);
             p.raw(LoadInt4, 1);
             p.raw(Int4Sub);
         },
         1, "Runtime error: memory access outside the machine at -4 (4 bytes)"},
        {"array element through nil", 0,
         [](Program& p) {
             p.raw(LoadInt4, 0);
             p.raw(Load4Mem, 16);
             p.raw(LoadInt4, 4);
             p.raw(Int4Mul);
             p.raw(Int4Add);
             p.raw(Ind4);
         },
         6, "Runtime error: nil dereference at 0"},
        {"product added with too little below", 8,
         [](Program& p) {
             p.raw(Int4Mul);
             p.raw(Int4Add);
         },
         2, "Runtime error: stack underflow at SP 4"},
        {"store, then a check that differs", 0,
         [](Program& p) {
             p.raw(DebugPushSP);
             p.raw(LoadInt4, 7);
             p.raw(LoadInt4, 16);
             p.raw(LoadInt4, 1);
             p.raw(Sto4);
             p.raw(DebugPopSP);
         },
         6, "SP should be 0. But it is 4"},
        {"store through nil before a check", 0,
         [](Program& p) {
             p.raw(DebugPushSP);
             p.raw(LoadInt4, 0);
             p.raw(LoadInt4, 1);
             p.raw(Sto4);
             p.raw(DebugPopSP);
         },
         4, "Runtime error: nil dereference at 0"},
        {"pointer load with no room", DefaultDataBase,
         [](Program& p) {
             p.raw(LoadInt4, 16);
             p.raw(Ind4);
         },
         1, "Stack overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineLog log(false);
        Program p;
        c.build(p);
        p.raw(stp);
        VirtualPC& m = p.makeMachine();
        ASSERT_EQ(m.getDataBase(), DefaultDataBase);
        m.setSP(c.startSP);
        EXPECT_FALSE(m.run(100));
        EXPECT_EQ(m.getIP(), c.ip);
        EXPECT_EQ(toUtf8(m.getLastError()).rfind(c.error, 0), 0u) << toUtf8(m.getLastError());
    }
}

TEST(DecodedCodeTest, JumpsIntoAndOutOfSequences)
{
    MachineLog log(false);
    Program p;
    p.raw(LoadInt4, 1);   // 0
    p.raw(LoadInt4, 5);   // 1
    p.raw(ujp, 4);        // 2: into the middle of the scaling below
    p.raw(Load4Mem, 16);  // 3
    p.raw(LoadInt4, 4);   // 4
    p.raw(Int4Mul);       // 5: 5 x 4
    p.raw(Int4Add);       // 6: 1 + 20
    p.raw(Load4Mem, 16);  // 7: [16] is 0
    p.raw(LoadInt4, 1);   // 8
    p.raw(Int4Equal);     // 9
    p.raw(fjp, 12);       // 10: 0 = 1 is false: jump
    p.raw(LoadInt4, 111); // 11
    p.raw(Load4Stack, 0); // 12: the 21 at MP 0
    p.raw(LoadInt4, 30);  // 13
    p.raw(Int4Sub);       // 14: 21 - 30
    p.raw(Load4Stack, 4); // 15
    p.raw(LoadInt4, -9);  // 16
    p.raw(Int4Equal);     // 17
    p.raw(fjp, 20);       // 18: -9 = -9: on
    p.raw(LoadInt4, 5);   // 19
    p.raw(stp);           // 20
    VirtualPC& m = p.makeMachine();
    EXPECT_FALSE(m.run(100));
    EXPECT_EQ(m.getIP(), 21);
    EXPECT_EQ(m.getSP(), 12);
    EXPECT_EQ(m.readInt(0), 21);
    EXPECT_EQ(m.readInt(4), -9);
    EXPECT_EQ(p.topInt(), 5);
}

// A native that runs the machine again on code it appends (as a console
// command run from a script would): the outer run goes on behind the call.
TEST(DecodedCodeTest, ANativeMayRunTheMachineOnLongerCode)
{
    MachineLog log(false);
    Program p;
    const int32_t nested = p.table->addFunction(CQelString(u"nested"), [&p](VirtualPC* m, uint8_t*, uint8_t*) {
        const VirtualPC::SRunState state = m->saveRunState();
        const int32_t ip = m->getIP();
        const int32_t start = p.unit.getInstructionCount();
        for (int i = 0; i < 100; ++i) {
            p.raw(LoadInt4, i);
            p.raw(pop, 4);
        }
        p.raw(LoadInt4, 5);
        p.raw(Store4Mem, 40);
        p.raw(stp);
        const std::vector<SInstruction>& records = p.unit.getInstructions();
        std::copy(records.begin() + start, records.end(), m->getCode() + start);
        m->setIP(start);
        EXPECT_FALSE(m->run(1000));
        m->restoreRunState(state);
        m->setIP(ip);
        return true;
    });
    p.gen.emitMst(0);
    p.gen.emitForeigncall(nested, 0, 0);
    p.raw(LoadInt4, 7);
    p.raw(Store4Mem, 44);
    p.raw(stp);
    VirtualPC& m = p.makeMachine();
    EXPECT_FALSE(m.run(100));
    EXPECT_TRUE(m.getLastError().isEmpty());
    EXPECT_EQ(m.getIP(), 5);
    EXPECT_EQ(m.readInt(40), 5);
    EXPECT_EQ(m.readInt(44), 7);
}

TEST(DecodedCodeTest, CodeChangedBetweenRunsRunsAsChanged)
{
    MachineLog log(false);
    Program p;
    p.raw(LoadInt4, 7);  // 0
    p.raw(Load4Mem, 16); // 1
    p.raw(LoadInt4, 3);  // 2
    p.raw(Int4Mul);      // 3
    p.raw(Int4Add);      // 4
    p.raw(stp);          // 5
    VirtualPC& m = p.makeMachine();
    const auto rerun = [&] {
        m.setIP(0);
        m.setSP(0);
        EXPECT_FALSE(m.run(100));
        return p.topInt();
    };
    EXPECT_EQ(rerun(), 7);
    m.writeInt(16, 2);
    EXPECT_EQ(rerun(), 13);
    SInstruction* code = m.getCode();
    code[2].a = 10; // a new constant
    EXPECT_EQ(rerun(), 27);
    code[3] = SInstruction(Int4Add, 0); // no longer a scaling
    EXPECT_EQ(rerun(), 19);
    // A stop in the middle, then a longer code.
    code[2] = SInstruction(stp, 0);
    EXPECT_EQ(rerun(), 2);
    code[2] = SInstruction(LoadInt4, 1);
    p.raw(LoadInt4, 100); // 6
    p.raw(Int4Add);       // 7
    p.raw(stp);           // 8
    code[5] = SInstruction(ujp, 6);
    p.unit.setCodeLength(9);
    std::copy(p.unit.getInstructions().begin() + 6, p.unit.getInstructions().end(), code + 6);
    EXPECT_EQ(rerun(), 110); // 7 + 2 + 1, then + 100
}

} // namespace
