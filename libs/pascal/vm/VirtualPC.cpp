/*
 * Runs the VirtualPC's bytecode. The constructor binds the natives, copies the data image into
 * zeroed memory and puts the heap behind it; the stack uses the addresses below the data base. run
 * asks decodedCode for a table that gives each instruction the address of its handler, fused runs
 * included, and jumps from handler to handler until the budget ends, the program stops or a check
 * fails. SP and MP live in locals meanwhile, so a handler stores them in the members before it
 * allocates or calls a native, because the collector walks the stack from there.
 */
#include "vm/VirtualPC.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <new>
#include <cstring>
#include <limits>

#include "core/Endian.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Report.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "text/Translation.h"
#include "vm/NumberText.h"
#include "vm/Trace.h"

namespace {

// Callers form frame-relative addresses as mp + A in int64; a negative or oversized sum has to
// arrive here unwrapped to be refused.
inline bool inMemory(int64_t address, int64_t width)
{
    return address >= 0 && width >= 0 && address + width <= vpc::MemorySize;
}

// These four helpers check no bounds. A handler has to prove the range first, for instance with
// VM_POP, VM_PUSH, VM_MEM or VM_PTR.
inline int32_t ld32(const uint8_t* m, int64_t a) { return qel_le::get<int32_t>(m + a); }
inline void st32(uint8_t* m, int64_t a, int32_t v) { qel_le::put(m + a, v); }
inline double ld64f(const uint8_t* m, int64_t a) { return qel_le::get<double>(m + a); }
inline void st64f(uint8_t* m, int64_t a, double v) { qel_le::put(m + a, v); }

// The IEEE narrowing of a double to float without the undefined behaviour
// of a plain cast beyond the float range.
float narrowToFloat(double value)
{
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
        // This is the midpoint between FLT_MAX and 2^128. Below it the nearest float is FLT_MAX;
        // from the midpoint on, rounding to even gives infinity. So 1e39 becomes infinity, and NaN
        // and infinities take the plain cast below.
        constexpr double roundingLimit = 0x1.ffffffp127;
        float magnitude = std::fabs(value) < roundingLimit ? FLT_MAX : std::numeric_limits<float>::infinity();
        return value < 0 ? -magnitude : magnitude;
    }
    return static_cast<float>(value);
}

// Nearest integer, halves to even, independent of the rounding mode.
double roundHalfEven(double x)
{
    // 2.5 has floor 2 and rest 0.5; 2 is even, so the result is 2. 3.5 goes from 3 to 4. For -2.5
    // the floor is -3, which is odd (fmod gives -1), so the result is -2.
    double r = std::floor(x);
    double d = x - r;
    if (d > 0.5 || (d == 0.5 && std::fmod(r, 2.0) != 0.0))
        r += 1.0;
    return r;
}

CQelString dec(int32_t v) { return fromInt(v); }

CQelString accessError(int64_t address, int64_t width)
{
    return CQelString(u"Runtime error: memory access outside the machine at ") + dec(static_cast<int32_t>(address)) +
           u" (" + dec(static_cast<int32_t>(width)) + u" bytes)";
}

// Orders by unsigned bytes and then by length, so "ab" comes before "abc". With a common length of
// 0 memcmp is skipped, which lets reference 0 through although its pointer addresses no real
// record.
int compareStrings(const uint8_t* a, int32_t la, const uint8_t* b, int32_t lb)
{
    const int32_t n = la < lb ? la : lb;
    int c = n > 0 ? std::memcmp(a, b, static_cast<size_t>(n)) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

} // namespace

VirtualPC::VirtualPC(VirtualProgram* program, ForeignFuncDescTable* table, InputOutputHook* hook)
    : m_program(program), m_table(table), m_output(hook)
{
    // Bind the natives by name.
    if (!bindNewForeignFunctions()) {
        // Binding stops at the first name that is not found, so the number of bound natives is the
        // index of that name.
        const CQelString& name = program->getForeignName(static_cast<int32_t>(m_natives.size()));
        const int32_t funcid = -1;
        QEL_ASSERT(funcid != -1, translated(u"ForeignFunc nicht gefunden: ") + name);
        throw CUnknownForeignFunction(name);
    }

    m_code = program->getCodeArray();
    m_instructionCount = program->getInstructionCount();
    m_stackSize = program->getStackSize();
    m_dataBase = program->getConstStart();
    // The heap begins behind the image and the reserve for added data: base 131072 with 1000 bytes
    // of data gives 131072 + 1000 + 32384 = 164456. The sum is 64-bit so that a huge data size
    // cannot wrap past the check below.
    const int64_t heapBase = static_cast<int64_t>(m_dataBase) + program->getDataSize() + vpc::DataReserve;
    // The data base is also the stack limit in run. It must be at least NilGuard, because VM_PUSH
    // and VM_POP subtract up to that many bytes from it in unsigned arithmetic.
    if (m_dataBase < vpc::NilGuard || heapBase >= m_memorySize)
        throw CVMLayoutException(CQelString(u"the data image does not fit the machine's memory"));

    qelLogLine(CQelString(u"Stacksize: ") + dec(m_stackSize));
    qelLogLine(CQelString(u"ConstStart: ") + dec(m_dataBase));
    qelLogLine(CQelString(u"ConstSize: ") + dec(program->getDataSize()));

    // calloc delivers zeroed memory, so the data reserve and stack words not yet written read as
    // 0.
    m_memory.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(m_memorySize), 1)));
    if (!m_memory)
        throw std::bad_alloc();
    if (program->getDataSize() > 0)
        std::memcpy(m_memory.get() + m_dataBase, program->getData().data(),
                    static_cast<size_t>(program->getDataSize()));
    // The heap manager gets the size first and then the base, and covers everything from heapBase
    // to the end of the memory.
    m_heap = std::make_unique<BuddyManager>(static_cast<int32_t>(m_memorySize - heapBase),
                                            static_cast<int32_t>(heapBase));
}

VirtualPC::~VirtualPC() = default;

// Continues behind the natives that are already bound, so it can be called again after the program
// has gained names. An entry's position equals the program's foreign index, which foreigncall uses
// as operand A; no entry may be skipped. After a failure the entries bound so far remain.
bool VirtualPC::bindNewForeignFunctions()
{
    for (int32_t i = static_cast<int32_t>(m_natives.size()); i < m_program->getForeignCount(); ++i) {
        const int32_t funcid = m_table ? m_table->findFunction(m_program->getForeignName(i)) : -1;
        if (funcid == -1)
            return false;
        m_natives.push_back(m_table->getFunction(funcid));
    }
    return true;
}

void VirtualPC::setOutput(InputOutputHook* hook) { m_output = hook; }

// Puts the registers back and drops the checks pushed since the state was taken. The check stacks
// are only ever shortened: entries popped in the meantime do not come back. Memory and IP are left
// alone.
void VirtualPC::restoreRunState(const SRunState& state)
{
    m_sp = state.sp;
    m_mp = state.mp;
    if (m_spChecks.size() > state.spChecks)
        m_spChecks.resize(state.spChecks);
    if (m_mpChecks.size() > state.mpChecks)
        m_mpChecks.resize(state.mpChecks);
    m_outOfMemory = 0;
    m_lastError = CQelString();
}

// Returns false so that a failing handler can return the call itself. SP and MP are not stored
// here; after a failure the members hold what the last VM_STORE_REGS or other store left in them.
bool VirtualPC::stopWithError(const CQelString& message, int32_t ip)
{
    m_lastError = message;
    m_ip = ip;
    qelLogLine(message);
    return false;
}

// Nothing is flushed here; without a hook, the output is flushed by printNewLine.
void VirtualPC::writeOut(const CQelString& text)
{
    std::string bytes = toUtf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

CQelString VirtualPC::readLine(bool numberLine)
{
    if (m_output)
        return m_output->readLine();
    std::string line;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
        // A number line keeps at most 255 bytes, but the rest is still consumed up to the line
        // end, so that it does not turn up as the next input.
        if (!numberLine || line.size() < 255)
            line.push_back(static_cast<char>(c));
    }
    // Removes the carriage return of a line that ends in CR LF. At the end of the input the result
    // is an empty text.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return fromUtf8(line);
}

// The opcodes in numbering order; the dispatch table below is built from it.
#define VM_OPCODES(X)                                                                              \
    X(LoadInt4) X(LoadReal8) X(LoadNull) X(LoadBool) X(ConInt4ToReal8) X(ConReal8ToReal4)          \
    X(ConReal4ToReal8) X(ConInt4ToInt2) X(ConInt4ToInt1) X(Int4Add) X(Int4Sub) X(Int4Mul)          \
    X(Int4Div) X(Int4Mod) X(Int4And) X(Int4Or) X(Int4Xor) X(Int4Shl) X(Int4Shr) X(Int4Not)        \
    X(Int4Neg) X(Real8Add) X(Real8Sub) X(Real8Mul) X(Real8Div) X(Real8Neg) X(Int4Less)            \
    X(Int4ELess) X(Int4Greater) X(Int4EGreater) X(Int4Equal) X(Int4NotEqual) X(StrLess)           \
    X(StrELess) X(StrGreater) X(StrEGreater) X(StrEqual) X(StrNotEqual) X(Real8Less)              \
    X(Real8ELess) X(Real8Greater) X(Real8EGreater) X(Real8Equal) X(Real8NotEqual) X(Load8Mem)     \
    X(Load4Mem) X(Load2Mem) X(Load1Mem) X(Store8Mem) X(Store4Mem) X(Store2Mem) X(Store1Mem)       \
    X(Ind8) X(Ind4) X(Ind2) X(Ind1) X(Sto8) X(Sto4) X(Sto2) X(Sto1) X(Load8Stack) X(Load4Stack)   \
    X(Load2Stack) X(Load1Stack) X(Store8Stack) X(Store4Stack) X(Store2Stack) X(Store1Stack)       \
    X(CalcStackAdr) X(ujp) X(fjp) X(ssp) X(sep) X(stp) X(printInt4) X(printChar4) X(printReal8)   \
    X(printStr) X(printNewLine) X(readInt4) X(readReal8) X(readBool) X(readString) X(Stof8)       \
    X(Stof4) X(Stof2) X(Stof1) X(checkFor1) X(checkFor2) X(checkFor4) X(checkDFor1)               \
    X(checkDFor2) X(checkDFor4) X(addFor1) X(addFor2) X(addFor4) X(subFor1) X(subFor2)            \
    X(subFor4) X(memCpy) X(ReserveMemSt) X(ReserveMemP) X(WVTABLEPOS) X(rtp) X(mst)               \
    X(mstmethod) X(mstmethodret) X(cup) X(methodcup) X(ptrToStack) X(pop) X(foreigncall)          \
    X(interncall) X(strCpy) X(strAdd) X(DebugPushSP) X(DebugPushMP) X(DebugPopSP) X(DebugPopMP)   \
    X(Assert) X(IsOperator) X(StrIndex)

namespace {

#define VM_OPCODE_VALUE(name) vpc::name,
// The leading 0 stands for the unknown opcode, so that an opcode's number is its index. The
// handler table in run has the same shape, and the assertion below proves the order for both
// because they come from one list.
constexpr int32_t g_dispatchOrder[] = {0, VM_OPCODES(VM_OPCODE_VALUE)};
#undef VM_OPCODE_VALUE

constexpr bool dispatchOrderMatchesNumbering()
{
    for (int32_t i = 0; i <= vpc::LastOpcode; ++i)
        if (g_dispatchOrder[i] != i)
            return false;
    return true;
}
static_assert(sizeof(g_dispatchOrder) / sizeof(g_dispatchOrder[0]) == vpc::LastOpcode + 1 &&
                  dispatchOrderMatchesNumbering(),
              "the dispatch table lists every opcode in numbering order");

// Bytes 8-15 of the record as one double (SInstruction::getReal, inline).
inline double realOperand(const SInstruction& in)
{
    // Operand a supplies the low four bytes and b the high four, which is the order that the codec
    // reads back as one double.
    uint8_t bytes[8];
    qel_le::put(bytes, in.a);
    qel_le::put(bytes + 4, in.b);
    return qel_le::get<double>(bytes);
}

// The entries of the decoded code that carry out more than one instruction,
// for the sequences that the generator writes for variables, array elements,
// loop tests and statement checks. Each stands for the same instructions in
// the same order with the same effects on memory; when one of its checks
// fails, or the budget ends inside it, the first instruction runs alone
// through its own handler, which reports the fault at its own IP.
//   End           behind the last instruction: IP left the code
//   LdcInd4       LoadInt4 c; Ind4                (c a valid pointer)
//   Ld2           Load4Mem x; Load4Mem y
//   CLd           LoadInt4 c; Load4Mem x
//   LdScaleAdd    Load4Mem x; LoadInt4 c; Int4Mul; Int4Add
//   LdAdd         Load4Mem x; Int4Add
//   CAdd          LoadInt4 c; Int4Add
//   CSto4         LoadInt4 c; Sto4
//   LdIndex4      Load4Mem x; LoadInt4 c; Int4Mul; Int4Add; Ind4
//   MulAdd        Int4Mul; Int4Add
//   StoPop        Sto4; DebugPopSP
//   DPush2        DebugPushSP; DebugPushSP
//   DPopPush      DebugPopSP; DebugPushSP
//   DPop2         DebugPopSP; DebugPopSP
//   LdC<cmp>      Load4Mem x; LoadInt4 c; Int4<cmp>; fjp t
//   LdLd<cmp>     Load4Mem x; Load4Mem y; Int4<cmp>; fjp t
//   LsC<cmp>      Load4Stack x; LoadInt4 c; Int4<cmp>; fjp t
//   LsCAdd/Sub    Load4Stack x; LoadInt4 c; Int4Add / Int4Sub
#define VM_FUSED_KINDS(X)                                                                          \
    X(End) X(LdcInd4) X(Ld2) X(CLd) X(LdScaleAdd) X(LdAdd) X(CAdd) X(CSto4) X(DPush2) X(DPopPush) \
    X(DPop2) X(LdCLess) X(LdCELess) X(LdCGreater) X(LdCEGreater) X(LdCEqual) X(LdCNotEqual)       \
    X(LdLdLess) X(LdLdELess) X(LdLdGreater) X(LdLdEGreater) X(LdLdEqual) X(LdLdNotEqual)       \
    X(LsCLess) X(LsCELess) X(LsCGreater) X(LsCEGreater) X(LsCEqual) X(LsCNotEqual) X(LsCAdd)      \
    X(LsCSub) X(LdIndex4) X(MulAdd) X(StoPop)

#define VM_FUSED_ENUM(name) Fused##name,
// runAt computes a compare kind by adding the opcode's distance from Int4Less. The six kinds of
// each compare group must therefore stay together and in the order Less, ELess, Greater, EGreater,
// Equal, NotEqual.
enum FusedKind : int32_t { VM_FUSED_KINDS(VM_FUSED_ENUM) FusedCount };
#undef VM_FUSED_ENUM

// An address that Load4Mem reads without a fault.
inline bool validMemWord(int32_t x) { return inMemory(x, 4); }
// An address that Ind4 reads without a fault.
inline bool validPointerWord(int32_t x) { return x >= vpc::NilGuard && inMemory(x, 4); }

} // namespace

namespace {

// The kind and length of the run of instructions that starts at index i of
// code of length n (length 1 and kind -1: the instruction alone). It looks
// at most at the instructions i to i + 4.
struct SRun {
    int32_t kind;
    int32_t length;
};

// Matches opcodes and also tests what is already known from the operands, such as fixed addresses
// and the jump target, so that the fused handler need not test them again. Conditions that depend
// on SP, MP or memory contents are left to VM_FUSED_READY.
SRun runAt(const SInstruction* code, uint32_t n, uint32_t i)
{
    using namespace vpc;
    // Behind the end of the code this gives 0, which is no opcode, so a pattern that would run
    // over the end does not match. operand has no such guard and may be used only after op has
    // matched the same position.
    const auto op = [&](uint32_t k) { return i + k < n ? code[i + k].opcode : 0; };
    const auto operand = [&](uint32_t k) { return code[i + k].a; };
    const int32_t first = code[i].opcode;
    // The distance picks the kind within its group: Int4Equal is 31 and Int4Less 27, so 4 turns
    // FusedLdCLess into FusedLdCEqual. The value has no meaning unless compareJump holds.
    const int32_t compare = op(2) - Int4Less;
    const bool compareJump = op(2) >= Int4Less && op(2) <= Int4NotEqual && op(3) == fjp && operand(3) >= 0 &&
                             static_cast<uint32_t>(operand(3)) < n;
    // Longer patterns are tried before their own beginnings: LdIndex4 before LdScaleAdd, and the
    // compare with two loads before Ld2. In the opposite order the short one would always win.
    if (first == Load4Mem && validMemWord(operand(0))) {
        if (op(1) == LoadInt4 && op(2) == Int4Mul && op(3) == Int4Add)
            return op(4) == Ind4 ? SRun{FusedLdIndex4, 5} : SRun{FusedLdScaleAdd, 4};
        if (op(1) == LoadInt4 && compareJump)
            return {FusedLdCLess + compare, 4};
        if (op(1) == Load4Mem && validMemWord(operand(1)) && compareJump)
            return {FusedLdLdLess + compare, 4};
        if (op(1) == Load4Mem && validMemWord(operand(1)))
            return {FusedLd2, 2};
        if (op(1) == Int4Add)
            return {FusedLdAdd, 2};
    } else if (first == LoadInt4) {
        // The pointer is a constant of the instruction, so its nil and range check can be made
        // once here. A bad constant stays unfused and faults in op_Ind4.
        if (op(1) == Ind4 && validPointerWord(operand(0)))
            return {FusedLdcInd4, 2};
        if (op(1) == Load4Mem && validMemWord(operand(1)))
            return {FusedCLd, 2};
        if (op(1) == Int4Add)
            return {FusedCAdd, 2};
        if (op(1) == Sto4)
            return {FusedCSto4, 2};
    } else if (first == Load4Stack && op(1) == LoadInt4) {
        // A frame address depends on MP and cannot be checked while decoding; the LsC handlers
        // test it each time they run.
        if (compareJump)
            return {FusedLsCLess + compare, 4};
        if (op(2) == Int4Add)
            return {FusedLsCAdd, 3};
        if (op(2) == Int4Sub)
            return {FusedLsCSub, 3};
    } else if (first == Int4Mul && op(1) == Int4Add) {
        return {FusedMulAdd, 2};
    } else if (first == Sto4 && op(1) == DebugPopSP) {
        return {FusedStoPop, 2};
    } else if (first == DebugPushSP && op(1) == DebugPushSP) {
        return {FusedDPush2, 2};
    } else if (first == DebugPopSP && op(1) == DebugPushSP) {
        return {FusedDPopPush, 2};
    } else if (first == DebugPopSP && op(1) == DebugPopSP) {
        return {FusedDPop2, 2};
    }
    return {-1, 1};
}

} // namespace

// Keeps the decoded table between runs and decodes again only what changed, by comparing the code
// with the copy in m_decodedFrom. The label addresses come in as parameters because they exist
// only inside run. The table has n + 1 entries, and a change of length can move it, so pointers
// into it must then be taken anew.
const VirtualPC::SDecoded* VirtualPC::decodedCode(uint32_t n, void* const* handlers, const void* const* fused)
{
    using namespace vpc;
    // An entry depends on the instructions up to 5 behind its own (its run,
    // and whether the next entry's run is longer).
    constexpr uint32_t reach = 6;
    const SInstruction* const code = m_code;
    const uint32_t known = std::min(static_cast<uint32_t>(m_decodedFrom.size()), n);
    // The first and last instruction that differ from what was decoded.
    int64_t lo = -1, hi = -1;
    // One comparison of the whole known part settles the usual case of unchanged code; the search
    // for the first and last difference follows only when it fails.
    if (known > 0 && std::memcmp(code, m_decodedFrom.data(), known * sizeof(SInstruction)) != 0) {
        for (uint32_t i = 0; i < known; ++i)
            if (std::memcmp(&code[i], &m_decodedFrom[i], sizeof(SInstruction)) != 0) {
                if (lo < 0)
                    lo = i;
                hi = i;
            }
    }
    if (m_decoded.size() != static_cast<size_t>(n) + 1) {
        // A new length: the new tail, and the entries that looked up to the
        // old end.
        lo = lo < 0 ? known : std::min<int64_t>(lo, known);
        // If the code grows from 100 to 110 instructions, known and lo are 100 and hi is 109. With
        // the step back below, entries 95 to 109 are decoded and the first 95 are kept.
        hi = static_cast<int64_t>(n) - 1;
        m_decoded.resize(static_cast<size_t>(n) + 1);
        m_decodedFrom.resize(n);
        // The extra entry catches a program that runs off its end without a bounds test in every
        // dispatch.
        m_decoded[n] = {fused[FusedEnd], 0, 0};
    }
    if (lo < 0)
        return m_decoded.data();
    // Entries before the change may look into it.
    const uint32_t from = static_cast<uint32_t>(std::max<int64_t>(0, lo - (reach - 1)));
    const uint32_t to = static_cast<uint32_t>(std::min<int64_t>(hi, static_cast<int64_t>(n) - 1));
    // For empty code hi is -1 and turns into a huge unsigned value in to; the test i < n keeps the
    // loop from running then.
    for (uint32_t i = from; i <= to && i < n; ++i) {
        m_decodedFrom[i] = code[i];
        const SInstruction& in = code[i];
        // For Load4Mem x; Load4Mem y; LoadInt4 c; Int4Mul; Int4Add the first entry would match
        // Ld2, while a run of four starts on the second. The first is then decoded alone, so all
        // five take two dispatches.
        SRun run = runAt(code, n, i);
        // A pair gives way to a longer run that starts on its second
        // instruction: that one then runs at once after the first alone.
        if (run.length == 2 && i + 1 < n && runAt(code, n, i + 1).length > 2)
            run = {-1, 1};
        // A single instruction keeps its own two operands. A fused entry keeps its first operand
        // and, in b, operand A of the second instruction. Opcodes outside the numbering get
        // handler 0, op_unknown.
        if (run.kind < 0)
            m_decoded[i] = {handlers[isKnownOpcode(in.opcode) ? in.opcode : 0], in.a, in.b};
        else
            m_decoded[i] = {fused[run.kind], in.a, run.length > 1 && i + 1 < n ? code[i + 1].a : 0};
    }
    return m_decoded.data();
}

// The interpreter: one handler per opcode, each ending in its own copy of the
// dispatch (a jump through the table of handler addresses), so that the
// processor predicts each jump from the handler it comes from. The checks
// branch to shared failure exits, which keeps the handlers short. A computed
// goto does not run destructors: a handler keeps objects that have them
// (texts) in an inner scope that ends before its dispatch.
bool VirtualPC::run(int32_t budget)
{
    using namespace vpc;
    uint8_t* const mem = m_memory.get();
    const SInstruction* const code = m_code;
    uint32_t codeLength =
        static_cast<uint32_t>(std::max(0, std::min(m_program->getCodeLength(), m_program->getCodeCapacity())));
    // The stack may fill the memory up to the data base but not into it.
    const int32_t limit = m_dataBase;
    // SP and MP are kept in locals for speed. While handlers run, the members are out of date
    // until VM_STORE_REGS or one of the exits writes them.
    int32_t sp = m_sp;
    int32_t mp = m_mp;
    int32_t A = 0;
    // What a failure exit reports.
    int64_t faultValue = 0, faultWidth = 0;
    // The index that ipOutside reports. It is separate from VM_IP because pc does not point at the
    // bad index when that exit is taken.
    int32_t badIP = m_ip;

#define VM_LABEL_ADDRESS(name) &&op_##name,
    // A table of label addresses, a GCC and Clang extension. Slot 0 is op_unknown and slot k
    // belongs to opcode k.
    static void* const handlers[LastOpcode + 1] = {&&op_unknown, VM_OPCODES(VM_LABEL_ADDRESS)};
#undef VM_LABEL_ADDRESS
#define VM_FUSED_ADDRESS(name) &&fused_##name,
    static const void* const fusedHandlers[] = {VM_FUSED_KINDS(VM_FUSED_ADDRESS)};
#undef VM_FUSED_ADDRESS
    static_assert(sizeof(fusedHandlers) / sizeof(fusedHandlers[0]) == FusedCount, "a handler for every kind");

    // The decoded entry of the next instruction; its index is what the
    // registers call IP. The entry behind the last instruction ends the run.
    const SDecoded* table = decodedCode(codeLength, handlers, fusedHandlers);
    const SDecoded* pc = table;
    // As an unsigned value a negative IP becomes huge, so one comparison refuses both sides. IP
    // equal to the code length is refused here as well.
    if (static_cast<uint32_t>(m_ip) < codeLength)
        pc = table + m_ip;
    else
        goto ipOutside;

// IP and the instruction being run (its record, as stored).
#define VM_IP static_cast<int32_t>(pc - table)
// pc has already moved past the current entry, hence the - 1. A handler that needs its own operand
// B has to read it here: in a fused entry pc[-1].b belongs to the second instruction, and the
// fused handlers fall back to the single ones.
#define VM_IN (code[VM_IP - 1])
// Tests the budget before anything is taken, so at budgetUsed pc still points at the instruction
// that has not run. A is loaded before the jump, and pc then stands on the following entry, which
// is why a handler sees IP one past its own index.
#define VM_NEXT()                                                                              \
    do {                                                                                       \
        if (budget <= 0)                                                                       \
            goto budgetUsed;                                                                   \
        --budget;                                                                              \
        A = pc->a;                                                                             \
        const void* const handler_ = pc->handler;                                              \
        ++pc;                                                                                  \
        goto* handler_;                                                                        \
    } while (0)
// A violation: one runtime-error line, run returns false.
#define VM_FAIL(message) return stopWithError(message, VM_IP)
// n bytes below SP, SP not above the limit: n <= SP <= limit. The data base
// is at least NilGuard, so for n up to it one unsigned compare says the same.
#define VM_POP(n)                                                                              \
    do {                                                                                       \
        if ((n) <= NilGuard ? static_cast<uint32_t>(sp) - uint32_t(n) > static_cast<uint32_t>(limit) - uint32_t(n) \
                            : (sp < (n) || sp > limit)) [[unlikely]]                           \
            goto stackUnderflow;                                                               \
    } while (0)
// Room for n bytes: 0 <= SP <= limit - n.
#define VM_PUSH(n)                                                                             \
    do {                                                                                       \
        static_assert((n) <= NilGuard, "the data base leaves room for a push");                \
        if (static_cast<uint32_t>(sp) > static_cast<uint32_t>(limit - (n))) [[unlikely]]      \
            goto stackOverflow;                                                                \
    } while (0)
// Takes the new SP as a 64-bit value, so that sums such as sp + A are judged before they are
// narrowed. sp changes only when both bounds hold. After it succeeds, everything below the new SP
// may be written.
#define VM_SETSP(value)                                                                        \
    do {                                                                                       \
        const int64_t v_ = (value);                                                            \
        if (v_ > limit) [[unlikely]]                                                           \
            goto stackOverflow;                                                                \
        if (v_ < 0) [[unlikely]] {                                                             \
            faultValue = v_;                                                                   \
            goto stackBelowZero;                                                               \
        }                                                                                      \
        sp = static_cast<int32_t>(v_);                                                         \
    } while (0)
// The fault's address and width go into shared variables, so each use costs only a comparison and
// a jump, and the message is built in one place.
#define VM_MEM(address, width)                                                                 \
    do {                                                                                       \
        if (!inMemory((address), (width))) [[unlikely]] {                                      \
            faultValue = (address);                                                            \
            faultWidth = (width);                                                              \
            goto memoryFault;                                                                  \
        }                                                                                      \
    } while (0)
// For addresses that the program computes. 0 to 15 count as nil plus a small offset and get their
// own message; negative addresses go on to the range check and are reported as outside the
// machine.
#define VM_PTR(address, width)                                                                 \
    do {                                                                                       \
        if (static_cast<int64_t>(address) >= 0 && static_cast<int64_t>(address) < NilGuard) [[unlikely]] { \
            faultValue = (address);                                                            \
            goto nilFault;                                                                     \
        }                                                                                      \
        VM_MEM(address, width);                                                                \
    } while (0)
// Must come before pc is set: table + target would otherwise point outside the decoded entries.
// The entry behind the last instruction is no valid target either.
#define VM_TARGET(target)                                                                      \
    do {                                                                                       \
        if ((target) < 0 || (target) >= static_cast<int64_t>(codeLength)) [[unlikely]] {      \
            faultValue = (target);                                                             \
            goto targetFault;                                                                  \
        }                                                                                      \
    } while (0)
// Also refuses the string type, because string records are made with their own header and not
// through the instructions that take a type index.
#define VM_TYPE(typeIndex)                                                                     \
    do {                                                                                       \
        if (!validTypeIndex(typeIndex) || (typeIndex) == StringTypeIndex)                      \
            VM_FAIL(CQelString(u"Runtime error: unknown type index ") + dec(typeIndex));       \
    } while (0)
// Has to stand before any call that can reach collectGarbage, which scans only up to m_sp. With an
// old, lower value a reference in the newest temporaries would be missed and its block freed.
#define VM_STORE_REGS()                                                                        \
    do {                                                                                       \
        m_sp = sp;                                                                             \
        m_mp = mp;                                                                             \
        m_ip = VM_IP;                                                                          \
    } while (0)
// Heap full after a collection: IP back on the instruction, registers as they
// were before it (no handler that can run out moves SP first), run returns
// true.
#define VM_OUT_OF_MEMORY()                                                                     \
    do {                                                                                       \
        m_outOfMemory = 1;                                                                     \
        m_sp = sp;                                                                             \
        m_mp = mp;                                                                             \
        m_ip = VM_IP - 1;                                                                         \
        return true;                                                                           \
    } while (0)
// Two int32 operands below SP give one int32 result.
#define VM_INT_BINARY(expression)                                                              \
    do {                                                                                       \
        VM_POP(8);                                                                             \
        const int32_t a = ld32(mem, sp - 8);                                                   \
        const int32_t b = ld32(mem, sp - 4);                                                   \
        const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);           \
        (void)ua;                                                                              \
        (void)ub;                                                                              \
        sp -= 4;                                                                               \
        st32(mem, sp - 4, static_cast<int32_t>(expression));                                   \
    } while (0)
// Two doubles below SP give one double, or one int32 for a comparison.
#define VM_REAL_BINARY(expression)                                                             \
    do {                                                                                       \
        VM_POP(16);                                                                            \
        const double a = ld64f(mem, sp - 16), b = ld64f(mem, sp - 8);                          \
        sp -= 8;                                                                               \
        st64f(mem, sp - 8, (expression));                                                      \
    } while (0)
// Sixteen bytes of operands shrink to a four-byte result, hence 12 off SP; the result lands where
// the first operand began. A comparison with NaN gives 0, except for not-equal, which gives 1.
#define VM_REAL_COMPARE(expression)                                                            \
    do {                                                                                       \
        VM_POP(16);                                                                            \
        const double a = ld64f(mem, sp - 16), b = ld64f(mem, sp - 8);                          \
        sp -= 12;                                                                              \
        st32(mem, sp - 4, (expression) ? 1 : 0);                                               \
    } while (0)
// Reads w bytes (4; 2 sign-extended; 1 zero-extended) as an int32.
#define VM_READ_WIDTH(at, w)                                                                   \
    ((w) == 4 ? ld32(mem, (at)) : (w) == 2 ? int32_t(qel_le::get<int16_t>(mem + (at))) : int32_t(mem[(at)]))

    VM_NEXT();

op_LoadInt4:
    VM_PUSH(4);
    st32(mem, sp, A);
    sp += 4;
    VM_NEXT();
op_LoadReal8:
    VM_PUSH(8);
    // The constant is read from the stored record because it fills both operand fields.
    st64f(mem, sp, realOperand(VM_IN));
    sp += 8;
    VM_NEXT();
op_LoadNull:
    VM_PUSH(4);
    st32(mem, sp, 0);
    sp += 4;
    VM_NEXT();
op_LoadBool:
    VM_PUSH(4);
    // Whatever the operand holds, the stack gets exactly 0 or 1.
    st32(mem, sp, A != 0 ? 1 : 0);
    sp += 4;
    VM_NEXT();
// The double takes the place of the integer and four bytes more, so there must be an operand below
// SP and also room above it. The value is read before it is overwritten.
op_ConInt4ToReal8: {
    VM_POP(4);
    VM_PUSH(4);
    const int32_t v = ld32(mem, sp - 4);
    st64f(mem, sp - 4, static_cast<double>(v));
    sp += 4;
    VM_NEXT();
}
// The float is written where the double began and SP drops by 4, so that the float ends at SP.
op_ConReal8ToReal4: {
    VM_POP(8);
    const float f = narrowToFloat(ld64f(mem, sp - 8));
    qel_le::put(mem + sp - 8, f);
    sp -= 4;
    VM_NEXT();
}
op_ConReal4ToReal8: {
    VM_POP(4);
    VM_PUSH(4);
    const float f = qel_le::get<float>(mem + sp - 4);
    st64f(mem, sp - 4, static_cast<double>(f));
    sp += 4;
    VM_NEXT();
}
// Leaves a value of two bytes on the stack, so SP is no longer a multiple of 4 if it was one
// before. The one-byte conversion below likewise drops three of the four bytes.
op_ConInt4ToInt2:
    VM_POP(4);
    sp -= 2; // the low two bytes stay in place
    VM_NEXT();
op_ConInt4ToInt1:
    VM_POP(4);
    sp -= 3;
    VM_NEXT();

    // --- integer arithmetic, computed in unsigned types so that it wraps
op_Int4Add:
    VM_INT_BINARY(ua + ub);
    VM_NEXT();
op_Int4Sub:
    VM_INT_BINARY(ua - ub);
    VM_NEXT();
op_Int4Mul:
    VM_INT_BINARY(ua * ub);
    VM_NEXT();
op_Int4Div:
op_Int4Mod: {
    VM_POP(8);
    const int32_t a = ld32(mem, sp - 8);
    const int32_t b = ld32(mem, sp - 4);
    // Both opcodes share this handler, and the stored record tells which one is running.
    const bool divide = VM_IN.opcode == Int4Div;
    if (b == 0)
        VM_FAIL(CQelString(u"Runtime error: division by zero"));
    int32_t r;
    // The quotient 2147483648 does not fit int32 and the C++ division would be undefined. Division
    // gives the minimum back, as wrapping would, and the remainder is 0.
    if (a == std::numeric_limits<int32_t>::min() && b == -1)
        r = divide ? a : 0;
    else
        r = divide ? a / b : a % b;
    sp -= 4;
    st32(mem, sp - 4, r);
    VM_NEXT();
}
op_Int4And:
    VM_INT_BINARY(a & b);
    VM_NEXT();
op_Int4Or:
    VM_INT_BINARY(a | b);
    VM_NEXT();
op_Int4Xor:
    VM_INT_BINARY(a ^ b);
    VM_NEXT();
// Only the low five bits of the count are used, since a C++ shift by 32 or more is undefined: a
// count of 33 shifts by 1.
op_Int4Shl:
    VM_INT_BINARY(ua << (ub & 31u));
    VM_NEXT();
// Shifts the signed operand, so the sign is kept: -8 shifted by 1 is -4.
op_Int4Shr:
    VM_INT_BINARY(a >> (ub & 31u));
    VM_NEXT();
op_Int4Less:
    VM_INT_BINARY(a < b);
    VM_NEXT();
op_Int4ELess:
    VM_INT_BINARY(a <= b);
    VM_NEXT();
op_Int4Greater:
    VM_INT_BINARY(a > b);
    VM_NEXT();
op_Int4EGreater:
    VM_INT_BINARY(a >= b);
    VM_NEXT();
op_Int4Equal:
    VM_INT_BINARY(a == b);
    VM_NEXT();
op_Int4NotEqual:
    VM_INT_BINARY(a != b);
    VM_NEXT();
op_Int4Not:
    VM_POP(4);
    st32(mem, sp - 4, ~ld32(mem, sp - 4));
    VM_NEXT();
// Negates in unsigned arithmetic, so the smallest int32 gives itself back and does not overflow.
op_Int4Neg:
    VM_POP(4);
    st32(mem, sp - 4, static_cast<int32_t>(0u - static_cast<uint32_t>(ld32(mem, sp - 4))));
    VM_NEXT();

    // --- doubles
op_Real8Add:
    VM_REAL_BINARY(a + b);
    VM_NEXT();
op_Real8Sub:
    VM_REAL_BINARY(a - b);
    VM_NEXT();
op_Real8Mul:
    VM_REAL_BINARY(a * b);
    VM_NEXT();
// A zero divisor is no runtime error here, unlike in Int4Div; the result is an infinity or NaN.
op_Real8Div:
    VM_REAL_BINARY(a / b);
    VM_NEXT();
op_Real8Neg:
    VM_POP(8);
    st64f(mem, sp - 8, -ld64f(mem, sp - 8));
    VM_NEXT();
op_Real8Less:
    VM_REAL_COMPARE(a < b);
    VM_NEXT();
op_Real8ELess:
    VM_REAL_COMPARE(a <= b);
    VM_NEXT();
op_Real8Greater:
    VM_REAL_COMPARE(a > b);
    VM_NEXT();
op_Real8EGreater:
    VM_REAL_COMPARE(a >= b);
    VM_NEXT();
op_Real8Equal:
    VM_REAL_COMPARE(a == b);
    VM_NEXT();
op_Real8NotEqual:
    VM_REAL_COMPARE(a != b);
    VM_NEXT();

    // --- strings
op_StrLess:
op_StrELess:
op_StrGreater:
op_StrEGreater:
op_StrEqual:
op_StrNotEqual: {
    // Reference 0 compares as an empty string, since stringRecord gives it length 0.
    VM_POP(8);
    const int32_t a = ld32(mem, sp - 8), b = ld32(mem, sp - 4);
    int32_t la, ca, lb, cb;
    if (!stringRecord(a, &la, &ca) || !stringRecord(b, &lb, &cb))
        VM_FAIL(CQelString(u"Runtime error: invalid string reference"));
    const int c = compareStrings(mem + a + 12, la, mem + b + 12, lb);
    int32_t r;
    switch (VM_IN.opcode) {
    case StrLess: r = c < 0; break;
    case StrELess: r = c <= 0; break;
    case StrGreater: r = c > 0; break;
    case StrEGreater: r = c >= 0; break;
    case StrEqual: r = c == 0; break;
    default: r = c != 0; break;
    }
    sp -= 4;
    st32(mem, sp - 4, r);
    VM_NEXT();
}

    // --- memory at fixed addresses
op_Load8Mem:
    VM_MEM(A, 8);
    VM_PUSH(8);
    // memmove allows the two ranges to overlap, which can happen when the address lies in the
    // stack itself.
    std::memmove(mem + sp, mem + A, 8);
    sp += 8;
    VM_NEXT();
op_Load4Mem:
    VM_MEM(A, 4);
    VM_PUSH(4);
    st32(mem, sp, ld32(mem, A));
    sp += 4;
    VM_NEXT();
// Short loads still push four bytes: two-byte values are sign-extended and single bytes
// zero-extended, so 0xFF loads as 255.
op_Load2Mem:
    VM_MEM(A, 2);
    VM_PUSH(4);
    st32(mem, sp, qel_le::get<int16_t>(mem + A));
    sp += 4;
    VM_NEXT();
op_Load1Mem:
    VM_MEM(A, 1);
    VM_PUSH(4);
    st32(mem, sp, mem[A]);
    sp += 4;
    VM_NEXT();
op_Store8Mem:
    VM_MEM(A, 8);
    VM_POP(8);
    std::memmove(mem + A, mem + sp - 8, 8);
    sp -= 8;
    VM_NEXT();
op_Store4Mem:
    VM_MEM(A, 4);
    VM_POP(4);
    std::memmove(mem + A, mem + sp - 4, 4);
    sp -= 4;
    VM_NEXT();
op_Store2Mem:
    VM_MEM(A, 2);
    VM_POP(4);
    std::memmove(mem + A, mem + sp - 4, 2); // the low bytes
    sp -= 4;
    VM_NEXT();
op_Store1Mem:
    VM_MEM(A, 1);
    VM_POP(4);
    mem[A] = mem[sp - 4];
    sp -= 4;
    VM_NEXT();

    // --- memory through an address on the stack
op_Ind8: {
    VM_POP(4);
    const int32_t x = ld32(mem, sp - 4);
    VM_PTR(x, 8);
    VM_PUSH(4);
    std::memmove(mem + sp - 4, mem + x, 8);
    sp += 4;
    VM_NEXT();
}
op_Ind4: {
    VM_POP(4);
    const int32_t x = ld32(mem, sp - 4);
    VM_PTR(x, 4);
    st32(mem, sp - 4, ld32(mem, x));
    VM_NEXT();
}
op_Ind2: {
    VM_POP(4);
    const int32_t x = ld32(mem, sp - 4);
    VM_PTR(x, 2);
    st32(mem, sp - 4, qel_le::get<int16_t>(mem + x));
    VM_NEXT();
}
op_Ind1: {
    VM_POP(4);
    const int32_t x = ld32(mem, sp - 4);
    VM_PTR(x, 1);
    st32(mem, sp - 4, mem[x]);
    VM_NEXT();
}
// The value below SP to the address below it; Sto pops both, Stof keeps the
// address.
#define VM_STORE_INDIRECT(valueBytes, w, popped)                                               \
    do {                                                                                       \
        VM_POP(valueBytes + 4);                                                                \
        const int32_t x = ld32(mem, sp - (valueBytes + 4));                                    \
        VM_PTR(x, w);                                                                          \
        std::memmove(mem + x, mem + sp - (valueBytes), (w));                                   \
        sp -= (popped);                                                                        \
    } while (0)
// The arguments are the bytes that the value takes on the stack, the bytes written and the bytes
// popped. Sto8 pops 8 + 4 = 12, while Stof8 pops 8 and leaves the address on top.
op_Sto8:
    VM_STORE_INDIRECT(8, 8, 12);
    VM_NEXT();
op_Stof8:
    VM_STORE_INDIRECT(8, 8, 8);
    VM_NEXT();
op_Sto4:
    VM_STORE_INDIRECT(4, 4, 8);
    VM_NEXT();
op_Stof4:
    VM_STORE_INDIRECT(4, 4, 4);
    VM_NEXT();
// A two-byte value still takes four bytes on the stack; its low two bytes come first in memory and
// are the ones stored.
op_Sto2:
    VM_STORE_INDIRECT(4, 2, 8);
    VM_NEXT();
op_Stof2:
    VM_STORE_INDIRECT(4, 2, 4);
    VM_NEXT();
op_Sto1:
    VM_STORE_INDIRECT(4, 1, 8);
    VM_NEXT();
op_Stof1:
    VM_STORE_INDIRECT(4, 1, 4);
    VM_NEXT();

    // --- frame-relative memory
op_Load8Stack: {
    const int64_t at = static_cast<int64_t>(mp) + A;
    VM_MEM(at, 8);
    VM_PUSH(8);
    std::memmove(mem + sp, mem + at, 8);
    sp += 8;
    VM_NEXT();
}
op_Load4Stack: {
    const int64_t at = static_cast<int64_t>(mp) + A;
    VM_MEM(at, 4);
    VM_PUSH(4);
    st32(mem, sp, ld32(mem, at));
    sp += 4;
    VM_NEXT();
}
op_Load2Stack: {
    const int64_t at = static_cast<int64_t>(mp) + A;
    VM_MEM(at, 2);
    VM_PUSH(4);
    st32(mem, sp, qel_le::get<int16_t>(mem + at));
    sp += 4;
    VM_NEXT();
}
op_Load1Stack: {
    const int64_t at = static_cast<int64_t>(mp) + A;
    VM_MEM(at, 1);
    VM_PUSH(4);
    st32(mem, sp, mem[at]);
    sp += 4;
    VM_NEXT();
}
op_Store8Stack: {
    const int64_t at = static_cast<int64_t>(mp) + A;
    VM_MEM(at, 8);
    VM_POP(8);
    std::memmove(mem + at, mem + sp - 8, 8);
    sp -= 8;
    VM_NEXT();
}
op_Store4Stack: {
    const int64_t at = static_cast<int64_t>(mp) + A;
    VM_MEM(at, 4);
    VM_POP(4);
    std::memmove(mem + at, mem + sp - 4, 4);
    sp -= 4;
    VM_NEXT();
}
op_Store2Stack: {
    const int64_t at = static_cast<int64_t>(mp) + A;
    VM_MEM(at, 2);
    VM_POP(4);
    std::memmove(mem + at, mem + sp - 4, 2);
    sp -= 4;
    VM_NEXT();
}
op_Store1Stack: {
    const int64_t at = static_cast<int64_t>(mp) + A;
    VM_MEM(at, 1);
    VM_POP(4);
    mem[at] = mem[sp - 4];
    sp -= 4;
    VM_NEXT();
}
// Only computes the address, with wrapping and without a check; an instruction that goes through
// it later does the checking.
op_CalcStackAdr:
    VM_PUSH(4);
    st32(mem, sp, static_cast<int32_t>(static_cast<uint32_t>(mp) + static_cast<uint32_t>(A)));
    sp += 4;
    VM_NEXT();

    // --- control
op_ujp:
    VM_TARGET(A);
    pc = table + A;
    VM_NEXT();
op_fjp:
    VM_POP(4);
    sp -= 4;
    // The target is checked only when the jump is taken, so a bad target goes unnoticed as long as
    // the condition holds.
    if (ld32(mem, sp) == 0) {
        VM_TARGET(A);
        pc = table + A;
    }
    VM_NEXT();
// Opens the frame that cup or methodcup has set up: A bytes are added to SP, and B becomes the
// type index by which the collector reads the frame.
op_ssp: {
    const int32_t B = VM_IN.b;
    VM_TYPE(B);
    VM_SETSP(static_cast<int64_t>(sp) + A);
    // A called frame keeps its type at MP - 8, where collectGarbage looks for it. The global frame
    // has its type in a member instead.
    if (mp > m_globalFrameBase) {
        VM_MEM(static_cast<int64_t>(mp) - 8, 4);
        st32(mem, mp - 8, B);
    } else {
        m_globalTypeIndex = B;
    }
    if (const SGCRecord* r = gcRecord(B)) {
        // Clears the reference words of the variables, because the stack still holds values of
        // earlier calls that the collector would follow. For a count of -1 the frame size takes
        // the part of the block size.
        int64_t count = r->count == -1 ? (r->stride > 0 ? A / r->stride : 0) : r->count;
        if (r->stride == 0)
            count = std::min<int64_t>(count, 1);
        for (int64_t i = 0; i < count; ++i) {
            const int64_t base = static_cast<int64_t>(mp) + i * r->stride;
            if (base > MemorySize)
                break;
            for (size_t k = static_cast<size_t>(r->first); k < r->references.size(); ++k) {
                const int64_t at = base + r->references[k].offset;
                VM_MEM(at, 4);
                st32(mem, at, 0);
            }
        }
    }
    VM_NEXT();
}
op_sep:
    qelLogLine(CQelString(u"Stack overflow"));
    VM_STORE_REGS();
    return true;
// The regular end returns false just as a fault does, but it stores the registers and does not
// touch m_lastError.
op_stp:
    VM_STORE_REGS();
    return false;

    // --- text input and output
op_printInt4: {
    VM_POP(4);
    sp -= 4;
    const int32_t v = ld32(mem, sp);
    if (m_output)
        m_output->writeInt(v);
    else
        writeOut(fromInt(v));
    VM_NEXT();
}
op_printChar4: {
    VM_POP(4);
    sp -= 4;
    // Only the low 16 bits are used, as one UTF-16 unit.
    const char16_t c = static_cast<char16_t>(ld32(mem, sp) & 0xFFFF);
    if (m_output) {
        m_output->writeChar(c);
    } else {
        CQelString text;
        text.assign(&c, 1);
        writeOut(text);
    }
    VM_NEXT();
}
op_printReal8: {
    VM_POP(8);
    sp -= 8;
    const double v = ld64f(mem, sp);
    if (m_output) {
        m_output->writeDouble(v);
    } else {
        CQelString text;
        text.assignMultiByte(formatGeneral(v).c_str());
        writeOut(text);
    }
    VM_NEXT();
}
op_printStr: {
    VM_POP(4);
    sp -= 4;
    const int32_t s = ld32(mem, sp);
    int32_t length, capacity;
    if (!stringRecord(s, &length, &capacity))
        VM_FAIL(CQelString(u"Runtime error: invalid string reference ") + dec(s));
    {
        // Its own scope: the dispatch below is a computed goto, which does
        // not destroy what it leaves.
        const CQelString text = readText(s);
        if (m_output)
            m_output->writeString(text);
        else
            writeOut(text);
    }
    VM_NEXT();
}
op_printNewLine:
    if (m_output) {
        m_output->writeString(CQelString(u"\n"));
    } else {
        writeOut(CQelString(u"\n"));
        // Console output is flushed at each line end, so complete lines appear even while the
        // program goes on.
        std::fflush(stdout);
    }
    VM_NEXT();
// The registers are stored before the line is read, with SP still below the slot that the result
// will fill.
op_readInt4:
op_readBool: {
    VM_PUSH(4);
    VM_STORE_REGS();
    const int32_t v = toInt(readLine(true));
    // For readBool each number other than 0 gives -1, and 0 gives 0.
    st32(mem, sp, VM_IN.opcode == readInt4 ? v : (v != 0 ? -1 : 0));
    sp += 4;
    VM_NEXT();
}
op_readReal8: {
    VM_PUSH(8);
    VM_STORE_REGS();
    st64f(mem, sp, toDouble(readLine(true)));
    sp += 8;
    VM_NEXT();
}
op_readString: {
    VM_PUSH(4);
    VM_STORE_REGS();
    int32_t s = 0;
    {
        // Its own scope (see printStr).
        const CQelString line = readLine(false);
        // The line is checked against the memory size before 12 is added to its length, which
        // keeps the sum from overflowing.
        const int32_t length = line.length();
        if (length > MemorySize)
            VM_OUT_OF_MEMORY();
        // Allocates the header and the characters without spare room, so the capacity equals the
        // length and appending a non-empty text moves to a new record. VM_OUT_OF_MEMORY leaves by
        // return, which does destroy the line, unlike the dispatch.
        s = allocate(length + 12, StringTypeIndex);
        if (s == 0)
            VM_OUT_OF_MEMORY();
        uint8_t* p = mem + s;
        st32(p, 0, 1);
        st32(p, 4, length);
        st32(p, 8, length);
        for (int32_t i = 0; i < length; ++i)
            p[12 + i] = static_cast<uint8_t>(*line.at(i) & 0xFF);
    }
    st32(mem, sp, s);
    sp += 4;
    VM_NEXT();
}

    // --- for loops
// The counter (w bytes at the address below the limit) against the limit:
// the loop ends (both popped, jump to A) when it has passed it.
#define VM_FOR_CHECK(w, upwards)                                                               \
    do {                                                                                       \
        VM_POP(8);                                                                             \
        const int32_t x = ld32(mem, sp - 8);                                                   \
        const int32_t n = ld32(mem, sp - 4);                                                   \
        VM_PTR(x, w);                                                                          \
        const int32_t counter = VM_READ_WIDTH(x, w);                                           \
        if (!((upwards) ? n >= counter : n <= counter)) {                                      \
            VM_TARGET(A);                                                                      \
            sp -= 8;                                                                           \
            pc = table + A;                                                                     \
        }                                                                                      \
    } while (0)
// The counter one step on (wrapping in its width), then back to the check.
#define VM_FOR_STEP(w, upwards)                                                                \
    do {                                                                                       \
        VM_POP(8);                                                                             \
        const int32_t x = ld32(mem, sp - 8);                                                   \
        VM_PTR(x, w);                                                                          \
        VM_TARGET(A);                                                                          \
        const uint32_t step = (upwards) ? 1u : 0xFFFFFFFFu;                                    \
        if ((w) == 4)                                                                          \
            st32(mem, x, static_cast<int32_t>(static_cast<uint32_t>(ld32(mem, x)) + step));    \
        else if ((w) == 2)                                                                     \
            qel_le::put(mem + x, static_cast<uint16_t>(qel_le::get<uint16_t>(mem + x) + step)); \
        else                                                                                   \
            mem[x] = static_cast<uint8_t>(mem[x] + step);                                      \
        pc = table + A;                                                                         \
    } while (0)

    // --- for loops
op_checkFor1:
    VM_FOR_CHECK(1, true);
    VM_NEXT();
op_checkFor2:
    VM_FOR_CHECK(2, true);
    VM_NEXT();
op_checkFor4:
    VM_FOR_CHECK(4, true);
    VM_NEXT();
op_checkDFor1:
    VM_FOR_CHECK(1, false);
    VM_NEXT();
op_checkDFor2:
    VM_FOR_CHECK(2, false);
    VM_NEXT();
op_checkDFor4:
    VM_FOR_CHECK(4, false);
    VM_NEXT();
// The step leaves the address and the limit where they are and jumps to A. A one-byte counter at
// 255 goes on to 0.
op_addFor1:
    VM_FOR_STEP(1, true);
    VM_NEXT();
op_addFor2:
    VM_FOR_STEP(2, true);
    VM_NEXT();
op_addFor4:
    VM_FOR_STEP(4, true);
    VM_NEXT();
op_subFor1:
    VM_FOR_STEP(1, false);
    VM_NEXT();
op_subFor2:
    VM_FOR_STEP(2, false);
    VM_NEXT();
op_subFor4:
    VM_FOR_STEP(4, false);
    VM_NEXT();

    // --- blocks and objects
op_memCpy: {
    // The destination lies below the source on the stack. The size is tested before VM_PTR, so
    // that a negative A gets its own message.
    VM_POP(8);
    const int32_t d = ld32(mem, sp - 8), s = ld32(mem, sp - 4);
    if (A < 0)
        VM_FAIL(CQelString(u"Runtime error: copy of a negative size ") + dec(A));
    VM_PTR(d, A);
    VM_PTR(s, A);
    if (A > 0)
        std::memmove(mem + d, mem + s, static_cast<size_t>(A));
    sp -= 8;
    VM_NEXT();
}
op_ReserveMemSt:
// ReserveMemSt stores the new block's address through a pointer on the stack and pops both
// operands; ReserveMemP puts it in place of the size.
op_ReserveMemP: {
    VM_TYPE(A);
    const bool store = VM_IN.opcode == ReserveMemSt;
    if (store)
        VM_POP(8);
    else
        VM_POP(4);
    const int32_t size = ld32(mem, sp - 4);
    const int32_t x = store ? ld32(mem, sp - 8) : 0;
    // The destination is checked before allocating, so a nil pointer faults without leaving an
    // unused block behind.
    if (store)
        VM_PTR(x, 4);
    if (size < 0)
        VM_FAIL(CQelString(u"Runtime error: allocation of a negative size ") + dec(size));
    // allocate may collect, so the current stack has to be visible. SP is lowered only after
    // success; when memory runs out, the operands are still in place and the instruction can run
    // again.
    VM_STORE_REGS();
    const int32_t block = allocate(size, A);
    if (block == 0)
        VM_OUT_OF_MEMORY();
    // The reference words are cleared before the block's address is stored, so no collection can
    // meet the block with old contents.
    clearReferences(block, A, size);
    if (store) {
        st32(mem, x, block);
        sp -= 8;
    } else {
        st32(mem, sp - 4, block);
    }
    VM_NEXT();
}
// Writes the class table's address into the object's first word, where methodcup and IsOperator
// read it. The object's address stays on the stack.
op_WVTABLEPOS: {
    VM_POP(4);
    const int32_t o = ld32(mem, sp - 4);
    VM_PTR(o, 4);
    st32(mem, o, A);
    VM_NEXT();
}
// Undoes mst and cup. SP goes back to the start of the header, MP - 12, which drops the header,
// parameters and locals and leaves the result on top for the caller.
op_rtp: {
    VM_MEM(static_cast<int64_t>(mp) - 12, 12);
    const int32_t back = ld32(mem, mp - 4);
    VM_TARGET(back);
    const int32_t savedMP = ld32(mem, mp - 12);
    VM_SETSP(static_cast<int64_t>(mp) - 12);
    mp = savedMP;
    pc = table + back;
    VM_NEXT();
}
// Starts a call: leaves A bytes for the result and adds a 12-byte header with the caller's MP.
// With SP 1000 and A = 4 the header is at 1004 and SP becomes 1016; after 8 bytes of parameters
// cup sets MP to 1016, and rtp later returns to SP 1004.
op_mst: {
    const int64_t header = static_cast<int64_t>(sp) + A;
    if (A < 0)
        VM_FAIL(CQelString(u"Runtime error: negative result size ") + dec(A));
    // SP is set first because that proves the header to be below the limit before it is written.
    VM_SETSP(header + 12);
    st32(mem, header, mp);
    VM_NEXT();
}
op_mstmethod: {
    if (A < 0)
        VM_FAIL(CQelString(u"Runtime error: negative result size ") + dec(A));
    VM_POP(4);
    // The receiver is taken off the top and written again behind the header as the first
    // parameter. It must be read first: for A = 0 the header begins exactly where it lay.
    const int32_t receiver = ld32(mem, sp - 4);
    const int64_t header = static_cast<int64_t>(sp) - 4 + A;
    VM_SETSP(header + 16);
    st32(mem, header, mp);
    st32(mem, header + 12, receiver);
    VM_NEXT();
}
// Like mstmethod, but with a value on top of the receiver. The value moves down into the
// receiver's place and stays below the new frame: with SP 1000 and A = 0 it goes to 992, the
// header starts at 996 and the receiver is written at 1008.
op_mstmethodret: {
    if (A < 0)
        VM_FAIL(CQelString(u"Runtime error: negative result size ") + dec(A));
    VM_POP(8);
    const int32_t receiver = ld32(mem, sp - 8);
    const int32_t value = ld32(mem, sp - 4);
    st32(mem, sp - 8, value);
    const int64_t header = static_cast<int64_t>(sp) - 4 + A;
    VM_SETSP(header + 16);
    st32(mem, header, mp);
    st32(mem, header + 12, receiver);
    VM_NEXT();
}
op_cup: {
    // The new frame starts where the B bytes of parameters start. At least 12 bytes must lie below
    // it for the header, and a result above SP means that B is negative.
    const int64_t newMP = static_cast<int64_t>(sp) - VM_IN.b;
    if (newMP < 12 || newMP > sp)
        VM_FAIL(CQelString(u"Runtime error: bad parameter size ") + dec(VM_IN.b));
    VM_TARGET(A);
    mp = static_cast<int32_t>(newMP);
    // VM_IP is already the index behind the call, which is the return address that rtp jumps to.
    // It has to be saved before pc changes.
    st32(mem, mp - 4, VM_IP);
    pc = table + A;
    VM_NEXT();
}
// A call through the class table: the receiver is the first word of the parameters, its first word
// is the table, and entry A of that table holds the target's instruction index.
op_methodcup: {
    const int64_t newMP = static_cast<int64_t>(sp) - VM_IN.b;
    if (newMP < 12 || newMP > sp)
        VM_FAIL(CQelString(u"Runtime error: bad parameter size ") + dec(VM_IN.b));
    const int32_t receiver = ld32(mem, newMP);
    VM_PTR(receiver, 4);
    const int32_t vtable = ld32(mem, receiver);
    // The entry's address is computed in 64 bits, since 4 times a large A would overflow int32.
    // The table address gets the nil check, the entry itself only the range check.
    const int64_t word = static_cast<int64_t>(vtable) + 4 * static_cast<int64_t>(A);
    VM_PTR(vtable, 4);
    VM_MEM(word, 4);
    const int32_t target = ld32(mem, word);
    VM_TARGET(target);
    mp = static_cast<int32_t>(newMP);
    st32(mem, mp - 4, VM_IP);
    pc = table + target;
    VM_NEXT();
}
op_ptrToStack: {
    if (A < 0)
        VM_FAIL(CQelString(u"Runtime error: copy of a negative size ") + dec(A));
    VM_POP(4);
    const int32_t x = ld32(mem, sp - 4);
    VM_PTR(x, A);
    // The address is replaced by the A bytes it points to, so SP changes by A - 4. x was read and
    // checked before, because the copy starts in the place where it lay.
    VM_SETSP(static_cast<int64_t>(sp) - 4 + A);
    if (A > 0)
        std::memmove(mem + sp - A, mem + x, static_cast<size_t>(A));
    VM_NEXT();
}
op_pop:
    VM_SETSP(static_cast<int64_t>(sp) - A);
    VM_NEXT();
op_foreigncall: {
    // The short at index 2 is the result size and the one at index 3 the parameter size.
    const int32_t r = VM_IN.getShort(2), p = VM_IN.getShort(3);
    if (A < 0 || A >= static_cast<int32_t>(m_natives.size()))
        VM_FAIL(CQelString(u"Runtime error: foreign function ") + dec(A) + u" is not bound");
    // Below SP lie, from the top down, the parameters, the 12-byte header from mst and the result
    // area. The native gets pointers to the result and to the first parameter.
    const int64_t header = static_cast<int64_t>(sp) - p - 12;
    const int64_t result = header - r;
    if (r < 0 || p < 0 || result < 0)
        VM_FAIL(CQelString(u"Runtime error: bad foreign call frame"));
    // The result area is cleared before each call, so a native that writes no result leaves 0 and
    // not old stack contents.
    if (r > 0)
        std::memset(mem + result, 0, static_cast<size_t>(r));
    // The native works on the machine itself and may allocate or read the registers, so they must
    // be current.
    VM_STORE_REGS();
    const bool finished = m_natives[static_cast<size_t>(A)](this, mem + result, mem + sp - p);
    // A native may have run this machine on code of another length, which
    // decoded it again: go on with that decoding.
    if (m_decoded.data() != table || m_decoded.size() != static_cast<size_t>(codeLength) + 1) {
        table = m_decoded.data();
        codeLength = static_cast<uint32_t>(m_decoded.size() - 1);
    }
    // A native may move IP (jumpTo), anywhere.
    const int32_t next = finished ? m_ip : m_ip - 1;
    // Drops the parameters and the header together and leaves the result on top. MP never changed,
    // as no cup took place.
    if (finished)
        sp = static_cast<int32_t>(header);
    if (static_cast<uint32_t>(next) >= codeLength) {
        badIP = next;
        goto ipOutside;
    }
    pc = table + next;
    VM_NEXT();
}
// Built-in functions by number. They work on the operands directly below SP and set up no frame.
op_interncall: {
    // popD reads the k-th double from the top and does not move SP; each case adjusts SP itself.
    const auto popD = [&](int k) { return ld64f(mem, sp - 8 * k); };
    switch (A) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 10:
    case 20: case 21: case 22: case 23: case 24: case 25: case 26: case 27: case 28: {
        VM_POP(8);
        const double x = popD(1);
        double r = 0;
        switch (A) {
        case 1: r = std::sin(x); break;
        case 2: r = std::cos(x); break;
        case 3: r = std::tan(x); break;
        case 4: r = std::asin(x); break;
        case 5: r = std::acos(x); break;
        case 6: r = std::atan(x); break;
        case 7: r = std::sqrt(x); break;
        case 8: r = x * x; break;
        // NaN fails the comparison and gives 0.
        case 10: r = x >= 0 ? x : 0.0; break;
        case 20: r = std::exp(x); break;
        // The fraction keeps the sign of the argument: -2.25 gives -0.25.
        case 21: r = std::fmod(x, 1.0); break;
        case 22: r = roundHalfEven(x); break;
        case 23: r = std::trunc(x); break;
        case 24: r = std::floor(x); break;
        case 25: r = std::ceil(x); break;
        case 26: r = std::log(x); break;
        case 27: r = std::log2(x); break;
        default: r = std::log10(x); break;
        }
        st64f(mem, sp - 8, r);
        break;
    }
    case 9:
    case 11:
    case 13: {
        VM_POP(4);
        const int32_t x = ld32(mem, sp - 4);
        int32_t r;
        if (A == 9)
            r = static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(x));
        else if (A == 11)
            r = x >= 0 ? x : 0;
        else
            r = x > 0 ? qelRand() % x : 0;
        st32(mem, sp - 4, r);
        break;
    }
    case 12:
        VM_PUSH(8);
        st64f(mem, sp, static_cast<double>(qelRand()) / 32767.0);
        sp += 8;
        break;
    case 14:
    case 15:
    case 29: {
        VM_POP(16);
        const double a = popD(2), b = popD(1);
        // When one operand is NaN both comparisons are false, so the maximum and the minimum
        // return b.
        const double r = A == 14 ? (a > b ? a : b) : A == 15 ? (a < b ? a : b) : std::pow(a, b);
        sp -= 8;
        st64f(mem, sp - 8, r);
        break;
    }
    case 16:
    case 17: {
        VM_POP(8);
        const int32_t a = ld32(mem, sp - 8), b = ld32(mem, sp - 4);
        sp -= 4;
        st32(mem, sp - 4, A == 16 ? (a > b ? a : b) : (a < b ? a : b));
        break;
    }
    case 18: {
        VM_POP(12);
        const int32_t v = ld32(mem, sp - 12), lo = ld32(mem, sp - 8), hi = ld32(mem, sp - 4);
        // First raised to lo, then capped at hi: 12 within 0 to 10 gives 10. If lo is greater than
        // hi, hi wins. The double version below works in the same order.
        const int32_t atLeast = v > lo ? v : lo;
        sp -= 8;
        st32(mem, sp - 4, hi < atLeast ? hi : atLeast);
        break;
    }
    case 19: {
        VM_POP(24);
        const double v = popD(3), lo = popD(2), hi = popD(1);
        const double atLeast = v > lo ? v : lo;
        sp -= 16;
        st64f(mem, sp - 8, hi < atLeast ? hi : atLeast);
        break;
    }
    // An unlisted number does nothing and leaves its operands on the stack.
    default:
        break;
    }
    m_sp = sp;
    VM_NEXT();
}
op_strCpy: {
    // The string's first word stays the constant 1; nothing is written at
    // the address it holds.
    VM_POP(8);
    const int32_t x = ld32(mem, sp - 8);
    const int32_t s = ld32(mem, sp - 4);
    VM_PTR(x, 4);
    // Only the reference is stored and no characters are copied, so source and target share one
    // record afterwards.
    st32(mem, x, s);
    sp -= 8;
    VM_NEXT();
}
op_strAdd: {
    VM_POP(8);
    const int32_t a = ld32(mem, sp - 8), b = ld32(mem, sp - 4);
    VM_STORE_REGS(); // both stay visible to a collection
    bool invalid = false;
    const int32_t s = concatenate(a, b, &invalid);
    if (invalid)
        VM_FAIL(CQelString(u"Runtime error: invalid string reference"));
    if (s == 0)
        VM_OUT_OF_MEMORY();
    // SP drops only after success, so that after running out of memory the instruction finds both
    // operands again.
    sp -= 4;
    st32(mem, sp - 4, s);
    VM_NEXT();
}

    // --- checks
op_DebugPushSP:
    // Remembers SP for a later DebugPopSP, which demands the same value. Pairs may be nested, the
    // last remembered being checked first.
    m_spChecks.push_back(sp);
    VM_NEXT();
op_DebugPushMP:
    m_mpChecks.push_back(mp);
    VM_NEXT();
op_DebugPopSP:
    if (m_spChecks.empty()) {
        m_ip = VM_IP;
        m_lastError = CQelString(u"SP check without a remembered SP. SP is ") + dec(sp);
        qelLogLine(m_lastError);
        qelLogLine(CQelString(u"cmDebugPopSP(") + dec(VM_IP) + u")");
        return false;
    }
    // On a mismatch the entry stays on the check stack; restoreRunState can cut it off.
    if (m_spChecks.back() != sp) {
        m_ip = VM_IP;
        m_lastError = CQelString(u"SP should be ") + dec(m_spChecks.back()) + u". But it is " + dec(sp);
        qelLogLine(m_lastError);
        qelLogLine(CQelString(u"cmDebugPopSP(") + dec(VM_IP) + u")");
        return false;
    }
    m_spChecks.pop_back();
    VM_NEXT();
op_DebugPopMP:
    if (m_mpChecks.empty()) {
        m_ip = VM_IP;
        m_lastError = CQelString(u"MP check without a remembered MP");
        qelLogLine(m_lastError);
        return false;
    }
    m_mpChecks.pop_back();
    VM_NEXT();
op_Assert:
    VM_POP(4);
    sp -= 4;
    if (ld32(mem, sp) == 0) {
        m_ip = VM_IP;
        // The number in the message is the index behind the Assert instruction, as in the other
        // runtime checks.
        m_lastError = CQelString(u"assert(") + dec(VM_IP) + u")";
        qelLogLine(m_lastError);
        return false;
    }
    VM_NEXT();
// Tells whether the object's class is c or derives from it. The object's first word is its class
// table, and each table's first word leads to the next one until 0. A null object gives 0 without
// a check.
op_IsOperator: {
    VM_POP(8);
    const int32_t o = ld32(mem, sp - 8), c = ld32(mem, sp - 4);
    int32_t r = 0;
    if (o != 0) {
        VM_PTR(o, 4);
        int32_t t = ld32(mem, o);
        // A chain that a script has made circular must still end.
        for (int steps = 0; t != 0; ++steps) {
            if (t == c) {
                r = 1;
                break;
            }
            if (steps > 65536)
                VM_FAIL(CQelString(u"Runtime error: class table chain does not end"));
            VM_PTR(t, 4);
            t = ld32(mem, t);
        }
    }
    sp -= 4;
    st32(mem, sp - 4, r);
    VM_NEXT();
}
op_StrIndex: {
    // A string element's address, or the range error for an index outside
    // the characters the string holds (index 0 is the first character).
    VM_POP(8);
    const int32_t s = ld32(mem, sp - 8), index = ld32(mem, sp - 4);
    int32_t length, capacity;
    if (!stringRecord(s, &length, &capacity))
        VM_FAIL(CQelString(u"Runtime error: invalid string reference"));
    // The empty string has length 0, so each index into it is an error, and so is one into
    // reference 0.
    if (index < 0 || index >= length)
        VM_FAIL(CQelString(u"Runtime error: string index ") + dec(index) + u" out of range (length " + dec(length) +
                u")");
    sp -= 4;
    // With the record at 1000, index 2 gives 1000 + 12 + 2 = 1014.
    st32(mem, sp - 4, s + StringHeader + index);
    VM_NEXT();
}
    // --- runs of instructions decoded into one entry (see VM_FUSED_KINDS)
// Carries out the entry's k instructions when the budget allows them and the
// condition holds; otherwise the first instruction alone.
#define VM_FUSED_READY(k, condition)                                                           \
    do {                                                                                       \
        if (budget < (k) - 1 || !(condition)) [[unlikely]]                                     \
            goto* handlers[VM_IN.opcode];                                                      \
        budget -= (k) - 1;                                                                     \
    } while (0)
// Room for pushing n bytes above SP, and n below it (each n <= NilGuard).
#define VM_ROOM(below, above)                                                                  \
    (static_cast<uint32_t>(sp) - uint32_t(below) <= static_cast<uint32_t>(limit) - uint32_t(below) - uint32_t(above))
fused_End:
    // Budget for an instruction was taken, but there is none.
    ++budget;
    // The dispatch has moved pc one past this entry, so the bad index is VM_IP - 1, which equals
    // the code length.
    badIP = VM_IP - 1;
    goto ipOutside;
fused_LdcInd4:
    // This and the handlers below only run when nothing can fail any more. The fallback finds pc
    // and A just as a single dispatch would leave them, so the first handler needs no repair work.
    VM_FUSED_READY(2, VM_ROOM(0, 4));
    st32(mem, sp, ld32(mem, A));
    sp += 4;
    pc += 1;
    VM_NEXT();
fused_Ld2: {
    VM_FUSED_READY(2, VM_ROOM(0, 8));
    // Operand A of the second instruction, which decodedCode put into the entry's b.
    const int32_t y = pc[-1].b;
    st32(mem, sp, ld32(mem, A));
    // The second load comes after the first store, as in the single instructions, which matters if
    // y is the stack slot just written.
    st32(mem, sp + 4, ld32(mem, y));
    sp += 8;
    // The dispatch has already gone past the first instruction, so pc moves on by the run's length
    // minus 1.
    pc += 1;
    VM_NEXT();
}
fused_CLd: {
    VM_FUSED_READY(2, VM_ROOM(0, 8));
    const int32_t x = pc[-1].b;
    st32(mem, sp, A);
    st32(mem, sp + 4, ld32(mem, x));
    sp += 8;
    pc += 1;
    VM_NEXT();
}
fused_LdScaleAdd: {
    // Needs the base word below SP and room for the two words that the single instructions push in
    // between.
    VM_FUSED_READY(4, VM_ROOM(4, 8));
    const uint32_t c = static_cast<uint32_t>(pc[-1].b);
    const uint32_t product = static_cast<uint32_t>(ld32(mem, A)) * c;
    // SP does not move, yet the product and c are written above it, since the single instructions
    // leave them there.
    st32(mem, sp, static_cast<int32_t>(product));
    st32(mem, sp + 4, static_cast<int32_t>(c));
    st32(mem, sp - 4, static_cast<int32_t>(static_cast<uint32_t>(ld32(mem, sp - 4)) + product));
    pc += 3;
    VM_NEXT();
}
fused_LdIndex4: {
    // The element's address, then the element in its place.
    VM_FUSED_READY(5, VM_ROOM(4, 8) &&
                          validPointerWord(static_cast<int32_t>(
                              static_cast<uint32_t>(ld32(mem, sp - 4)) +
                              static_cast<uint32_t>(ld32(mem, A)) * static_cast<uint32_t>(pc[-1].b))));
    // With base 1000, index 3 and scale 4 the product is 12 and the element lies at 1012. The
    // condition above has computed that address to rule out nil and range faults before the first
    // write.
    const uint32_t c = static_cast<uint32_t>(pc[-1].b);
    const uint32_t product = static_cast<uint32_t>(ld32(mem, A)) * c;
    const int32_t element = static_cast<int32_t>(static_cast<uint32_t>(ld32(mem, sp - 4)) + product);
    st32(mem, sp, static_cast<int32_t>(product));
    st32(mem, sp + 4, static_cast<int32_t>(c));
    st32(mem, sp - 4, element);
    st32(mem, sp - 4, ld32(mem, element));
    pc += 4;
    VM_NEXT();
}
fused_MulAdd: {
    // Three words are used: the two factors on top and the summand below them. The room above is
    // 0, because nothing is pushed.
    VM_FUSED_READY(2, VM_ROOM(12, 0));
    const uint32_t product =
        static_cast<uint32_t>(ld32(mem, sp - 8)) * static_cast<uint32_t>(ld32(mem, sp - 4));
    st32(mem, sp - 8, static_cast<int32_t>(product));
    st32(mem, sp - 12, static_cast<int32_t>(static_cast<uint32_t>(ld32(mem, sp - 12)) + product));
    sp -= 8;
    pc += 1;
    VM_NEXT();
}
fused_StoPop: {
    // The check that follows the store is tested in advance with SP - 8, the value that SP will
    // have then. If it would fail, Sto4 runs alone and DebugPopSP reports the mismatch itself.
    VM_FUSED_READY(2, VM_ROOM(8, 0) && validPointerWord(ld32(mem, sp - 8)) && !m_spChecks.empty() &&
                          m_spChecks.back() == sp - 8);
    std::memmove(mem + ld32(mem, sp - 8), mem + sp - 4, 4);
    sp -= 8;
    m_spChecks.pop_back();
    pc += 1;
    VM_NEXT();
}
fused_LdAdd:
fused_CAdd: {
    VM_FUSED_READY(2, VM_ROOM(4, 4));
    // Both kinds differ only in the source of the summand, the constant itself or the word at the
    // address, which the stored opcode decides.
    const int32_t v = VM_IN.opcode == LoadInt4 ? A : ld32(mem, A);
    st32(mem, sp, v);
    st32(mem, sp - 4, static_cast<int32_t>(static_cast<uint32_t>(ld32(mem, sp - 4)) + static_cast<uint32_t>(v)));
    pc += 1;
    VM_NEXT();
}
fused_CSto4: {
    // The address on top of the stack is known only now, so its nil and range test belongs here
    // and not in runAt.
    VM_FUSED_READY(2, VM_ROOM(4, 4) && validPointerWord(ld32(mem, sp - 4)));
    const int32_t x = ld32(mem, sp - 4);
    // The constant is also written to the slot that LoadInt4 would have used, although SP ends
    // below it.
    st32(mem, sp, A);
    st32(mem, x, A);
    sp -= 4;
    pc += 1;
    VM_NEXT();
}
fused_DPush2:
    VM_FUSED_READY(2, true);
    m_spChecks.push_back(sp);
    m_spChecks.push_back(sp);
    pc += 1;
    VM_NEXT();
fused_DPopPush:
    // The check passes and the same SP is remembered again.
    VM_FUSED_READY(2, !m_spChecks.empty() && m_spChecks.back() == sp);
    pc += 1;
    VM_NEXT();
fused_DPop2: {
    const size_t depth = m_spChecks.size();
    // Both remembered values must equal SP, since no instruction between the two checks moves it.
    // Otherwise DebugPopSP runs alone and reports the first that differs.
    VM_FUSED_READY(2, depth >= 2 && m_spChecks[depth - 1] == sp && m_spChecks[depth - 2] == sp);
    m_spChecks.resize(depth - 2);
    pc += 1;
    VM_NEXT();
}
// The word at x (checked when it is frame-relative), then c or the word at
// y, compared; fjp to the target when false.
#define VM_FUSED_COMPARE_JUMP(x, checked, second, compare)                                     \
    do {                                                                                       \
        VM_FUSED_READY(4, VM_ROOM(0, 8) && (!(checked) || inMemory(x, 4)));                    \
        const int32_t a = ld32(mem, x);                                                        \
        const int32_t b = (second);                                                            \
        const bool holds = a compare b;                                                        \
        st32(mem, sp, holds ? 1 : 0);                                                          \
        st32(mem, sp + 4, b);                                                                  \
        if (holds)                                                                             \
            pc += 3;                                                                           \
        else                                                                                   \
            pc = table + code[VM_IP + 2].a;                                                    \
    } while (0)
// SP ends where it began, because fjp pops the result. The comparison result and the second
// operand remain above SP, as the single instructions leave them. runAt has checked the fixed
// addresses, so checked is false here and in the LdLd group.
fused_LdCLess:
    VM_FUSED_COMPARE_JUMP(A, false, pc[-1].b, <);
    VM_NEXT();
fused_LdCELess:
    VM_FUSED_COMPARE_JUMP(A, false, pc[-1].b, <=);
    VM_NEXT();
fused_LdCGreater:
    VM_FUSED_COMPARE_JUMP(A, false, pc[-1].b, >);
    VM_NEXT();
fused_LdCEGreater:
    VM_FUSED_COMPARE_JUMP(A, false, pc[-1].b, >=);
    VM_NEXT();
fused_LdCEqual:
    VM_FUSED_COMPARE_JUMP(A, false, pc[-1].b, ==);
    VM_NEXT();
fused_LdCNotEqual:
    VM_FUSED_COMPARE_JUMP(A, false, pc[-1].b, !=);
    VM_NEXT();
// The second operand is the word at address y, which the entry keeps in b, and not a constant.
fused_LdLdLess:
    VM_FUSED_COMPARE_JUMP(A, false, ld32(mem, pc[-1].b), <);
    VM_NEXT();
fused_LdLdELess:
    VM_FUSED_COMPARE_JUMP(A, false, ld32(mem, pc[-1].b), <=);
    VM_NEXT();
fused_LdLdGreater:
    VM_FUSED_COMPARE_JUMP(A, false, ld32(mem, pc[-1].b), >);
    VM_NEXT();
fused_LdLdEGreater:
    VM_FUSED_COMPARE_JUMP(A, false, ld32(mem, pc[-1].b), >=);
    VM_NEXT();
fused_LdLdEqual:
    VM_FUSED_COMPARE_JUMP(A, false, ld32(mem, pc[-1].b), ==);
    VM_NEXT();
fused_LdLdNotEqual:
    VM_FUSED_COMPARE_JUMP(A, false, ld32(mem, pc[-1].b), !=);
    VM_NEXT();
// Wide enough that mp + A cannot overflow; the compare macro and the add and subtract handler test
// it with inMemory before reading.
#define VM_FRAME_WORD (static_cast<int64_t>(mp) + A)
fused_LsCLess:
    VM_FUSED_COMPARE_JUMP(VM_FRAME_WORD, true, pc[-1].b, <);
    VM_NEXT();
fused_LsCELess:
    VM_FUSED_COMPARE_JUMP(VM_FRAME_WORD, true, pc[-1].b, <=);
    VM_NEXT();
fused_LsCGreater:
    VM_FUSED_COMPARE_JUMP(VM_FRAME_WORD, true, pc[-1].b, >);
    VM_NEXT();
fused_LsCEGreater:
    VM_FUSED_COMPARE_JUMP(VM_FRAME_WORD, true, pc[-1].b, >=);
    VM_NEXT();
fused_LsCEqual:
    VM_FUSED_COMPARE_JUMP(VM_FRAME_WORD, true, pc[-1].b, ==);
    VM_NEXT();
fused_LsCNotEqual:
    VM_FUSED_COMPARE_JUMP(VM_FRAME_WORD, true, pc[-1].b, !=);
    VM_NEXT();
fused_LsCAdd:
fused_LsCSub: {
    VM_FUSED_READY(3, VM_ROOM(0, 8) && inMemory(VM_FRAME_WORD, 4));
    const uint32_t v = static_cast<uint32_t>(ld32(mem, VM_FRAME_WORD));
    const uint32_t c = static_cast<uint32_t>(pc[-1].b);
    // VM_IP + 1 is the index of the third instruction of the run, which is the addition or
    // subtraction.
    const bool add = code[VM_IP + 1].opcode == Int4Add;
    st32(mem, sp, static_cast<int32_t>(add ? v + c : v - c));
    st32(mem, sp + 4, static_cast<int32_t>(c));
    // Three instructions leave one word: two pushes of 4 and one pop of 4.
    sp += 4;
    pc += 2;
    VM_NEXT();
}
#undef VM_FRAME_WORD

op_unknown:
    // An unknown opcode is no error. It uses one unit of budget and is passed over, with a log
    // line while the trace is on.
    if (isPascalTraceOn())
        pascalTrace(translated(u"Unbekanntes Kommando: ") + dec(VM_IN.opcode));
    VM_NEXT();

    // --- the shared exits
budgetUsed:
    // IP is that of the next instruction due, so another call of run continues exactly here.
    VM_STORE_REGS();
    return true;
ipOutside:
    // IP left the code: an error when the next instruction is due.
    if (budget <= 0) {
        // Without budget this is no fault yet: the registers are stored with the bad IP, and the
        // next run that has budget reports it.
        m_sp = sp;
        m_mp = mp;
        m_ip = badIP;
        return true;
    }
    return stopWithError(CQelString(u"Runtime error: instruction ") + dec(badIP) + u" outside the code", badIP);
// An instruction wanted more bytes than lie below SP; the message shows SP as it was before it.
stackUnderflow:
    VM_FAIL(CQelString(u"Runtime error: stack underflow at SP ") + dec(sp));
stackBelowZero:
    // Shows the negative value that SP would have got, since sp itself was not changed.
    VM_FAIL(CQelString(u"Runtime error: stack underflow at SP ") + dec(static_cast<int32_t>(faultValue)));
stackOverflow:
    VM_FAIL(CQelString(u"Stack overflow"));
memoryFault:
    VM_FAIL(accessError(faultValue, faultWidth));
nilFault:
    VM_FAIL(CQelString(u"Runtime error: nil dereference at ") + dec(static_cast<int32_t>(faultValue)));
targetFault:
    VM_FAIL(CQelString(u"Runtime error: jump target ") + dec(static_cast<int32_t>(faultValue)) + u" outside the code");

#undef VM_NEXT
#undef VM_IP
#undef VM_IN
#undef VM_FAIL
#undef VM_POP
#undef VM_PUSH
#undef VM_SETSP
#undef VM_MEM
#undef VM_PTR
#undef VM_TARGET
#undef VM_TYPE
#undef VM_STORE_REGS
#undef VM_OUT_OF_MEMORY
#undef VM_INT_BINARY
#undef VM_REAL_BINARY
#undef VM_REAL_COMPARE
#undef VM_READ_WIDTH
#undef VM_FOR_CHECK
#undef VM_FOR_STEP
#undef VM_STORE_INDIRECT
#undef VM_FUSED_READY
#undef VM_ROOM
#undef VM_FUSED_COMPARE_JUMP
}

#undef VM_OPCODES
