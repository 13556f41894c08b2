// Helpers of the compiler tests: compiling a program text, running it on a
// machine with scripted input, and looking at the generated instructions.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PascalTestSupport.h"
#include "codegen/VPCCompiler.h"
#include "compiler/Compilation.h"
#include "compiler/World.h"
#include "text/TextConvert.h"
#include "vm/NumberText.h"

namespace pascaltest {

// Writes as the machine writes without a hook (numbers in the stream's
// default form) and answers reads from a list.
class ConsoleLikeHook : public InputOutputHook {
public:
    CQelString readLine() override
    {
        if (m_next < input.size())
            return fromUtf8(input[m_next++]);
        return CQelString();
    }
    void writeInt(int value) override { output += std::to_string(value); }
    void writeDouble(double value) override { output += formatGeneral(value); }
    void writeChar(char16_t c) override
    {
        CQelString text;
        text.append(c);
        output += toUtf8(text);
    }
    void writeString(const CQelString& text) override { output += toUtf8(text); }

    std::vector<std::string> input;
    std::string output;

private:
    size_t m_next = 0;
};

struct RunResult {
    int32_t error = -1;       // compile result
    bool finished = false;    // ran to its end without a machine error
    std::string output;       // the program's output
    std::string machineError; // the machine's last error
    std::vector<std::string> log;
    size_t spChecksLeft = 0;
};

// Compiles the text and, when it compiles, runs it with the input lines.
inline RunResult runProgram(const std::string& source, const std::vector<std::string>& input = {})
{
    RunResult result;
    MachineLog capture(false);
    CPascalCompilation compilation;
    compilation.setSourceText(fromUtf8(source));
    result.error = compilation.compile();
    if (result.error == 0) {
        qel_refptr<ConsoleLikeHook> hook(new ConsoleLikeHook);
        hook->input = input;
        compilation.makeMachine(hook.get());
        result.finished = compilation.run(100000);
        result.output = hook->output;
        result.machineError = toUtf8(compilation.getMachine()->getLastError());
        result.spChecksLeft = compilation.getMachine()->getSPCheckDepth();
    }
    result.log = capture.lines;
    return result;
}

// Runs the compiled program one instruction at a time with a collection
// before every instruction, so that anything the collector does not see
// is freed and reused while still in use.
inline std::string runCollectingAlways(const std::string& source)
{
    MachineLog capture(false);
    CPascalCompilation compilation;
    compilation.setSourceText(fromUtf8(source));
    EXPECT_EQ(compilation.compile(), 0) << (capture.lines.empty() ? "" : capture.lines.back());
    qel_refptr<ConsoleLikeHook> hook(new ConsoleLikeHook);
    VirtualPC* machine = compilation.makeMachine(hook.get());
    for (int steps = 0; steps < 2000000; ++steps) {
        machine->collectGarbage();
        if (!machine->run(1))
            break;
    }
    EXPECT_EQ(toUtf8(machine->getLastError()), "");
    return hook->output;
}

// The last message the compiler reported for the text ("" when none).
inline std::string compileMessage(const std::string& source, int32_t* code = nullptr)
{
    MachineLog capture(false);
    CPascalCompilation compilation;
    compilation.setSourceText(fromUtf8(source));
    const int32_t error = compilation.compile();
    if (code)
        *code = error;
    return error ? toUtf8(compilation.getWorld()->m_lastErrorMessage) : std::string();
}

// The names of the instructions of a unit, "LoadInt4 1" style for the
// operand forms the tests look at.
inline std::vector<std::string> instructionTexts(const VirtualUnit& unit)
{
    std::vector<std::string> texts;
    for (const SInstruction& in : unit.getInstructions()) {
        std::string text = vpc::opcodeName(in.opcode) ? vpc::opcodeName(in.opcode) : "?";
        if (in.opcode == vpc::LoadInt4)
            text += " " + std::to_string(in.a);
        else if (in.opcode == vpc::LoadReal8)
            text += " " + formatGeneral(in.getReal());
        texts.push_back(text);
    }
    return texts;
}

// Whether the sequence occurs in the list without gaps.
inline bool containsSequence(const std::vector<std::string>& all, const std::vector<std::string>& part)
{
    if (part.empty())
        return true;
    for (size_t i = 0; i + part.size() <= all.size(); ++i) {
        bool match = true;
        for (size_t k = 0; k < part.size() && match; ++k)
            match = all[i + k] == part[k];
        if (match)
            return true;
    }
    return false;
}

} // namespace pascaltest
