// Helpers of the Pascal library's tests: the machine's log, a program
// assembled through the generator, and a machine over it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codegen/VPCCompiler.h"
#include "core/Endian.h"
#include "core/LogCapture.h"
#include "core/MessageBoxCapture.h"
#include "io/InputOutputHook.h"
#include "unit/VirtualUnit.h"
#include "vm/ForeignFunctions.h"
#include "vm/Trace.h"
#include "vm/VirtualPC.h"

namespace pascaltest {

// The log lines and the message boxes of a test, with the machine's trace
// switched on (or off) for its lifetime.
class MachineLog : public testsupport::LogCapture {
public:
    explicit MachineLog(bool trace = true) : m_previousTrace(isPascalTraceOn()) { setPascalTrace(trace); }
    ~MachineLog() { setPascalTrace(m_previousTrace); }
    // Lines that report a stopped program.
    int errorLines() const
    {
        return countStartingWith("Runtime error: ") + countStartingWith("Stack overflow") +
               countStartingWith("assert(") + countStartingWith("SP should be");
    }

    testsupport::MessageBoxCapture boxes;

private:
    bool m_previousTrace;
};

// A hook that answers reads from a list and records writes.
class ScriptedHook : public InputOutputHook {
public:
    CQelString readLine() override
    {
        if (m_next < input.size())
            return input[m_next++];
        return CQelString();
    }
    void writeString(const CQelString& text) override { output.append(text); }
    std::vector<CQelString> input;
    CQelString output;

private:
    size_t m_next = 0;
};

// A program built through the generator, then run on a machine.
struct Program {
    VirtualProgram unit;
    qel_refptr<ForeignFuncDescTable> table{new ForeignFuncDescTable};
    VPCAssembler assembler{&unit, table.get()};
    VPCCompiler gen{&assembler};
    qel_refptr<VirtualPC> machine;

    VirtualPC& makeMachine(InputOutputHook* hook = nullptr)
    {
        machine = new VirtualPC(&unit, table.get(), hook);
        return *machine;
    }
    // The int32 / double on top of the machine's stack.
    int32_t topInt() const { return machine->readInt(machine->getSP() - 4); }
    double topReal() const
    {
        return qel_le::get<double>(machine->toPointer(machine->getSP() - 8, 8));
    }
    // Appends a raw record.
    int32_t raw(int32_t opcode, int32_t a = 0, int32_t b = 0)
    {
        return unit.appendInstruction(SInstruction(opcode, a, b));
    }
};

} // namespace pascaltest
