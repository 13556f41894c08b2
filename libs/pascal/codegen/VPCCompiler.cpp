/*
 * Turns code generator calls into instruction records appended to one unit, and fills in jump
 * targets once they are known. Compiler calls reach the unit through the assembler, either as
 * finished records or through an emit form that shapes real, slot and foreign call operands first.
 * Jump emitters return the index of their record; the caller files it as a break, continue or exit
 * fixup, and the matching resolve call later points it at the current position. Breaks and
 * continues belong to the innermost open loop, so they have to be resolved before endLoop drops
 * that frame.
 */
#include "codegen/VPCCompiler.h"

#include <vector>

#include "core/Endian.h"
#include "text/NumberFormat.h"
#include "vm/Trace.h"

// --- assembler

void VPCAssembler::emit(int32_t opcode, int32_t a, int16_t first, int16_t second)
{
    // Only foreigncall has its A translated, and that lookup may add a name to the unit before the
    // record itself is appended. The emit forms without the two int16 store A unchanged, so a
    // foreign call given by table number has to come through here.
    SInstruction in(opcode, opcode == vpc::foreigncall ? foreignNumber(a) : a);
    in.setShort(2, first);
    in.setShort(3, second);
    append(in);
}

void VPCAssembler::emit(int32_t opcode, int32_t a) { append(SInstruction(opcode, a)); }

// The argument type selects this overload: emit(op, 2.0) stores a real operand, while emit(op, 2)
// appends an integer A. The literal or cast at the call site therefore decides the layout of the
// record.
void VPCAssembler::emit(int32_t opcode, double value)
{
    SInstruction in(opcode, 0);
    in.setReal(value);
    append(in);
}

void VPCAssembler::emit(int32_t opcode, int32_t a, int32_t b) { append(SInstruction(opcode, a, b)); }

// Callers count slots from 0 and the record counts from 1: slot 0 gives A = 1, slot 4 gives A = 5.
// Pass the plain slot, since adding 1 beforehand would select the next entry.
void VPCAssembler::emitSlotCall(int32_t opcode, int32_t slot, int32_t b) { append(SInstruction(opcode, slot + 1, b)); }

void VPCAssembler::patch(int32_t index, int32_t target)
{
    // Taken by reference, so the assignment below changes the record inside the unit and not a
    // copy.
    SInstruction& in = m_unit->instructionAt(index);
    // Outside the jump class A is an ordinary operand, such as an address or a size, which a
    // target would overwrite. Such a record is left as it is, and the caller gets no sign of it.
    if (vpc::isJumpClass(in.opcode))
        in.a = target;
}

// Table and unit number the same routines differently, because the unit lists just the names it
// has been asked to register. The name is the link between the two numberings.
int32_t VPCAssembler::foreignNumber(int32_t tableNumber)
{
    const CQelString& name = m_table->getName(tableNumber);
    int32_t number = m_unit->findForeignFunction(name);
    // -1 means the unit does not have the name yet. Adding it only then makes later calls to the
    // same routine reuse the number, with no second trace line.
    if (number == -1) {
        number = m_unit->addForeignFunction(name);
        pascalTrace(CQelString(u"Add Function: ") + fromInt(number) + u"  " + name);
    }
    return number;
}

// --- generator: bookkeeping

void VPCCompiler::beginLoop() { m_loops.emplace_back(); }

// Discards the innermost frame together with the fixups still in it. Jumps that were not resolved
// by then keep the target they were emitted with, so resolveBreaks and resolveContinues belong
// before this call.
void VPCCompiler::endLoop()
{
    // pop_back on an empty deque is undefined behaviour; with this test an unmatched endLoop does
    // nothing.
    if (!m_loops.empty())
        m_loops.pop_back();
}

// Takes the index of a jump that has already been emitted. It is filed with the innermost loop, so
// in nested loops the outer frame is not touched; with no loop open the index is ignored.
void VPCCompiler::addContinueFixup(int32_t index)
{
    if (!m_loops.empty())
        m_loops.back().continues.push_back(index);
}

void VPCCompiler::addBreakFixup(int32_t index)
{
    if (!m_loops.empty())
        m_loops.back().breaks.push_back(index);
}

// Exits go into one flat list outside the loop frames, so an exit recorded three loops deep
// survives the endLoop calls that follow.
void VPCCompiler::addExitFixup(int32_t index) { m_exits.push_back(index); }

// Points the listed jumps at the position where the next record will go, so call it just before
// emitting the code they should reach. With jumps at 5 and 9 and 12 records in the unit, both get
// target 12.
void VPCCompiler::resolve(std::vector<int32_t>& list)
{
    for (int32_t index : list)
        patchToHere(index);
    // Emptying the list keeps a second resolve from moving the same jumps to a later position.
    list.clear();
}

// Handles the innermost loop only and leaves its frame open; breaks added afterwards start a new
// list that needs another call.
void VPCCompiler::resolveBreaks()
{
    if (!m_loops.empty())
        resolve(m_loops.back().breaks);
}

void VPCCompiler::resolveContinues()
{
    if (!m_loops.empty())
        resolve(m_loops.back().continues);
}

void VPCCompiler::resolveExits() { resolve(m_exits); }

// Returns the address of the record's first byte, which is its 12-byte header and not the first
// character. Equal texts share one record, so code that writes to that address would change the
// constant for all its users.
int32_t VPCCompiler::addStringConstant(const CQelString& text)
{
    auto it = m_strings.find(text);
    if (it != m_strings.end())
        return it->second;
    const int32_t length = text.length();
    // The record is three 32-bit little-endian values (1, length, length) followed by one byte per
    // character, with no terminator. "abc" takes 15 bytes: 1, 3, 3 and then 61 62 63 in hex. An
    // empty text still takes the 12 header bytes.
    std::vector<uint8_t> record(static_cast<size_t>(length) + 12);
    qel_le::put(record.data(), int32_t(1));
    qel_le::put(record.data() + 4, length);
    qel_le::put(record.data() + 8, length);
    // A UTF-16 unit is cut to its low byte, so U+00E4 is stored as E4 and U+20AC as AC. The
    // dictionary key stays the full text, so two texts that differ only in the upper byte get
    // separate records.
    for (int32_t i = 0; i < length; ++i)
        record[12 + static_cast<size_t>(i)] = static_cast<uint8_t>(*text.at(i) & 0xFF);
    const int32_t address = allocData(record.data(), length + 12);
    // Entered after the allocation, because the address is not known earlier.
    m_strings.emplace(text, address);
    return address;
}

int32_t VPCCompiler::allocData(const void* bytes, int32_t count) { return m_assembler->allocData(bytes, count); }

void VPCCompiler::writeData(int32_t address, const void* bytes, int32_t count)
{
    m_assembler->writeData(address, bytes, count);
}

void VPCCompiler::patchToHere(int32_t index) { m_assembler->patchToHere(index); }

// Read this before emitting to remember a backward target, such as the head of a loop; the value
// is the index the next record will get.
int32_t VPCCompiler::getPosition() { return m_assembler->getPosition(); }

void VPCCompiler::patch(int32_t index, int32_t target) { m_assembler->patch(index, target); }

// --- generator: operations with their own operand forms

void VPCCompiler::emitLoadReal8(double value) { m_assembler->emit(vpc::LoadReal8, value); }

// True is -1, which sets all 32 bits, and not 1. Code that compares a loaded boolean with a number
// has to use the same value.
void VPCCompiler::emitLoadBool(bool value) { put(SInstruction(vpc::LoadBool, value ? -1 : 0)); }

void VPCCompiler::emitSsp(int32_t frameBytes, int32_t typeIndex) { put(SInstruction(vpc::ssp, frameBytes, typeIndex)); }

// The call target in A starts at 0. The returned index lets the caller fill it in later, which
// allows a call to be emitted before the routine's position is known.
int32_t VPCCompiler::emitCup(int32_t parameterBytes) { return put(SInstruction(vpc::cup, 0, parameterBytes)); }

void VPCCompiler::emitMethodcup(int32_t slot, int32_t parameterBytes)
{
    m_assembler->emitSlotCall(vpc::methodcup, slot, parameterBytes);
}

// Goes through emit and not put, because put would store the table number untranslated. Both byte
// counts have to fit in an int16_t, so 32767 is the largest usable value.
void VPCCompiler::emitForeigncall(int32_t number, int32_t resultBytes, int32_t parameterBytes)
{
    m_assembler->emit(vpc::foreigncall, number, static_cast<int16_t>(resultBytes), static_cast<int16_t>(parameterBytes));
}

// --- generator: one instruction each

void VPCCompiler::emitDebugPushSP() { put(SInstruction(vpc::DebugPushSP, 0)); }
// The emitters without an operand pass 0 for A. They return nothing, since there is no target to
// patch in them later.
void VPCCompiler::emitDebugPushMP() { put(SInstruction(vpc::DebugPushMP, 0)); }
void VPCCompiler::emitDebugPopSP() { put(SInstruction(vpc::DebugPopSP, 0)); }
void VPCCompiler::emitDebugPopMP() { put(SInstruction(vpc::DebugPopMP, 0)); }
void VPCCompiler::emitLoadNull() { put(SInstruction(vpc::LoadNull, 0)); }
void VPCCompiler::emitConInt4ToReal8() { put(SInstruction(vpc::ConInt4ToReal8, 0)); }
void VPCCompiler::emitConInt4ToInt2() { put(SInstruction(vpc::ConInt4ToInt2, 0)); }
void VPCCompiler::emitConInt4ToInt1() { put(SInstruction(vpc::ConInt4ToInt1, 0)); }
void VPCCompiler::emitConReal8ToReal4() { put(SInstruction(vpc::ConReal8ToReal4, 0)); }
void VPCCompiler::emitConReal4ToReal8() { put(SInstruction(vpc::ConReal4ToReal8, 0)); }
// Operand types are neither checked nor converted here. The caller chooses between the Int4 and
// Real8 forms and has to emit a conversion such as emitConInt4ToReal8 itself where the types
// differ.
void VPCCompiler::emitInt4Add() { put(SInstruction(vpc::Int4Add, 0)); }
void VPCCompiler::emitInt4Sub() { put(SInstruction(vpc::Int4Sub, 0)); }
void VPCCompiler::emitInt4Mul() { put(SInstruction(vpc::Int4Mul, 0)); }
void VPCCompiler::emitInt4Div() { put(SInstruction(vpc::Int4Div, 0)); }
void VPCCompiler::emitInt4Mod() { put(SInstruction(vpc::Int4Mod, 0)); }
void VPCCompiler::emitInt4And() { put(SInstruction(vpc::Int4And, 0)); }
void VPCCompiler::emitInt4Or() { put(SInstruction(vpc::Int4Or, 0)); }
void VPCCompiler::emitInt4Xor() { put(SInstruction(vpc::Int4Xor, 0)); }
void VPCCompiler::emitInt4Not() { put(SInstruction(vpc::Int4Not, 0)); }
void VPCCompiler::emitInt4Neg() { put(SInstruction(vpc::Int4Neg, 0)); }
void VPCCompiler::emitInt4Shl() { put(SInstruction(vpc::Int4Shl, 0)); }
void VPCCompiler::emitInt4Shr() { put(SInstruction(vpc::Int4Shr, 0)); }
void VPCCompiler::emitReal8Add() { put(SInstruction(vpc::Real8Add, 0)); }
void VPCCompiler::emitReal8Sub() { put(SInstruction(vpc::Real8Sub, 0)); }
void VPCCompiler::emitReal8Mul() { put(SInstruction(vpc::Real8Mul, 0)); }
void VPCCompiler::emitReal8Div() { put(SInstruction(vpc::Real8Div, 0)); }
void VPCCompiler::emitInt4Less() { put(SInstruction(vpc::Int4Less, 0)); }
void VPCCompiler::emitInt4ELess() { put(SInstruction(vpc::Int4ELess, 0)); }
void VPCCompiler::emitInt4Greater() { put(SInstruction(vpc::Int4Greater, 0)); }
void VPCCompiler::emitInt4EGreater() { put(SInstruction(vpc::Int4EGreater, 0)); }
void VPCCompiler::emitInt4Equal() { put(SInstruction(vpc::Int4Equal, 0)); }
void VPCCompiler::emitInt4NotEqual() { put(SInstruction(vpc::Int4NotEqual, 0)); }
void VPCCompiler::emitIsOperator() { put(SInstruction(vpc::IsOperator, 0)); }
void VPCCompiler::emitStrIndex() { put(SInstruction(vpc::StrIndex, 0)); }
void VPCCompiler::emitStrLess() { put(SInstruction(vpc::StrLess, 0)); }
void VPCCompiler::emitStrELess() { put(SInstruction(vpc::StrELess, 0)); }
void VPCCompiler::emitStrGreater() { put(SInstruction(vpc::StrGreater, 0)); }
void VPCCompiler::emitStrEGreater() { put(SInstruction(vpc::StrEGreater, 0)); }
void VPCCompiler::emitStrEqual() { put(SInstruction(vpc::StrEqual, 0)); }
void VPCCompiler::emitStrNotEqual() { put(SInstruction(vpc::StrNotEqual, 0)); }
void VPCCompiler::emitReal8Less() { put(SInstruction(vpc::Real8Less, 0)); }
void VPCCompiler::emitReal8ELess() { put(SInstruction(vpc::Real8ELess, 0)); }
void VPCCompiler::emitReal8Greater() { put(SInstruction(vpc::Real8Greater, 0)); }
void VPCCompiler::emitReal8EGreater() { put(SInstruction(vpc::Real8EGreater, 0)); }
void VPCCompiler::emitReal8Equal() { put(SInstruction(vpc::Real8Equal, 0)); }
void VPCCompiler::emitReal8NotEqual() { put(SInstruction(vpc::Real8NotEqual, 0)); }
void VPCCompiler::emitReal8Neg() { put(SInstruction(vpc::Real8Neg, 0)); }
void VPCCompiler::emitInd8() { put(SInstruction(vpc::Ind8, 0)); }
void VPCCompiler::emitInd4() { put(SInstruction(vpc::Ind4, 0)); }
void VPCCompiler::emitInd2() { put(SInstruction(vpc::Ind2, 0)); }
void VPCCompiler::emitInd1() { put(SInstruction(vpc::Ind1, 0)); }
void VPCCompiler::emitSto8() { put(SInstruction(vpc::Sto8, 0)); }
void VPCCompiler::emitSto4() { put(SInstruction(vpc::Sto4, 0)); }
void VPCCompiler::emitSto2() { put(SInstruction(vpc::Sto2, 0)); }
void VPCCompiler::emitSto1() { put(SInstruction(vpc::Sto1, 0)); }
void VPCCompiler::emitStof8() { put(SInstruction(vpc::Stof8, 0)); }
void VPCCompiler::emitStof4() { put(SInstruction(vpc::Stof4, 0)); }
void VPCCompiler::emitStof2() { put(SInstruction(vpc::Stof2, 0)); }
void VPCCompiler::emitStof1() { put(SInstruction(vpc::Stof1, 0)); }
void VPCCompiler::emitStp() { put(SInstruction(vpc::stp, 0)); }
void VPCCompiler::emitPrintInt4() { put(SInstruction(vpc::printInt4, 0)); }
void VPCCompiler::emitPrintChar4() { put(SInstruction(vpc::printChar4, 0)); }
void VPCCompiler::emitPrintNewLine() { put(SInstruction(vpc::printNewLine, 0)); }
void VPCCompiler::emitPrintStr() { put(SInstruction(vpc::printStr, 0)); }
void VPCCompiler::emitPrintReal8() { put(SInstruction(vpc::printReal8, 0)); }
void VPCCompiler::emitReadInt4() { put(SInstruction(vpc::readInt4, 0)); }
void VPCCompiler::emitReadReal8() { put(SInstruction(vpc::readReal8, 0)); }
void VPCCompiler::emitReadBool() { put(SInstruction(vpc::readBool, 0)); }
void VPCCompiler::emitReadString() { put(SInstruction(vpc::readString, 0)); }
void VPCCompiler::emitRtp() { put(SInstruction(vpc::rtp, 0)); }
void VPCCompiler::emitStrAdd() { put(SInstruction(vpc::strAdd, 0)); }
// From here on A carries the caller's value as given, with no range check or scaling.
void VPCCompiler::emitLoadInt4(int32_t value) { put(SInstruction(vpc::LoadInt4, value)); }
void VPCCompiler::emitLoad8Mem(int32_t address) { put(SInstruction(vpc::Load8Mem, address)); }
void VPCCompiler::emitLoad4Mem(int32_t address) { put(SInstruction(vpc::Load4Mem, address)); }
void VPCCompiler::emitLoad2Mem(int32_t address) { put(SInstruction(vpc::Load2Mem, address)); }
void VPCCompiler::emitLoad1Mem(int32_t address) { put(SInstruction(vpc::Load1Mem, address)); }
void VPCCompiler::emitStore8Mem(int32_t address) { put(SInstruction(vpc::Store8Mem, address)); }
void VPCCompiler::emitStore4Mem(int32_t address) { put(SInstruction(vpc::Store4Mem, address)); }
void VPCCompiler::emitStore2Mem(int32_t address) { put(SInstruction(vpc::Store2Mem, address)); }
void VPCCompiler::emitStore1Mem(int32_t address) { put(SInstruction(vpc::Store1Mem, address)); }
void VPCCompiler::emitLoad8Stack(int32_t offset) { put(SInstruction(vpc::Load8Stack, offset)); }
void VPCCompiler::emitLoad4Stack(int32_t offset) { put(SInstruction(vpc::Load4Stack, offset)); }
void VPCCompiler::emitLoad2Stack(int32_t offset) { put(SInstruction(vpc::Load2Stack, offset)); }
void VPCCompiler::emitLoad1Stack(int32_t offset) { put(SInstruction(vpc::Load1Stack, offset)); }
void VPCCompiler::emitStore8Stack(int32_t offset) { put(SInstruction(vpc::Store8Stack, offset)); }
void VPCCompiler::emitStore4Stack(int32_t offset) { put(SInstruction(vpc::Store4Stack, offset)); }
void VPCCompiler::emitStore2Stack(int32_t offset) { put(SInstruction(vpc::Store2Stack, offset)); }
void VPCCompiler::emitStore1Stack(int32_t offset) { put(SInstruction(vpc::Store1Stack, offset)); }
void VPCCompiler::emitCalcStackAdr(int32_t offset) { put(SInstruction(vpc::CalcStackAdr, offset)); }
void VPCCompiler::emitReserveMemSt(int32_t typeIndex) { put(SInstruction(vpc::ReserveMemSt, typeIndex)); }
void VPCCompiler::emitReserveMemP(int32_t typeIndex) { put(SInstruction(vpc::ReserveMemP, typeIndex)); }
void VPCCompiler::emitWVTABLEPOS(int32_t classTable) { put(SInstruction(vpc::WVTABLEPOS, classTable)); }
void VPCCompiler::emitAssert(int32_t value) { put(SInstruction(vpc::Assert, value)); }
void VPCCompiler::emitSep(int32_t value) { put(SInstruction(vpc::sep, value)); }
void VPCCompiler::emitMemCpy(int32_t bytes) { put(SInstruction(vpc::memCpy, bytes)); }
void VPCCompiler::emitPtrToStack(int32_t bytes) { put(SInstruction(vpc::ptrToStack, bytes)); }
void VPCCompiler::emitPop(int32_t bytes) { put(SInstruction(vpc::pop, bytes)); }
void VPCCompiler::emitMst(int32_t resultBytes) { put(SInstruction(vpc::mst, resultBytes)); }
void VPCCompiler::emitMstmethod(int32_t resultBytes) { put(SInstruction(vpc::mstmethod, resultBytes)); }
void VPCCompiler::emitMstmethodret(int32_t resultBytes) { put(SInstruction(vpc::mstmethodret, resultBytes)); }
// Unlike the number of a foreign call, the routine number is stored directly and nothing is
// registered with the unit.
void VPCCompiler::emitInterncall(int32_t routine) { put(SInstruction(vpc::interncall, routine)); }
void VPCCompiler::emitStrCpy(int32_t size) { put(SInstruction(vpc::strCpy, size)); }
// The jump is emitted with target 0 and its index is returned. Keep that index: it goes to patch,
// patchToHere or one of the fixup lists, and without it the target stays 0.
int32_t VPCCompiler::emitUjp() { return put(SInstruction(vpc::ujp, 0)); }
int32_t VPCCompiler::emitFjp() { return put(SInstruction(vpc::fjp, 0)); }
int32_t VPCCompiler::emitCheckFor1() { return put(SInstruction(vpc::checkFor1, 0)); }
int32_t VPCCompiler::emitCheckFor2() { return put(SInstruction(vpc::checkFor2, 0)); }
int32_t VPCCompiler::emitCheckFor4() { return put(SInstruction(vpc::checkFor4, 0)); }
int32_t VPCCompiler::emitCheckDFor1() { return put(SInstruction(vpc::checkDFor1, 0)); }
int32_t VPCCompiler::emitCheckDFor2() { return put(SInstruction(vpc::checkDFor2, 0)); }
int32_t VPCCompiler::emitCheckDFor4() { return put(SInstruction(vpc::checkDFor4, 0)); }
// These also return their index, so the loop code can set the target after the record has been
// written.
int32_t VPCCompiler::emitAddFor1() { return put(SInstruction(vpc::addFor1, 0)); }
int32_t VPCCompiler::emitAddFor2() { return put(SInstruction(vpc::addFor2, 0)); }
int32_t VPCCompiler::emitAddFor4() { return put(SInstruction(vpc::addFor4, 0)); }
int32_t VPCCompiler::emitSubFor1() { return put(SInstruction(vpc::subFor1, 0)); }
int32_t VPCCompiler::emitSubFor2() { return put(SInstruction(vpc::subFor2, 0)); }
int32_t VPCCompiler::emitSubFor4() { return put(SInstruction(vpc::subFor4, 0)); }
