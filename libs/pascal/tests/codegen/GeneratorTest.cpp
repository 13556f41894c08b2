/*
 * Drives the code generator directly, with no source text, and checks the instructions and data it
 * leaves in the unit. The tests emit through p.gen, which appends to the unit that p.assembler
 * also writes to. Jump targets are filled in afterwards, by patch or by the break and exit fixup
 * lists, and instructionAt reads the result back. Positions are instruction indices counted from
 * 0, so the expected numbers depend on the exact order of the emits before them. The loop test
 * goes further and runs its code on a machine.
 */
#include <gtest/gtest.h>

#include "PascalTestSupport.h"

using namespace pascaltest;

namespace {

TEST(GeneratorTest, PositionsCountTheEmits)
{
    Program p;
    EXPECT_EQ(p.gen.getPosition(), 0);
    p.gen.emitLoadInt4(1);
    p.gen.emitLoadNull();
    EXPECT_EQ(p.gen.getPosition(), 2);
    // Kept in a variable because the position moves on with the emits that follow.
    int32_t before = p.gen.getPosition();
    // An emit that returns a position gives that of its own instruction, not of the next one:
    // after two loads fjp is 2, the loop check 3 and cup 4, which makes the code length 5.
    EXPECT_EQ(p.gen.emitFjp(), before);
    EXPECT_EQ(p.gen.emitCheckDFor2(), before + 1);
    EXPECT_EQ(p.gen.emitCup(12), before + 2);
    // The argument of emitCup goes to operand b; operand a is left for the call target, which
    // patch fills in.
    EXPECT_EQ(p.unit.instructionAt(before + 2).b, 12);
    EXPECT_EQ(p.unit.getCodeLength(), 5);
}

TEST(GeneratorTest, PatchChangesJumpClassInstructionsOnly)
{
    Program p;
    int32_t load = p.assembler.getPosition();
    p.gen.emitLoadInt4(5);
    int32_t call = p.gen.emitCup(0);
    int32_t loop = p.gen.emitSubFor4();
    p.gen.emitMst(4);
    // Position 0 holds a load, so the patch is silently ignored and the operand stays 5. The mst
    // at position 3 keeps its 4 in the same way.
    p.gen.patch(load, 99);
    p.gen.patch(call, 42);
    p.gen.patch(loop, 7);
    p.gen.patch(3, 8);
    EXPECT_EQ(p.unit.instructionAt(load).a, 5);
    EXPECT_EQ(p.unit.instructionAt(call).a, 42);
    EXPECT_EQ(p.unit.instructionAt(loop).a, 7);
    EXPECT_EQ(p.unit.instructionAt(3).a, 4);
    // Four instructions exist, so "here" is 4, the index the next emit would get.
    p.gen.patchToHere(call);
    EXPECT_EQ(p.unit.instructionAt(call).a, 4);
    // Index 4 is one past the last instruction. It is a valid jump target but not an instruction
    // that can be patched.
    EXPECT_THROW(p.gen.patch(4, 0), std::out_of_range);
    EXPECT_THROW(p.gen.patchToHere(-1), std::out_of_range);
}

TEST(GeneratorTest, ABreakInTheInnerLoopLandsBehindTheInnerLoop)
{
    MachineLog log(false);
    Program p;
    // for-less while loops: outer runs twice, inner breaks at once; global 16
    // counts the outer rounds, global 20 the statements after the inner loop.
    p.gen.emitSsp(24, 0);
    // The 24 reserved bytes end right after the two counters at 16 and 20. Only 16 is set here;
    // the expected 2 in global 20 relies on that one starting at 0.
    p.gen.emitLoadInt4(0);
    p.gen.emitStore4Mem(16);
    p.gen.beginLoop();
    int32_t outerTop = p.gen.getPosition();
    p.gen.emitLoad4Mem(16);
    p.gen.emitLoadInt4(2);
    p.gen.emitInt4Less();
    int32_t outerExit = p.gen.emitFjp();
    {
        p.gen.beginLoop();
        int32_t innerTop = p.gen.getPosition();
        p.gen.emitLoadBool(true);
        int32_t innerExit = p.gen.emitFjp();
        // The target of the break is not known yet, so the position of the jump is put on the
        // innermost loop's list.
        p.gen.addBreakFixup(p.gen.emitUjp());
        EXPECT_EQ(p.gen.getPendingBreaks(), 1u);
        // Continues are resolved before the jump back is emitted, so that they would land on that
        // jump and start the next round.
        p.gen.resolveContinues();
        p.gen.patch(p.gen.emitUjp(), innerTop);
        // Breaks are resolved after the jump back; one step earlier the break would land on that
        // jump and the inner loop would never end.
        p.gen.resolveBreaks();
        EXPECT_EQ(p.gen.getPendingBreaks(), 0u);
        p.gen.patchToHere(innerExit);
        p.gen.endLoop();
    }
    EXPECT_EQ(p.gen.getLoopDepth(), 1u);
    // behind the inner loop
    p.gen.emitLoad4Mem(20);
    p.gen.emitLoadInt4(1);
    p.gen.emitInt4Add();
    p.gen.emitStore4Mem(20);
    p.gen.emitLoad4Mem(16);
    p.gen.emitLoadInt4(1);
    p.gen.emitInt4Add();
    p.gen.emitStore4Mem(16);
    p.gen.resolveContinues();
    p.gen.patch(p.gen.emitUjp(), outerTop);
    p.gen.resolveBreaks();
    p.gen.patchToHere(outerExit);
    p.gen.endLoop();
    p.gen.emitStp();
    // Outside any loop a break records nothing.
    p.gen.addBreakFixup(0);
    EXPECT_EQ(p.gen.getLoopDepth(), 0u);

    VirtualPC& m = p.makeMachine();
    // The result is false when the program has stopped by itself, so a loop that never ends would
    // show up here by using up the 1000 steps.
    EXPECT_FALSE(m.run(1000));
    // Had the inner break been bound to the outer loop, it would have skipped both additions and
    // left the counters at 0.
    EXPECT_EQ(m.readInt(16), 2);
    EXPECT_EQ(m.readInt(20), 2);
}

TEST(GeneratorTest, ExitsAndOperandForms)
{
    Program p;
    p.gen.addExitFixup(p.gen.emitUjp());
    p.gen.addExitFixup(p.gen.emitUjp());
    p.gen.emitLoadBool(true);
    p.gen.emitLoadBool(false);
    p.gen.emitMethodcup(3, 8);
    p.gen.emitSsp(16, 2);
    p.gen.emitLoadReal8(-0.75);
    p.gen.resolveExits();
    // Seven instructions were emitted before resolveExits, so both exit jumps point to position 7,
    // just behind the last one.
    EXPECT_EQ(p.unit.instructionAt(0).a, 7);
    EXPECT_EQ(p.unit.instructionAt(1).a, 7);
    // True is loaded as -1, with all bits set, and false as 0.
    EXPECT_EQ(p.unit.instructionAt(2).a, -1);
    EXPECT_EQ(p.unit.instructionAt(3).a, 0);
    // The slot is stored plus one, so slot 3 becomes 4; operand b keeps the parameter size as
    // given.
    EXPECT_EQ(p.unit.instructionAt(4).a, 4);
    EXPECT_EQ(p.unit.instructionAt(4).b, 8);
    EXPECT_EQ(p.unit.instructionAt(5).a, 16);
    EXPECT_EQ(p.unit.instructionAt(5).b, 2);
    EXPECT_EQ(p.unit.instructionAt(6).getReal(), -0.75);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(p.unit.instructionAt(i).reserved, 0);
    p.gen.resolveExits(); // the list is empty now
    EXPECT_EQ(p.unit.instructionAt(0).a, 7);
}

TEST(GeneratorTest, StringConstantsArePlacedOnce)
{
    Program p;
    // A request for zero bytes returns the next free address, here the start of the data area,
    // without using it up: the first string gets the same address.
    EXPECT_EQ(p.gen.allocData(nullptr, 0), 131072);
    int32_t abc = p.gen.addStringConstant(CQelString(u"abc"));
    EXPECT_EQ(abc, 131072);
    // A string is three 32-bit words, low byte first, followed by one byte per character: 12 + 3 =
    // 15 bytes for "abc".
    const std::vector<uint8_t> expected = {1, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 0x61, 0x62, 0x63};
    EXPECT_EQ(p.unit.getData(), expected);
    EXPECT_EQ(p.gen.addStringConstant(CQelString(u"abc")), abc);
    EXPECT_EQ(p.unit.getDataSize(), 15);
    int32_t empty = p.gen.addStringConstant(CQelString(u""));
    // The empty text still takes its 12 header bytes. It starts directly at offset 15, so strings
    // are not aligned.
    EXPECT_EQ(empty, 131072 + 15);
    EXPECT_EQ(p.unit.getDataSize(), 27);
    // Units above 255 keep their low byte.
    int32_t wide = p.gen.addStringConstant(CQelString(u"\u0141"));
    EXPECT_EQ(p.unit.getData()[static_cast<size_t>(wide - 131072 + 12)], 0x41);
    // A second generator on the same unit starts with an empty dictionary.
    VPCCompiler second(&p.assembler);
    EXPECT_NE(second.addStringConstant(CQelString(u"abc")), abc);
}

TEST(GeneratorTest, ForeignCallsRegisterTheirNameOnce)
{
    MachineLog log;
    Program p;
    p.table->addFunction(CQelString(u"a"), nullptr);
    p.table->addFunction(CQelString(u"b"), nullptr);
    p.gen.emitForeigncall(1, 4, 12);
    p.gen.emitForeigncall(1, 4, 12);
    EXPECT_EQ(log.countStartingWith("Add Function: "), 1);
    EXPECT_EQ(log.countStartingWith("Add Function: 0  b"), 1);
    // Operand a is the unit's own number for the function, given in order of first use: b is
    // number 1 in the table but the first one called, so it becomes 0.
    EXPECT_EQ(p.unit.instructionAt(0).a, 0);
    EXPECT_EQ(p.unit.instructionAt(1).a, 0);
    EXPECT_EQ(p.unit.instructionAt(1).getShort(2), 4);
    EXPECT_EQ(p.unit.instructionAt(1).getShort(3), 12);
    EXPECT_THROW(p.gen.emitForeigncall(5, 0, 0), std::out_of_range);
    // The assembler's own form maps table numbers the same way.
    p.assembler.emit(vpc::foreigncall, 0, int16_t(0), int16_t(4));
    // The refused call left neither an instruction nor a name behind: this emit is at index 2, and
    // a gets the next free number, 1.
    EXPECT_EQ(p.unit.instructionAt(2).a, 1);
    EXPECT_EQ(p.unit.getForeignName(1), CQelString(u"a"));
}

TEST(GeneratorTest, EveryEmitAppendsItsOpcode)
{
    Program p;
    BaseCompiler& g = p.gen;
    g.emitReserveMemSt(1); g.emitReserveMemP(1); g.emitWVTABLEPOS(1); g.emitDebugPushSP(); g.emitDebugPushMP();
    g.emitDebugPopSP(); g.emitDebugPopMP(); g.emitAssert(0); g.emitLoadInt4(1); g.emitLoadReal8(1);
    g.emitLoadNull(); g.emitLoadBool(true); g.emitConInt4ToReal8(); g.emitConInt4ToInt2(); g.emitConInt4ToInt1();
    g.emitConReal8ToReal4(); g.emitConReal4ToReal8(); g.emitInt4Add(); g.emitInt4Sub(); g.emitInt4Mul();
    g.emitInt4Div(); g.emitInt4Mod(); g.emitInt4And(); g.emitInt4Or(); g.emitInt4Xor(); g.emitInt4Not();
    g.emitInt4Neg(); g.emitInt4Shl(); g.emitInt4Shr(); g.emitReal8Add(); g.emitReal8Sub(); g.emitReal8Mul();
    g.emitReal8Div(); g.emitInt4Less(); g.emitInt4ELess(); g.emitInt4Greater(); g.emitInt4EGreater();
    g.emitInt4Equal(); g.emitInt4NotEqual(); g.emitIsOperator(); g.emitStrLess(); g.emitStrELess();
    g.emitStrGreater(); g.emitStrEGreater(); g.emitStrEqual(); g.emitStrNotEqual(); g.emitReal8Less();
    g.emitReal8ELess(); g.emitReal8Greater(); g.emitReal8EGreater(); g.emitReal8Equal(); g.emitReal8NotEqual();
    g.emitReal8Neg(); g.emitLoad8Mem(1); g.emitLoad4Mem(1); g.emitLoad2Mem(1); g.emitLoad1Mem(1);
    g.emitStore8Mem(1); g.emitStore4Mem(1); g.emitStore2Mem(1); g.emitStore1Mem(1); g.emitInd8(); g.emitInd4();
    g.emitInd2(); g.emitInd1(); g.emitSto8(); g.emitSto4(); g.emitSto2(); g.emitSto1(); g.emitStof8();
    g.emitStof4(); g.emitStof2(); g.emitStof1(); g.emitLoad8Stack(1); g.emitLoad4Stack(1); g.emitLoad2Stack(1);
    g.emitLoad1Stack(1); g.emitStore8Stack(1); g.emitStore4Stack(1); g.emitStore2Stack(1); g.emitStore1Stack(1);
    g.emitCalcStackAdr(1); g.emitUjp(); g.emitFjp(); g.emitSsp(1, 0); g.emitSep(0); g.emitStp();
    g.emitPrintInt4(); g.emitPrintChar4(); g.emitPrintNewLine(); g.emitPrintStr(); g.emitPrintReal8();
    g.emitReadInt4(); g.emitReadReal8(); g.emitReadBool(); g.emitReadString(); g.emitCheckFor1();
    g.emitCheckFor2(); g.emitCheckFor4(); g.emitCheckDFor1(); g.emitCheckDFor2(); g.emitCheckDFor4();
    g.emitAddFor1(); g.emitAddFor2(); g.emitAddFor4(); g.emitSubFor1(); g.emitSubFor2(); g.emitSubFor4();
    g.emitMemCpy(1); g.emitRtp(); g.emitMst(1); g.emitMstmethod(1); g.emitMstmethodret(1); g.emitCup(1);
    g.emitMethodcup(1, 1); g.emitInterncall(1); g.emitPtrToStack(1); g.emitPop(1); g.emitStrCpy(4);
    g.emitStrAdd();
    // The opcodes stand in the order of the emits above, not in numerical order: emitAssert is
    // eighth and gives 120, emitLoadInt4 is ninth and gives 1. A new emit needs its number at the
    // same place in this list.
    const int32_t expected[] = {
        101, 102, 103, 116, 117, 118, 119, 120, 1, 2, 3, 4, 5, 8, 9, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 20,
        21, 18, 19, 22, 23, 24, 25, 27, 28, 29, 30, 31, 32, 121, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
        26, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 84, 85, 86, 87, 61, 62, 63, 64, 65,
        66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 79, 78, 77, 80, 81, 82, 83, 88, 89, 90, 91, 92, 93, 94, 95,
        96, 97, 98, 99, 100, 104, 105, 106, 107, 108, 109, 113, 110, 111, 114, 115};
    // Checks that one instruction came from each emit, and stops the test on a mismatch, because
    // the loop below would then compare shifted pairs or read past the end.
    ASSERT_EQ(p.unit.getInstructionCount(), static_cast<int32_t>(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(p.unit.instructionAt(static_cast<int32_t>(i)).opcode, expected[i]) << i;
}

} // namespace
