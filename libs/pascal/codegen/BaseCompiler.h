// BaseCompiler: the code generator through which the syntax tree produces
// VirtualPC code. One operation per instruction kind (emit followed by the
// instruction's name appends exactly one instruction) plus the bookkeeping of
// loops, routine exits, jump targets and the unit's data area.
//
// Every operation has a default that does nothing (the jump-class emitters,
// emitCup and getPosition return 0), except the three data operations, which
// an implementation must supply.
#pragma once

#include <cstdint>

#include "text/QelString.h"

class BaseCompiler {
public:
    // --- bookkeeping
    virtual void beginLoop() {}
    virtual void endLoop() {}
    virtual void addContinueFixup(int32_t /*index*/) {}
    virtual void addBreakFixup(int32_t /*index*/) {}
    virtual void addExitFixup(int32_t /*index*/) {}
    virtual void resolveBreaks() {}
    virtual void resolveExits() {}
    virtual void resolveContinues() {}
    // Places the text once in the data area as a VM string; equal texts give
    // the same address.
    virtual int32_t addStringConstant(const CQelString& text) = 0;
    // Appends count bytes (copied, or zero for null) to the data area and
    // returns the VM address of the first.
    virtual int32_t allocData(const void* bytes, int32_t count) = 0;
    // Overwrites count bytes of the data area from the address.
    virtual void writeData(int32_t address, const void* bytes, int32_t count) = 0;
    virtual ~BaseCompiler() = default;

    // --- jumps and positions
    virtual void patchToHere(int32_t /*index*/) {}
    // The index the next instruction will get.
    virtual int32_t getPosition() { return 0; }
    // Sets the target of a jump-class instruction; others stay unchanged.
    virtual void patch(int32_t /*index*/, int32_t /*target*/) {}

    // --- operations with their own operand forms
    virtual void emitLoadReal8(double /*value*/) {}
    // Operand -1 (all bits set) for true, 0 for false.
    virtual void emitLoadBool(bool /*value*/) {}
    virtual void emitSsp(int32_t /*frameBytes*/, int32_t /*typeIndex*/) {}
    // A = 0 (patched later), B = parameter bytes; returns the index.
    virtual int32_t emitCup(int32_t /*parameterBytes*/) { return 0; }
    // A = slot + 1 (word 0 of a class table is the parent table).
    virtual void emitMethodcup(int32_t /*slot*/, int32_t /*parameterBytes*/) {}
    // number: position in the foreign function table; the unit's own number
    // goes into the instruction.
    virtual void emitForeigncall(int32_t /*number*/, int32_t /*resultBytes*/, int32_t /*parameterBytes*/) {}

    // --- operations without operands, with operand A, and jump-class ones
    virtual void emitDebugPushSP() {}
    virtual void emitDebugPushMP() {}
    virtual void emitDebugPopSP() {}
    virtual void emitDebugPopMP() {}
    virtual void emitLoadNull() {}
    virtual void emitConInt4ToReal8() {}
    virtual void emitConInt4ToInt2() {}
    virtual void emitConInt4ToInt1() {}
    virtual void emitConReal8ToReal4() {}
    virtual void emitConReal4ToReal8() {}
    virtual void emitInt4Add() {}
    virtual void emitInt4Sub() {}
    virtual void emitInt4Mul() {}
    virtual void emitInt4Div() {}
    virtual void emitInt4Mod() {}
    virtual void emitInt4And() {}
    virtual void emitInt4Or() {}
    virtual void emitInt4Xor() {}
    virtual void emitInt4Not() {}
    virtual void emitInt4Neg() {}
    virtual void emitInt4Shl() {}
    virtual void emitInt4Shr() {}
    virtual void emitReal8Add() {}
    virtual void emitReal8Sub() {}
    virtual void emitReal8Mul() {}
    virtual void emitReal8Div() {}
    virtual void emitInt4Less() {}
    virtual void emitInt4ELess() {}
    virtual void emitInt4Greater() {}
    virtual void emitInt4EGreater() {}
    virtual void emitInt4Equal() {}
    virtual void emitInt4NotEqual() {}
    virtual void emitIsOperator() {}
    virtual void emitStrIndex() {}
    virtual void emitStrLess() {}
    virtual void emitStrELess() {}
    virtual void emitStrGreater() {}
    virtual void emitStrEGreater() {}
    virtual void emitStrEqual() {}
    virtual void emitStrNotEqual() {}
    virtual void emitReal8Less() {}
    virtual void emitReal8ELess() {}
    virtual void emitReal8Greater() {}
    virtual void emitReal8EGreater() {}
    virtual void emitReal8Equal() {}
    virtual void emitReal8NotEqual() {}
    virtual void emitReal8Neg() {}
    virtual void emitInd8() {}
    virtual void emitInd4() {}
    virtual void emitInd2() {}
    virtual void emitInd1() {}
    virtual void emitSto8() {}
    virtual void emitSto4() {}
    virtual void emitSto2() {}
    virtual void emitSto1() {}
    virtual void emitStof8() {}
    virtual void emitStof4() {}
    virtual void emitStof2() {}
    virtual void emitStof1() {}
    virtual void emitStp() {}
    virtual void emitPrintInt4() {}
    virtual void emitPrintChar4() {}
    virtual void emitPrintNewLine() {}
    virtual void emitPrintStr() {}
    virtual void emitPrintReal8() {}
    virtual void emitReadInt4() {}
    virtual void emitReadReal8() {}
    virtual void emitReadBool() {}
    virtual void emitReadString() {}
    virtual void emitRtp() {}
    virtual void emitStrAdd() {}
    virtual void emitLoadInt4(int32_t /*value*/) {}
    virtual void emitLoad8Mem(int32_t /*address*/) {}
    virtual void emitLoad4Mem(int32_t /*address*/) {}
    virtual void emitLoad2Mem(int32_t /*address*/) {}
    virtual void emitLoad1Mem(int32_t /*address*/) {}
    virtual void emitStore8Mem(int32_t /*address*/) {}
    virtual void emitStore4Mem(int32_t /*address*/) {}
    virtual void emitStore2Mem(int32_t /*address*/) {}
    virtual void emitStore1Mem(int32_t /*address*/) {}
    virtual void emitLoad8Stack(int32_t /*offset*/) {}
    virtual void emitLoad4Stack(int32_t /*offset*/) {}
    virtual void emitLoad2Stack(int32_t /*offset*/) {}
    virtual void emitLoad1Stack(int32_t /*offset*/) {}
    virtual void emitStore8Stack(int32_t /*offset*/) {}
    virtual void emitStore4Stack(int32_t /*offset*/) {}
    virtual void emitStore2Stack(int32_t /*offset*/) {}
    virtual void emitStore1Stack(int32_t /*offset*/) {}
    virtual void emitCalcStackAdr(int32_t /*offset*/) {}
    virtual void emitReserveMemSt(int32_t /*typeIndex*/) {}
    virtual void emitReserveMemP(int32_t /*typeIndex*/) {}
    virtual void emitWVTABLEPOS(int32_t /*classTable*/) {}
    virtual void emitAssert(int32_t /*value*/) {}
    virtual void emitSep(int32_t /*value*/) {}
    virtual void emitMemCpy(int32_t /*bytes*/) {}
    virtual void emitPtrToStack(int32_t /*bytes*/) {}
    virtual void emitPop(int32_t /*bytes*/) {}
    virtual void emitMst(int32_t /*resultBytes*/) {}
    virtual void emitMstmethod(int32_t /*resultBytes*/) {}
    virtual void emitMstmethodret(int32_t /*resultBytes*/) {}
    virtual void emitInterncall(int32_t /*routine*/) {}
    virtual void emitStrCpy(int32_t /*size*/) {}
    virtual int32_t emitUjp() { return 0; }
    virtual int32_t emitFjp() { return 0; }
    virtual int32_t emitCheckFor1() { return 0; }
    virtual int32_t emitCheckFor2() { return 0; }
    virtual int32_t emitCheckFor4() { return 0; }
    virtual int32_t emitCheckDFor1() { return 0; }
    virtual int32_t emitCheckDFor2() { return 0; }
    virtual int32_t emitCheckDFor4() { return 0; }
    virtual int32_t emitAddFor1() { return 0; }
    virtual int32_t emitAddFor2() { return 0; }
    virtual int32_t emitAddFor4() { return 0; }
    virtual int32_t emitSubFor1() { return 0; }
    virtual int32_t emitSubFor2() { return 0; }
    virtual int32_t emitSubFor4() { return 0; }
};
