#include "vm/Instruction.h"

#include <string>

#include "core/Endian.h"
#include "core/Log.h"
#include "text/NumberFormat.h"
#include "text/Translation.h"
#include "vm/NumberText.h"

namespace vpc {

namespace {

const char* const g_names[LastOpcode + 1] = {
    nullptr,         "LoadInt4",      "LoadReal8",     "LoadNull",      "LoadBool",      "ConInt4ToReal8",
    "ConReal8ToReal4", "ConReal4ToReal8", "ConInt4ToInt2", "ConInt4ToInt1", "Int4Add",     "Int4Sub",
    "Int4Mul",       "Int4Div",       "Int4Mod",       "Int4And",       "Int4Or",        "Int4Xor",
    "Int4Shl",       "Int4Shr",       "Int4Not",       "Int4Neg",       "Real8Add",      "Real8Sub",
    "Real8Mul",      "Real8Div",      "Real8Neg",      "Int4Less",      "Int4ELess",     "Int4Greater",
    "Int4EGreater",  "Int4Equal",     "Int4NotEqual",  "StrLess",       "StrELess",      "StrGreater",
    "StrEGreater",   "StrEqual",      "StrNotEqual",   "Real8Less",     "Real8ELess",    "Real8Greater",
    "Real8EGreater", "Real8Equal",    "Real8NotEqual", "Load8Mem",      "Load4Mem",      "Load2Mem",
    "Load1Mem",      "Store8Mem",     "Store4Mem",     "Store2Mem",     "Store1Mem",     "Ind8",
    "Ind4",          "Ind2",          "Ind1",          "Sto8",          "Sto4",          "Sto2",
    "Sto1",          "Load8Stack",    "Load4Stack",    "Load2Stack",    "Load1Stack",    "Store8Stack",
    "Store4Stack",   "Store2Stack",   "Store1Stack",   "CalcStackAdr.", "ujp",           "fjp",
    "ssp",           "sep",           "stp",           "printInt4",     "printChar4",    "printReal8",
    "printStr",      "printNewLine",  "readInt4",      "readReal8",     "readBool",      "readString",
    "Stof8",         "Stof4",         "Stof2",         "Stof1",         "checkFor1",     "checkFor2",
    "checkFor4",     "checkDFor1",    "checkDFor2",    "checkDFor4",    "addFor1",       "addFor2",
    "addFor4",       "subFor1",       "subFor2",       "subFor4",       "memCpy",        "ReserveMemSt",
    "ReserveMemP",   "WVTABLEPOS",    "rtp",           "mst",           "mstmethod",     "mstmethodret",
    "cup",           "methodcup",     "ptrToStack",    "pop",           "foreigncall",   "interncall",
    "strCpy",        "strAdd",        "DebugPushSP",   "DebugPushMP",   "DebugPopSP",    "DebugPopMP",
    "Assert",        "IsOperator",    "StrIndex",
};

} // namespace

bool isJumpClass(int32_t op)
{
    return op == ujp || op == fjp || (op >= checkFor1 && op <= subFor4) || op == cup;
}

const char* opcodeName(int32_t op) { return isKnownOpcode(op) ? g_names[op] : nullptr; }

StoredOperands storedOperands(int32_t op)
{
    switch (op) {
    case LoadReal8:
        return StoredOperands::Real;
    case ssp:
    case cup:
    case methodcup:
        return StoredOperands::AB;
    case foreigncall:
        return StoredOperands::ForeignCall;
    case strAdd:
        return StoredOperands::FourShorts;
    case LoadInt4:
    case LoadBool:
    case ujp:
    case fjp:
    case sep:
    case mst:
    case mstmethod:
    case mstmethodret:
    case ptrToStack:
    case pop:
    case interncall:
    case strCpy:
    case Assert:
        return StoredOperands::A;
    default:
        break;
    }
    if ((op >= Load8Mem && op <= Store1Mem) || (op >= Load8Stack && op <= CalcStackAdr) ||
        (op >= checkFor1 && op <= WVTABLEPOS))
        return StoredOperands::A;
    return StoredOperands::None;
}

} // namespace vpc

double SInstruction::getReal() const
{
    uint8_t bytes[8];
    qel_le::put(bytes, a);
    qel_le::put(bytes + 4, b);
    return qel_le::get<double>(bytes);
}

void SInstruction::setReal(double value)
{
    uint8_t bytes[8];
    qel_le::put(bytes, value);
    a = qel_le::get<int32_t>(bytes);
    b = qel_le::get<int32_t>(bytes + 4);
}

int16_t SInstruction::getShort(int k) const
{
    uint8_t bytes[8];
    qel_le::put(bytes, a);
    qel_le::put(bytes + 4, b);
    return qel_le::get<int16_t>(bytes + 2 * (k & 3));
}

void SInstruction::setShort(int k, int16_t value)
{
    uint8_t bytes[8];
    qel_le::put(bytes, a);
    qel_le::put(bytes + 4, b);
    qel_le::put(bytes + 2 * (k & 3), value);
    a = qel_le::get<int32_t>(bytes);
    b = qel_le::get<int32_t>(bytes + 4);
}

void SInstruction::toBytes(uint8_t out[16]) const
{
    qel_le::put(out, opcode);
    qel_le::put(out + 4, reserved);
    qel_le::put(out + 8, a);
    qel_le::put(out + 12, b);
}

SInstruction SInstruction::fromBytes(const uint8_t in[16])
{
    SInstruction r;
    r.opcode = qel_le::get<int32_t>(in);
    r.reserved = qel_le::get<int32_t>(in + 4);
    r.a = qel_le::get<int32_t>(in + 8);
    r.b = qel_le::get<int32_t>(in + 12);
    return r;
}

namespace {

// The name field: the name and blanks up to the field width (21 for
// methodcup, else 15, with at least one blank behind the longest names).
std::string nameField(int32_t op)
{
    std::string field = vpc::opcodeName(op);
    size_t width = op == vpc::methodcup ? 21 : 15;
    if (op == vpc::strAdd) {
        field.resize(width - 1, ' ');
        field += 'p';
        return field;
    }
    if (field.size() + 1 > width)
        width = field.size() + 1;
    field.resize(width, ' ');
    return field;
}

std::string dec(int value) { return std::to_string(value); }

} // namespace

CQelString formatInstruction(const SInstruction& in)
{
    using namespace vpc;
    const int32_t op = in.opcode;
    if (!isKnownOpcode(op))
        return translated(u"Unbekanntes Kommando: ") + fromInt(op);
    std::string line = nameField(op);
    switch (op) {
    case LoadReal8:
        line += formatGeneral(in.getReal());
        break;
    case LoadBool:
        line += in.a != 0 ? "1" : "0";
        break;
    case ssp:
    case cup:
    case methodcup:
        line += dec(in.a) + ", " + dec(in.b);
        break;
    case foreigncall:
        line += dec(in.a) + ", " + dec(in.getShort(2)) + ", " + dec(in.getShort(3));
        break;
    case strAdd:
        line += dec(in.getShort(0)) + " s" + dec(in.getShort(1)) + ", p" + dec(in.getShort(2)) + " s" +
                dec(in.getShort(3));
        break;
    default:
        if (storedOperands(op) == StoredOperands::A)
            line += dec(in.a);
        else
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
        break;
    }
    CQelString text;
    text.assignMultiByte(line.c_str());
    return text;
}

void printInstruction(const SInstruction& instruction) { qelLogLine(formatInstruction(instruction)); }
