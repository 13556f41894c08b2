/*
 * Parses Pascal expressions into a tree and later compiles that tree to stack machine code. Three
 * precedence levels share one loop: parseChain collects operands with their operators and settles
 * the type, and compileChain replays the list. Below them a factor holds a literal, a bracket or a
 * designator, which is a head followed by access steps. Parsing resolves names, offsets and
 * callees, and compileAccess walks head and steps to place an address or value. Compiling reads
 * what parsing stored, so a node must have parsed without error first. Parse methods return 0 or
 * an error code that callers pass straight up.
 */
#include "compiler/Expressions.h"

#include <cstdint>

#include "codegen/BaseCompiler.h"
#include "compiler/Declarations.h"
#include "compiler/Routines.h"
#include "compiler/StructuredTypes.h"
#include "compiler/NameTable.h"
#include "compiler/NumberScan.h"
#include "compiler/World.h"
#include "text/NumberFormat.h"
#include "io/ValueContainer.h"
#include "text/Translation.h"

namespace {

// The casts are unchecked, so an operand has to be a CFaktor or a CExpressionLevel. That holds
// because the makeOperand methods create only CEinfacherAusdruck, CTerm and CFaktor nodes.
CBaseTyp* typeOfOperand(CBaseItem* operand)
{
    switch (operand->getNodeKind()) {
    case nodekind::Faktor:
        return static_cast<CFaktor*>(operand)->getResultType();
    default:
        return static_cast<CExpressionLevel*>(operand)->getResultType();
    }
}

} // namespace

// ---------------------------------------------------------------------------

CExpressionLevel::CExpressionLevel(CBaseItem* parent, CWorldItem* world)
    : CBaseItem(parent, world), m_operands(true, false)
{
}

// Reads operand, operator, operand and so on until no operator of this level follows, folding the
// type from left to right. For a - b + c the list becomes a with 0, b with Minus and c with Plus,
// and the type is that of (a - b) + c. A level with a single operand just takes over its type.
int32_t CExpressionLevel::parseChain()
{
    int32_t code = 0;
    CBaseTyp* left = nullptr;
    for (int32_t index = 0;; ++index) {
        CBaseItem* operand = makeOperand();
        // The operand joins the list before it is parsed, so the list already holds it when an
        // error returns early. The code stored with it is the operator in front of it, found in
        // the previous round; the first operand has 0.
        m_operands.add(operand, code);
        if (int32_t error = operand->parse())
            return error;
        CBaseTyp* right = operandType(operand);
        if (index == 0) {
            left = right;
        } else {
            // The left type decides whether the operator fits. A null left type, as well as a null
            // result, ends in the type error, so checkResult is never called on a null type.
            CBaseTyp* result = left ? checkResult(left, code, right, index) : nullptr;
            if (!result) {
                reportError(errcode::Type,
                            translated(u"Typeninkompatiplitaet: ") + typeNameText(left) + translated(u" mit ") + typeNameText(right));
                return errcode::Type;
            }
            left = result;
        }
        // matchOperator tests the text at the current position, so blanks have to be passed first.
        skipBlanks();
        int32_t length = 0;
        if (!matchOperator(code, length)) {
            // With no further operator, the folded type becomes the type of the whole level, and
            // the position stays in front of whatever follows, such as a closing bracket.
            m_resultType = left;
            return 0;
        }
        // matchOperator only reports the operator; this step consumes it, so the next operand
        // starts behind it.
        advance(length);
    }
}

// Replays the operand list in source order, which keeps operators left-associative: a - b + c
// emits a, b, minus, c, plus. The types are folded again as in parseChain, and index counts
// operands the same way, so both passes agree on which operand an index means. An empty list emits
// nothing.
int32_t CExpressionLevel::compileChain(BaseCompiler* compiler, int32_t mode)
{
    CQelList::Node* node = m_operands.first();
    if (!node)
        return 0;
    CBaseItem* first = static_cast<CBaseItem*>(node->item);
    first->compile(compiler, mode);
    CBaseTyp* left = operandType(first);
    // A leading sign is applied here, while the first operand's value is still the last one
    // emitted.
    afterFirst(compiler, left);
    int32_t index = 1;
    // A null left type ends the loop, since the next operator would have no type to emit it.
    for (node = node->next; node && left; node = node->next, ++index) {
        CBaseItem* operand = static_cast<CBaseItem*>(node->item);
        CBaseTyp* right = operandType(operand);
        // prepare has to run before the right operand is compiled. At this point the left value is
        // on top of the stack and can still be converted; afterwards the right value would lie
        // above it.
        prepare(compiler, left, node->key, right);
        operand->compile(compiler, mode);
        left = emitOperator(compiler, left, node->key, right, index);
    }
    return 0;
}

// --- relational

int32_t CAusdruck::parse()
{
    // Brackets recurse through this method, and a row of not operators recurses through
    // CFaktor::parse alone, so both open a guard and check it before they read on.
    CNestingGuard guard(this);
    if (int32_t error = guard.check())
        return error;
    m_sourcePos = getPosition();
    return parseChain();
}

CBaseItem* CAusdruck::makeOperand() { return new CEinfacherAusdruck(this, m_world); }

CBaseTyp* CAusdruck::operandType(CBaseItem* operand) { return typeOfOperand(operand); }

// On a match it sets code and length without moving the position; parseChain advances afterwards.
// Without a match both stay as they were.
bool CAusdruck::matchOperator(int32_t& code, int32_t& length)
{
    struct Op {
        int32_t id, code, length;
    };
    static const Op ops[] = {{kw::Greater, relop::Greater, 1},   {kw::Less, relop::Less, 1},
                             {kw::LessEqual, relop::LessEqual, 2}, {kw::GreaterEqual, relop::GreaterEqual, 2},
                             {kw::NotEqual, relop::NotEqual, 2},   {kw::Is, relop::Is, 2},
                             {kw::Equal, relop::Equal, 1}};
    for (const Op& op : ops)
        if (isKeyword(op.id)) {
            code = op.code;
            length = op.length;
            return true;
        }
    return false;
}

// The relation rules belong to the left operand's type. The index has no use here, because only
// the additive level keeps a word for each operand.
CBaseTyp* CAusdruck::checkResult(CBaseTyp* left, int32_t code, CBaseTyp* right, int32_t)
{
    return left->relationResult(code, right);
}

void CAusdruck::prepare(BaseCompiler* compiler, CBaseTyp* left, int32_t code, CBaseTyp* right)
{
    left->prepareRelation(compiler, code, right);
}

CBaseTyp* CAusdruck::emitOperator(BaseCompiler* compiler, CBaseTyp* left, int32_t code, CBaseTyp* right, int32_t)
{
    return left->emitRelation(compiler, code, right);
}

// --- additive

int32_t CEinfacherAusdruck::parse()
{
    m_sourcePos = getPosition();
    const char16_t c = peekSignificant();
    if (c == u'+') {
        advance(1);
    } else if (c == u'-' && isOperatorCharAt(u'-')) {
        // The minus is consumed and remembered in m_negate, to be applied in afterFirst. When
        // isOperatorCharAt turns it down, it stays in the text for the operand, where parseForms
        // accepts a number text with a leading minus.
        advance(1);
        m_negate = 1;
    }
    return parseChain();
}

CBaseItem* CEinfacherAusdruck::makeOperand()
{
    // One word is added per operand, so m_words and the operand list share their index. parseChain
    // calls this before checkResult, which may therefore read the word at the current index.
    m_words.push_back(0);
    return new CTerm(this, m_world);
}

CBaseTyp* CEinfacherAusdruck::operandType(CBaseItem* operand) { return typeOfOperand(operand); }

bool CEinfacherAusdruck::matchOperator(int32_t& code, int32_t& length)
{
    if (isCharAt(u'+')) {
        code = addop::Plus;
        length = 1;
    } else if (isCharAt(u'-')) {
        code = addop::Minus;
        length = 1;
    } else if (isKeyword(kw::Or)) {
        code = addop::Or;
        // The length is that of the source word, since parseChain skips exactly that many
        // characters: two for or, three for xor.
        length = 2;
    } else if (isKeyword(kw::Xor)) {
        code = addop::Xor;
        length = 3;
    } else {
        return false;
    }
    return true;
}

CBaseTyp* CEinfacherAusdruck::checkResult(CBaseTyp* left, int32_t code, CBaseTyp* right, int32_t index)
{
    // additiveResult gets the same word slot that emitOperator later passes to emitAdditive for
    // this operand, which ties the type check to the code generated for it.
    return left->additiveResult(code, right, m_words[static_cast<size_t>(index)]);
}

void CEinfacherAusdruck::prepare(BaseCompiler* compiler, CBaseTyp* left, int32_t code, CBaseTyp* right)
{
    left->prepareAdditive(compiler, code, right);
}

CBaseTyp* CEinfacherAusdruck::emitOperator(BaseCompiler* compiler, CBaseTyp* left, int32_t code, CBaseTyp* right,
                                           int32_t index)
{
    // The bounds test gives 0 for an operand without a word, so the read cannot run past the
    // vector.
    const int32_t word = index < static_cast<int32_t>(m_words.size()) ? m_words[static_cast<size_t>(index)] : 0;
    return left->emitAdditive(compiler, code, right, word);
}

// The sign covers the whole first term but not the rest of the chain: -a * b + c is compiled as
// (-(a * b)) + c. The operand type picks the integer or the floating form of the negation.
void CEinfacherAusdruck::afterFirst(BaseCompiler* compiler, CBaseTyp* type)
{
    if (!m_negate || !type)
        return;
    if (type->getKind() == typekind::Integer)
        compiler->emitInt4Neg();
    else if (type->getKind() == typekind::Floating)
        compiler->emitReal8Neg();
}

// --- multiplicative

int32_t CTerm::parse()
{
    m_sourcePos = getPosition();
    return parseChain();
}

CBaseItem* CTerm::makeOperand() { return new CFaktor(this, m_world); }

CBaseTyp* CTerm::operandType(CBaseItem* operand) { return typeOfOperand(operand); }

bool CTerm::matchOperator(int32_t& code, int32_t& length)
{
    if (isCharAt(u'*')) {
        code = mulop::Star;
        length = 1;
        return true;
    }
    if (isCharAt(u'/')) {
        code = mulop::Slash;
        length = 1;
        return true;
    }
    struct Op {
        int32_t id, code;
    };
    static const Op ops[] = {{kw::Div, mulop::Div}, {kw::Mod, mulop::Mod}, {kw::And, mulop::And},
                             {kw::Shl, mulop::Shl}, {kw::Shr, mulop::Shr}};
    for (const Op& op : ops)
        if (isKeyword(op.id)) {
            code = op.code;
            // The five word operators in the table all have three letters, so one length serves
            // them all. An operator of another length would need its own entry, as in
            // CAusdruck::matchOperator.
            length = 3;
            return true;
        }
    return false;
}

CBaseTyp* CTerm::checkResult(CBaseTyp* left, int32_t code, CBaseTyp* right, int32_t)
{
    return left->multiplicativeResult(code, right);
}

void CTerm::prepare(BaseCompiler* compiler, CBaseTyp* left, int32_t code, CBaseTyp* right)
{
    left->prepareMultiplicative(compiler, code, right);
}

CBaseTyp* CTerm::emitOperator(BaseCompiler* compiler, CBaseTyp* left, int32_t code, CBaseTyp* right, int32_t)
{
    return left->emitMultiplicative(compiler, code, right);
}

// ---------------------------------------------------------------------------
// Designators

CRecordAccess::CRecordAccess() : CTypeInfoQelOB(u'|') {}

// The unique_ptr in m_call deletes a CFCall, which needs the complete type at this point.
CRecordAccess::~CRecordAccess() = default;

COneDesignator::COneDesignator(CBaseItem* parent, CWorldItem* world) : CBaseItem(parent, world)
{
    m_nodeKind = nodekind::OneDesignator;
}

COneDesignator::~COneDesignator() = default;

namespace {

// The routine whose frame holds the variable; null for globals.
CBaseItem* owningRoutine(CVariable* v)
{
    // Marker 0 stands for a global. compileAccess uses the same test to choose between a fixed
    // address and a frame offset, so the two must stay in step.
    if (v->m_routineMarker == 0)
        return nullptr;
    for (CBaseItem* c = v->getParentItem(); c; c = c->getParentItem())
        if (c->getNodeKind() == nodekind::Funktion)
            return c;
    return nullptr;
}

// The class of the innermost method around the node; null outside methods.
CObjectTyp* enclosingClass(CBaseItem* node)
{
    CBaseItem* routine = node->getEnclosingRoutine();
    return routine ? static_cast<CFunktion*>(routine)->getClass() : nullptr;
}

// Results of these kinds are reached through an address on the stack; other results are the value
// itself. compileAccess turns this into mode 2 or mode 3.
bool isResultStructured(CBaseTyp* result)
{
    const int32_t k = result->getKind();
    return k == typekind::Array || k == typekind::Record || k == typekind::Object;
}

} // namespace

// Null for a designator that starts with a call, a cast, a class or a with member, even when a
// variable stands somewhere inside it.
CVariable* COneDesignator::getVariable() const
{
    return m_headKind == HeadVariable ? static_cast<CVariable*>(m_entity) : nullptr;
}

bool COneDesignator::hasMember(int32_t id) const
{
    // Records and class references open their members; a pointer to a
    // record does not (its target does, written with "^").
    CBaseTyp* type = m_currentType;
    if (!type)
        return false;
    if (type->getKind() == typekind::Record)
        return static_cast<CRecordTyp*>(type)->findField(id, nullptr) != nullptr;
    if (CBaseTyp* object = type->getClassType())
        return static_cast<CObjectTyp*>(object)->findMember(id, 1, nullptr) != nullptr;
    return false;
}

// Resolves the first name, picks the head kind from what it finds, and leaves the rest to
// parseSteps. The order of the lookups is the scoping rule: an open with comes before the ordinary
// scopes, and the result of a function before a call to it.
int32_t COneDesignator::parse()
{
    m_sourcePos = getPosition();
    skipBlanks();
    if (isKeyword(kw::Inherited)) {
        if (int32_t error = expectKeyword(kw::Inherited))
            return error;
        m_inherited = 1;
    }
    m_isCall = 0;
    const int32_t next = skipBlanks();
    if (next == -1 || !isIdentStart(charAt(next))) {
        reportError(CQelString(u"Identifier expected"));
        return errcode::Syntax;
    }
    const int32_t namePos = next;
    int32_t id = 0;
    readIdentifier(id);
    // The ordinary lookup runs first and may find nothing; a with member found below replaces its
    // answer.
    m_entity = lookup(id);
    COneDesignator* withSource = nullptr;
    std::vector<CBaseItem*>& with = m_world->getWithList();
    // The list is searched from its end, so the innermost with wins when two of them have a member
    // of this name.
    for (auto it = with.rbegin(); it != with.rend(); ++it)
        if (static_cast<COneDesignator*>(*it)->hasMember(id)) {
            m_entity = *it;
            withSource = static_cast<COneDesignator*>(*it);
            break;
        }
    if (withSource && !m_inherited) {
        // Inside a function method, its own name before ":=" is its result,
        // as for plain functions.
        CBaseTyp* object = withSource->getType() ? withSource->getType()->getClassType() : nullptr;
        CFunktion* method = object ? static_cast<CObjectTyp*>(object)->findMethod(id, 1) : nullptr;
        const int32_t after = findNextToken();
        if (method && method->m_result && after != -1 && charAt(after) == u':' && charAt(after + 1) == u'=')
            for (CBaseItem* c = m_parent; c; c = c->getParentItem())
                if (c == method) {
                    m_entity = method->m_result;
                    withSource = nullptr;
                    break;
                }
    }
    // Reached only when neither a scope nor a with knows the name, so it cannot hide a variable
    // that is called like the method.
    if (!m_entity && !m_inherited) {
        // A method's own name is no name of a scope; before ":=" it is the
        // method's result (in class methods, which have no self).
        const int32_t after = findNextToken();
        if (after != -1 && charAt(after) == u':' && charAt(after + 1) == u'=')
            for (CBaseItem* c = m_parent; c; c = c->getParentItem())
                if (c->getNodeKind() == nodekind::Funktion && static_cast<CFunktion*>(c)->m_nameId == id &&
                    static_cast<CFunktion*>(c)->m_result && static_cast<CFunktion*>(c)->m_hasResult) {
                    m_entity = static_cast<CFunktion*>(c)->m_result;
                    break;
                }
    }
    if (!m_entity ||
        (m_entity->getNodeKind() == nodekind::Variable && static_cast<CVariable*>(m_entity)->isConstant())) {
        reportError(CQelString(u"Unknown Identifier: ") + nameOf(id));
        return errcode::Syntax;
    }
    const int32_t kind = m_entity->getNodeKind();
    if (withSource) {
        m_headKind = HeadWith;
        m_withSource = withSource;
        m_currentType = withSource->getType();
        if (m_inherited) {
            CBaseTyp* object = m_currentType ? m_currentType->getClassType() : nullptr;
            if (!object || object != enclosingClass(this)) {
                reportError(errcode::Routine, translated(u"Klassenmethode erwartet"));
                return errcode::Routine;
            }
        }
        // Going back to the name lets parseMemberStep read it like any other member. It is told
        // that the step is implicit, since no dot precedes the name.
        setPosition(namePos);
        if (int32_t error = parseMemberStep(true))
            return error;
        return parseSteps(false);
    }
    if (kind == nodekind::Funktion && !m_inherited) {
        CFunktion* routine = static_cast<CFunktion*>(m_entity);
        // Inside a function, its name before ":=" is its result.
        bool enclosing = false;
        // The search goes up through all parents, so the result is also recognised inside nested
        // statements. In f := f(n - 1) the first f is the result variable; the second has no :=
        // behind it and becomes a call.
        for (CBaseItem* c = m_parent; c; c = c->getParentItem())
            if (c == routine)
                enclosing = true;
        const int32_t after = findNextToken();
        if (enclosing && routine->m_result && after != -1 && charAt(after) == u':' && charAt(after + 1) == u'=') {
            m_entity = routine->m_result;
        } else {
            m_headKind = HeadCall;
            // CFCall reads the routine's name itself, so the position returns to its start.
            setPosition(namePos);
            m_call = std::make_unique<CFCall>(this, m_world);
            if (int32_t error = m_call->parse())
                return error;
            // For a procedure this type is null. parseSteps then stops at once, and callers that
            // need a value check for the null type.
            m_currentType = routine->getResultType();
            m_isCall = 1;
            return parseSteps(false);
        }
    }
    if (m_entity->getNodeKind() == nodekind::Variable) {
        m_headKind = HeadVariable;
        CVariable* v = static_cast<CVariable*>(m_entity);
        m_currentType = v->m_type;
        if (m_inherited) {
            // Only self, in a method of its own class, names the parent's
            // methods.
            CBaseTyp* object = v->m_type ? v->m_type->getClassType() : nullptr;
            if (v->m_nameId != kw::Self || !object || object != enclosingClass(this)) {
                reportError(errcode::Routine, CQelString(u"Class method expected"));
                return errcode::Routine;
            }
        }
        CBaseItem* owner = owningRoutine(v);
        if (owner && owner != getEnclosingRoutine()) {
            // Frames are addressed from the running routine only; a nested
            // routine cannot reach its parent's frame.
            reportError(errcode::Syntax,
                        translated(u"Lokale Variablen einer umgebenden Routine sind hier nicht erreichbar: ") +
                            nameOf(id));
            return errcode::Syntax;
        }
    } else if (kind == nodekind::Typ) {
        if (m_inherited) {
            reportError(errcode::Routine, CQelString(u"Class method expected"));
            return errcode::Routine;
        }
        CBaseTyp* type = static_cast<CBaseTyp*>(m_entity);
        CBaseTyp* object = type->getClassType();
        // A class name followed by "(" is a cast to the class's reference.
        if (object && peekSignificant() != u'(') {
            // A class name with a dot calls a class method or constructor. Without one it stands
            // for the class itself, has the class reference type and takes no further steps.
            if (peekSignificant() == u'.')
                return parseClassCall(object);
            m_headKind = HeadClass;
            m_class = object;
            m_currentType = m_world->getClassRefType();
            return 0;
        }
        // A cast: type "(" designator ")".
        m_headKind = HeadCast;
        if (int32_t error = expectChar(u'('))
            return error;
        m_inner = std::make_unique<COneDesignator>(this, m_world);
        if (int32_t error = m_inner->parse())
            return error;
        // A procedure call inside the brackets has no type and so gives the cast nothing to work
        // on.
        if (!m_inner->getType()) {
            reportError(errcode::Type, CQelString(u"A procedure does not have a return value."));
            return errcode::Type;
        }
        if (int32_t error = expectChar(u')'))
            return error;
        // The steps that follow see the type named by the cast, so members and indices are looked
        // up in that type.
        m_currentType = type;
    } else if (kind == nodekind::Funktion && m_inherited) {
        reportError(errcode::Routine, translated(u"Klassenmethode erwartet"));
        return errcode::Routine;
    } else {
        reportError(translated(u"Dieses Objekt ist an dieser Position nicht erlaubt."));
        return errcode::Syntax;
    }
    return parseSteps(false);
}

// Reads the steps [ ], . and ^ in any number and order, moving m_currentType on after each one. It
// ends with success at the first character that is none of these, because that character belongs
// to the surrounding text.
int32_t COneDesignator::parseSteps(bool /*implicitMember*/)
{
    for (;;) {
        // A method without a result leaves no type, so nothing can follow it.
        if (!m_currentType)
            return 0;
        const int32_t at = skipBlanks();
        if (at == -1)
            return 0;
        const char16_t c = charAt(at);
        if (c == u'[') {
            if (int32_t error = parseArrayStep())
                return error;
        } else if (c == u'.') {
            // "x.." never continues a designator (a range follows).
            if (charAt(at + 1) == u'.')
                return 0;
            if (int32_t error = parseMemberStep(false))
                return error;
        } else if (c == u'^') {
            if (m_currentType->getKind() != typekind::Pointer) {
                reportError(errcode::Type, translated(u"Pointer erwartet"));
                return errcode::Type;
            }
            if (int32_t error = expectChar(u'^'))
                return error;
            auto step = std::make_unique<CPointerAccess>();
            step->m_pointerType = m_currentType;
            m_steps.push_back(std::move(step));
            CBaseTyp* target = static_cast<CPointer*>(m_currentType)->getTarget();
            // A pointer without a target type reads as an integer; compileAccess makes the same
            // choice for this step.
            m_currentType = target ? target : m_world->getIntegerType();
            // m_isCall describes the last step only. A step after a call clears it, so f(x)^ no
            // longer counts as a call while f(x) does.
            m_isCall = 0;
        } else {
            return 0;
        }
    }
}

// Handles two cases: one index into a string, which yields a character, and an index list into an
// array, which yields the element type. The step joins m_steps only after its indices have parsed
// and passed their type checks.
int32_t COneDesignator::parseArrayStep()
{
    if (m_inherited) {
        reportError(errcode::Routine, translated(u"Klassenmethode erwartet"));
        return errcode::Routine;
    }
    CBaseItem* indexParent = m_parent ? m_parent : this;
    const int32_t kind = m_currentType->getKind();
    if (kind == typekind::String) {
        if (int32_t error = expectChar(u'['))
            return error;
        auto step = std::make_unique<CArrayAccess>();
        step->m_elementSize = 1;
        step->m_indexedType = m_currentType;
        CAusdruck* index = new CAusdruck(indexParent, m_world);
        step->m_indices.add(index, 0);
        if (int32_t error = index->parse())
            return error;
        if (!index->getResultType() || index->getResultType()->getKind() != typekind::Integer) {
            reportError(errcode::Type, translated(u"Integertyp in Arrayausdruck erwartet"));
            return errcode::Type;
        }
        if (int32_t error = expectChar(u']'))
            return error;
        m_steps.push_back(std::move(step));
        m_currentType = m_world->getCharType();
        m_isCall = 0;
        return 0;
    }
    if (kind != typekind::Array) {
        reportError(errcode::Type, translated(u"Arraytyp erwartet"));
        return errcode::Type;
    }
    CArrayTyp* array = static_cast<CArrayTyp*>(m_currentType);
    if (int32_t error = expectChar(u'['))
        return error;
    auto step = std::make_unique<CArrayAccess>();
    step->m_indexedType = array;
    for (;;) {
        const int32_t at = skipBlanks();
        if (at == -1 || charAt(at) == u']')
            break;
        // The limit is tested before the next index is created, so the list never holds more than
        // MaxDimensions entries.
        if (step->m_indices.getCount() >= CArrayTyp::MaxDimensions) {
            reportError(errcode::Type,
                        translated(u"Die Anzahl der Dimension unterscheidet sich (Array/Felddefinition)"));
            return errcode::Type;
        }
        CAusdruck* index = new CAusdruck(indexParent, m_world);
        step->m_indices.add(index, 0);
        if (int32_t error = index->parse())
            return error;
        if (!index->getResultType() || index->getResultType()->getKind() != typekind::Integer) {
            reportError(errcode::Type, translated(u"Integertyp in Arrayausdruck erwartet"));
            return errcode::Type;
        }
        skipBlanks();
        if (isCharAt(u','))
            advance(1);
    }
    // The count has to match exactly. A two-dimensional array therefore cannot be indexed once to
    // get a row.
    if (step->m_indices.getCount() != array->getDimensionCount()) {
        reportError(errcode::Type, translated(u"Die Anzahl der Dimension unterscheidet sich (Array/Felddefinition)"));
        return errcode::Type;
    }
    CBaseTyp* element = array->getElementType();
    // The size is taken now because compileAccess uses it as the stride of arrays that are not
    // static; static ones ask the array type for each dimension's stride.
    step->m_elementSize = element ? element->getSize() : 0;
    m_steps.push_back(std::move(step));
    m_currentType = element;
    m_isCall = 0;
    return expectChar(u']');
}

// Reads a member name and adds its step: a field moves on to its type, a method goes to
// parseMethodCall. With implicit set, the name belongs to an open with and has no dot before it.
int32_t COneDesignator::parseMemberStep(bool implicit)
{
    CBaseTyp* type = m_currentType;
    int32_t kind = type->getKind();
    if (kind == typekind::Pointer) {
        CBaseTyp* target = static_cast<CPointer*>(type)->getTarget();
        const int32_t targetKind = target ? target->getKind() : -1;
        if (targetKind != typekind::Record && targetKind != typekind::Object) {
            reportError(errcode::Type, translated(u"Record erwartet"));
            return errcode::Type;
        }
        // A pointer to a record or object is followed without a written ^, so p.x gives the same
        // two steps as p^.x: first the pointer access, then the member.
        auto deref = std::make_unique<CPointerAccess>();
        deref->m_pointerType = type;
        m_steps.push_back(std::move(deref));
        type = target;
        kind = targetKind;
    } else if (kind != typekind::Record && kind != typekind::Object) {
        reportError(errcode::Type, translated(u"Record erwartet"));
        return errcode::Type;
    }
    auto step = std::make_unique<CRecordAccess>();
    step->m_structure = type;
    m_isCall = 0;
    int32_t name = 0;
    if (int32_t error = readMemberName(!implicit, name))
        return error;
    CRecField* field = nullptr;
    if (kind == typekind::Record) {
        // findField stores the field's offset in the step, and compileAccess adds it to the
        // address without another lookup.
        field = static_cast<CRecordTyp*>(type)->findField(name, &step->m_offset);
        if (m_inherited) {
            reportError(errcode::Routine, translated(u"Klassenmethode erwartet"));
            return errcode::Routine;
        }
    } else {
        CBaseField* member = static_cast<CObjectTyp*>(type)->findMember(name, 1, &step->m_offset);
        if (member && member->m_visibility <= CBaseField::Protected && enclosingClass(this) != type) {
            // Private members are reached only inside methods of their class.
            reportError(errcode::Routine,
                        translated(u"Auf private Elemente kann nur innerhalb der Klasse zugegriffen werden"));
            return errcode::Routine;
        }
        if (member && member->getMemberKind() == 2) {
            step->m_member = member;
            // The plain pointer is taken before the move, because step is empty afterwards. The
            // object stays where it is, as the vector takes over only the unique_ptr.
            CRecordAccess* raw = step.get();
            m_steps.push_back(std::move(step));
            return parseMethodCall(raw, static_cast<CFuncField*>(member)->m_method);
        }
        if (m_inherited) {
            reportError(errcode::Routine, translated(u"Klassenmethode erwartet"));
            return errcode::Routine;
        }
        // Member kind 1 is a data field. Any other kind leaves field null and ends in the unknown
        // identifier error below.
        if (member && member->getMemberKind() == 1)
            field = static_cast<CRecField*>(member);
    }
    if (!field) {
        reportError(errcode::Type, CQelString(u"Unknown identifier in record: ") + nameOf(name));
        return errcode::Type;
    }
    step->m_member = field;
    m_steps.push_back(std::move(step));
    m_currentType = field->m_type;
    return 0;
}

// Completes a member step that names a method: checks that it may be called on an object, picks
// the version to call and parses the arguments. A constructor gets past only after inherited,
// since there the object already exists.
int32_t COneDesignator::parseMethodCall(CRecordAccess* step, CFunktion* method)
{
    if (method->m_classMethod) {
        reportError(errcode::Routine, translated(u"Statische Methoden können hier nicht verwendet werden"));
        return errcode::Routine;
    }
    if (method->m_routineKind == CFunktion::KindConstructor && !m_inherited) {
        reportError(errcode::Routine, translated(u"Klassenmethode erwartet"));
        return errcode::Routine;
    }
    bool nonVirtual = false;
    if (m_inherited) {
        CObjectTyp* owner = enclosingClass(this);
        if (!owner) {
            reportError(errcode::Routine, translated(u"inherited kann nur innerhalb einer Klasse verwendet werden."));
            return errcode::Routine;
        }
        CFunktion* parentVersion = owner->findMethod(method->m_nameId, 2);
        if (!parentVersion) {
            reportError(errcode::Routine, translated(u"Keine Übergeordnete Klasse gefunden."));
            return errcode::Routine;
        }
        // From here on the parent's version counts, for the arguments as well as for the result
        // type.
        method = parentVersion;
        nonVirtual = true;
    }
    step->m_call = std::make_unique<CFCall>(this, m_world, method);
    // The call to a parent's version must not go through the class table. There the object's own
    // override would be found, and an override that calls its inherited version would call itself
    // without end.
    step->m_call->m_nonVirtual = nonVirtual ? 1 : 0;
    if (int32_t error = step->m_call->parse())
        return error;
    m_currentType = method->getResultType();
    m_isCall = 1;
    return 0;
}

// The dot is required only when the caller asks for it; the with form starts right at the name. A
// missing name is reported here, so callers just pass the error on.
int32_t COneDesignator::readMemberName(bool dot, int32_t& name)
{
    if (dot)
        if (int32_t error = expectChar(u'.'))
            return error;
    if (!isIdentifierNext() || !readIdentifier(name)) {
        reportError(CQelString(u"Identifier expected"));
        return errcode::Syntax;
    }
    return 0;
}

int32_t COneDesignator::parseClassCall(CBaseTyp* object)
{
    int32_t name = 0;
    if (int32_t error = readMemberName(true, name))
        return error;
    CFunktion* method = static_cast<CObjectTyp*>(object)->findMethod(name, 1);
    if (!method) {
        reportError(errcode::Routine, translated(u"Methode nicht gefunden: ") + fromInt(name));
        return errcode::Routine;
    }
    // No object exists in front of the dot, so a plain method would have no self. A constructor is
    // allowed because compileAccess creates the object for it.
    if (!method->m_classMethod && method->m_routineKind != CFunktion::KindConstructor) {
        reportError(errcode::Routine, translated(u"Klassenmethode oder Konstruktor erwartet") + fromInt(name));
        return errcode::Routine;
    }
    m_headKind = HeadClassCall;
    m_class = object;
    m_call = std::make_unique<CFCall>(this, m_world, method);
    if (int32_t error = m_call->parse())
        return error;
    m_currentType = method->getResultType();
    m_isCall = 1;
    return parseSteps(false);
}

// Emits the code that reaches the designated place and returns how to load or store it. Mode 0 is
// a fixed address in offset, mode 1 an offset in the running frame, mode 2 an address on the stack
// to which offset is added, and mode 3 a value on the stack. Null means that there is no value, as
// after a procedure call.
std::unique_ptr<SAccess> COneDesignator::compileAccess(BaseCompiler* compiler, int32_t mode)
{
    std::unique_ptr<SAccess> access;
    if (m_headKind == HeadVariable) {
        CVariable* v = static_cast<CVariable*>(m_entity);
        access = std::make_unique<SAccess>();
        access->compiler = compiler;
        access->type = v->m_type;
        // A read-only variable of an enumeration type is one of its named values. It is not read
        // from memory; its ordinal is loaded as a constant.
        if (v->m_readOnly && v->m_type && v->m_type->getKind() == typekind::Enumeration) {
            compiler->emitLoadInt4(static_cast<CEnumTyp*>(v->m_type)->ordinalOf(v));
            access->mode = 3;
            access->offset = 0;
        } else if (v->m_byReference) {
            // The slot of a by-reference variable holds an address. Loading it turns the variable
            // into mode 2, and the steps below need not know the difference.
            compiler->emitLoad4Stack(v->m_offset);
            access->mode = 2;
            access->offset = 0;
        } else if (v->m_routineMarker == 0) {
            access->mode = 0;
            access->offset = v->m_offset;
        } else {
            access->mode = 1;
            access->offset = v->m_offset;
        }
    } else if (m_headKind == HeadCast) {
        access = m_inner->compileAccess(compiler, mode);
        if (!access)
            return nullptr;
        access->type = m_currentType;
        // A cast of a value on the stack to a type of another width is a
        // conversion of that value.
        if (access->mode == 3 && m_inner->getType() && m_inner->getType() != m_currentType)
            m_inner->getType()->emitConvert(compiler, 0, m_currentType);
    } else if (m_headKind == HeadWith) {
        // The with-designator is located again at every use.
        access = m_withSource->compileAccess(compiler, mode);
        if (!access)
            return nullptr;
    } else if (m_headKind == HeadCall || m_headKind == HeadClassCall) {
        if (m_headKind == HeadClassCall && m_call->m_callee->m_routineKind == CFunktion::KindConstructor) {
            // The new object: allocated under the class's own type index,
            // so that the collector traces its fields, and bound to the
            // class table of the named class.
            CObjectTyp* object = static_cast<CObjectTyp*>(m_class);
            compiler->emitLoadInt4(object->getSize());
            const int32_t typeIndex = object->getDebugType();
            // An index that is not positive is passed as 0.
            compiler->emitReserveMemP(typeIndex > 0 ? typeIndex : 0);
            compiler->emitWVTABLEPOS(object->getClassTable(compiler));
        }
        m_call->compile(compiler, mode);
        CBaseTyp* result = m_call->m_callee->getResultType();
        // The call has been emitted, but there is nothing to load; CDesignator::compile tests for
        // this null.
        if (!result)
            return nullptr;
        access = std::make_unique<SAccess>();
        access->compiler = compiler;
        access->type = result;
        const int32_t k = result->getKind();
        access->mode = (k == typekind::Array || k == typekind::Record || k == typekind::Object) ? 2 : 3;
        access->offset = 0;
    } else if (m_headKind == HeadClass) {
        access = std::make_unique<SAccess>();
        access->compiler = compiler;
        compiler->emitLoadInt4(static_cast<CObjectTyp*>(m_class)->getClassTable(compiler));
        access->mode = 3;
        access->offset = 0;
        access->type = m_world->getClassRefType();
        return access;
    } else {
        return nullptr;
    }
    // The tag tells the step classes apart and must match the one set in each constructor, such as
    // the bar of CRecordAccess. Each step takes the access left by the one before it and changes
    // it for the next.
    for (const auto& step : m_steps) {
        if (step->m_tag == u'}') {
            CPointerAccess* p = static_cast<CPointerAccess*>(step.get());
            // The pointer's value is loaded first; that value is the address of the target, hence
            // mode 2 with offset 0.
            access->type->emitLoad(*access, compiler, loadmode::Value);
            CBaseTyp* target = static_cast<CPointer*>(p->m_pointerType)->getTarget();
            access->mode = 2;
            access->offset = 0;
            access->type = target ? target : m_world->getIntegerType();
        } else if (step->m_tag == u'|') {
            CRecordAccess* r = static_cast<CRecordAccess*>(step.get());
            if (r->m_call) {
                // The object reference is pushed; the method takes it as self.
                access->type->emitLoad(*access, compiler, loadmode::Value);
                r->m_call->compile(compiler, mode);
                CBaseTyp* result = r->m_call->m_callee->getResultType();
                if (!result)
                    return nullptr;
                // The old access described the object, which the call has used up, so a new one
                // describes the result.
                access = std::make_unique<SAccess>();
                access->compiler = compiler;
                access->type = result;
                access->mode = isResultStructured(result) ? 2 : 3;
                access->offset = 0;
                continue;
            }
            // A field costs no code here, as its offset is added at compile time. In r.a.b with a
            // at 8 and b at 4 the offset grows by 12, whichever mode is in force.
            access->offset += r->m_offset;
            access->type = static_cast<CRecField*>(r->m_member)->m_type;
        } else if (step->m_tag == u'{') {
            CArrayAccess* a = static_cast<CArrayAccess*>(step.get());
            if (a->m_indexedType->getKind() == typekind::String) {
                // A string element: the machine checks the index against
                // the string's length and pushes the character's address
                // (the character data follow the 12-byte header).
                access->type->emitLoad(*access, compiler, loadmode::Value);
                static_cast<CBaseItem*>(a->m_indices.itemAt(0))->compile(compiler, 0);
                compiler->emitStrIndex();
                access->mode = 2;
                access->offset = 0;
                access->type = m_world->getCharType();
                continue;
            }
            CArrayTyp* array = static_cast<CArrayTyp*>(a->m_indexedType);
            if (!array->isStatic()) {
                access->type->emitLoad(*access, compiler, loadmode::Address);
                // The variable of an array that is not static holds a reference to its elements,
                // so one more load is needed to get from the variable's address to the data.
                compiler->emitInd4();
                access->mode = 2;
                access->offset = 0;
            } else {
                // No lower bound is subtracted from the indices below; the bias enters the
                // constant offset once and for the whole array.
                access->offset += array->getIndexBias();
            }
            // Each round adds index times stride to the address. With a fixed offset of 100 after
            // the bias and strides 40 and 4, a[2, 3] computes 100 + 2 * 40 + 3 * 4 = 192.
            for (int k = 0; k < a->m_indices.getCount(); ++k) {
                const int32_t stride = array->isStatic() ? array->getStride(k) : a->m_elementSize;
                // Only the first round has to bring the base onto the stack. It leaves mode 2 with
                // offset 0, so later dimensions pass through the default case without emitting
                // anything.
                switch (access->mode) {
                case 0:
                    compiler->emitLoadInt4(access->offset);
                    break;
                case 1:
                    compiler->emitCalcStackAdr(access->offset);
                    break;
                default:
                    if (access->offset != 0) {
                        compiler->emitLoadInt4(access->offset);
                        compiler->emitInt4Add();
                    }
                    break;
                }
                static_cast<CBaseItem*>(a->m_indices.itemAt(k))->compile(compiler, 0);
                // For one-byte elements the index already is the byte distance, so the
                // multiplication is left out.
                if (stride != 1) {
                    compiler->emitLoadInt4(stride);
                    compiler->emitInt4Mul();
                }
                compiler->emitInt4Add();
                access->mode = 2;
                access->offset = 0;
            }
            access->type = array->getElementType();
        }
    }
    return access;
}

CDesignator::CDesignator(CBaseItem* parent, CWorldItem* world)
    : CBaseItem(parent, world), m_one(std::make_unique<COneDesignator>(this, world))
{
}

int32_t CDesignator::parse()
{
    m_sourcePos = getPosition();
    return m_one->parse();
}

// The place is located the same way for every use, and only the final load depends on the mode: 1
// gives the address, 3 drops the value, anything else loads it. A designator without a value loads
// nothing.
int32_t CDesignator::compile(BaseCompiler* compiler, int32_t mode)
{
    std::unique_ptr<SAccess> access = m_one->compileAccess(compiler, 0);
    if (access && access->type)
        access->type->emitLoad(*access, compiler,
                               mode == 1 ? loadmode::Address : mode == 3 ? loadmode::Discard : loadmode::Value);
    return 0;
}

// ---------------------------------------------------------------------------
// Factors

int32_t CFaktor::parse()
{
    CNestingGuard guard(this);
    if (int32_t error = guard.check())
        return error;
    m_sourcePos = getPosition();
    return parseForms();
}

// The new expression goes into m_child before it is parsed, so the factor owns it even when
// parsing stops with an error.
int32_t CFaktor::parseBracketed(int32_t kind)
{
    m_factorKind = kind;
    CAusdruck* expression = new CAusdruck(this, m_world);
    m_child.reset(expression);
    if (int32_t error = expectChar(u'('))
        return error;
    if (int32_t error = expression->parse())
        return error;
    if (int32_t error = expectChar(u')'))
        return error;
    m_resultType = kind == Parenthesis ? expression->getResultType() : m_world->getIntegerType();
    return 0;
}

// The bound is worked out while parsing, and compile loads just that number. An expression given
// as the argument serves only for its type; its code is never emitted.
int32_t CFaktor::parseBound(int32_t kind)
{
    // high and low know the bounds of a static array's first dimension and
    // the limits of the ordinal types; both come from a type name or from
    // the type of the expression.
    m_factorKind = kind;
    if (int32_t error = expectChar(u'('))
        return error;
    const int32_t start = getPosition();
    CBaseTyp* type = nullptr;
    int32_t id = 0;
    if (tryReadIdentifier(id)) {
        CBaseItem* found = lookup(id);
        // The closing bracket must follow directly, so that a cast such as TByte(x) is not taken
        // for a bare type name.
        if (found && found->getNodeKind() == nodekind::Typ && peekSignificant() == u')')
            type = static_cast<CBaseTyp*>(found);
    }
    if (!type) {
        // The name may have been read already, so the expression starts again from the position
        // behind the bracket.
        setPosition(start);
        CAusdruck* expression = new CAusdruck(this, m_world);
        m_child.reset(expression);
        if (int32_t error = expression->parse())
            return error;
        type = expression->getResultType();
    }
    if (int32_t error = expectChar(u')'))
        return error;
    const bool high = kind == HighValue;
    bool known = true;
    switch (type ? type->getKind() : -1) {
    case typekind::Array: {
        CArrayTyp* array = static_cast<CArrayTyp*>(type);
        if (!array->isStatic() || array->getDimensionCount() == 0) {
            known = false;
            break;
        }
        // The sum is formed in 64 bits because lower bound plus length can pass the int32_t range
        // before 1 is taken off. For array[5..9] it is 5 + 5 - 1 = 9.
        m_bound = high ? static_cast<int32_t>(static_cast<int64_t>(array->getLowerBound(0)) + array->getLength(0) - 1)
                       : array->getLowerBound(0);
        break;
    }
    case typekind::Integer: {
        CInteger* integer = static_cast<CInteger*>(type);
        const int32_t bits = integer->getSize() * 8;
        // Sizes from 32 bits up are handled apart, since shifting 1 by 32 is undefined for an int.
        // Below that the shifts give -32768 to 32767 for signed 16 bits and 0 to 255 for unsigned
        // 8 bits.
        if (bits >= 32) {
            // The highest unsigned value is stored as -1, which has all 32 bits set, because
            // m_bound is signed.
            m_bound = high ? (integer->isSigned() ? INT32_MAX : -1) : (integer->isSigned() ? INT32_MIN : 0);
        } else if (integer->isSigned()) {
            m_bound = high ? (1 << (bits - 1)) - 1 : -(1 << (bits - 1));
        } else {
            m_bound = high ? (1 << bits) - 1 : 0;
        }
        break;
    }
    case typekind::Char:
        m_bound = high ? 255 : 0;
        break;
    case typekind::Boolean:
        m_bound = high ? 1 : 0;
        break;
    case typekind::Enumeration:
        // Ordinals start at 0, so an enumeration of three values has 2 as its highest.
        m_bound = high ? static_cast<CEnumTyp*>(type)->getValueCount() - 1 : 0;
        break;
    default:
        known = false;
        break;
    }
    if (!known) {
        reportError(errcode::Type, CQelString(high ? u"high" : u"low") +
                                       translated(u": Die Grenzen sind erst zur Laufzeit bekannt"));
        return errcode::Type;
    }
    m_resultType = m_world->getIntegerType();
    return 0;
}

int32_t CFaktor::parseStringLiteral()
{
    m_factorKind = StringValue;
    // Passes the opening quote; readLiteralText expects to start at the first character of the
    // text.
    advance(1);
    CQelString text;
    if (!readLiteralText(u'\'', text)) {
        reportError(errcode::Literal, CQelString(u"String constant is not closed!"));
        return errcode::Literal;
    }
    m_child.reset(new CQelString(text));
    m_resultType = m_world->getStringType();
    return 0;
}

// Copies the text up to the next quote and moves behind that quote. If the source ends first it
// returns false with the position at the end, and text is left unchanged.
bool CFaktor::readLiteralText(char16_t quote, CQelString& text)
{
    // The text is taken in one piece once its end is known: appending it a
    // character at a time made long literals cost quadratic time.
    const int32_t start = getPosition();
    int32_t end = start;
    for (;;) {
        const char16_t c = charAt(end);
        if (c == 0) {
            setPosition(end);
            return false;
        }
        if (c == quote)
            break;
        ++end;
    }
    text = CQelString(m_world->m_sourceText, start, end - start);
    setPosition(end + 1);
    return true;
}

// Double quotes hold exactly one character. The text is read to its closing quote first, so that
// an empty literal and one that is too long each get their own message.
int32_t CFaktor::parseCharLiteral()
{
    m_factorKind = CharValue;
    advance(1);
    CQelString text;
    if (!readLiteralText(u'"', text)) {
        reportError(errcode::Literal, CQelString(u"Character constant is not closed!"));
        return errcode::Literal;
    }
    if (text.length() == 0) {
        reportError(errcode::Literal, CQelString(u"Character constant must contain at least one character."));
        return errcode::Literal;
    }
    if (text.length() > 1) {
        reportError(errcode::Literal, CQelString(u"Character constant can only contain maximal one character. Use "
                                                 u"single quotation mark ' for string constant."));
        return errcode::Literal;
    }
    m_child.reset(new CQelString(text));
    m_resultType = m_world->getCharType();
    return 0;
}

// Tries the forms of a factor in a fixed order and ends with the designator, which takes any name
// left over. Keywords have to come before it, or nil and true would be looked up as identifiers.
int32_t CFaktor::parseForms()
{
    skipBlanks();
    char16_t c = charAt(getPosition());
    if (c == u'(')
        return parseBracketed(Parenthesis);
    if (c == u'\'')
        return parseStringLiteral();
    if (c == u'"')
        return parseCharLiteral();
    if (isKeyword(kw::Nil)) {
        advance(3);
        m_factorKind = NilValue;
        m_resultType = m_world->getPointerType();
        return 0;
    }
    if (isKeyword(kw::True) || isKeyword(kw::False)) {
        // The test is made again and stored before advance, because the position no longer points
        // at the keyword afterwards.
        const bool value = isKeyword(kw::True);
        advance(value ? 4 : 5);
        m_factorKind = value ? TrueValue : FalseValue;
        m_resultType = m_world->getBooleanType();
        return 0;
    }
    if (isKeyword(kw::Sizeof)) {
        advance(6);
        if (int32_t error = expectChar(u'('))
            return error;
        int32_t id = 0;
        if (tryReadIdentifier(id)) {
            CBaseItem* found = lookup(id);
            if (found && found->getNodeKind() == nodekind::Typ) {
                m_factorKind = IntegerValue;
                // The size of a type is known now, so the factor becomes an ordinary integer
                // literal.
                m_child.reset(new CValueContainer<int>(static_cast<CBaseTyp*>(found)->getSize()));
                m_resultType = m_world->getIntegerType();
                return expectChar(u')');
            }
        }
        // Not a type: the other forms are tried from here.
        skipBlanks();
        c = charAt(getPosition());
    }
    if (isKeyword(kw::High)) {
        advance(4);
        return parseBound(HighValue);
    }
    if (isKeyword(kw::Low)) {
        advance(3);
        return parseBound(LowValue);
    }
    if (isKeyword(kw::Not)) {
        advance(3);
        m_factorKind = NotFactor;
        // The operand is a factor and not an expression, so not binds tighter than any operator:
        // not a and b means (not a) and b.
        CFaktor* operand = new CFaktor(this, m_world);
        m_child.reset(operand);
        if (int32_t error = operand->parse())
            return error;
        m_resultType = operand->getResultType();
        return 0;
    }
    if (c == u'#') {
        m_factorKind = StringValue;
        CQelString text;
        // Adjacent codes join into one string, so #72#105 gives "Hi".
        while (isCharAt(u'#')) {
            advance(1);
            char16_t buffer[256];
            int32_t code = 0;
            if (readNumberText(buffer))
                code = scanPercentI(buffer);
            // Only the low 16 bits are kept, the width of one character: 65601 becomes 65.
            text.append(static_cast<char16_t>(code & 0xFFFF));
        }
        m_child.reset(new CQelString(text));
        m_resultType = m_world->getStringType();
        return 0;
    }
    if (c == u'@') {
        if (int32_t error = expectChar(u'@'))
            return error;
        m_factorKind = AddressOf;
        CDesignator* designator = new CDesignator(this, m_world);
        m_child.reset(designator);
        if (int32_t error = designator->parse())
            return error;
        m_resultType = m_world->getPointerType();
        return 0;
    }
    char16_t buffer[256];
    if (readNumberText(buffer)) {
        bool digitsOnly = true;
        for (const char16_t* p = buffer[0] == u'-' ? buffer + 1 : buffer; *p; ++p)
            if (!isDigitChar(*p))
                digitsOnly = false;
        // The prefix is tested before digitsOnly, which is false for a text like $1F and would
        // send it to the floating branch. A text with a point or an exponent is not all digits and
        // becomes a real.
        if (buffer[0] == u'$') {
            m_factorKind = IntegerValue;
            m_child.reset(new CValueContainer<int>(scanHex(buffer + 1)));
            m_resultType = m_world->getIntegerType();
        } else if (digitsOnly) {
            m_factorKind = IntegerValue;
            m_child.reset(new CValueContainer<int>(scanDecimal(buffer)));
            m_resultType = m_world->getIntegerType();
        } else {
            m_factorKind = RealValue;
            m_child.reset(new CValueContainer<double>(static_cast<double>(scanFloat(buffer))));
            m_resultType = m_world->getDoubleType();
        }
        return 0;
    }
    const int32_t nameStart = getPosition();
    int32_t id = 0;
    if (tryReadIdentifier(id)) {
        CBaseItem* found = lookup(id);
        // A named constant is replaced by its value here, so later stages see a plain literal and
        // no reference to the name.
        if (found && found->getNodeKind() == nodekind::Variable && static_cast<CVariable*>(found)->isConstant()) {
            CVariable* constant = static_cast<CVariable*>(found);
            switch (constant->m_constKind) {
            case CVariable::IntegerConstant:
                m_factorKind = IntegerValue;
                m_child.reset(new CValueContainer<int>(constant->m_constValue));
                m_resultType = m_world->getIntegerType();
                return 0;
            case CVariable::RealConstant:
                m_factorKind = RealValue;
                m_child.reset(new CValueContainer<double>(static_cast<double>(constant->m_constReal)));
                m_resultType = m_world->getDoubleType();
                return 0;
            default:
                m_factorKind = constant->m_constValue ? TrueValue : FalseValue;
                m_resultType = m_world->getBooleanType();
                return 0;
            }
        }
    }
    // The designator reads the name itself, so the position goes back to where the name starts.
    setPosition(nameStart);
    m_factorKind = DesignatorValue;
    CDesignator* designator = new CDesignator(this, m_world);
    m_child.reset(designator);
    if (int32_t error = designator->parse())
        return error;
    m_resultType = designator->getType();
    // A procedure parses as a designator but has no type, and a factor must have a value.
    if (!m_resultType) {
        reportError(errcode::Type, CQelString(u"Function expected"));
        return errcode::Type;
    }
    return 0;
}

// Emits the code that puts the factor's value on the stack. The mode is passed on only to a child
// that can use it; literals load the same way in every mode.
int32_t CFaktor::compile(BaseCompiler* compiler, int32_t mode)
{
    switch (m_factorKind) {
    case IntegerValue:
        compiler->emitLoadInt4(static_cast<CValueContainer<int>*>(m_child.get())->value);
        break;
    case RealValue:
        compiler->emitLoadReal8(static_cast<CValueContainer<double>*>(m_child.get())->value);
        break;
    case StringValue:
        // What is loaded is the number that addStringConstant returns for the text, not the
        // characters.
        compiler->emitLoadInt4(compiler->addStringConstant(*static_cast<CQelString*>(m_child.get())));
        break;
    case NilValue:
        compiler->emitLoadNull();
        break;
    case Parenthesis:
    case DesignatorValue:
        static_cast<CBaseItem*>(m_child.get())->compile(compiler, mode);
        break;
    case NotFactor: {
        CFaktor* operand = static_cast<CFaktor*>(m_child.get());
        // The operand's value has to be on the stack before emitNot works on it, and its type
        // decides between the logical and the bitwise form.
        operand->compile(compiler, mode);
        if (operand->getResultType())
            operand->getResultType()->emitNot(compiler);
        break;
    }
    case TrueValue:
        compiler->emitLoadBool(true);
        break;
    case FalseValue:
        compiler->emitLoadBool(false);
        break;
    case AddressOf:
        // Mode 1 makes CDesignator::compile leave the address instead of the value.
        static_cast<CDesignator*>(m_child.get())->compile(compiler, 1);
        break;
    case HighValue:
    case LowValue:
        compiler->emitLoadInt4(m_bound);
        break;
    case CharValue:
        // A character is loaded as its code, an integer. The parser has made sure that the text
        // holds exactly one character.
        compiler->emitLoadInt4(*static_cast<CQelString*>(m_child.get())->at(0));
        break;
    default:
        break;
    }
    return 0;
}
