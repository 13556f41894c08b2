/*
 * Checks how native functions are registered, bound to a compiled unit and called by the machine.
 * A test usually adds a lambda to the function table, emits a call with the number it got back,
 * and only then makes the machine and runs it. What the native saw or did comes back through
 * captured locals, its results through the machine's stack. In these tests run returns false once
 * stp is reached and true when the instruction budget is used up first.
 */
#include <gtest/gtest.h>

#include "PascalTestSupport.h"
#include "text/TextConvert.h"

using namespace pascaltest;

namespace {

// Returning true means the native has finished; this one serves where only registration matters
// and no machine runs.
NativeFunction nothing() { return [](VirtualPC*, uint8_t*, uint8_t*) { return true; }; }

TEST(ForeignFunctionTest, NumbersAndTheNameMapKeepTheFirstRegistration)
{
    ForeignFuncDescTable table;
    EXPECT_EQ(table.addFunction(CQelString(u"first"), nothing()), 0);
    EXPECT_EQ(table.addFunction(CQelString(u"second"), nothing()), 1);
    // A repeated name still takes a new number, 2, and counts as a registration, but the lookup by
    // name stays with number 0.
    EXPECT_EQ(table.addFunction(CQelString(u"first"), nothing()), 2);
    EXPECT_EQ(table.findFunction(CQelString(u"first")), 0);
    EXPECT_EQ(table.findFunction(CQelString(u"third")), -1);
    EXPECT_EQ(table.getRegistrationCount(), 3);
    EXPECT_EQ(table.getName(2), CQelString(u"first"));
    // With three registrations the valid numbers are 0 to 2, so 3 is the first one past the end.
    EXPECT_THROW(table.getName(3), std::out_of_range);
    EXPECT_THROW(table.getFunction(-1), std::out_of_range);
}

TEST(ForeignFunctionTest, AUnitBindsOnlyTheNativesItCalls)
{
    MachineLog log;
    Program p;
    int calls[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        p.table->addFunction(CQelString(u"native") + CQelString(char16_t(u'0' + i)),
                             [&calls, i](VirtualPC*, uint8_t*, uint8_t*) {
                                 ++calls[i];
                                 return true;
                             });
    p.gen.emitMst(0);
    p.gen.emitForeigncall(1, 0, 0);
    p.gen.emitMst(0);
    p.gen.emitForeigncall(1, 0, 0);
    p.gen.emitStp();
    // Both calls share one entry in the unit. Their operand is the unit's own index 0, not the
    // table number 1 that was passed to emitForeigncall.
    EXPECT_EQ(p.unit.getForeignCount(), 1);
    EXPECT_EQ(p.unit.getForeignName(0), CQelString(u"native1"));
    EXPECT_EQ(p.unit.instructionAt(1).a, 0);
    EXPECT_EQ(p.unit.instructionAt(3).a, 0);
    EXPECT_EQ(log.countStartingWith("Add Function: 0  native1"), 1);
    VirtualPC& m = p.makeMachine();
    EXPECT_FALSE(m.run(100));
    EXPECT_EQ(calls[0], 0);
    EXPECT_EQ(calls[1], 2);
    EXPECT_EQ(calls[2], 0);
    EXPECT_EQ(m.getSP(), 0);
}

// Parameters lie in the order they were pushed, 4 bytes each: number at 0, string address at 4,
// three reals at 8, 12 and 16, amount at 20. That makes the 24 bytes given to emitForeigncall.
TEST(ForeignFunctionTest, ParameterAreaOfExecuteConsoleCommand)
{
    MachineLog log(false);
    Program p;
    struct Seen {
        int32_t param = 0, amount = 0;
        std::string str;
        float x = 0, y = 0, z = 0;
    } seen;
    int32_t n = p.table->addFunction(CQelString(u"executeConsoleCommand"),
                                     [&seen](VirtualPC* m, uint8_t*, uint8_t* params) {
                                         seen.param = qel_le::get<int32_t>(params);
                                         seen.str = m->readString(qel_le::get<int32_t>(params + 4));
                                         seen.x = qel_le::get<float>(params + 8);
                                         seen.y = qel_le::get<float>(params + 12);
                                         seen.z = qel_le::get<float>(params + 16);
                                         seen.amount = qel_le::get<int32_t>(params + 20);
                                         return true;
                                     });
    p.gen.emitMst(0);
    p.gen.emitLoadInt4(10030);
    p.gen.emitLoadInt4(p.gen.addStringConstant(CQelString(u"god")));
    for (double v : {1.5, -2.0, 0.25}) {
        p.gen.emitLoadReal8(v);
        // Each real is narrowed to 4 bytes before the next push; left at 8 bytes it would shift
        // everything behind it. The chosen values are exact as floats, so they can be compared
        // with ==.
        p.gen.emitConReal8ToReal4();
    }
    p.gen.emitLoadInt4(7);
    p.gen.emitForeigncall(n, 0, 24);
    p.gen.emitStp();
    VirtualPC& m = p.makeMachine();
    EXPECT_FALSE(m.run(100));
    EXPECT_EQ(seen.param, 10030);
    EXPECT_EQ(seen.str, "god");
    EXPECT_EQ(seen.x, 1.5f);
    EXPECT_EQ(seen.y, -2.0f);
    EXPECT_EQ(seen.z, 0.25f);
    EXPECT_EQ(seen.amount, 7);
    EXPECT_EQ(m.getSP(), 0);
}

TEST(ForeignFunctionTest, BooleanResultAreaIsClearedBeforeTheCall)
{
    MachineLog log(false);
    Program p;
    bool allZero = false;
    int32_t n = p.table->addFunction(CQelString(u"isGod"), [&allZero](VirtualPC*, uint8_t* result, uint8_t*) {
        allZero = result[0] == 0 && result[1] == 0 && result[2] == 0 && result[3] == 0;
        // Only the lowest byte is set, so reading the whole word as 1 below depends on the other
        // three being zero.
        result[0] = 1;
        return true;
    });
    p.gen.emitMst(4);
    p.gen.emitForeigncall(n, 4, 0);
    p.gen.emitStp();
    VirtualPC& m = p.makeMachine();
    m.writeInt(0, -1); // garbage where the result area will be
    EXPECT_FALSE(m.run(100));
    EXPECT_TRUE(allZero);
    // The 4 bytes of result stay on the stack after the call, while the header is gone.
    EXPECT_EQ(m.getSP(), 4);
    EXPECT_EQ(p.topInt(), 1);
}

TEST(ForeignFunctionTest, ANativeReturningFalseRunsAgain)
{
    MachineLog log(false);
    Program p;
    int calls = 0;
    int32_t n = p.table->addFunction(CQelString(u"slow"), [&calls](VirtualPC*, uint8_t* result, uint8_t*) {
        ++calls;
        qel_le::put(result, int32_t(calls));
        // False on calls 1 and 2 makes the machine execute the same instruction again; call 3 ends
        // it, leaving 3 as the result.
        return calls == 3;
    });
    p.gen.emitMst(4);
    p.gen.emitForeigncall(n, 4, 0);
    p.gen.emitStp();
    VirtualPC& m = p.makeMachine();
    EXPECT_FALSE(m.run(100));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(m.getSP(), 4);
    EXPECT_EQ(p.topInt(), 3);
}

TEST(ForeignFunctionTest, ANativeThatNeverFinishesUsesUpTheBudget)
{
    MachineLog log(false);
    Program p;
    int calls = 0;
    int32_t n = p.table->addFunction(CQelString(u"never"), [&calls](VirtualPC*, uint8_t*, uint8_t*) {
        ++calls;
        return false;
    });
    // No emitMst here, so the call is instruction 0 and gets the whole budget: five steps, five
    // calls, IP still 0.
    p.gen.emitForeigncall(n, 0, 0);
    p.gen.emitStp();
    VirtualPC& m = p.makeMachine();
    m.setSP(12); // the header of the call
    EXPECT_TRUE(m.run(5));
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(m.getIP(), 0);
}

TEST(ForeignFunctionTest, NativesAllocateThroughTheMachine)
{
    MachineLog log(false);
    Program p;
    int32_t n = p.table->addFunction(CQelString(u"getName"), [](VirtualPC* m, uint8_t* result, uint8_t*) {
        qel_le::put(result, m->allocString(CQelString(u"Orbendal")));
        return true;
    });
    p.gen.emitMst(4);
    p.gen.emitForeigncall(n, 4, 0);
    p.gen.emitStp();
    VirtualPC& m = p.makeMachine();
    EXPECT_FALSE(m.run(100));
    EXPECT_EQ(m.readString(p.topInt()), "Orbendal");
    // The last 4 bytes are still reachable; starting one byte later would end one past the memory
    // and gives null.
    EXPECT_EQ(m.toPointer(m.getMemorySize() - 4, 4), m.getMemory() + m.getMemorySize() - 4);
    EXPECT_EQ(m.toPointer(m.getMemorySize() - 3, 4), nullptr);
    EXPECT_EQ(m.toPointer(-1, 1), nullptr);
}

TEST(ForeignFunctionTest, AnUnknownNameIsReportedAndNoMachineIsMade)
{
    MachineLog log(false);
    Program p;
    // The name is put into the unit directly, as emitForeigncall needs a number from the table and
    // this name has none. The lookup fails when the machine is made.
    p.unit.addForeignFunction(CQelString(u"missing"));
    p.gen.emitStp();
    try {
        p.makeMachine();
        FAIL() << "a machine was made";
    } catch (const CUnknownForeignFunction& e) {
        EXPECT_EQ(e.getName(), CQelString(u"missing"));
    }
    ASSERT_EQ(log.boxes.texts.size(), 1u);
    std::string box = log.boxes.texts[0];
    EXPECT_NE(box.find("funcid != -1"), std::string::npos);
    EXPECT_NE(box.find("ForeignFunc nicht gefunden: missing"), std::string::npos);
    EXPECT_EQ(p.machine.get(), nullptr);
}

} // namespace
