/*
 * Takes one Pascal program from source text to a finished run. A source must be attached before
 * parse, and generate needs a tree that parsed without error; compile keeps that order. Parser,
 * generator and machine meet in the unit, which they reach through raw pointers.
 */
#include "compiler/Compilation.h"

#include "codegen/VPCCompiler.h"
#include "vm/VirtualPC.h"

CPascalCompilation::CPascalCompilation()
    : m_world(std::make_unique<CWorldItem>()), m_unit(std::make_unique<VirtualProgram>()),
      m_table(new ForeignFuncDescTable)
{
    m_world->setTypeInfo(m_unit->getTypeInfo());
    m_program = std::make_unique<CProgramm>(m_world.get());
}

CPascalCompilation::~CPascalCompilation()
{
    // Users go before what they use: the machine was given the unit's raw pointer, and the tree's
    // nodes keep one to the world.
    m_machine = nullptr;
    m_program.reset();
    m_world.reset();
}

void CPascalCompilation::setSourceText(const CQelString& text)
{
    m_world->attachSource(CBaseParse::fromText(text));
}

void CPascalCompilation::loadSource(const CQelString& fileName)
{
    m_world->attachSource(new CBaseParse(fileName));
}

int32_t CPascalCompilation::parse() { return m_program->parse(); }

void CPascalCompilation::generate()
{
    VPCAssembler assembler(m_unit.get(), m_table.get());
    VPCCompiler generator(&assembler);
    m_program->compile(&generator, 0);
}

int32_t CPascalCompilation::compile()
{
    const int32_t error = parse();
    if (error == 0)
        generate();
    return error;
}

VirtualPC* CPascalCompilation::makeMachine(InputOutputHook* hook)
{
    m_machine = new VirtualPC(m_unit.get(), m_table.get(), hook);
    return m_machine.get();
}

bool CPascalCompilation::run(int32_t slice)
{
    if (!m_machine)
        makeMachine();
    // A true result asks for another slice; without the memory test, a machine that ran out would
    // be called again.
    while (m_machine->run(slice))
        if (m_machine->isOutOfMemory())
            return false;
    return m_machine->getLastError().isEmpty();
}
