// Helpers of the Pascal library's tests: log capture, a program assembled
// through the generator, and a machine over it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codegen/VPCCompiler.h"
#include "core/Endian.h"
#include "core/Log.h"
#include "core/Report.h"
#include "io/InputOutputHook.h"
#include "unit/VirtualUnit.h"
#include "vm/ForeignFunctions.h"
#include "vm/Trace.h"
#include "vm/VirtualPC.h"

namespace pascaltest {

// Captures log lines and boxes for its lifetime, with the trace switched on.
class LogCapture {
public:
    explicit LogCapture(bool trace = true)
    {
        m_previousTrace = isPascalTraceOn();
        setPascalTrace(trace);
        m_previous = qelSetLogSink([this](std::string_view line) { lines.emplace_back(line); });
        m_previousBox = qelSetMessageBoxHandler(
            [this](const CQelString& text, const CQelString&) { boxes.push_back(text); });
    }
    ~LogCapture()
    {
        qelSetLogSink(m_previous);
        qelSetMessageBoxHandler(m_previousBox);
        setPascalTrace(m_previousTrace);
    }
    int count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0)
                ++n;
        return n;
    }
    bool contains(const std::string& part) const
    {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
    // Lines that report a stopped program.
    int errorLines() const
    {
        return count("Runtime error: ") + count("Stack overflow") + count("assert(") + count("SP should be");
    }
    void clear() { lines.clear(); }

    std::vector<std::string> lines;
    std::vector<CQelString> boxes;

private:
    QelLogSink m_previous;
    QelMessageBoxHandler m_previousBox;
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
