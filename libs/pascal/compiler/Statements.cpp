#include "compiler/Statements.h"

#include "compiler/StructuredTypes.h"

#include <climits>

#include "codegen/BaseCompiler.h"
#include "compiler/Declarations.h"
#include "compiler/Expressions.h"
#include "compiler/NameTable.h"
#include "compiler/Program.h"
#include "compiler/Types.h"
#include "compiler/World.h"
#include "text/NumberFormat.h"
#include "text/Translation.h"

namespace {

// Whether a loop encloses the node before the routine or block does.
bool insideLoop(CBaseItem* node)
{
    for (CBaseItem* c = node; c; c = c->getParentItem()) {
        if (c->isLoopStatement())
            return true;
        const int32_t kind = c->getNodeKind();
        if (kind == nodekind::Block || kind == nodekind::Funktion || kind == nodekind::Programmblock)
            return false;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Statement slot

int32_t CAnweisung::parse()
{
    CNestingGuard guard(this);
    if (int32_t error = guard.check())
        return error;
    CTempArea::getInstance()->resetStatement();
    m_inner.reset();
    m_sourcePos = getPosition();
    return parseInner();
}

int32_t CAnweisung::adopt(CBaseItem* node)
{
    m_inner.reset(node);
    return node->parse();
}

int32_t CAnweisung::parseInner()
{
    const int32_t next = skipBlanks();
    if (next != -1 && charAt(next) == u';')
        return 0;
    if (isKeyword(kw::If))
        return adopt(new CIf(this, m_world));
    if (isWriteKeyword())
        return adopt(new CWriteOut(this, m_world));
    if (isReadKeyword())
        return adopt(new CReadIn(this, m_world));
    if (isAssertKeyword())
        return adopt(new CAssert(this, m_world));
    if (isGetMemKeyword())
        return adopt(new CGetMem(this, m_world));
    if (isSetLengthKeyword())
        return adopt(new CSetLength(this, m_world));
    if (isKeyword(kw::Repeat))
        return adopt(new CRepeat(this, m_world));
    if (isKeyword(kw::While))
        return adopt(new CWhile(this, m_world));
    if (isKeyword(kw::For))
        return adopt(new CFor(this, m_world));
    if (isKeyword(kw::With))
        return adopt(new CWith(this, m_world));
    struct Control {
        int32_t id, code;
    };
    static const Control controls[] = {{kw::Break, CSystemFunc::Break},
                                       {kw::Continue, CSystemFunc::Continue},
                                       {kw::Exit, CSystemFunc::Exit},
                                       {kw::Halt, CSystemFunc::Halt}};
    for (const Control& control : controls) {
        if (!isKeyword(control.id))
            continue;
        auto node = std::make_unique<CSystemFunc>(this, m_world);
        node->m_sourcePos = getPosition();
        if (int32_t error = node->expectKeyword(control.id))
            return error;
        node->m_code = control.code;
        if ((control.code == CSystemFunc::Break || control.code == CSystemFunc::Continue) && !insideLoop(this)) {
            // A jump without a loop would land on instruction 0 and start
            // the program again.
            node->reportError(CQelString(control.code == CSystemFunc::Break ? u"break outside of a loop"
                                                                             : u"continue outside of a loop"));
            return errcode::Syntax;
        }
        m_inner = std::move(node);
        return 0;
    }
    if (!isKeyword(kw::Begin)) {
        const int32_t start = getPosition();
        bool isCall = false;
        {
            CDesignator trial(this, m_world);
            if (int32_t error = trial.parse())
                return error;
            isCall = trial.isCall();
        }
        setPosition(start);
        if (isCall)
            return adopt(new CDesignator(this, m_world));
        return adopt(new CZuweisung(this, m_world));
    }
    return adopt(new CVerbundanweisung(this, m_world));
}

int32_t CAnweisung::compile(BaseCompiler* compiler, int32_t mode)
{
    if (!m_inner)
        return 0;
    compiler->emitDebugPushSP();
    const bool call = dynamic_cast<CDesignator*>(m_inner.get()) != nullptr;
    m_inner->compile(compiler, call ? 3 : mode);
    compiler->emitDebugPopSP();
    return 0;
}

// ---------------------------------------------------------------------------

int32_t CAnweisungsliste::parse()
{
    m_sourcePos = getPosition();
    m_statements.clear();
    for (;;) {
        skipBlanks();
        if (isKeyword(kw::End) || isKeyword(kw::Until))
            return 0;
        if (findNextToken() == -1) {
            // Nothing is left: the caller's expectation reports it.
            return 0;
        }
        m_statements.push_back(std::make_unique<CAnweisung>(this, m_world));
        if (int32_t error = m_statements.back()->parse())
            return error;
        if (peekSignificant() == u';')
            advance(1);
    }
}

int32_t CAnweisungsliste::compile(BaseCompiler* compiler, int32_t mode)
{
    for (const auto& statement : m_statements)
        statement->compile(compiler, mode);
    return 0;
}

CVerbundanweisung::CVerbundanweisung(CBaseItem* parent, CWorldItem* world)
    : CBaseItem(parent, world), m_body(std::make_unique<CAnweisungsliste>(this, world))
{
    m_nodeKind = nodekind::Verbundanweisung;
}

int32_t CVerbundanweisung::parse()
{
    m_sourcePos = getPosition();
    if (int32_t error = expectKeyword(kw::Begin))
        return error;
    if (int32_t error = m_body->parse())
        return error;
    return expectKeyword(kw::End);
}

int32_t CVerbundanweisung::compile(BaseCompiler* compiler, int32_t mode) { return m_body->compile(compiler, mode); }

// ---------------------------------------------------------------------------

CZuweisung::CZuweisung(CBaseItem* parent, CWorldItem* world)
    : CBaseItem(parent, world), m_target(std::make_unique<CDesignator>(this, world)),
      m_value(std::make_unique<CAusdruck>(this, world))
{
    m_nodeKind = nodekind::Zuweisung;
}

CZuweisung::~CZuweisung() = default;

int32_t CZuweisung::parse()
{
    m_sourcePos = getPosition();
    if (int32_t error = m_target->parse())
        return error;
    m_sourcePos = getPosition();
    if (int32_t error = expectChar(u':'))
        return error;
    if (int32_t error = expectChar(u'='))
        return error;
    if (int32_t error = m_value->parse())
        return error;
    CVariable* variable = m_target->getOne()->getVariable();
    if (variable && variable->m_readOnly && m_target->getOne()->m_steps.empty()) {
        reportError(errcode::Type,
                    CQelString(u"The constant ") + nameOf(variable->m_nameId) + u" cannot be overwritten.");
        return errcode::Type;
    }
    CBaseTyp* target = m_target->getType();
    CBaseTyp* value = m_value->getResultType();
    if (target && value && value->isAssignableTo(target))
        return 0;
    reportError(errcode::Type, CQelString(u"Assignment: The type ") + typeNameText(target) +
                                   u" is not compatible with the expression (" +
                                   fromInt(value ? value->getNameId() : 0) + u")");
    return errcode::Type;
}

int32_t CZuweisung::compile(BaseCompiler* compiler, int32_t mode)
{
    m_target->compile(compiler, 1);
    m_value->compile(compiler, 0);
    m_value->getResultType()->emitAssign(compiler, mode, m_target->getType());
    return 0;
}

// ---------------------------------------------------------------------------

CIf::CIf(CBaseItem* parent, CWorldItem* world)
    : CBaseItem(parent, world), m_condition(std::make_unique<CAusdruck>(this, world)),
      m_then(std::make_unique<CAnweisung>(this, world)), m_else(std::make_unique<CAnweisung>(this, world))
{
    m_nodeKind = nodekind::If;
}

CIf::~CIf() = default;

int32_t CIf::parse()
{
    m_sourcePos = getPosition();
    if (int32_t error = expectKeyword(kw::If))
        return error;
    if (int32_t error = m_condition->parse())
        return error;
    if (int32_t error = expectKeyword(kw::Then))
        return error;
    if (int32_t error = m_then->parse())
        return error;
    if (!m_condition->getResultType() || m_condition->getResultType()->getKind() != typekind::Boolean) {
        reportError(errcode::Type, translated(u"Booltyp erwartet"));
        return errcode::Type;
    }
    skipBlanks();
    if (isKeyword(kw::Else)) {
        m_hasElse = 1;
        if (int32_t error = expectKeyword(kw::Else))
            return error;
        return m_else->parse();
    }
    return 0;
}

int32_t CIf::compile(BaseCompiler* compiler, int32_t mode)
{
    m_condition->compile(compiler, mode);
    const int32_t f = compiler->emitFjp();
    m_then->compile(compiler, mode);
    if (m_hasElse) {
        const int32_t u = compiler->emitUjp();
        compiler->patchToHere(f);
        m_else->compile(compiler, mode);
        compiler->patchToHere(u);
    } else {
        compiler->patchToHere(f);
    }
    return 0;
}

// ---------------------------------------------------------------------------

CWhile::CWhile(CBaseItem* parent, CWorldItem* world)
    : CBaseItem(parent, world), m_condition(std::make_unique<CAusdruck>(this, world)),
      m_body(std::make_unique<CAnweisung>(this, world))
{
    m_nodeKind = nodekind::While;
}

CWhile::~CWhile() = default;

int32_t CWhile::parse()
{
    m_sourcePos = getPosition();
    if (int32_t error = expectKeyword(kw::While))
        return error;
    if (int32_t error = m_condition->parse())
        return error;
    if (!m_condition->getResultType() || m_condition->getResultType()->getKind() != typekind::Boolean) {
        reportError(errcode::Type, translated(u"Booltyp erwartet"));
        return errcode::Type;
    }
    if (int32_t error = expectKeyword(kw::Do))
        return error;
    return m_body->parse();
}

int32_t CWhile::compile(BaseCompiler* compiler, int32_t mode)
{
    compiler->beginLoop();
    const int32_t head = compiler->getPosition();
    m_condition->compile(compiler, mode);
    const int32_t f = compiler->emitFjp();
    m_body->compile(compiler, mode);
    compiler->resolveContinues();
    const int32_t back = compiler->emitUjp();
    compiler->patch(back, head);
    compiler->resolveBreaks();
    compiler->patchToHere(f);
    compiler->endLoop();
    return 0;
}

// ---------------------------------------------------------------------------

CRepeat::CRepeat(CBaseItem* parent, CWorldItem* world)
    : CBaseItem(parent, world), m_condition(std::make_unique<CAusdruck>(this, world)),
      m_body(std::make_unique<CAnweisungsliste>(this, world))
{
}

CRepeat::~CRepeat() = default;

int32_t CRepeat::parse()
{
    m_sourcePos = getPosition();
    if (int32_t error = expectKeyword(kw::Repeat))
        return error;
    if (int32_t error = m_body->parse())
        return error;
    if (int32_t error = expectKeyword(kw::Until))
        return error;
    if (int32_t error = m_condition->parse())
        return error;
    if (!m_condition->getResultType() || m_condition->getResultType()->getKind() != typekind::Boolean) {
        reportError(errcode::Type, translated(u"Booltyp erwartet"));
        return errcode::Type;
    }
    return 0;
}

int32_t CRepeat::compile(BaseCompiler* compiler, int32_t mode)
{
    compiler->beginLoop();
    const int32_t head = compiler->getPosition();
    m_body->compile(compiler, mode);
    compiler->resolveContinues();
    m_condition->compile(compiler, mode);
    const int32_t f = compiler->emitFjp();
    compiler->patch(f, head);
    compiler->resolveBreaks();
    compiler->endLoop();
    return 0;
}

// ---------------------------------------------------------------------------

CFor::CFor(CBaseItem* parent, CWorldItem* world)
    : CBaseItem(parent, world), m_counter(std::make_unique<CDesignator>(this, world)),
      m_start(std::make_unique<CAusdruck>(this, world)), m_end(std::make_unique<CAusdruck>(this, world)),
      m_body(std::make_unique<CAnweisung>(this, world))
{
    m_nodeKind = nodekind::For;
}

CFor::~CFor() = default;

int32_t CFor::parse()
{
    m_sourcePos = getPosition();
    if (int32_t error = expectKeyword(kw::For))
        return error;
    if (int32_t error = m_counter->parse())
        return error;
    if (!m_counter->getType() || m_counter->getType()->getKind() != typekind::Integer) {
        reportError(errcode::Type, translated(u"Integertyp erwartet (Zaehlervariable)"));
        return errcode::Type;
    }
    if (int32_t error = expectChar(u':'))
        return error;
    if (int32_t error = expectChar(u'='))
        return error;
    if (int32_t error = m_start->parse())
        return error;
    if (!m_start->getResultType() || m_start->getResultType()->getKind() != typekind::Integer) {
        reportError(errcode::Type, translated(u"Integertyp erwartet (Startausdruck)"));
        return errcode::Type;
    }
    int32_t index = 0;
    if (int32_t error = expectOneOf(index, kw::To, kw::Downto))
        return error;
    m_downward = index == 1 ? 1 : 0;
    if (int32_t error = m_end->parse())
        return error;
    if (!m_end->getResultType() || m_end->getResultType()->getKind() != typekind::Integer) {
        reportError(errcode::Type, translated(u"Integertyp erwartet (Startausdruck)"));
        return errcode::Type;
    }
    if (int32_t error = expectKeyword(kw::Do))
        return error;
    return m_body->parse();
}

int32_t CFor::compile(BaseCompiler* compiler, int32_t mode)
{
    CBaseTyp* counterType = m_counter->getType();
    const int32_t size = counterType->getSize();
    compiler->beginLoop();
    m_counter->compile(compiler, 1);
    m_start->compile(compiler, mode);
    m_start->getResultType()->emitAssign(compiler, 2, counterType);
    m_end->compile(compiler, mode);
    const int32_t head = compiler->getPosition();
    int32_t test;
    if (!m_downward)
        test = size == 1 ? compiler->emitCheckFor1() : size == 2 ? compiler->emitCheckFor2() : compiler->emitCheckFor4();
    else
        test = size == 1 ? compiler->emitCheckDFor1()
                         : size == 2 ? compiler->emitCheckDFor2() : compiler->emitCheckDFor4();
    m_body->compile(compiler, mode);
    compiler->resolveContinues();
    auto step = [&]() {
        if (!m_downward)
            return size == 1 ? compiler->emitAddFor1() : size == 2 ? compiler->emitAddFor2() : compiler->emitAddFor4();
        return size == 1 ? compiler->emitSubFor1() : size == 2 ? compiler->emitSubFor2() : compiler->emitSubFor4();
    };
    // The step wraps at the counter's width; a counter that stands at the
    // edge of its width (as the test reads it) takes its last step and
    // leaves the loop, so that a limit at or beyond the edge still ends it.
    int32_t edge;
    if (!m_downward)
        edge = size == 1 ? 255 : size == 2 ? 32767 : INT32_MAX;
    else
        edge = size == 1 ? 0 : size == 2 ? -32768 : INT32_MIN;
    m_counter->compile(compiler, 0);
    compiler->emitLoadInt4(edge);
    compiler->emitInt4NotEqual();
    const int32_t atEdge = compiler->emitFjp();
    const int32_t back = step();
    compiler->patch(back, head);
    compiler->patchToHere(atEdge);
    const int32_t last = step();
    compiler->patch(last, compiler->getPosition());
    compiler->emitPop(8);
    compiler->patchToHere(test);
    compiler->resolveBreaks();
    compiler->endLoop();
    return 0;
}

// ---------------------------------------------------------------------------

CWith::CWith(CBaseItem* parent, CWorldItem* world)
    : CBaseItem(parent, world), m_body(std::make_unique<CAnweisung>(this, world))
{
    m_nodeKind = nodekind::With;
}

CWith::~CWith() = default;

int32_t CWith::parse()
{
    m_sourcePos = getPosition();
    std::vector<CBaseItem*>& with = m_world->getWithList();
    const size_t length = with.size();
    auto restore = [&]() {
        std::vector<CBaseItem*>& list = m_world->getWithList();
        if (list.size() > length)
            list.resize(length);
    };
    if (int32_t error = expectKeyword(kw::With))
        return error;
    for (;;) {
        auto designator = std::make_unique<COneDesignator>(this, m_world);
        if (int32_t error = designator->parse()) {
            restore();
            return error;
        }
        with.push_back(designator.get());
        m_designators.push_back(std::move(designator));
        skipBlanks();
        if (!isCharAt(u','))
            break;
        if (int32_t error = expectChar(u',')) {
            restore();
            return error;
        }
    }
    int32_t error = expectKeyword(kw::Do);
    if (!error)
        error = m_body->parse();
    restore();
    return error;
}

int32_t CWith::compile(BaseCompiler* compiler, int32_t mode)
{
    // The designators name no members of scalar types, so the body runs
    // as written.
    return m_body->compile(compiler, mode);
}

// ---------------------------------------------------------------------------

void CSystemFunc::emitLeave(BaseCompiler* compiler)
{
    for (CBaseItem* c = getParentItem(); c; c = c->getParentItem()) {
        if (c->isStatementSlot()) {
            compiler->emitDebugPopSP();
            continue;
        }
        if (c->isLoopStatement() && (m_code == Break || m_code == Continue)) {
            // break leaves a for loop without its test, which would have
            // removed the counter address and the limit.
            if (m_code == Break && c->getNodeKind() == nodekind::For)
                compiler->emitPop(8);
            return;
        }
        if (c->getNodeKind() == nodekind::For)
            compiler->emitPop(8);
        const int32_t kind = c->getNodeKind();
        if (kind == nodekind::Block || kind == nodekind::Funktion || kind == nodekind::Programmblock)
            return;
    }
}

int32_t CSystemFunc::compile(BaseCompiler* compiler, int32_t /*mode*/)
{
    switch (m_code) {
    case Break: {
        emitLeave(compiler);
        compiler->addBreakFixup(compiler->emitUjp());
        break;
    }
    case Continue: {
        emitLeave(compiler);
        compiler->addContinueFixup(compiler->emitUjp());
        break;
    }
    case Exit: {
        emitLeave(compiler);
        compiler->addExitFixup(compiler->emitUjp());
        break;
    }
    default:
        compiler->emitStp();
        break;
    }
    return 0;
}

// ---------------------------------------------------------------------------

CAssert::CAssert(CBaseItem* parent, CWorldItem* world) : CBaseCommand(parent, world) {}

CAssert::~CAssert() = default;

int32_t CAssert::parse()
{
    m_sourcePos = getPosition();
    if (int32_t error = expectKeyword(kw::Assert))
        return error;
    if (int32_t error = expectChar(u'('))
        return error;
    m_condition = std::make_unique<CAusdruck>(this, m_world);
    if (int32_t error = m_condition->parse())
        return error;
    if (m_condition->getResultType() && m_condition->getResultType()->getKind() == typekind::Boolean)
        return expectChar(u')');
    reportError(errcode::Type, translated(u"Boolean erwartet"));
    return errcode::Type;
}

int32_t CAssert::compile(BaseCompiler* compiler, int32_t /*mode*/)
{
    m_condition->compile(compiler, 0);
    compiler->emitAssert(0);
    return 0;
}

// ---------------------------------------------------------------------------

CGetMem::CGetMem(CBaseItem* parent, CWorldItem* world) : CBaseCommand(parent, world) {}

CGetMem::~CGetMem() = default;

int32_t CGetMem::parse()
{
    m_sourcePos = getPosition();
    if (int32_t error = expectKeyword(kw::Getmem))
        return error;
    if (int32_t error = expectChar(u'('))
        return error;
    m_pointer = std::make_unique<CDesignator>(this, m_world);
    if (int32_t error = m_pointer->parse())
        return error;
    CBaseTyp* type = m_pointer->getType();
    if (type && type->getKind() == typekind::Pointer) {
        if (static_cast<CPointer*>(type)->getTarget())
            return expectChar(u')');
        reportError(errcode::Type, translated(u"Typenlosen Zeigern kann kein Speicher zugewiesen werden"));
        return errcode::Type;
    }
    reportError(errcode::Type, translated(u"GetMem muss ein Zeiger übergeben werden"));
    return errcode::Type;
}

namespace {

// The type index under which the collector traces a block of the type, so
// that the strings, pointers and objects kept in it stay alive; 0 (no
// references) when the unit keeps no type information.
int32_t blockTypeIndex(CBaseTyp* type)
{
    const int32_t index = type ? type->getDebugType() : -1;
    return index > 0 ? index : 0;
}

// The address of the designator's variable on the stack.
void emitDesignatorAddress(CDesignator* designator, BaseCompiler* compiler)
{
    std::unique_ptr<SAccess> access = designator->getOne()->compileAccess(compiler, 1);
    if (access && access->type)
        access->type->emitLoad(*access, compiler, loadmode::Address);
}

} // namespace

int32_t CGetMem::compile(BaseCompiler* compiler, int32_t /*mode*/)
{
    CBaseTyp* target = static_cast<CPointer*>(m_pointer->getType())->getTarget();
    emitDesignatorAddress(m_pointer.get(), compiler);
    compiler->emitLoadInt4(target->getSize());
    compiler->emitReserveMemSt(blockTypeIndex(target));
    return 0;
}

CSetLength::CSetLength(CBaseItem* parent, CWorldItem* world) : CBaseCommand(parent, world) {}

CSetLength::~CSetLength() = default;

int32_t CSetLength::parse()
{
    m_sourcePos = getPosition();
    if (int32_t error = expectKeyword(kw::Setlength))
        return error;
    if (int32_t error = expectChar(u'('))
        return error;
    m_array = std::make_unique<CDesignator>(this, m_world);
    if (int32_t error = m_array->parse())
        return error;
    CBaseTyp* type = m_array->getType();
    if (!type || type->getKind() != typekind::Array) {
        reportError(errcode::Type, translated(u"SetLength muss ein Dynamisches Array übergeben werden."));
        return errcode::Type;
    }
    if (static_cast<CArrayTyp*>(type)->isStatic()) {
        reportError(errcode::Type, translated(u"Hier wird ein Dynamisches Array erwartet"));
        return errcode::Type;
    }
    if (int32_t error = expectChar(u','))
        return error;
    m_length = std::make_unique<CAusdruck>(this, m_world);
    if (int32_t error = m_length->parse())
        return error;
    if (m_length->getResultType() && m_length->getResultType()->getKind() == typekind::Integer)
        return expectChar(u')');
    reportError(errcode::Type, translated(u"Integer erwartet"));
    return errcode::Type;
}

int32_t CSetLength::compile(BaseCompiler* compiler, int32_t mode)
{
    CArrayTyp* array = static_cast<CArrayTyp*>(m_array->getType());
    emitDesignatorAddress(m_array.get(), compiler);
    m_length->compile(compiler, mode);
    compiler->emitLoadInt4(array->getElementType()->getSize());
    compiler->emitInt4Mul();
    // The block is described by the array type: its GC record covers as
    // many elements as the block holds.
    compiler->emitReserveMemSt(blockTypeIndex(array));
    return 0;
}

namespace {

// Step 1 of write and read: the word, one of two keyword ids.
int32_t readStatementWord(CBaseItem* node, int32_t first, int32_t second, uint8_t& flag)
{
    int32_t index = 0;
    if (int32_t error = node->expectOneOf(index, first, second))
        return error;
    flag = index == 1 ? 1 : 0;
    return 0;
}

// Step 2 of write and read: an optional "(a, b, ...)" list, each argument a
// new node of the given kind.
template <class Argument>
int32_t readArgumentList(CBaseItem* node, CQelList& arguments)
{
    if (!node->isCharAt(u'('))
        return 0;
    node->readChar();
    node->skipBlanks();
    while (!node->isCharAt(u')')) {
        if (node->isCharAt(u','))
            node->readChar();
        Argument* argument = new Argument(node, node->getWorld());
        arguments.add(argument, 0);
        if (int32_t error = argument->parse())
            return error;
        node->skipBlanks();
    }
    node->readChar();
    return 0;
}

} // namespace

int32_t CWriteOut::parse()
{
    m_sourcePos = getPosition();
    if (int32_t error = readStatementWord(this, kw::Write, kw::Writeln, m_lineBreak))
        return error;
    return readArgumentList<CAusdruck>(this, m_arguments);
}

int32_t CWriteOut::compile(BaseCompiler* compiler, int32_t mode)
{
    for (CQelList::Node* n = m_arguments.first(); n; n = n->next) {
        CAusdruck* argument = static_cast<CAusdruck*>(n->item);
        CBaseTyp* type = argument->getResultType();
        switch (type ? type->getKind() : -1) {
        case typekind::Integer:
        case typekind::Boolean:
            argument->compile(compiler, mode);
            compiler->emitPrintInt4();
            break;
        case typekind::Floating:
            argument->compile(compiler, mode);
            compiler->emitPrintReal8();
            break;
        case typekind::String:
            argument->compile(compiler, mode);
            compiler->emitPrintStr();
            break;
        case typekind::Char:
            argument->compile(compiler, mode);
            compiler->emitPrintChar4();
            break;
        default:
            break;
        }
    }
    if (m_lineBreak)
        compiler->emitPrintNewLine();
    return 0;
}

int32_t CReadIn::parse()
{
    m_sourcePos = getPosition();
    if (int32_t error = readStatementWord(this, kw::Read, kw::Readln, m_line))
        return error;
    return readArgumentList<CDesignator>(this, m_arguments);
}

int32_t CReadIn::compile(BaseCompiler* compiler, int32_t mode)
{
    for (CQelList::Node* n = m_arguments.first(); n; n = n->next) {
        CDesignator* argument = static_cast<CDesignator*>(n->item);
        CBaseTyp* type = argument->getType();
        const int32_t kind = type ? type->getKind() : -1;
        if (kind != typekind::Integer && kind != typekind::Floating && kind != typekind::Boolean &&
            kind != typekind::String)
            continue;
        argument->compile(compiler, 1);
        switch (kind) {
        case typekind::Integer: compiler->emitReadInt4(); break;
        case typekind::Floating: compiler->emitReadReal8(); break;
        case typekind::Boolean: compiler->emitReadBool(); break;
        default: compiler->emitReadString(); break;
        }
        type->emitAssign(compiler, mode, type);
    }
    return 0;
}
