// The VirtualPC instruction record, the numbering and names of its opcodes,
// and the instruction printer.
//
// A record is 16 bytes: int32 opcode, 4 reserved bytes (always zero), int32
// operand A and int32 operand B. LoadReal8 keeps a double in bytes 8-15,
// foreigncall keeps two int16 (result size, parameter size) in bytes 12-15,
// strAdd keeps four int16 in bytes 8-15. The accessors below read those
// variants through the little-endian codec, so the record means the same on
// every host.
#pragma once

#include <cstdint>

#include "text/QelString.h"

namespace vpc {

enum Opcode : int32_t {
    LoadInt4 = 1,
    LoadReal8 = 2,
    LoadNull = 3,
    LoadBool = 4,
    ConInt4ToReal8 = 5,
    ConReal8ToReal4 = 6,
    ConReal4ToReal8 = 7,
    ConInt4ToInt2 = 8,
    ConInt4ToInt1 = 9,
    Int4Add = 10,
    Int4Sub = 11,
    Int4Mul = 12,
    Int4Div = 13,
    Int4Mod = 14,
    Int4And = 15,
    Int4Or = 16,
    Int4Xor = 17,
    Int4Shl = 18,
    Int4Shr = 19,
    Int4Not = 20,
    Int4Neg = 21,
    Real8Add = 22,
    Real8Sub = 23,
    Real8Mul = 24,
    Real8Div = 25,
    Real8Neg = 26,
    Int4Less = 27,
    Int4ELess = 28,
    Int4Greater = 29,
    Int4EGreater = 30,
    Int4Equal = 31,
    Int4NotEqual = 32,
    StrLess = 33,
    StrELess = 34,
    StrGreater = 35,
    StrEGreater = 36,
    StrEqual = 37,
    StrNotEqual = 38,
    Real8Less = 39,
    Real8ELess = 40,
    Real8Greater = 41,
    Real8EGreater = 42,
    Real8Equal = 43,
    Real8NotEqual = 44,
    Load8Mem = 45,
    Load4Mem = 46,
    Load2Mem = 47,
    Load1Mem = 48,
    Store8Mem = 49,
    Store4Mem = 50,
    Store2Mem = 51,
    Store1Mem = 52,
    Ind8 = 53,
    Ind4 = 54,
    Ind2 = 55,
    Ind1 = 56,
    Sto8 = 57,
    Sto4 = 58,
    Sto2 = 59,
    Sto1 = 60,
    Load8Stack = 61,
    Load4Stack = 62,
    Load2Stack = 63,
    Load1Stack = 64,
    Store8Stack = 65,
    Store4Stack = 66,
    Store2Stack = 67,
    Store1Stack = 68,
    CalcStackAdr = 69,
    ujp = 70,
    fjp = 71,
    ssp = 72,
    sep = 73,
    stp = 74,
    printInt4 = 75,
    printChar4 = 76,
    printReal8 = 77,
    printStr = 78,
    printNewLine = 79,
    readInt4 = 80,
    readReal8 = 81,
    readBool = 82,
    readString = 83,
    Stof8 = 84,
    Stof4 = 85,
    Stof2 = 86,
    Stof1 = 87,
    checkFor1 = 88,
    checkFor2 = 89,
    checkFor4 = 90,
    checkDFor1 = 91,
    checkDFor2 = 92,
    checkDFor4 = 93,
    addFor1 = 94,
    addFor2 = 95,
    addFor4 = 96,
    subFor1 = 97,
    subFor2 = 98,
    subFor4 = 99,
    memCpy = 100,
    ReserveMemSt = 101,
    ReserveMemP = 102,
    WVTABLEPOS = 103,
    rtp = 104,
    mst = 105,
    mstmethod = 106,
    mstmethodret = 107,
    cup = 108,
    methodcup = 109,
    ptrToStack = 110,
    pop = 111,
    foreigncall = 112,
    interncall = 113,
    strCpy = 114,
    strAdd = 115,
    DebugPushSP = 116,
    DebugPushMP = 117,
    DebugPopSP = 118,
    DebugPopMP = 119,
    Assert = 120,
    IsOperator = 121,
    StrIndex = 122,
};

constexpr int32_t FirstOpcode = 1;
constexpr int32_t LastOpcode = 122;

inline bool isKnownOpcode(int32_t op) { return op >= FirstOpcode && op <= LastOpcode; }
// Instructions whose operand A is a jump target that may be patched later.
bool isJumpClass(int32_t op);
// The name as the opcode table spells it ("CalcStackAdr." ends with a full
// stop); null for an unknown opcode.
const char* opcodeName(int32_t op);

// What the compact stored form of a unit keeps after the opcode byte.
enum class StoredOperands { None, A, AB, Real, ForeignCall, FourShorts };
StoredOperands storedOperands(int32_t op);

} // namespace vpc

// One instruction record.
struct SInstruction {
    int32_t opcode = 0;
    int32_t reserved = 0;
    int32_t a = 0;
    int32_t b = 0;

    SInstruction() = default;
    SInstruction(int32_t op, int32_t operandA, int32_t operandB = 0) : opcode(op), a(operandA), b(operandB) {}

    // Bytes 8-15 as one double.
    double getReal() const;
    void setReal(double value);
    // The int16 at bytes 8 + 2 x k (k = 0..3), sign-extended.
    int16_t getShort(int k) const;
    void setShort(int k, int16_t value);
    // The 16 bytes of the record in order.
    void toBytes(uint8_t out[16]) const;
    static SInstruction fromBytes(const uint8_t in[16]);
};
static_assert(sizeof(SInstruction) == 16, "an instruction record is 16 bytes");

// One printer line: the name field, then the operands.
CQelString formatInstruction(const SInstruction& instruction);
// Writes formatInstruction as one line to the log.
void printInstruction(const SInstruction& instruction);
