/*
 * Feeds the virtual machine programs with bad addresses, jumps, sizes, type indexes and class
 * tables, and checks how the run ends. The main test runs a table of such programs and expects
 * false from run, one error line in the log and the same text from getLastError. Further tests
 * cover the host-side services, which report bad arguments through return values, the shared code
 * array, and the moment at which an IP outside the code becomes an error.
 */
#include <gtest/gtest.h>

#include <functional>

#include "PascalTestSupport.h"
#include "core/Random.h"
#include "text/TextConvert.h"

using namespace pascaltest;

namespace {

struct SafetyCase {
    const char* name;
    std::function<void(Program&)> build;
    const char* message; // the start of the one error line
};

// No call returns, so the frames pile up. With a 12-byte header per call a 131072-byte stack holds
// fewer than 11,000 of them, at three instructions each, so the stack fills long before the test's
// budget of one million runs out.
void recurse(Program& p)
{
    // procedure f; begin f end; begin f end.
    int32_t jump = p.gen.emitUjp();
    int32_t entry = p.gen.getPosition();
    p.gen.emitSsp(0, 0);
    p.gen.emitMst(0);
    p.gen.patch(p.gen.emitCup(0), entry);
    p.gen.emitRtp();
    p.gen.patchToHere(jump);
    p.gen.emitSsp(0, 0);
    p.gen.emitMst(0);
    p.gen.patch(p.gen.emitCup(0), entry);
    p.gen.emitStp();
}

TEST(SafetyTest, ViolationsEndTheRunWithOneErrorLine)
{
    const SafetyCase cases[] = {
        {"store past the memory",
         [](Program& p) {
             // A four-byte access fits up to 4227136 - 4 = 4227132, so this address is the first
             // one that reaches over the end, by one byte.
             p.gen.emitLoadInt4(4227136 - 3);
             p.gen.emitLoadInt4(7);
             p.gen.emitSto4();
         },
         "Runtime error: memory access outside the machine at 4227133 (4 bytes)"},
        {"store at a fixed address past the memory",
         [](Program& p) {
             p.gen.emitLoadInt4(1);
             p.gen.emitStore4Mem(-4);
         },
         "Runtime error: memory access outside"},
        {"load relative to a frame far outside",
         [](Program& p) { p.gen.emitLoad8Stack(0x7FFFFFF0); }, "Runtime error: memory access outside"},
        {"copy with a negative size",
         [](Program& p) {
             p.gen.emitLoadInt4(100);
             p.gen.emitLoadInt4(200);
             p.gen.emitMemCpy(-1);
         },
         "Runtime error: copy of a negative size"},
        {"copy reaching past the memory",
         [](Program& p) {
             p.gen.emitLoadInt4(100);
             // The range starts inside the memory but 4227000 + 1000 ends 864 bytes past it, so
             // checking the start address alone would not catch it.
             p.gen.emitLoadInt4(4227000);
             p.gen.emitMemCpy(1000);
         },
         "Runtime error: memory access outside"},
        {"ptrToStack of a huge block",
         [](Program& p) {
             p.gen.emitLoadInt4(200);
             p.gen.emitPtrToStack(0x40000000);
         },
         "Runtime error: memory access outside"},
        {"jump past the code", [](Program& p) { p.raw(vpc::ujp, 1000); }, "Runtime error: jump target 1000"},
        {"jump to a negative index", [](Program& p) {
             p.gen.emitLoadNull();
             p.raw(vpc::fjp, -1);
         }, "Runtime error: jump target"},
        {"running off the end of the code", [](Program& p) { p.gen.emitLoadNull(); },
         "Runtime error: instruction 1 outside the code"},
        {"return to a forged index",
         [](Program& p) {
             int32_t jump = p.gen.emitUjp();
             int32_t entry = p.gen.getPosition();
             // The return word is the last word of the 12-byte header, just below MP. Overwriting
             // it makes rtp jump to 99999, so a return address needs the same range check as a
             // jump operand.
             p.gen.emitLoadInt4(99999);
             p.gen.emitStore4Stack(-4); // the frame's return word
             p.gen.emitRtp();
             p.gen.patchToHere(jump);
             p.gen.emitSsp(0, 0);
             p.gen.emitMst(0);
             p.gen.patch(p.gen.emitCup(0), entry);
             p.gen.emitStp();
         },
         "Runtime error: jump target 99999"},
        {"methodcup through a forged class table",
         [](Program& p) {
             int32_t table = p.gen.allocData(nullptr, 8);
             uint8_t word[4];
             qel_le::put(word, 5000);
             p.gen.writeData(table + 4, word, 4);
             p.gen.emitSsp(8, 0);
             p.gen.emitLoadInt4(table);
             p.gen.emitStore4Mem(16);
             p.gen.emitLoadInt4(16);
             p.gen.emitMstmethod(0);
             p.gen.emitMethodcup(0, 4);
         },
         "Runtime error: jump target 5000"},
        {"division by zero",
         [](Program& p) {
             p.gen.emitLoadInt4(1);
             p.gen.emitLoadInt4(0);
             p.gen.emitInt4Div();
         },
         "Runtime error: division by zero"},
        {"modulo by zero",
         [](Program& p) {
             p.gen.emitLoadInt4(1);
             p.gen.emitLoadInt4(0);
             p.gen.emitInt4Mod();
         },
         "Runtime error: division by zero"},
        {"recursion until the stack is full", recurse, "Stack overflow"},
        {"pushes beyond the stack",
         [](Program& p) {
             p.gen.emitSsp(131072 - 4, 0);
             p.gen.emitLoadInt4(1);
             p.gen.emitLoadInt4(2);
         },
         "Stack overflow"},
        {"popping below the stack",
         [](Program& p) { p.gen.emitInt4Add(); }, "Runtime error: stack underflow"},
        {"nil dereference", [](Program& p) {
             p.gen.emitLoadNull();
             p.gen.emitInd4();
         },
         "Runtime error: nil dereference at 0"},
        {"store through nil", [](Program& p) {
             // Address 8 counts as nil too, not just 0, so an access to a field at a small offset
             // from a nil pointer is reported.
             p.gen.emitLoadInt4(8);
             p.gen.emitLoadInt4(1);
             p.gen.emitSto1();
         },
         "Runtime error: nil dereference at 8"},
        {"randomi(0) gives 0, used as a divisor",
         [](Program& p) {
             p.gen.emitLoadInt4(10);
             p.gen.emitLoadInt4(0);
             p.gen.emitInterncall(13);
             p.gen.emitInt4Div();
         },
         "Runtime error: division by zero"},
        {"a frame type index beyond the GC information",
         [](Program& p) { p.gen.emitSsp(0, 5); }, "Runtime error: unknown type index 5"},
        {"a block type index beyond the GC information",
         [](Program& p) {
             p.gen.emitLoadInt4(16);
             p.gen.emitReserveMemP(1000);
         },
         "Runtime error: unknown type index 1000"},
        {"a negative allocation",
         [](Program& p) {
             p.gen.emitLoadInt4(-16);
             p.gen.emitReserveMemP(0);
         },
         "Runtime error: allocation of a negative size"},
        {"a string reference outside the memory",
         [](Program& p) {
             // This address is inside the memory, but just 6 bytes follow, fewer than the 12 a
             // string header takes.
             p.gen.emitLoadInt4(4227130);
             p.gen.emitPrintStr();
         },
         "Runtime error: invalid string reference"},
        {"a string whose length reaches past the memory",
         [](Program& p) {
             uint8_t record[12];
             qel_le::put(record, int32_t(1));
             // The data begin at 131072, so adding this length to the record's address exceeds the
             // int32_t range. A bounds check that added them in 32 bits could wrap to a negative
             // end and pass. Comparing the record with itself shows that the reference is checked
             // before equality is answered.
             qel_le::put(record + 4, int32_t(0x7FFFFFF0));
             qel_le::put(record + 8, int32_t(0x7FFFFFF0));
             int32_t s = p.gen.allocData(record, 12);
             p.gen.emitLoadInt4(s);
             p.gen.emitLoadInt4(s);
             p.gen.emitStrEqual();
         },
         "Runtime error: invalid string reference"},
        {"a foreign number the machine has not bound",
         [](Program& p) {
             p.gen.emitMst(0);
             p.raw(vpc::foreigncall, 3);
         },
         "Runtime error: foreign function 3 is not bound"},
        {"a circular class chain",
         [](Program& p) {
             // Cell 16 holds 20 and cell 20 holds 16, so the walk through parent links goes 20,
             // 16, 20 and so on without meeting 999. It happens inside one instruction, where the
             // run budget cannot stop it, so the machine needs its own limit.
             p.gen.emitLoadInt4(20);
             p.gen.emitStore4Mem(16);
             p.gen.emitLoadInt4(16);
             p.gen.emitStore4Mem(20);
             p.gen.emitLoadInt4(16);
             p.gen.emitLoadInt4(999);
             p.gen.emitIsOperator();
         },
         "Runtime error: class table chain does not end"},
    };
    for (const SafetyCase& c : cases) {
        SCOPED_TRACE(c.name);
        MachineLog log(false);
        Program p;
        c.build(p);
        VirtualPC& m = p.makeMachine();
        EXPECT_FALSE(m.run(1000000));
        EXPECT_EQ(log.errorLines(), 1);
        EXPECT_EQ(log.countStartingWith(c.message), 1);
        EXPECT_EQ(toUtf8(m.getLastError()).rfind(c.message, 0), 0u);
    }
}

TEST(SafetyTest, AForgedCapacityNeverExtendsAStringPastTheMemory)
{
    MachineLog log(false);
    Program p;
    // 12 header bytes and 1 character end exactly at 4227136. The capacity written below claims
    // plenty of room, so an append that relied on it would write xyz in place, past the memory.
    // The result has to be a new record of length 1 + 3 = 4, with the old length left at 1.
    const int32_t end = 4227136 - 13; // a record with one character at the very end
    p.gen.emitSsp(32, 0);
    p.gen.emitLoadInt4(1);
    p.gen.emitStore4Mem(end);
    p.gen.emitLoadInt4(1);
    p.gen.emitStore4Mem(end + 4);
    p.gen.emitLoadInt4(0x7FFFFFF0);
    p.gen.emitStore4Mem(end + 8);
    p.gen.emitLoadInt4(end);
    p.gen.emitLoadInt4(p.gen.addStringConstant(CQelString(u"xyz")));
    p.gen.emitStrAdd();
    p.gen.emitStp();
    VirtualPC& m = p.makeMachine();
    EXPECT_FALSE(m.run(100));
    int32_t s = m.readInt(32);
    EXPECT_NE(s, end);
    EXPECT_EQ(m.readInt(s + 4), 4);
    EXPECT_EQ(m.readInt(end + 4), 1);
}

TEST(SafetyTest, RandomiOfZeroOrLessIsZero)
{
    MachineLog log(false);
    Program p;
    p.gen.emitLoadInt4(0);
    p.gen.emitInterncall(13);
    p.gen.emitLoadInt4(-5);
    p.gen.emitInterncall(13);
    p.gen.emitStp();
    VirtualPC& m = p.makeMachine();
    qelSrand(7);
    EXPECT_FALSE(m.run(10));
    EXPECT_EQ(m.readInt(0), 0);
    EXPECT_EQ(m.readInt(4), 0);
}

TEST(SafetyTest, ServicesRefuseAddressesOutsideTheMemory)
{
    MachineLog log(false);
    Program p;
    p.gen.emitStp();
    VirtualPC& m = p.makeMachine();
    EXPECT_EQ(m.readInt(-4), 0);
    EXPECT_EQ(m.readInt(4227133), 0);
    // Writing reports failure as -1 and success as 0; this pair of addresses straddles the last
    // place where four bytes fit.
    EXPECT_EQ(m.writeInt(4227133, 1), -1);
    EXPECT_EQ(m.writeInt(4227132, 1), 0);
    EXPECT_EQ(m.readString(-100), "");
    // Both refused allocations, a negative size and an unknown type index, return 0, which is nil
    // to a program.
    EXPECT_EQ(m.allocate(-1, 0), 0);
    EXPECT_EQ(m.allocate(8, 77), 0);
    m.clearReferences(4227130, 0, 100); // nothing for type 0
}

TEST(SafetyTest, TheCodeArrayIsFreedOnceByItsUnit)
{
    MachineLog log(false);
    // Held by pointer so the unit can be destroyed at a chosen moment, after both machines. The
    // machines borrow its code array, so dropping the first must leave the array usable for the
    // second.
    auto unit = std::make_unique<VirtualProgram>();
    qel_refptr<ForeignFuncDescTable> table(new ForeignFuncDescTable);
    unit->appendInstruction(SInstruction(vpc::stp, 0));
    qel_refptr<VirtualPC> first(new VirtualPC(unit.get(), table.get()));
    SInstruction* code = first->getCode();
    qel_refptr<VirtualPC> second(new VirtualPC(unit.get(), table.get()));
    EXPECT_EQ(second->getCode(), code); // the same array, not a second copy
    EXPECT_FALSE(first->run(1));
    first = nullptr;
    EXPECT_FALSE(second->run(1));
    second = nullptr;
    unit.reset(); // the one release; ASan reports a second one
}

// IP outside the code is an error only when the next instruction is due: a
// run whose budget ends first returns true with IP where it is, whether IP
// got there by running off the end, by a native's jump or from outside.
TEST(SafetyTest, IPOutsideTheCodeFailsOnlyWhenAnInstructionIsDue)
{
    struct Case {
        const char* name;
        int32_t startIP;
        int32_t budget;    // of the first run
        int32_t stoppedIP; // IP after it
    };
    const Case cases[] = {
        {"off the end with the budget used up on the last instruction", 0, 2, 2},
        {"a native's jump with the budget used up on the call", 2, 2, 5000},
        {"set from outside, no budget", -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineLog log(false);
        Program p;
        // jumpTo accepts a target outside the code; the test relies on this to get IP to 5000
        // without an error at the call.
        p.table->addFunction(CQelString(u"leap"), [](VirtualPC* m, uint8_t*, uint8_t*) {
            m->jumpTo(5000);
            return true;
        });
        p.gen.emitLoadNull(); // 0
        p.gen.emitLoadNull(); // 1, the last instruction when the call is cut off below
        const int32_t call = p.gen.getPosition();
        p.gen.emitMst(0); // 2
        p.gen.emitForeigncall(0, 0, 0); // 3
        VirtualPC& m = p.makeMachine();
        // Of the three cases this picks the one that runs off the end. The length is cut to 2
        // after the machine is built, so the machine must honour the unit's current length.
        if (c.stoppedIP == 2)
            p.unit.setCodeLength(call); // the code ends behind the two loads
        m.setIP(c.startIP);
        EXPECT_TRUE(m.run(c.budget));
        EXPECT_EQ(m.getIP(), c.stoppedIP);
        EXPECT_TRUE(m.getLastError().isEmpty());
        // One more instruction is due now, so the same IP that passed before turns into an error.
        EXPECT_FALSE(m.run(1));
        EXPECT_EQ(toUtf8(m.getLastError()),
                  "Runtime error: instruction " + std::to_string(c.stoppedIP) + " outside the code");
    }
}

} // namespace
