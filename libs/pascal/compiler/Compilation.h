// CPascalCompilation: one compilation of a Pascal program into a runnable
// VirtualProgram - the world, the program tree, the unit and the foreign
// function table - and the machine that runs its main program. The small
// runner and the tests use it; the game's script facade does the same steps.
#pragma once

#include <cstdint>
#include <memory>

#include "compiler/Program.h"
#include "compiler/World.h"
#include "core/RefPtr.h"
#include "text/QelString.h"
#include "unit/VirtualUnit.h"
#include "vm/ForeignFunctions.h"

class InputOutputHook;
class VirtualPC;

class CPascalCompilation {
public:
    CPascalCompilation();
    ~CPascalCompilation();
    CPascalCompilation(const CPascalCompilation&) = delete;
    CPascalCompilation& operator=(const CPascalCompilation&) = delete;

    // The source: a text in memory, or a file of the mounted file system.
    void setSourceText(const CQelString& text);
    void loadSource(const CQelString& fileName);

    // Parses the program: 0 or the code of the first error (reported).
    int32_t parse();
    // Generates the code of a parsed program into the unit.
    void generate();
    // parse, then generate when it succeeded.
    int32_t compile();

    // A machine over the unit (hook null: the standard streams).
    VirtualPC* makeMachine(InputOutputHook* hook = nullptr);
    // Runs the main program to its end in slices of the budget; false when
    // the machine stopped with an error (runtime error, failed check or
    // assertion) or ran out of memory.
    bool run(int32_t slice = 2000000);

    CWorldItem* getWorld() const { return m_world.get(); }
    CProgramm* getProgram() const { return m_program.get(); }
    VirtualProgram* getUnit() const { return m_unit.get(); }
    ForeignFuncDescTable* getForeignTable() const { return m_table.get(); }
    VirtualPC* getMachine() const { return m_machine.get(); }

private:
    std::unique_ptr<CWorldItem> m_world;
    std::unique_ptr<VirtualProgram> m_unit;
    std::unique_ptr<CProgramm> m_program;
    qel_refptr<ForeignFuncDescTable> m_table;
    qel_refptr<VirtualPC> m_machine;
};
