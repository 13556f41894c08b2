/*
 * Runs small hand-assembled programs on the virtual machine and checks the stack, memory, log and
 * output they leave behind. Instructions are emitted into a Program, makeMachine turns it into a
 * VirtualPC, and run executes until a stop or until its instruction budget is spent. A table of
 * cases covers mostly single opcodes, and separate tests cover memory layout, budgets, calls,
 * random numbers and output. The code is emitted before makeMachine, and the MachineLog is created
 * first so that it sees the messages from construction too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "PascalTestSupport.h"
#include "core/Random.h"

using namespace pascaltest;

namespace {

struct MachineCase {
    const char* name;
    std::function<void(Program&)> build;
    std::vector<const char16_t*> input;
    bool runResult; // what run(1000) returns
    std::function<void(Program&, MachineLog&)> check;
};

// Leaves the string constant's address on the stack.
void loadString(Program& p, const char16_t* text) { p.gen.emitLoadInt4(p.gen.addStringConstant(CQelString(text))); }

// Pushes a, then b, so the comparison reads as a op b. A null a pushes nil in place of a constant,
// which lets a case compare nil with an empty string. The lambda captures the pointers and not the
// text, so the arguments must outlive it, as literals do.
std::function<void(Program&)> compareStrings(const char16_t* a, const char16_t* b, int opcode)
{
    return [=](Program& p) {
        if (a)
            loadString(p, a);
        else
            p.gen.emitLoadNull();
        loadString(p, b);
        p.raw(opcode);
        p.gen.emitStp();
    };
}

// The default SP of 4 means that one four-byte value is left on a stack that started empty. A
// wrong SP reveals an opcode that popped or pushed too much or too little even when the value is
// right.
std::function<void(Program&, MachineLog&)> topIs(int32_t value, int32_t sp = 4)
{
    return [=](Program& p, MachineLog&) {
        EXPECT_EQ(p.topInt(), value);
        EXPECT_EQ(p.machine->getSP(), sp);
    };
}

std::function<void(Program&)> readLine(int opcode)
{
    return [=](Program& p) {
        p.raw(opcode);
        p.gen.emitStp();
    };
}

// Stores the counter at address 16 and pushes that address, not the value, with the limit on top.
// While the loop goes on both operands stay on the stack, so 111 ends at SP 4 + 4 + 4 = 12. On
// leaving, the check pops them and jumps to the patched position, so 222 ends at SP 4.
std::function<void(Program&)> forCheck(int32_t counter, int32_t limit)
{
    return [=](Program& p) {
        p.gen.emitLoadInt4(counter);
        p.gen.emitStore4Mem(16);
        p.gen.emitLoadInt4(16);
        p.gen.emitLoadInt4(limit);
        int32_t check = p.gen.emitCheckFor4();
        p.gen.emitLoadInt4(111); // still in the loop
        p.gen.emitStp();
        p.gen.patchToHere(check);
        p.gen.emitLoadInt4(222); // left the loop
        p.gen.emitStp();
    };
}

// Class tables: grandparent G, parent P of G, T of P, unrelated U; an object
// of class T at address 16.
std::function<void(Program&)> isOperator(bool againstGrandparent, bool nilObject = false)
{
    return [=](Program& p) {
        int32_t g = p.gen.allocData(nullptr, 8);
        int32_t parent = p.gen.allocData(nullptr, 8);
        int32_t t = p.gen.allocData(nullptr, 8);
        int32_t u = p.gen.allocData(nullptr, 8);
        // Word 0 of a class table holds the address of the parent's table. The chain built here is
        // t to parent to g, while u is linked to nothing.
        uint8_t word[4];
        qel_le::put(word, g);
        p.gen.writeData(parent, word, 4);
        qel_le::put(word, parent);
        p.gen.writeData(t, word, 4);
        p.gen.emitLoadInt4(t);
        p.gen.emitStore4Mem(16);
        // The nil case still asks about g, a class that the object at 16 would match, so the 0 it
        // expects comes from the nil operand.
        p.gen.emitLoadInt4(nilObject ? 0 : 16);
        p.gen.emitLoadInt4(againstGrandparent ? g : u);
        p.gen.emitIsOperator();
        p.gen.emitStp();
    };
}

TEST(MachineTest, HandAssembledCases)
{
    const MachineCase cases[] = {
        {"ConInt4ToInt1 keeps the low byte",
         [](Program& p) {
             p.gen.emitLoadInt4(321);
             p.gen.emitConInt4ToInt1();
             p.gen.emitStp();
         },
         {}, false,
         [](Program& p, MachineLog&) {
             // 321 is 0x141, so 0x41 remains. The value now takes one byte on the stack, hence SP
             // 1 and a read of memory byte 0 instead of topInt.
             EXPECT_EQ(p.machine->getSP(), 1);
             EXPECT_EQ(p.machine->getMemory()[0], 0x41);
         }},
        {"Load2Mem sign-extends",
         [](Program& p) {
             const uint8_t ff[2] = {0xFF, 0xFF};
             p.gen.emitLoad2Mem(p.gen.allocData(ff, 2));
             p.gen.emitStp();
         },
         {}, false, topIs(-1)},
        {"Load1Mem zero-extends",
         [](Program& p) {
             const uint8_t ff[1] = {0xFF};
             p.gen.emitLoad1Mem(p.gen.allocData(ff, 1));
             p.gen.emitStp();
         },
         {}, false, topIs(255)},
        {"Int4Shl by 33 shifts by 1",
         [](Program& p) {
             p.gen.emitLoadInt4(3);
             // The count is taken modulo 32: 33 becomes 1 and 3 shifted left by 1 is 6. In C++ a
             // shift of a 32-bit value by 33 is undefined, so the machine has to reduce the count
             // first.
             p.gen.emitLoadInt4(33);
             p.gen.emitInt4Shl();
             p.gen.emitStp();
         },
         {}, false, topIs(6)},
        {"Int4Shr is arithmetic",
         [](Program& p) {
             p.gen.emitLoadInt4(-8);
             p.gen.emitLoadInt4(1);
             p.gen.emitInt4Shr();
             p.gen.emitStp();
         },
         {}, false, topIs(-4)},
        {"Int4Xor pops both and pushes the exclusive or",
         [](Program& p) {
             p.gen.emitLoadInt4(0b1100);
             p.gen.emitLoadInt4(0b1010);
             p.gen.emitInt4Xor();
             p.gen.emitStp();
         },
         {}, false, topIs(0b0110)},
        {"Int4Add wraps",
         [](Program& p) {
             p.gen.emitLoadInt4(std::numeric_limits<int32_t>::max());
             p.gen.emitLoadInt4(1);
             p.gen.emitInt4Add();
             p.gen.emitStp();
         },
         {}, false, topIs(std::numeric_limits<int32_t>::min())},
        {"Int4Neg of the minimum wraps",
         [](Program& p) {
             p.gen.emitLoadInt4(std::numeric_limits<int32_t>::min());
             p.gen.emitInt4Neg();
             p.gen.emitStp();
         },
         {}, false, topIs(std::numeric_limits<int32_t>::min())},
        {"minimum div -1",
         [](Program& p) {
             // The true quotient, 2147483648, does not fit in int32_t. In C++ this division is
             // undefined and on x86 it traps, so the machine must handle it apart; the expected
             // result is the wrapped minimum, and the matching mod gives 0.
             p.gen.emitLoadInt4(std::numeric_limits<int32_t>::min());
             p.gen.emitLoadInt4(-1);
             p.gen.emitInt4Div();
             p.gen.emitStp();
         },
         {}, false, topIs(std::numeric_limits<int32_t>::min())},
        {"minimum mod -1",
         [](Program& p) {
             p.gen.emitLoadInt4(std::numeric_limits<int32_t>::min());
             p.gen.emitLoadInt4(-1);
             p.gen.emitInt4Mod();
             p.gen.emitStp();
         },
         {}, false, topIs(0)},
        {"mod keeps the sign of a",
         [](Program& p) {
             p.gen.emitLoadInt4(-7);
             p.gen.emitLoadInt4(2);
             p.gen.emitInt4Mod();
             p.gen.emitStp();
         },
         {}, false, topIs(-1)},
        {"StrLess ab < abc", compareStrings(u"ab", u"abc", vpc::StrLess), {}, false, topIs(1)},
        {"StrLess abc < ab", compareStrings(u"abc", u"ab", vpc::StrLess), {}, false, topIs(0)},
        {"StrLess b < abc", compareStrings(u"b", u"abc", vpc::StrLess), {}, false, topIs(0)},
        {"StrEqual of 0 and the empty constant", compareStrings(nullptr, u"", vpc::StrEqual), {}, false, topIs(1)},
        {"StrGreater compares bytes unsigned", compareStrings(u"\u00e9", u"z", vpc::StrGreater), {}, false, topIs(1)},
        {"checkFor4 5 <= 5 stays in the loop", forCheck(5, 5), {}, false, topIs(111, 12)},
        {"checkFor4 6 > 5 pops both and jumps", forCheck(6, 5), {}, false, topIs(222, 4)},
        {"IsOperator against the grandparent", isOperator(true), {}, false, topIs(1)},
        {"IsOperator against an unrelated class", isOperator(false), {}, false, topIs(0)},
        {"IsOperator of nil", isOperator(true, true), {}, false, topIs(0)},
        {"readBool of 7", readLine(vpc::readBool), {u"7"}, false, topIs(-1)},
        {"readBool of 0", readLine(vpc::readBool), {u"0"}, false, topIs(0)},
        {"readBool of abc", readLine(vpc::readBool), {u"abc"}, false, topIs(0)},
        {"readInt4 with leading blanks", readLine(vpc::readInt4), {u"  42"}, false, topIs(42)},
        {"readInt4 stops at the first non-digit", readLine(vpc::readInt4), {u"4x"}, false, topIs(4)},
        {"readInt4 of an empty line", readLine(vpc::readInt4), {u""}, false, topIs(0)},
        {"readReal8 without the locale", readLine(vpc::readReal8), {u"2.5"}, false,
         [](Program& p, MachineLog&) { EXPECT_EQ(p.topReal(), 2.5); }},
        {"readString makes a record whose capacity is its length", readLine(vpc::readString), {u"hey"}, false,
         [](Program& p, MachineLog&) {
             int32_t s = p.topInt();
             // The record is three words and then the characters. Word 0 is 1, the length sits at
             // offset 4 and the capacity at offset 8, so the block needs 12 + 3 = 15 bytes with no
             // spare room.
             EXPECT_EQ(p.machine->readString(s), "hey");
             EXPECT_EQ(p.machine->readInt(s), 1);
             EXPECT_EQ(p.machine->readInt(s + 8), 3);
             EXPECT_EQ(p.machine->blockSize(s), 15);
         }},
        {"interncall absf of -2.5 is 0",
         [](Program& p) {
             p.gen.emitLoadReal8(-2.5);
             p.gen.emitInterncall(10);
             p.gen.emitStp();
         },
         {}, false, [](Program& p, MachineLog&) { EXPECT_EQ(p.topReal(), 0.0); }},
        {"interncall clampi(15, 0, 10)",
         [](Program& p) {
             p.gen.emitLoadInt4(15);
             p.gen.emitLoadInt4(0);
             p.gen.emitLoadInt4(10);
             p.gen.emitInterncall(18);
             p.gen.emitStp();
         },
         {}, false, topIs(10)},
        {"interncall round halves to even",
         [](Program& p) {
             // 2.5 goes to 2 and -3.5 to -4, which add up to -2. Rounding halves away from zero
             // would give 3 - 4 = -1, so the sum tells the two rules apart.
             p.gen.emitLoadReal8(2.5);
             p.gen.emitInterncall(22);
             p.gen.emitLoadReal8(-3.5);
             p.gen.emitInterncall(22);
             p.gen.emitReal8Add();
             p.gen.emitStp();
         },
         {}, false, [](Program& p, MachineLog&) { EXPECT_EQ(p.topReal(), 2.0 - 4.0); }},
        {"interncall power and frac",
         [](Program& p) {
             p.gen.emitLoadReal8(2.0);
             p.gen.emitLoadReal8(10.0);
             p.gen.emitInterncall(29);
             p.gen.emitLoadReal8(-1.25);
             p.gen.emitInterncall(21);
             p.gen.emitReal8Add();
             p.gen.emitStp();
         },
         {}, false, [](Program& p, MachineLog&) { EXPECT_EQ(p.topReal(), 1024.0 - 0.25); }},
        {"Assert of 0 at index 9",
         [](Program& p) {
             // Four load and pop pairs fill indexes 0 to 7 and leave the stack empty, so the load
             // of 0 is at 8 and the assert at 9. IP has already moved on when the assert fails,
             // which is why both the message and getIP give 10. An IP of 11 would mean that the
             // stp behind it still ran.
             for (int i = 0; i < 4; ++i) {
                 p.gen.emitLoadInt4(1);
                 p.gen.emitPop(4);
             }
             p.gen.emitLoadInt4(0);
             p.gen.emitAssert(0);
             p.gen.emitStp();
         },
         {}, false,
         [](Program& p, MachineLog& log) {
             EXPECT_EQ(log.countStartingWith("assert(10)"), 1);
             EXPECT_EQ(p.machine->getIP(), 10);
         }},
        {"an unknown opcode is reported and skipped",
         [](Program& p) {
             p.raw(0);
             p.gen.emitLoadInt4(5);
             p.gen.emitStp();
         },
         {}, false,
         [](Program& p, MachineLog& log) {
             EXPECT_EQ(log.countStartingWith("Unbekanntes Kommando: 0"), 1);
             EXPECT_EQ(p.topInt(), 5);
         }},
        {"DebugPopSP with a different SP stops",
         [](Program& p) {
             // SP is 0 when it is recorded and 4 after the load, so the pop at index 2 fails. Its
             // message carries 3, the index of the following instruction.
             p.gen.emitDebugPushSP();
             p.gen.emitLoadInt4(1);
             p.gen.emitDebugPopSP();
             p.gen.emitStp();
         },
         {}, false,
         [](Program&, MachineLog& log) {
             EXPECT_EQ(log.countStartingWith("SP should be 0. But it is 4"), 1);
             EXPECT_EQ(log.countStartingWith("cmDebugPopSP(3)"), 1);
         }},
        {"DebugPopSP on an empty check stack is a failed check",
         [](Program& p) {
             p.gen.emitDebugPopSP();
             p.gen.emitLoadInt4(7);
             p.gen.emitStp();
         },
         {}, false, [](Program& p, MachineLog& log) { EXPECT_EQ(p.machine->getIP(), 1); }},
        {"DebugPopMP on an empty check stack is a failed check",
         [](Program& p) {
             p.gen.emitDebugPopMP();
             p.gen.emitStp();
         },
         {}, false, [](Program& p, MachineLog& log) { EXPECT_EQ(log.countStartingWith("MP check without"), 1); }},
        {"balanced statement brackets pass",
         [](Program& p) {
             p.gen.emitDebugPushSP();
             p.gen.emitLoadInt4(1);
             p.gen.emitPop(4);
             p.gen.emitDebugPopSP();
             p.gen.emitLoadInt4(9);
             p.gen.emitStp();
         },
         {}, false,
         [](Program& p, MachineLog&) {
             EXPECT_EQ(p.topInt(), 9);
             EXPECT_EQ(p.machine->getSPCheckDepth(), 0u);
         }},
        {"sep reports and ends the slice",
         [](Program& p) {
             // Unlike a stop at stp, this case expects run to return true, the same result as a
             // spent budget.
             p.gen.emitSep(0);
             p.gen.emitStp();
         },
         {}, true, [](Program& p, MachineLog& log) { EXPECT_EQ(log.countStartingWith("Stack overflow"), 1); }},
    };

    for (const MachineCase& c : cases) {
        SCOPED_TRACE(c.name);
        MachineLog log;
        Program p;
        c.build(p);
        qel_refptr<ScriptedHook> hook(new ScriptedHook);
        for (const char16_t* line : c.input)
            hook->input.emplace_back(line);
        VirtualPC& m = p.makeMachine(hook.get());
        EXPECT_EQ(m.run(1000), c.runResult);
        c.check(p, log);
    }
}

TEST(MachineTest, ConstructionLaysOutTheMemory)
{
    MachineLog log;
    Program p;
    p.gen.allocData(nullptr, 100);
    p.gen.emitStp();
    VirtualPC& m = p.makeMachine();
    EXPECT_EQ(m.getMemorySize(), 4227136);
    EXPECT_EQ(m.getDataBase(), 131072);
    // The heap begins behind the data: 131072 + 100 bytes of constants + 32384 more = 163556, and
    // takes the rest of the memory, 4063580 bytes.
    EXPECT_EQ(m.getHeap()->getBase(), 131072 + 100 + 32384);
    EXPECT_EQ(m.getHeap()->getRegionSize(), 4227136 - (131072 + 100 + 32384));
    EXPECT_EQ(m.getCodeCapacity(), 1 + 4096);
    EXPECT_EQ(m.getGlobalTypeIndex(), -1);
    EXPECT_EQ(log.countStartingWith("Stacksize: 262144"), 1);
    EXPECT_EQ(log.countStartingWith("ConstStart: 131072"), 1);
    EXPECT_EQ(log.countStartingWith("ConstSize: 100"), 1);
}

TEST(MachineTest, BudgetSlicesAndStops)
{
    MachineLog log;
    Program p;
    // An endless ring of four jumps.
    for (int i = 0; i < 4; ++i)
        p.raw(vpc::ujp, (i + 1) % 4);
    VirtualPC& m = p.makeMachine();
    EXPECT_TRUE(m.run(0));
    EXPECT_EQ(m.getIP(), 0);
    EXPECT_EQ(m.getSP(), 0);
    EXPECT_TRUE(m.run(3));
    EXPECT_EQ(m.getIP(), 3);
    // From index 3 five jumps lead to 0, 1, 2, 3 and 0 again, so this slice resumes where the one
    // before it stopped.
    EXPECT_TRUE(m.run(5));
    EXPECT_EQ(m.getIP(), 0);
}

TEST(MachineTest, StpEndsTheRunAndTheNextRunGoesOnBehindIt)
{
    MachineLog log;
    Program p;
    p.gen.emitStp();
    p.gen.emitLoadInt4(4);
    p.gen.emitStp();
    VirtualPC& m = p.makeMachine();
    EXPECT_FALSE(m.run(10));
    EXPECT_EQ(m.getIP(), 1);
    EXPECT_FALSE(m.run(10));
    EXPECT_EQ(p.topInt(), 4);
}

TEST(MachineTest, CallFrameReturnsItsResultAndClearsReferenceLocals)
{
    MachineLog log;
    Program p;
    // A frame type: 8 bytes of locals, a string reference at 4.
    CTypeInfo* ti = p.unit.getTypeInfo();
    int32_t frameType = ti->addDebugType(new CDebugRecord(8));
    SGCRecord& r = ti->getGCRecord(frameType);
    // One record of 8 bytes with a reference at offset 4. Offsets count from MP, so offset 0 is
    // the parameter x and offset 4 the string local that ssp must clear.
    r.count = 1;
    r.stride = 8;
    r.add(4, -1);

    // function f(x: integer): integer; begin f := x * 2 end
    int32_t jump = p.gen.emitUjp();
    int32_t entry = p.gen.getPosition();
    p.gen.emitSsp(8, frameType);
    p.gen.emitLoad4Stack(4); // the cleared local
    p.gen.emitStore4Mem(100);
    p.gen.emitLoad4Stack(0);
    p.gen.emitLoadInt4(2);
    p.gen.emitInt4Mul();
    p.gen.emitStore4Stack(-16); // the result area below the header
    p.gen.emitRtp();
    p.gen.patchToHere(jump);
    p.gen.emitSsp(0, 0);
    // mst sets aside 4 result bytes and the 12-byte header, and the argument follows at 16. cup is
    // told that 4 argument bytes lie on top, so MP becomes 20 - 4 = 16.
    p.gen.emitMst(4);
    p.gen.emitLoadInt4(21);
    int32_t call = p.gen.emitCup(4);
    p.gen.patch(call, entry);
    p.gen.emitStp();

    VirtualPC& m = p.makeMachine();
    // Garbage where the local will be.
    // (result 0..3, header 4..15, x at MP = 16, the local at 20)
    m.writeInt(20, 0x5555);
    // The 99 gives the later check for 0 its meaning: it would survive if the store never ran, and
    // 0x5555 would arrive if ssp failed to clear the local.
    m.writeInt(100, 99);
    EXPECT_FALSE(m.run(100));
    EXPECT_EQ(m.getSP(), 4);
    EXPECT_EQ(p.topInt(), 42);
    EXPECT_EQ(m.readInt(100), 0); // the string local started as nil
    EXPECT_EQ(m.getMP(), 0);
    EXPECT_EQ(m.getGlobalTypeIndex(), 0);
}

TEST(MachineTest, MethodcupCallsThroughTheClassTable)
{
    MachineLog log;
    Program p;
    int32_t jump = p.gen.emitUjp();
    int32_t method = p.gen.getPosition();
    p.gen.emitSsp(0, 0);
    p.gen.emitLoadInt4(77);
    p.gen.emitStore4Mem(20);
    p.gen.emitRtp();
    p.gen.patchToHere(jump);
    int32_t table = p.gen.allocData(nullptr, 8);
    uint8_t word[4];
    qel_le::put(word, method);
    // methodcup finds its target in three steps: the object's word 0 gives the table, slot 0 lies
    // behind the table's parent word at offset 4, and the value there is the instruction index to
    // call.
    p.gen.writeData(table + 4, word, 4); // slot 0
    p.gen.emitSsp(8, 0);
    p.gen.emitLoadInt4(table);
    p.gen.emitStore4Mem(16); // the object at 16, class table in word 0
    p.gen.emitLoadInt4(16);
    p.gen.emitMstmethod(0);
    p.gen.emitMethodcup(0, 4);
    p.gen.emitStp();
    VirtualPC& m = p.makeMachine();
    EXPECT_FALSE(m.run(100));
    EXPECT_EQ(m.readInt(20), 77);
    EXPECT_EQ(m.getSP(), 8);
}

TEST(MachineTest, RandomNumbersComeFromTheProjectGenerator)
{
    MachineLog log;
    Program p;
    p.gen.emitLoadInt4(1000);
    p.gen.emitInterncall(13);
    p.gen.emitInterncall(12);
    p.gen.emitStp();
    VirtualPC& m = p.makeMachine();
    // Seeding comes right before the run, with the same seed as the reference. The two
    // expectations must keep their order, because each one draws the next number: the integer call
    // first, stored at address 0, then the real one, scaled by 32767.0.
    qelSrand(1234);
    CQelRandom reference(1234);
    EXPECT_FALSE(m.run(10));
    EXPECT_EQ(m.readInt(0), reference.next() % 1000);
    EXPECT_EQ(p.topReal(), reference.next() / 32767.0);
}

TEST(MachineTest, OutputGoesThroughTheHook)
{
    MachineLog log;
    Program p;
    p.gen.emitLoadInt4(-3);
    p.gen.emitPrintInt4();
    p.gen.emitLoadInt4('x');
    p.gen.emitPrintChar4();
    p.gen.emitLoadInt4(p.gen.addStringConstant(CQelString(u"ab")));
    p.gen.emitPrintStr();
    p.gen.emitLoadNull();
    p.gen.emitPrintStr();
    p.gen.emitLoadReal8(0.5);
    p.gen.emitPrintReal8();
    p.gen.emitPrintNewLine();
    p.gen.emitStp();
    qel_refptr<ScriptedHook> hook(new ScriptedHook);
    VirtualPC& m = p.makeMachine(hook.get());
    EXPECT_FALSE(m.run(100));
    EXPECT_EQ(hook->output, CQelString(u"-3xab0.500000\n"));

    // setOutput swaps the hook; null returns to the standard streams.
    qel_refptr<ScriptedHook> second(new ScriptedHook);
    m.setOutput(second.get());
    // One reference belongs to the local pointer and one to the machine; replacing the hook has to
    // give the machine's back.
    EXPECT_EQ(second->getRefCount(), 2);
    m.setOutput(nullptr);
    EXPECT_EQ(second->getRefCount(), 1);
}

} // namespace
