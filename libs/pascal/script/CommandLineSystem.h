// CCommandLineSystem: the game's view of the Pascal subsystem. It loads one
// script, lets the host declare constants, types and natives into the
// script's global scope, compiles the script and runs its main program, and
// then runs console lines as small programs against the loaded script, on
// the script's global frame, so that the script's globals keep their values
// from one command to the next.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "io/CommandSystem.h"
#include "text/QelString.h"

class CBaseParse;
class CDeklaration;
class CProgramm;
class CWorldItem;
class ForeignFuncDescTable;
class InputOutputHook;
class VirtualPC;
class VirtualProgram;

class CCommandLineSystem : public CCommandLineSystemInterface {
public:
    // Instructions the main program may run at start-up, and each command.
    static constexpr int64_t DefaultMainInstructionCap = 200000000;
    static constexpr int64_t DefaultCommandInstructionCap = 20000000;

    // The script file is read through the mounted file system.
    explicit CCommandLineSystem(const CQelString& fileName);
    // A script held in memory (tests and tools).
    static qel_refptr<CCommandLineSystem> fromText(const CQelString& text);
    ~CCommandLineSystem() override;

    // The script's global declaration section, where the host declares its
    // constants, types and natives before compiling.
    CDeklaration* getUnit() const;
    ForeignFuncDescTable* getForeignTable() const { return m_table.get(); }

    // Parses and generates the script and runs its main program (within the
    // main instruction cap). A script error prints its code and ends the
    // process with exit code 1.
    void compile();
    // The same without ending the process: 0 or the error code. A script
    // whose code or data do not fit a machine is refused with
    // MachineLayoutError (its message in the world's last error message).
    // The main program's text input and output go through the hook when
    // one is given, else through the standard streams; later commands use
    // what setIOHook sets.
    int32_t compileScript(InputOutputHook* mainHook = nullptr);
    // Parses the script with the same global declarations as compileScript,
    // generates and runs nothing (the source emitters' view): 0 or the
    // error code.
    int32_t parseScript();
    CProgramm* getProgram() const { return m_program.get(); }
    static constexpr int32_t MachineLayoutError = 1011;

    // Runs one command line; "" on success, otherwise the message.
    CQelString execute(const CQelString& line) override;
    // Forwarded to the machine; ignored before compile.
    void setIOHook(InputOutputHook* hook) override;

    void setInstructionCaps(int64_t mainCap, int64_t commandCap)
    {
        m_mainCap = mainCap;
        m_commandCap = commandCap;
    }
    // How a run of the main program or of a command ended.
    enum class RunEnd { Finished, Failed, OutOfMemory, CapReached };
    // The message of a main program that did not end normally ("" else).
    const CQelString& getMainRunMessage() const { return m_mainMessage; }
    RunEnd getMainRunEnd() const { return m_mainEnd; }
    bool isCompiled() const { return m_compiled; }
    CWorldItem* getWorld() const { return m_world.get(); }
    VirtualProgram* getProgramUnit() const { return m_unit.get(); }
    VirtualPC* getMachine() const { return m_machine.get(); }

private:
    explicit CCommandLineSystem(CBaseParse* source, const CQelString& fileName);
    // Runs from the current IP within the cap; the message of how it ended
    // ("" when it finished normally).
    CQelString runCapped(int64_t cap, RunEnd* end = nullptr);
    // Whether a word of the global frame or of the heap holds one of the
    // addresses (a string constant of a command that a variable took).
    bool anyReferenced(const std::vector<int32_t>& addresses);

    std::unique_ptr<CWorldItem> m_world;
    std::unique_ptr<VirtualProgram> m_unit;
    std::unique_ptr<CProgramm> m_program;
    qel_refptr<ForeignFuncDescTable> m_table;
    qel_refptr<VirtualPC> m_machine;
    // The end of the room for data that commands add (unit data size).
    int32_t m_dataEnd = 0;
    CQelString m_fileName;
    bool m_compiled = false;
    int64_t m_mainCap = DefaultMainInstructionCap;
    int64_t m_commandCap = DefaultCommandInstructionCap;
    CQelString m_mainMessage;
    RunEnd m_mainEnd = RunEnd::Finished;
};
