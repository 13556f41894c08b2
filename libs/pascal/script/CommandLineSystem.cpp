/*
 * Loads one Pascal script, runs its main program once, then runs console lines against the state
 * that it left. Main program and commands share one world, one program unit and one machine:
 * compileScript fills the unit and builds the machine over it, and execute appends a command's
 * code and data behind the script's, copies just that part into the machine, runs it and rolls the
 * unit back. Both run through runCapped, which turns the way a run ended into a message.
 * compileScript has to succeed before execute can do anything.
 */
#include "script/CommandLineSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/Numeric.h"
#include "codegen/VPCCompiler.h"
#include "compiler/Declarations.h"
#include "compiler/Program.h"
#include "compiler/Routines.h"
#include "compiler/Statements.h"
#include "compiler/StructuredTypes.h"
#include "compiler/World.h"
#include "core/Log.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "unit/VirtualUnit.h"
#include "vm/ForeignFunctions.h"
#include "vm/MemoryLayout.h"
#include "vm/VirtualPC.h"

namespace {

// Instructions handed to the machine per call; between two slices runCapped regains control and
// can test for a full heap. The default command cap of 20000000 is thus at most ten slices.
constexpr int32_t RunSlice = 2000000;

} // namespace

CCommandLineSystem::CCommandLineSystem(const CQelString& fileName)
    : CCommandLineSystem(new CBaseParse(fileName), fileName)
{
}

qel_refptr<CCommandLineSystem> CCommandLineSystem::fromText(const CQelString& text)
{
    return qel_refptr<CCommandLineSystem>(new CCommandLineSystem(CBaseParse::fromText(text), CQelString()));
}

CCommandLineSystem::CCommandLineSystem(CBaseParse* source, const CQelString& fileName)
    : m_world(std::make_unique<CWorldItem>()), m_unit(std::make_unique<VirtualProgram>()),
      m_table(new ForeignFuncDescTable), m_fileName(fileName)
{
    // The world gets its source and the unit's type info before the program is built over it.
    // Registering the library comes last because getUnit reads m_program.
    m_world->attachSource(source);
    m_world->setTypeInfo(m_unit->getTypeInfo());
    m_program = std::make_unique<CProgramm>(m_world.get());
    registerBuiltinLibrary(getUnit());
}

CCommandLineSystem::~CCommandLineSystem()
{
    // The machine borrows the unit and the table; the tree refers to the
    // world. Each has one owner here and goes exactly once.
    m_machine = nullptr;
    // Taken down in reverse order of dependence: the program was built over the world, and the
    // world was given the unit's type info.
    m_program.reset();
    m_world.reset();
    m_unit.reset();
    m_table = nullptr;
}

CDeklaration* CCommandLineSystem::getUnit() const { return m_program->getGlobalScope(); }

void CCommandLineSystem::compile()
{
    const int32_t error = compileScript();
    if (error != 0) {
        const std::string code = std::to_string(error);
        std::fputs(code.c_str(), stdout);
        sysExit(1);
    }
}

int32_t CCommandLineSystem::parseScript()
{
    return m_program->parse();
}

int32_t CCommandLineSystem::compileScript(InputOutputHook* mainHook)
{
    m_compiled = true;
    const int32_t error = m_program->parse();
    if (error != 0)
        return error;
    {
        VPCAssembler assembler(m_unit.get(), m_table.get());
        VPCCompiler generator(&assembler);
        m_program->compile(&generator, 0);
        // The class tables and descriptions of the script's classes are
        // placed with the program: one placed first by a command would
        // go with that command's roll-back.
        CDeklaration* globals = getUnit();
        for (int i = 0; i < globals->getTypeCount(); ++i) {
            CBaseTyp* type = globals->getType(i);
            if (type->getKind() != typekind::Object)
                continue;
            static_cast<CObjectTyp*>(type)->getClassTable(&generator);
            type->getDebugType();
        }
    }
    try {
        m_machine = new VirtualPC(m_unit.get(), m_table.get(), mainHook);
    } catch (const CQelException& e) {
        // Too much data for the machine's memory, or a native that the
        // table does not hold: the script cannot run.
        m_world->m_lastErrorMessage = e.getMessage();
        qelLogLine(CQelString(u"The script cannot run: ") + e.getMessage());
        return MachineLayoutError;
    }
    // Ceiling for the unit's data size while commands add constants. The heap scan in
    // anyReferenced starts at this same offset from the data base, so command data must not grow
    // past it.
    m_dataEnd = m_unit->getDataSize() + vpc::DataReserve;
    m_mainMessage = runCapped(m_mainCap, &m_mainEnd);
    // The main program's hook ends with its run; commands write to whatever setIOHook installs
    // afterwards.
    m_machine->setOutput(nullptr);
    if (!m_mainMessage.isEmpty())
        qelLogLine(CQelString(u"The script's main program stopped: ") + m_mainMessage);
    // Commands run on the global frame: SP at its end, MP at its base. A
    // main program that ended normally left them there; one that was
    // stopped is put back there.
    VirtualPC::SRunState state;
    state.sp = getUnit()->getNextOffset();
    if (m_mainMessage.isEmpty())
        state = m_machine->saveRunState();
    m_machine->restoreRunState(state);
    return 0;
}

CQelString CCommandLineSystem::runCapped(int64_t cap, RunEnd* end)
{
    RunEnd ignored;
    if (!end)
        end = &ignored;
    int64_t executed = 0;
    bool running = true;
    while (running && executed < cap) {
        // The last slice is cut to what is left: a cap of 5000000 runs as 2000000, 2000000 and
        // 1000000.
        const int32_t budget = static_cast<int32_t>(std::min<int64_t>(RunSlice, cap - executed));
        running = m_machine->run(budget);
        // Adds the whole budget even when the program ended earlier in the slice; the loop then
        // stops on running, so the surplus has no effect.
        executed += budget;
        if (running && m_machine->isOutOfMemory()) {
            *end = RunEnd::OutOfMemory;
            return CQelString(u"Out of memory: the heap is full");
        }
    }
    // Tested before the cap, so a run with an error text is reported as Failed. What remains is
    // either still running, which means the cap was used up, or finished.
    if (!m_machine->getLastError().isEmpty()) {
        *end = RunEnd::Failed;
        return m_machine->getLastError();
    }
    if (running) {
        *end = RunEnd::CapReached;
        return CQelString(u"Stopped after ") + fromUtf8(std::to_string(cap)) + u" instructions without ending";
    }
    *end = RunEnd::Finished;
    return CQelString();
}

CQelString CCommandLineSystem::execute(const CQelString& line)
{
    // Tests the machine and not m_compiled, which is already true after a parse error or a refused
    // layout.
    if (!m_machine)
        return CQelString(u"The script is not compiled");
    // The unit's code and data ends before the command: every later exit rolls the code back to n,
    // and the data to d unless a literal is still in use.
    const int32_t n = m_unit->getInstructionCount();
    const int32_t d = m_unit->getDataSize();

    CQelString text(u"program TempExecute; begin ");
    text.append(line);
    text.append(u"; end.");
    // The parser reads from the shared world, so the script's text, position and length are put
    // back right after the parse, before the error test can return.
    const CQelString savedText = m_world->m_sourceText;
    const int32_t savedPosition = m_world->m_position;
    const int32_t savedLength = m_world->m_length;
    m_world->m_sourceText = text;
    m_world->m_sourceText.detach();
    m_world->m_position = 0;
    m_world->m_length = text.length();
    m_world->m_statementOnly = true;
    // Temporaries of the command lie on the stack above the global frame.
    const int32_t frameEnd = getUnit()->getNextOffset();
    CTempArea* temp = CTempArea::getInstance();
    temp->beginBlock(frameEnd);
    temp->setMainBlock(true);
    const int32_t error = m_program->parse();
    // Bytes of temporaries the command needs, rounded up to whole words when they are pushed: 10
    // bytes become three zero words. The pushes start at the end of the global frame, where
    // beginBlock placed the temporaries.
    const int32_t tempBytes = temp->getMaximum();
    m_world->m_statementOnly = false;
    m_world->m_sourceText = savedText;
    m_world->m_position = savedPosition;
    m_world->m_length = savedLength;
    if (error != 0) {
        m_unit->rollBack(n, d);
        return m_world->m_lastErrorMessage + u"\n";
    }

    std::vector<int32_t> literals;
    {
        VPCAssembler assembler(m_unit.get(), m_table.get());
        VPCCompiler generator(&assembler);
        const int32_t jump = generator.emitUjp();
        generator.patchToHere(jump);
        // No frame set-up: the command runs on the script's global frame
        // and keeps its values. Only its temporaries get (zeroed) room.
        for (int32_t i = 0; i < (tempBytes + 3) / 4; ++i)
            generator.emitLoadInt4(0);
        m_program->getMainBlock()->getStatements()->compile(&generator, 0);
        generator.resolveExits();
        generator.emitStp();
        // Literal addresses are copied out here because the generator ends with this block, while
        // anyReferenced needs them after the run.
        for (const auto& constant : generator.getStringConstants())
            literals.push_back(constant.second);
    }
    const int32_t m = m_unit->getInstructionCount();
    const int32_t e = m_unit->getDataSize();
    // Checked before anything is copied, since the machine's code room and the data room below the
    // heap are fixed. With n = 500, m = 520 and a capacity of 510 the command is refused and the
    // unit returns to 500.
    if (m > m_machine->getCodeCapacity() || e > m_dataEnd) {
        m_unit->rollBack(n, d);
        return CQelString(u"Command to big to execute");
    }
    if (!m_machine->bindNewForeignFunctions()) {
        m_unit->rollBack(n, d);
        return CQelString(u"A native function of the command is not registered");
    }
    m_unit->setCodeLength(m);
    SInstruction* code = m_machine->getCode();
    const std::vector<SInstruction>& instructions = m_unit->getInstructions();
    // The machine already holds the instructions below n, so only the range from n to m is copied,
    // to the same index.
    std::copy(instructions.begin() + n, instructions.begin() + m, code + n);
    if (e > d) {
        uint8_t* target = m_machine->toPointer(m_machine->getDataBase() + d, e - d);
        if (target)
            std::copy(m_unit->getData().begin() + d, m_unit->getData().begin() + e, target);
    }
    // Saved before the IP moves to the command and restored however the run ends, so a failed or
    // capped command leaves the next one the same stack start.
    const VirtualPC::SRunState state = m_machine->saveRunState();
    m_machine->setIP(n);
    CQelString message = runCapped(m_commandCap);
    // A string variable given one of the command's literals holds its
    // address: the command's data then stays, or the next command's
    // constants would take its place.
    m_unit->rollBack(n, anyReferenced(literals) ? e : d);
    m_machine->restoreRunState(state);
    return message;
}

bool CCommandLineSystem::anyReferenced(const std::vector<int32_t>& addresses)
{
    if (addresses.empty())
        return false;
    auto scan = [&](int32_t from, int32_t to) {
        // Rounds the start down to a word boundary, as 1002 to 1000. The loop reads whole words
        // only: with an end of 1010 the last one read is at 1004.
        from = std::max(from, vpc::NilGuard) & ~3;
        to = std::min(to, m_machine->getMemorySize());
        for (int32_t a = from; a + 4 <= to; a += 4) {
            // Words carry no type here, so an integer that happens to equal a literal's address
            // also counts; the cost is only that the command's data stays.
            const int32_t word = m_machine->readInt(a);
            if (std::find(addresses.begin(), addresses.end(), word) != addresses.end())
                return true;
        }
        return false;
    };
    const int32_t heapBase = m_machine->getDataBase() + m_dataEnd;
    // Covers the global frame and the heap. The command's temporaries above the frame are left
    // out, so a literal held only there does not keep the data.
    return scan(0, getUnit()->getNextOffset()) || scan(heapBase, m_machine->getMemorySize());
}

void CCommandLineSystem::setIOHook(InputOutputHook* hook)
{
    // The hook is not remembered here, and compileScript resets the output after the main program,
    // so a host installs its command hook after compiling.
    if (m_machine)
        m_machine->setOutput(hook);
}
