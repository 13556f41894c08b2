#include "compiler/Program.h"

#include "codegen/BaseCompiler.h"
#include "compiler/Declarations.h"
#include "compiler/NameTable.h"
#include "compiler/Statements.h"
#include "compiler/World.h"

CTempArea* CTempArea::getInstance()
{
    static CTempArea area;
    return &area;
}

int32_t CTempArea::reserve(int32_t size)
{
    const int32_t offset = m_base + m_current;
    m_current += size;
    if (m_current > m_maximum)
        m_maximum = m_current;
    return offset;
}

// ---------------------------------------------------------------------------

CUses::CUses(CBaseItem* parent, CWorldItem* world)
    : CBaseItem(parent, world), m_names(std::make_unique<CBezeichnerListe>(this, world))
{
    m_nodeKind = nodekind::Uses;
}

CUses::~CUses() = default;

int32_t CUses::parse()
{
    m_sourcePos = getPosition();
    if (int32_t error = expectKeyword(kw::Uses))
        return error;
    if (int32_t error = m_names->parse())
        return error;
    return expectChar(u';');
}

// ---------------------------------------------------------------------------

CBlock::CBlock(CBaseItem* parent, CWorldItem* world)
    : CBaseCommand(parent, world), m_section(std::make_unique<CDeklaration>(this, world)),
      m_statements(std::make_unique<CVerbundanweisung>(this, world))
{
    m_nodeKind = nodekind::Block;
}

CBlock::~CBlock()
{
    // Statements refer to the declarations; they go first.
    m_statements.reset();
    m_section.reset();
}

int32_t CBlock::parse()
{
    m_sourcePos = getPosition();
    if (m_world->m_statementOnly)
        return m_statements->parse();
    if (int32_t error = m_section->parse())
        return error;
    m_frameAfterDeclarations = m_section->m_nextOffset;
    CTempArea* temp = CTempArea::getInstance();
    temp->beginBlock(m_frameAfterDeclarations);
    temp->setMainBlock(m_parent && m_parent->getNodeKind() == nodekind::Programmblock);
    if (int32_t error = m_statements->parse())
        return error;
    m_section->m_nextOffset += temp->getMaximum();
    return 0;
}

int32_t CBlock::compile(BaseCompiler* compiler, int32_t flags)
{
    const int32_t jump = compiler->emitUjp();
    m_section->compile(compiler, flags);
    compiler->patchToHere(jump);
    compiler->emitSsp(m_section->m_nextOffset, m_section->frameTypeIndex());
    m_statements->compile(compiler, flags);
    return 0;
}

// ---------------------------------------------------------------------------

CProgrammblock::CProgrammblock(CBaseItem* parent, CWorldItem* world)
    : CBaseCommand(parent, world), m_uses(std::make_unique<CUses>(this, world)),
      m_block(std::make_unique<CBlock>(this, world))
{
    m_nodeKind = nodekind::Programmblock;
}

CProgrammblock::~CProgrammblock() = default;

int32_t CProgrammblock::parse()
{
    m_sourcePos = getPosition();
    skipBlanks();
    if (isKeyword(kw::Uses))
        if (int32_t error = m_uses->parse())
            return error;
    return m_block->parse();
}

int32_t CProgrammblock::compile(BaseCompiler* compiler, int32_t flags) { return m_block->compile(compiler, flags); }

// ---------------------------------------------------------------------------

CProgramm::CProgramm(CWorldItem* world)
    : CBaseCommand(nullptr, world), m_name(std::make_unique<CBezeichner>(this, world)),
      m_block(std::make_unique<CProgrammblock>(this, world))
{
    world->m_program = this;
    getGlobalScope()->m_nextOffset = 16;
}

CProgramm::~CProgramm()
{
    if (m_world && m_world->m_program == this)
        m_world->m_program = nullptr;
}

CDeklaration* CProgramm::getGlobalScope() const { return m_block->m_block->m_section.get(); }

int32_t CProgramm::parse()
{
    m_sourcePos = getPosition();
    int32_t id = 0;
    if (!tryReadIdentifier(id) || id != kw::Program) {
        reportError(CQelString(u"Expected PROGRAM"));
        return errcode::Syntax;
    }
    if (int32_t error = m_name->parse())
        return error;
    getGlobalScope()->m_hostEntries = getGlobalScope()->m_order.size();
    if (readChar() != u';') {
        reportError(errcode::MissingSemicolon, CQelString(u"Semicolon not found"));
        return errcode::MissingSemicolon;
    }
    if (int32_t error = m_block->parse())
        return error;
    // The unit list stays empty: no unit is ever loaded.
    return 0;
}

int32_t CProgramm::compile(BaseCompiler* compiler, int32_t flags)
{
    m_block->compile(compiler, flags);
    compiler->resolveExits();
    compiler->emitStp();
    return 0;
}
