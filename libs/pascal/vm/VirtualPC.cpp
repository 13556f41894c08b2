#include "vm/VirtualPC.h"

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
#include "vm/NumberText.h"
#include "vm/Trace.h"

namespace {

inline bool inMemory(int64_t address, int64_t width)
{
    return address >= 0 && width >= 0 && address + width <= vpc::MemorySize;
}

inline int32_t ld32(const uint8_t* m, int64_t a) { return qel_le::get<int32_t>(m + a); }
inline void st32(uint8_t* m, int64_t a, int32_t v) { qel_le::put(m + a, v); }
inline double ld64f(const uint8_t* m, int64_t a) { return qel_le::get<double>(m + a); }
inline void st64f(uint8_t* m, int64_t a, double v) { qel_le::put(m + a, v); }

// The IEEE narrowing of a double to float without the undefined behaviour
// of a plain cast beyond the float range.
float narrowToFloat(double value)
{
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
        constexpr double roundingLimit = 0x1.ffffffp127;
        float magnitude = std::fabs(value) < roundingLimit ? FLT_MAX : std::numeric_limits<float>::infinity();
        return value < 0 ? -magnitude : magnitude;
    }
    return static_cast<float>(value);
}

// Nearest integer, halves to even, independent of the rounding mode.
double roundHalfEven(double x)
{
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
        const CQelString& name = program->getForeignName(static_cast<int32_t>(m_natives.size()));
        const int32_t funcid = -1;
        QEL_ASSERT(funcid != -1, CQelString(u"ForeignFunc nicht gefunden: ") + name);
        throw CUnknownForeignFunction(name);
    }

    m_code = program->getCodeArray();
    m_instructionCount = program->getInstructionCount();
    m_stackSize = program->getStackSize();
    m_dataBase = program->getConstStart();
    const int64_t heapBase = static_cast<int64_t>(m_dataBase) + program->getDataSize() + vpc::DataReserve;
    if (m_dataBase < vpc::NilGuard || heapBase >= m_memorySize)
        throw CVMLayoutException(CQelString(u"the data image does not fit the machine's memory"));

    qelLogLine(CQelString(u"Stacksize: ") + dec(m_stackSize));
    qelLogLine(CQelString(u"ConstStart: ") + dec(m_dataBase));
    qelLogLine(CQelString(u"ConstSize: ") + dec(program->getDataSize()));

    m_memory.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(m_memorySize), 1)));
    if (!m_memory)
        throw std::bad_alloc();
    if (program->getDataSize() > 0)
        std::memcpy(m_memory.get() + m_dataBase, program->getData().data(),
                    static_cast<size_t>(program->getDataSize()));
    m_heap = std::make_unique<BuddyManager>(static_cast<int32_t>(m_memorySize - heapBase),
                                            static_cast<int32_t>(heapBase));
}

VirtualPC::~VirtualPC() = default;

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

bool VirtualPC::stopWithError(const CQelString& message, int32_t ip)
{
    m_lastError = message;
    m_ip = ip;
    qelLogLine(message);
    return false;
}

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
        if (!numberLine || line.size() < 255)
            line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return fromUtf8(line);
}

bool VirtualPC::run(int32_t budget)
{
    using namespace vpc;
    uint8_t* const mem = m_memory.get();
    const SInstruction* const code = m_code;
    const int32_t codeLength = std::min(m_program->getCodeLength(), m_program->getCodeCapacity());
    const int32_t limit = m_dataBase;
    int32_t sp = m_sp;
    int32_t mp = m_mp;
    int32_t ip = m_ip;

// A violation: one runtime-error line, run returns false.
#define VM_FAIL(message) return stopWithError(message, ip)
#define VM_POP(n)                                                                              \
    do {                                                                                       \
        if (sp < (n) || sp > limit)                                                            \
            VM_FAIL(CQelString(u"Runtime error: stack underflow at SP ") + dec(sp));          \
    } while (0)
#define VM_PUSH(n)                                                                             \
    do {                                                                                       \
        if (sp < 0 || sp > limit - (n))                                                        \
            VM_FAIL(CQelString(u"Stack overflow"));                                            \
    } while (0)
#define VM_SETSP(value)                                                                        \
    do {                                                                                       \
        int64_t v_ = (value);                                                                  \
        if (v_ > limit)                                                                        \
            VM_FAIL(CQelString(u"Stack overflow"));                                            \
        if (v_ < 0)                                                                            \
            VM_FAIL(CQelString(u"Runtime error: stack underflow at SP ") + dec(int32_t(v_))); \
        sp = static_cast<int32_t>(v_);                                                         \
    } while (0)
#define VM_MEM(address, width)                                                                 \
    do {                                                                                       \
        if (!inMemory((address), (width)))                                                     \
            VM_FAIL(accessError((address), (width)));                                          \
    } while (0)
#define VM_PTR(address, width)                                                                 \
    do {                                                                                       \
        if (static_cast<int64_t>(address) >= 0 && static_cast<int64_t>(address) < NilGuard)    \
            VM_FAIL(CQelString(u"Runtime error: nil dereference at ") + dec(int32_t(address))); \
        VM_MEM(address, width);                                                                \
    } while (0)
#define VM_TARGET(target)                                                                      \
    do {                                                                                       \
        if ((target) < 0 || (target) >= codeLength)                                            \
            VM_FAIL(CQelString(u"Runtime error: jump target ") + dec(target) + u" outside the code"); \
    } while (0)
#define VM_TYPE(typeIndex)                                                                     \
    do {                                                                                       \
        if (!validTypeIndex(typeIndex) || (typeIndex) == StringTypeIndex)                      \
            VM_FAIL(CQelString(u"Runtime error: unknown type index ") + dec(typeIndex));       \
    } while (0)
#define VM_STORE_REGS()                                                                        \
    do {                                                                                       \
        m_sp = sp;                                                                             \
        m_mp = mp;                                                                             \
        m_ip = ip;                                                                             \
    } while (0)
// Heap full after a collection: IP back on the instruction, registers as they
// were before it, run returns true.
#define VM_OUT_OF_MEMORY()                                                                     \
    do {                                                                                       \
        m_outOfMemory = 1;                                                                     \
        m_sp = spBefore;                                                                       \
        m_mp = mp;                                                                             \
        m_ip = ip - 1;                                                                         \
        return true;                                                                           \
    } while (0)

    while (budget > 0) {
        --budget;
        if (ip < 0 || ip >= codeLength)
            VM_FAIL(CQelString(u"Runtime error: instruction ") + dec(ip) + u" outside the code");
        const SInstruction& in = code[ip];
        ++ip;
        const int32_t A = in.a;
        const int32_t spBefore = sp;
        switch (in.opcode) {
        case LoadInt4:
            VM_PUSH(4);
            st32(mem, sp, A);
            sp += 4;
            break;
        case LoadReal8:
            VM_PUSH(8);
            st64f(mem, sp, in.getReal());
            sp += 8;
            break;
        case LoadNull:
            VM_PUSH(4);
            st32(mem, sp, 0);
            sp += 4;
            break;
        case LoadBool:
            VM_PUSH(4);
            st32(mem, sp, A != 0 ? 1 : 0);
            sp += 4;
            break;
        case ConInt4ToReal8: {
            VM_POP(4);
            VM_PUSH(4);
            const int32_t v = ld32(mem, sp - 4);
            st64f(mem, sp - 4, static_cast<double>(v));
            sp += 4;
            break;
        }
        case ConReal8ToReal4: {
            VM_POP(8);
            const float f = narrowToFloat(ld64f(mem, sp - 8));
            qel_le::put(mem + sp - 8, f);
            sp -= 4;
            break;
        }
        case ConReal4ToReal8: {
            VM_POP(4);
            VM_PUSH(4);
            const float f = qel_le::get<float>(mem + sp - 4);
            st64f(mem, sp - 4, static_cast<double>(f));
            sp += 4;
            break;
        }
        case ConInt4ToInt2:
            VM_POP(4);
            sp -= 2; // the low two bytes stay in place
            break;
        case ConInt4ToInt1:
            VM_POP(4);
            sp -= 3;
            break;

        // --- integer arithmetic, computed in unsigned types so that it wraps
        case Int4Add:
        case Int4Sub:
        case Int4Mul:
        case Int4Div:
        case Int4Mod:
        case Int4And:
        case Int4Or:
        case Int4Xor:
        case Int4Shl:
        case Int4Shr:
        case Int4Less:
        case Int4ELess:
        case Int4Greater:
        case Int4EGreater:
        case Int4Equal:
        case Int4NotEqual: {
            VM_POP(8);
            const int32_t a = ld32(mem, sp - 8);
            const int32_t b = ld32(mem, sp - 4);
            const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
            int32_t r = 0;
            switch (in.opcode) {
            case Int4Add: r = static_cast<int32_t>(ua + ub); break;
            case Int4Sub: r = static_cast<int32_t>(ua - ub); break;
            case Int4Mul: r = static_cast<int32_t>(ua * ub); break;
            case Int4Div:
            case Int4Mod:
                if (b == 0)
                    VM_FAIL(CQelString(u"Runtime error: division by zero"));
                if (a == std::numeric_limits<int32_t>::min() && b == -1)
                    r = in.opcode == Int4Div ? a : 0;
                else
                    r = in.opcode == Int4Div ? a / b : a % b;
                break;
            case Int4And: r = a & b; break;
            case Int4Or: r = a | b; break;
            case Int4Xor: r = a ^ b; break;
            case Int4Shl: r = static_cast<int32_t>(ua << (ub & 31u)); break;
            case Int4Shr: r = a >> (ub & 31u); break;
            case Int4Less: r = a < b; break;
            case Int4ELess: r = a <= b; break;
            case Int4Greater: r = a > b; break;
            case Int4EGreater: r = a >= b; break;
            case Int4Equal: r = a == b; break;
            default: r = a != b; break;
            }
            sp -= 4;
            st32(mem, sp - 4, r);
            break;
        }
        case Int4Not:
            VM_POP(4);
            st32(mem, sp - 4, ~ld32(mem, sp - 4));
            break;
        case Int4Neg:
            VM_POP(4);
            st32(mem, sp - 4, static_cast<int32_t>(0u - static_cast<uint32_t>(ld32(mem, sp - 4))));
            break;

        // --- doubles
        case Real8Add:
        case Real8Sub:
        case Real8Mul:
        case Real8Div: {
            VM_POP(16);
            const double a = ld64f(mem, sp - 16), b = ld64f(mem, sp - 8);
            double r = in.opcode == Real8Add ? a + b : in.opcode == Real8Sub ? a - b : in.opcode == Real8Mul ? a * b : a / b;
            sp -= 8;
            st64f(mem, sp - 8, r);
            break;
        }
        case Real8Neg:
            VM_POP(8);
            st64f(mem, sp - 8, -ld64f(mem, sp - 8));
            break;
        case Real8Less:
        case Real8ELess:
        case Real8Greater:
        case Real8EGreater:
        case Real8Equal:
        case Real8NotEqual: {
            VM_POP(16);
            const double a = ld64f(mem, sp - 16), b = ld64f(mem, sp - 8);
            int32_t r;
            switch (in.opcode) {
            case Real8Less: r = a < b; break;
            case Real8ELess: r = a <= b; break;
            case Real8Greater: r = a > b; break;
            case Real8EGreater: r = a >= b; break;
            case Real8Equal: r = a == b; break;
            default: r = a != b; break;
            }
            sp -= 12;
            st32(mem, sp - 4, r);
            break;
        }

        // --- strings
        case StrLess:
        case StrELess:
        case StrGreater:
        case StrEGreater:
        case StrEqual:
        case StrNotEqual: {
            VM_POP(8);
            const int32_t a = ld32(mem, sp - 8), b = ld32(mem, sp - 4);
            int32_t la, ca, lb, cb;
            if (!stringRecord(a, &la, &ca) || !stringRecord(b, &lb, &cb))
                VM_FAIL(CQelString(u"Runtime error: invalid string reference"));
            const int c = compareStrings(mem + a + 12, la, mem + b + 12, lb);
            int32_t r;
            switch (in.opcode) {
            case StrLess: r = c < 0; break;
            case StrELess: r = c <= 0; break;
            case StrGreater: r = c > 0; break;
            case StrEGreater: r = c >= 0; break;
            case StrEqual: r = c == 0; break;
            default: r = c != 0; break;
            }
            sp -= 4;
            st32(mem, sp - 4, r);
            break;
        }

        // --- memory at fixed addresses
        case Load8Mem:
            VM_MEM(A, 8);
            VM_PUSH(8);
            std::memmove(mem + sp, mem + A, 8);
            sp += 8;
            break;
        case Load4Mem:
            VM_MEM(A, 4);
            VM_PUSH(4);
            st32(mem, sp, ld32(mem, A));
            sp += 4;
            break;
        case Load2Mem:
            VM_MEM(A, 2);
            VM_PUSH(4);
            st32(mem, sp, qel_le::get<int16_t>(mem + A));
            sp += 4;
            break;
        case Load1Mem:
            VM_MEM(A, 1);
            VM_PUSH(4);
            st32(mem, sp, mem[A]);
            sp += 4;
            break;
        case Store8Mem:
            VM_MEM(A, 8);
            VM_POP(8);
            std::memmove(mem + A, mem + sp - 8, 8);
            sp -= 8;
            break;
        case Store4Mem:
        case Store2Mem:
        case Store1Mem: {
            const int w = in.opcode == Store4Mem ? 4 : in.opcode == Store2Mem ? 2 : 1;
            VM_MEM(A, w);
            VM_POP(4);
            std::memmove(mem + A, mem + sp - 4, static_cast<size_t>(w)); // the low bytes
            sp -= 4;
            break;
        }

        // --- memory through an address on the stack
        case Ind8: {
            VM_POP(4);
            const int32_t x = ld32(mem, sp - 4);
            VM_PTR(x, 8);
            VM_PUSH(4);
            std::memmove(mem + sp - 4, mem + x, 8);
            sp += 4;
            break;
        }
        case Ind4:
        case Ind2:
        case Ind1: {
            VM_POP(4);
            const int32_t x = ld32(mem, sp - 4);
            const int w = in.opcode == Ind4 ? 4 : in.opcode == Ind2 ? 2 : 1;
            VM_PTR(x, w);
            const int32_t v = w == 4 ? ld32(mem, x) : w == 2 ? qel_le::get<int16_t>(mem + x) : mem[x];
            st32(mem, sp - 4, v);
            break;
        }
        case Sto8:
        case Stof8: {
            VM_POP(12);
            const int32_t x = ld32(mem, sp - 12);
            VM_PTR(x, 8);
            std::memmove(mem + x, mem + sp - 8, 8);
            sp -= in.opcode == Sto8 ? 12 : 8;
            break;
        }
        case Sto4:
        case Sto2:
        case Sto1:
        case Stof4:
        case Stof2:
        case Stof1: {
            VM_POP(8);
            const int32_t x = ld32(mem, sp - 8);
            const int w = (in.opcode == Sto4 || in.opcode == Stof4) ? 4 : (in.opcode == Sto2 || in.opcode == Stof2) ? 2 : 1;
            VM_PTR(x, w);
            std::memmove(mem + x, mem + sp - 4, static_cast<size_t>(w));
            sp -= in.opcode <= Sto1 ? 8 : 4;
            break;
        }

        // --- frame-relative memory
        case Load8Stack: {
            const int64_t at = static_cast<int64_t>(mp) + A;
            VM_MEM(at, 8);
            VM_PUSH(8);
            std::memmove(mem + sp, mem + at, 8);
            sp += 8;
            break;
        }
        case Load4Stack:
        case Load2Stack:
        case Load1Stack: {
            const int64_t at = static_cast<int64_t>(mp) + A;
            const int w = in.opcode == Load4Stack ? 4 : in.opcode == Load2Stack ? 2 : 1;
            VM_MEM(at, w);
            VM_PUSH(4);
            const int32_t v = w == 4 ? ld32(mem, at) : w == 2 ? qel_le::get<int16_t>(mem + at) : mem[at];
            st32(mem, sp, v);
            sp += 4;
            break;
        }
        case Store8Stack: {
            const int64_t at = static_cast<int64_t>(mp) + A;
            VM_MEM(at, 8);
            VM_POP(8);
            std::memmove(mem + at, mem + sp - 8, 8);
            sp -= 8;
            break;
        }
        case Store4Stack:
        case Store2Stack:
        case Store1Stack: {
            const int64_t at = static_cast<int64_t>(mp) + A;
            const int w = in.opcode == Store4Stack ? 4 : in.opcode == Store2Stack ? 2 : 1;
            VM_MEM(at, w);
            VM_POP(4);
            std::memmove(mem + at, mem + sp - 4, static_cast<size_t>(w));
            sp -= 4;
            break;
        }
        case CalcStackAdr:
            VM_PUSH(4);
            st32(mem, sp, static_cast<int32_t>(static_cast<uint32_t>(mp) + static_cast<uint32_t>(A)));
            sp += 4;
            break;

        // --- control
        case ujp:
            VM_TARGET(A);
            ip = A;
            break;
        case fjp: {
            VM_POP(4);
            sp -= 4;
            if (ld32(mem, sp) == 0) {
                VM_TARGET(A);
                ip = A;
            }
            break;
        }
        case ssp: {
            const int32_t B = in.b;
            VM_TYPE(B);
            VM_SETSP(static_cast<int64_t>(sp) + A);
            if (mp > m_globalFrameBase) {
                VM_MEM(static_cast<int64_t>(mp) - 8, 4);
                st32(mem, mp - 8, B);
            } else {
                m_globalTypeIndex = B;
            }
            if (const SGCRecord* r = gcRecord(B)) {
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
            break;
        }
        case sep:
            qelLogLine(CQelString(u"Stack overflow"));
            VM_STORE_REGS();
            return true;
        case stp:
            VM_STORE_REGS();
            return false;

        // --- text input and output
        case printInt4: {
            VM_POP(4);
            sp -= 4;
            const int32_t v = ld32(mem, sp);
            if (m_output)
                m_output->writeInt(v);
            else
                writeOut(fromInt(v));
            break;
        }
        case printChar4: {
            VM_POP(4);
            sp -= 4;
            const char16_t c = static_cast<char16_t>(ld32(mem, sp) & 0xFFFF);
            if (m_output) {
                m_output->writeChar(c);
            } else {
                CQelString text;
                text.assign(&c, 1);
                writeOut(text);
            }
            break;
        }
        case printReal8: {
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
            break;
        }
        case printStr: {
            VM_POP(4);
            sp -= 4;
            const int32_t s = ld32(mem, sp);
            int32_t length, capacity;
            if (!stringRecord(s, &length, &capacity))
                VM_FAIL(CQelString(u"Runtime error: invalid string reference ") + dec(s));
            const CQelString text = readText(s);
            if (m_output)
                m_output->writeString(text);
            else
                writeOut(text);
            break;
        }
        case printNewLine:
            if (m_output) {
                m_output->writeString(CQelString(u"\n"));
            } else {
                writeOut(CQelString(u"\n"));
                std::fflush(stdout);
            }
            break;
        case readInt4:
        case readBool: {
            VM_PUSH(4);
            VM_STORE_REGS();
            const int32_t v = toInt(readLine(true));
            st32(mem, sp, in.opcode == readInt4 ? v : (v != 0 ? -1 : 0));
            sp += 4;
            break;
        }
        case readReal8: {
            VM_PUSH(8);
            VM_STORE_REGS();
            st64f(mem, sp, toDouble(readLine(true)));
            sp += 8;
            break;
        }
        case vpc::readString: {
            VM_PUSH(4);
            VM_STORE_REGS();
            const CQelString line = readLine(false);
            const int32_t length = line.length();
            if (length > MemorySize)
                VM_OUT_OF_MEMORY();
            const int32_t s = allocate(length + 12, StringTypeIndex);
            if (s == 0)
                VM_OUT_OF_MEMORY();
            uint8_t* p = mem + s;
            st32(p, 0, 1);
            st32(p, 4, length);
            st32(p, 8, length);
            for (int32_t i = 0; i < length; ++i)
                p[12 + i] = static_cast<uint8_t>(*line.at(i) & 0xFF);
            st32(mem, sp, s);
            sp += 4;
            break;
        }

        // --- for loops
        case checkFor1:
        case checkFor2:
        case checkFor4:
        case checkDFor1:
        case checkDFor2:
        case checkDFor4: {
            VM_POP(8);
            const int32_t x = ld32(mem, sp - 8);
            const int32_t n = ld32(mem, sp - 4);
            const int w = (in.opcode == checkFor1 || in.opcode == checkDFor1) ? 1
                          : (in.opcode == checkFor2 || in.opcode == checkDFor2) ? 2 : 4;
            VM_PTR(x, w);
            const int32_t counter = w == 4 ? ld32(mem, x) : w == 2 ? qel_le::get<int16_t>(mem + x) : mem[x];
            const bool stay = in.opcode <= checkFor4 ? n >= counter : n <= counter;
            if (!stay) {
                VM_TARGET(A);
                sp -= 8;
                ip = A;
            }
            break;
        }
        case addFor1:
        case addFor2:
        case addFor4:
        case subFor1:
        case subFor2:
        case subFor4: {
            VM_POP(8);
            const int32_t x = ld32(mem, sp - 8);
            const bool up = in.opcode <= addFor4;
            const int w = (in.opcode == addFor1 || in.opcode == subFor1) ? 1
                          : (in.opcode == addFor2 || in.opcode == subFor2) ? 2 : 4;
            VM_PTR(x, w);
            VM_TARGET(A);
            const uint32_t step = up ? 1u : 0xFFFFFFFFu;
            if (w == 4)
                st32(mem, x, static_cast<int32_t>(static_cast<uint32_t>(ld32(mem, x)) + step));
            else if (w == 2)
                qel_le::put(mem + x, static_cast<uint16_t>(qel_le::get<uint16_t>(mem + x) + step));
            else
                mem[x] = static_cast<uint8_t>(mem[x] + step);
            ip = A;
            break;
        }

        // --- blocks and objects
        case memCpy: {
            VM_POP(8);
            const int32_t d = ld32(mem, sp - 8), s = ld32(mem, sp - 4);
            if (A < 0)
                VM_FAIL(CQelString(u"Runtime error: copy of a negative size ") + dec(A));
            VM_PTR(d, A);
            VM_PTR(s, A);
            if (A > 0)
                std::memmove(mem + d, mem + s, static_cast<size_t>(A));
            sp -= 8;
            break;
        }
        case ReserveMemSt:
        case ReserveMemP: {
            VM_TYPE(A);
            const bool store = in.opcode == ReserveMemSt;
            VM_POP(store ? 8 : 4);
            const int32_t size = ld32(mem, sp - 4);
            const int32_t x = store ? ld32(mem, sp - 8) : 0;
            if (store)
                VM_PTR(x, 4);
            if (size < 0)
                VM_FAIL(CQelString(u"Runtime error: allocation of a negative size ") + dec(size));
            VM_STORE_REGS();
            const int32_t block = allocate(size, A);
            if (block == 0)
                VM_OUT_OF_MEMORY();
            clearReferences(block, A, size);
            if (store) {
                st32(mem, x, block);
                sp -= 8;
            } else {
                st32(mem, sp - 4, block);
            }
            break;
        }
        case WVTABLEPOS: {
            VM_POP(4);
            const int32_t o = ld32(mem, sp - 4);
            VM_PTR(o, 4);
            st32(mem, o, A);
            break;
        }
        case rtp: {
            VM_MEM(static_cast<int64_t>(mp) - 12, 12);
            const int32_t back = ld32(mem, mp - 4);
            VM_TARGET(back);
            const int32_t savedMP = ld32(mem, mp - 12);
            VM_SETSP(static_cast<int64_t>(mp) - 12);
            mp = savedMP;
            ip = back;
            break;
        }
        case mst: {
            const int64_t header = static_cast<int64_t>(sp) + A;
            if (A < 0)
                VM_FAIL(CQelString(u"Runtime error: negative result size ") + dec(A));
            VM_SETSP(header + 12);
            st32(mem, header, mp);
            break;
        }
        case mstmethod: {
            if (A < 0)
                VM_FAIL(CQelString(u"Runtime error: negative result size ") + dec(A));
            VM_POP(4);
            const int32_t receiver = ld32(mem, sp - 4);
            const int64_t header = static_cast<int64_t>(sp) - 4 + A;
            VM_SETSP(header + 16);
            st32(mem, header, mp);
            st32(mem, header + 12, receiver);
            break;
        }
        case mstmethodret: {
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
            break;
        }
        case cup:
        case methodcup: {
            const int64_t newMP = static_cast<int64_t>(sp) - in.b;
            if (newMP < 12 || newMP > sp)
                VM_FAIL(CQelString(u"Runtime error: bad parameter size ") + dec(in.b));
            int32_t target = A;
            if (in.opcode == methodcup) {
                const int32_t receiver = ld32(mem, newMP);
                VM_PTR(receiver, 4);
                const int32_t table = ld32(mem, receiver);
                const int64_t word = static_cast<int64_t>(table) + 4 * static_cast<int64_t>(A);
                VM_PTR(table, 4);
                VM_MEM(word, 4);
                target = ld32(mem, word);
            }
            VM_TARGET(target);
            mp = static_cast<int32_t>(newMP);
            st32(mem, mp - 4, ip);
            ip = target;
            break;
        }
        case ptrToStack: {
            if (A < 0)
                VM_FAIL(CQelString(u"Runtime error: copy of a negative size ") + dec(A));
            VM_POP(4);
            const int32_t x = ld32(mem, sp - 4);
            VM_PTR(x, A);
            VM_SETSP(static_cast<int64_t>(sp) - 4 + A);
            if (A > 0)
                std::memmove(mem + sp - A, mem + x, static_cast<size_t>(A));
            break;
        }
        case pop:
            VM_SETSP(static_cast<int64_t>(sp) - A);
            break;
        case foreigncall: {
            const int32_t r = in.getShort(2), p = in.getShort(3);
            if (A < 0 || A >= static_cast<int32_t>(m_natives.size()))
                VM_FAIL(CQelString(u"Runtime error: foreign function ") + dec(A) + u" is not bound");
            const int64_t header = static_cast<int64_t>(sp) - p - 12;
            const int64_t result = header - r;
            if (r < 0 || p < 0 || result < 0)
                VM_FAIL(CQelString(u"Runtime error: bad foreign call frame"));
            if (r > 0)
                std::memset(mem + result, 0, static_cast<size_t>(r));
            VM_STORE_REGS();
            const bool finished = m_natives[static_cast<size_t>(A)](this, mem + result, mem + sp - p);
            ip = m_ip; // a native may move IP (jumpTo)
            if (finished)
                sp = static_cast<int32_t>(header);
            else
                ip = ip - 1;
            break;
        }
        case interncall: {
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
                case 10: r = x >= 0 ? x : 0.0; break;
                case 20: r = std::exp(x); break;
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
            default:
                break;
            }
            m_sp = sp;
            break;
        }
        case strCpy: {
            // The string's first word stays the constant 1; nothing is written
            // at the address it holds.
            VM_POP(8);
            const int32_t x = ld32(mem, sp - 8);
            const int32_t s = ld32(mem, sp - 4);
            VM_PTR(x, 4);
            st32(mem, x, s);
            sp -= 8;
            break;
        }
        case strAdd: {
            VM_POP(8);
            const int32_t a = ld32(mem, sp - 8), b = ld32(mem, sp - 4);
            VM_STORE_REGS(); // both stay visible to a collection
            bool invalid = false;
            const int32_t s = concatenate(a, b, &invalid);
            if (invalid)
                VM_FAIL(CQelString(u"Runtime error: invalid string reference"));
            if (s == 0)
                VM_OUT_OF_MEMORY();
            sp -= 4;
            st32(mem, sp - 4, s);
            break;
        }

        // --- checks
        case DebugPushSP:
            m_spChecks.push_back(sp);
            break;
        case DebugPushMP:
            m_mpChecks.push_back(mp);
            break;
        case DebugPopSP:
            if (m_spChecks.empty()) {
                m_ip = ip;
                m_lastError = CQelString(u"SP check without a remembered SP. SP is ") + dec(sp);
                qelLogLine(m_lastError);
                qelLogLine(CQelString(u"cmDebugPopSP(") + dec(ip) + u")");
                return false;
            }
            if (m_spChecks.back() != sp) {
                m_ip = ip;
                m_lastError = CQelString(u"SP should be ") + dec(m_spChecks.back()) + u". But it is " + dec(sp);
                qelLogLine(m_lastError);
                qelLogLine(CQelString(u"cmDebugPopSP(") + dec(ip) + u")");
                return false;
            }
            m_spChecks.pop_back();
            break;
        case DebugPopMP:
            if (m_mpChecks.empty()) {
                m_ip = ip;
                m_lastError = CQelString(u"MP check without a remembered MP");
                qelLogLine(m_lastError);
                return false;
            }
            m_mpChecks.pop_back();
            break;
        case Assert: {
            VM_POP(4);
            sp -= 4;
            if (ld32(mem, sp) == 0) {
                m_ip = ip;
                m_lastError = CQelString(u"assert(") + dec(ip) + u")";
                qelLogLine(m_lastError);
                return false;
            }
            break;
        }
        case IsOperator: {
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
            break;
        }
        default:
            if (isPascalTraceOn())
                pascalTrace(CQelString(u"Unbekanntes Kommando: ") + dec(in.opcode));
            break;
        }
        (void)spBefore;
    }
    VM_STORE_REGS();
    return true;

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
}
