/*
 * Checks the instruction record from three sides: its 16-byte serialized form and the operand
 * variants that share it, the opcode name table with its jump class, and the text that disassembly
 * produces. The helper converts the formatted text to UTF-8, so expectations can be plain string
 * literals. The last test also sends one line through printInstruction and looks for it in a
 * MachineLog.
 */
#include <gtest/gtest.h>

#include "PascalTestSupport.h"
#include "text/TextConvert.h"

using namespace pascaltest;

namespace {

std::string line(const SInstruction& in) { return toUtf8(formatInstruction(in)); }

TEST(InstructionTest, RecordLayoutAndVariants)
{
    SInstruction in(vpc::foreigncall, 7);
    in.setShort(2, 4);
    in.setShort(3, -1);
    uint8_t bytes[16];
    in.toBytes(bytes);
    // The opcode sits at byte 0 and the operand area starts at byte 8. Short i lies at 8 + 2 * i,
    // so short 2 (4) fills bytes 12 and 13 and short 3 (-1) fills 14 and 15 as FF FF, without
    // touching the 7 in bytes 8 to 11.
    const uint8_t expected[16] = {112, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 4, 0, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(bytes, expected, 16), 0);
    EXPECT_EQ(in.getShort(3), -1);
    SInstruction real(vpc::LoadReal8, 0);
    real.setReal(1.5);
    real.toBytes(bytes);
    EXPECT_EQ(qel_le::get<double>(bytes + 8), 1.5);
    EXPECT_EQ(SInstruction::fromBytes(bytes).getReal(), 1.5);
}

TEST(InstructionTest, NamesAndJumpClass)
{
    EXPECT_STREQ(vpc::opcodeName(69), "CalcStackAdr.");
    EXPECT_STREQ(vpc::opcodeName(1), "LoadInt4");
    EXPECT_STREQ(vpc::opcodeName(121), "IsOperator");
    EXPECT_EQ(vpc::opcodeName(0), nullptr);
    EXPECT_STREQ(vpc::opcodeName(122), "StrIndex");
    EXPECT_EQ(vpc::opcodeName(123), nullptr);
    int jumps = 0;
    for (int op = 1; op <= vpc::LastOpcode; ++op)
        jumps += vpc::isJumpClass(op);
    EXPECT_EQ(jumps, 15);
    EXPECT_TRUE(vpc::isJumpClass(vpc::cup));
    EXPECT_FALSE(vpc::isJumpClass(vpc::methodcup));
}

TEST(InstructionTest, PrinterLines)
{
    SInstruction strAdd(vpc::strAdd, 0);
    strAdd.setShort(0, 1);
    strAdd.setShort(1, 2);
    strAdd.setShort(2, 3);
    strAdd.setShort(3, 4);
    SInstruction call(vpc::foreigncall, 2);
    call.setShort(2, 4);
    call.setShort(3, 24);
    SInstruction real(vpc::LoadReal8, 0);
    real.setReal(0.1);
    struct Case {
        SInstruction in;
        const char* text;
    } cases[] = {
        {SInstruction(vpc::LoadInt4, -7), "LoadInt4       -7"},
        {SInstruction(vpc::LoadBool, -1), "LoadBool       1"},
        {real, "LoadReal8      0.1"},
        {SInstruction(vpc::ssp, 8, 3), "ssp            8, 3"},
        {SInstruction(vpc::methodcup, 4, 8), "methodcup            4, 8"},
        {call, "foreigncall    2, 4, 24"},
        {strAdd, "strAdd        p1 s2, p3 s4"},
        {SInstruction(vpc::CalcStackAdr, 12), "CalcStackAdr.  12"},
        {SInstruction(vpc::ConReal8ToReal4, 5), "ConReal8ToReal4"},
        {SInstruction(vpc::rtp, 5), "rtp"},
        {SInstruction(0, 0), "Unbekanntes Kommando: 0"},
        {SInstruction(300, 0), "Unbekanntes Kommando: 300"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(line(c.in), c.text);
    // The log has to exist before printInstruction runs, since it collects the line checked below.
    MachineLog log(false);
    printInstruction(SInstruction(vpc::pop, 4));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "pop            4");
}

} // namespace
