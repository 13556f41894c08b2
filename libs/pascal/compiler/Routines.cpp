/*
 * Parses routine headings and bodies, compiles routines and the calls to them into stack machine
 * code, and declares library and host routines from heading text. A heading fixes the hidden
 * variables, the parameter offsets and the virtual slot; the body follows at once or in a second
 * parse of the same CFunktion. CFCall checks arguments while parsing and later emits mark,
 * arguments and call. Both sides share one frame layout: the result at a negative offset, self and
 * parameters from 0 upward, locals behind them. Calls emitted before their target has an entry
 * wait in the callee until bindEntry patches them.
 */
#include "compiler/Routines.h"

#include <algorithm>

#include "codegen/BaseCompiler.h"
#include "compiler/Declarations.h"
#include "compiler/Expressions.h"
#include "compiler/NameTable.h"
#include "compiler/Program.h"
#include "compiler/Statements.h"
#include "compiler/StructuredTypes.h"
#include "compiler/Types.h"
#include "compiler/World.h"
#include "core/Endian.h"
#include "text/NumberFormat.h"
#include "text/Translation.h"

// The message for a method that replaces a virtual one without "override".
static const char16_t* const kOverrideMissing =
    u"Falls eine Funktion eine andere uberschreiben soll muss sie mit override gekennzeicnhet werden.";

namespace {

// Results of these kinds come back by address; all others by value.
bool isStructured(const CBaseTyp* type)
{
    // A missing type, as a procedure has, counts as kind -1, so callers may pass a null result
    // type and get false.
    const int32_t kind = type ? type->getKind() : -1;
    return kind == typekind::Array || kind == typekind::Record || kind == typekind::Object;
}

// After a call the result area is on top of the stack, max(4, size) bytes
// of which the routine (or the host) wrote only the result's own width: a
// narrow result leaves the bytes above it as the stack had them, and a
// single is 4 bytes where every other real value is 8. The result becomes
// the value a load of a variable of its type pushes: 1-byte values
// zero-extended, 2-byte values sign-extended, a single widened to a double.
void emitResultWidening(BaseCompiler* compiler, const CBaseTyp* result)
{
    // A structured result is an address here and a procedure leaves no result, so neither has
    // anything to widen.
    if (!result || isStructured(result))
        return;
    const int32_t size = result->getSize();
    if (result->getKind() == typekind::Floating) {
        if (size == 4)
            compiler->emitConReal4ToReal8();
    } else if (size == 1) {
        // The mask drops the stale upper bytes: a stack word of 0x12345641 becomes 0x41.
        compiler->emitLoadInt4(0xFF);
        compiler->emitInt4And();
    } else if (size == 2) {
        // Shifting up by 16 moves bit 15 into the sign, and shifting back spreads it: a low half
        // of 0xFFFE becomes 0xFFFE0000 and then 0xFFFFFFFE, which is -2.
        compiler->emitLoadInt4(16);
        compiler->emitInt4Shl();
        compiler->emitLoadInt4(16);
        compiler->emitInt4Shr();
    }
}

// Declares a hidden variable (Self, a constructor's result) of the type at
// the offset in the routine's own section.
CVariable* addHiddenVariable(CDeklaration* section, CWorldItem* world, int32_t nameId, CBaseTyp* type,
                             int32_t offset)
{
    auto variable = std::make_unique<CVariable>(section, world);
    variable->m_nameId = nameId;
    variable->m_type = type;
    // State 7 marks the type as resolved; the heading parsers below refuse a variable in any other
    // state.
    variable->m_typeState = 7;
    variable->m_offset = offset;
    variable->m_routineMarker = section->m_routineMarker;
    // The plain pointer is taken before the move: m_variables owns the variable, while m_order and
    // the caller merely refer to it.
    CVariable* added = variable.get();
    section->m_order.push_back(added);
    section->m_variables.push_back(std::move(variable));
    return added;
}

} // namespace

// Offsets start at 0 and grow through the section's m_nextOffset: createSelf and
// parseParameterGroup advance it first, and the locals of the body continue from there.
CFunktion::CFunktion(CBaseItem* parent, CWorldItem* world)
    : CBaseItem(parent, world), m_block(std::make_unique<CBlock>(this, world))
{
    m_nodeKind = nodekind::Funktion;
    CDeklaration* section = m_block->getSection();
    section->m_routineMarker = 1;
    section->m_nextOffset = 0;
}

CFunktion::~CFunktion()
{
    // Parameters and designators hold plain pointers to variables that the block's section owns,
    // so they are released before the block.
    m_designators.clear();
    m_params.clear();
    m_block.reset();
}

// m_class is a general type pointer. Any kind but Object gives null, and the callers then treat
// the routine as one outside a class.
CObjectTyp* CFunktion::getClass() const
{
    return m_class && m_class->getKind() == typekind::Object ? static_cast<CObjectTyp*>(m_class) : nullptr;
}

// Lets a method heading name its own class where the normal lookup has not resolved it. The
// routine must be a direct child of that class; otherwise the result is null and the caller
// reports an unknown type.
CBaseTyp* CFunktion::resolveOwnClass(int32_t typeId) const
{
    CObjectTyp* owner = getClass();
    if (owner && m_parent == owner && owner->hasNameId(typeId))
        return owner->getReferenceType();
    return nullptr;
}

// Must run before the parameters are read, so that self takes offset 0 and the first declared
// parameter offset 4. A second parse finds m_self already set and adds nothing; a class method
// gets no self at all.
void CFunktion::createSelf()
{
    CObjectTyp* owner = getClass();
    if (!owner || m_self || m_classMethod)
        return;
    CDeklaration* section = getRoutineSection();
    m_self = addHiddenVariable(section, m_world, kw::Self, owner->getReferenceType(), section->m_nextOffset);
    section->m_nextOffset += 4;
}

// Gives a constructor its hidden result, the reference that compile fills from self. With a
// repeated heading the result of the first one is kept.
void CFunktion::prepareConstructor()
{
    CObjectTyp* owner = getClass();
    if (!owner) {
        // Without a class there is nothing to construct; the routine
        // stays a plain procedure and the parse goes on.
        reportError(errcode::Routine, translated(u"Konstruktoren sind nur innerhalb einer Klasse erlaubt"));
        m_routineKind = KindRoutine;
        return;
    }
    m_routineKind = KindConstructor;
    m_hasResult = true;
    if (m_result)
        return;
    // This is the by-value formula of parseFunctionHeader applied to a reference: with a 4-byte
    // pointer the offset is -4 - 12 = -16.
    m_result = addHiddenVariable(getRoutineSection(), m_world, kw::InvisibleResult, owner->getReferenceType(),
                                 -(m_world->getPointerType()->getSize()) - 12);
}

namespace {

// Both types must accept the other as identical. Two missing types match, which lets a procedure
// override a procedure; one missing type does not.
bool sameType(CBaseTyp* a, CBaseTyp* b)
{
    if (!a || !b)
        return a == b;
    return a->isIdenticalTo(b) && b->isIdenticalTo(a);
}

} // namespace

// Hands an override the table slot of the method it replaces, once both headings are found to
// agree. On a mismatch it returns an error code and leaves the table as it was.
int32_t CFunktion::bindOverride()
{
    CObjectTyp* owner = getClass();
    CFunktion* base = owner ? owner->findMethod(m_nameId, 1) : nullptr;
    if (!base || !base->m_virtual) {
        reportError(errcode::Routine, CQelString(u"No virtual method found which can be overwritten."));
        return errcode::Routine;
    }
    // A virtual call reserves the result and pushes the parameters as the
    // overridden method declares them, so an override must agree in the
    // result type and in every parameter's type as well.
    if (base->m_hasResult != m_hasResult || base->m_routineKind != m_routineKind ||
        !sameType(base->getResultType(), getResultType())) {
        reportError(errcode::Routine, CQelString(u"The virtual method does not match its declaration."));
        return errcode::Routine;
    }
    // The counts are compared first, so the loop does not ask the base for a parameter it lacks.
    // Names matter as well as types: Draw(y: integer) does not override Draw(x: integer).
    bool same = base->getParameterCount() == getParameterCount();
    for (int i = 0; same && i < getParameterCount(); ++i) {
        CParam* a = base->getParameter(i);
        CParam* b = getParameter(i);
        same = a->m_variable->m_nameId == b->m_variable->m_nameId && a->m_var == b->m_var &&
               sameType(a->m_variable->m_type, b->m_variable->m_type);
    }
    if (!same) {
        reportError(errcode::Routine,
                    CQelString(u"The number of parameters of the virtual method does not match its declaration."));
        return errcode::Routine;
    }
    // Keeping the index is what makes dispatch work: a call compiled against the base type uses
    // the base's slot number and finds this method there in the derived class's table.
    m_tableIndex = base->m_tableIndex;
    owner->setVirtualMethod(m_tableIndex, this);
    return 0;
}

// Settles the routine's place in the class table. It needs the outcome of parseDirectives, so
// parse calls it afterwards, and just for the first heading.
int32_t CFunktion::bindVirtualSlot()
{
    if (m_override) {
        // An override is itself virtual: bindOverride demands that of the base in further derived
        // classes, and CFCall tests the flag to choose a table call.
        m_virtual = true;
        return bindOverride();
    }
    CObjectTyp* owner = getClass();
    if (!owner)
        return 0;
    CFunktion* existing = owner->findMethod(m_nameId, 1);
    // A name that already belongs to a virtual method is refused without override, whether or not
    // the new method is marked virtual.
    if (existing && existing->m_virtual) {
        reportError(errcode::Routine, translated(kOverrideMissing));
        return errcode::Routine;
    }
    if (m_virtual) {
        // New slots are numbered in order of declaration: with m_virtualCount at 2 the method gets
        // slot 2 and the count becomes 3.
        m_tableIndex = owner->m_virtualCount++;
        owner->setVirtualMethod(m_tableIndex, this);
    }
    return 0;
}

CDeklaration* CFunktion::getRoutineSection() const { return m_block->getSection(); }

CBaseItem* CFunktion::findParameter(int32_t id)
{
    for (const auto& p : m_params)
        if (p->m_variable && p->m_variable->m_nameId == id)
            return p->m_variable;
    return nullptr;
}

CBaseTyp* CFunktion::getResultType() const { return m_hasResult && m_result ? m_result->m_type : nullptr; }

// The width a caller reserves for the result: 4 for a 1-byte type, 8 for a double. It is also 4
// when there is no result, so callers check getResultType first if a procedure is to reserve
// nothing.
int32_t CFunktion::getResultSize() const
{
    CBaseTyp* type = getResultType();
    return type ? std::max<int32_t>(4, type->getSize()) : 4;
}

// The start offset is fixed at the end of the first heading, so locals do not count. For a method
// it includes self: with one 8-byte parameter the block is 4 + 8 = 12 bytes.
int32_t CFunktion::getParameterBlockSize() const { return getRoutineSection()->m_startOffset; }

// Reads a heading and, unless it is a declaration only, the body. A routine declared ahead is
// parsed again on the same object, and m_firstDeclaration tells the two passes apart: the second
// checks that the kind of routine agrees, adds no parameters, skips directives and slot binding,
// and goes on to the body.
int32_t CFunktion::parse()
{
    m_sourcePos = getPosition();
    createSelf();
    skipBlanks();
    int32_t error = 0;
    if (isKeyword(kw::Function)) {
        if (!m_firstDeclaration && !m_hasResult) {
            reportError(errcode::Routine, translated(u"Funktion unterscheidet sich von vorheriger Funktion"));
            return errcode::Routine;
        }
        m_hasResult = true;
        error = parseFunctionHeader();
    } else if (isKeyword(kw::Constructor)) {
        if (!m_firstDeclaration && m_routineKind != KindConstructor) {
            reportError(errcode::Routine, translated(u"Construktor unterscheidet sich von vorheriger Funktion"));
            return errcode::Routine;
        }
        if (m_classMethod) {
            reportError(errcode::Routine, translated(u"Ein Konstruktor kann nicht eine Klassenmethode ist."));
            return errcode::Routine;
        }
        // The kind is set before the header is read because parseProcedureHeader derives the
        // keyword it expects from it.
        m_routineKind = KindConstructor;
        error = parseProcedureHeader();
        if (!error)
            prepareConstructor();
    } else if (isKeyword(kw::Destructor)) {
        if (!m_firstDeclaration && m_routineKind != KindDestructor) {
            reportError(errcode::Routine, translated(u"Destruktor unterscheidet sich von vorheriger Funktion"));
            return errcode::Routine;
        }
        if (m_classMethod) {
            reportError(errcode::Routine, translated(u"Ein Destruktor kann nicht eine Klassenmethode ist."));
            return errcode::Routine;
        }
        m_hasResult = false;
        m_routineKind = KindDestructor;
        error = parseProcedureHeader();
        // The error is reported, but the routine continues as a plain procedure and parse does not
        // return a failure for it.
        if (!error && !m_class) {
            reportError(errcode::Routine, translated(u"Destruktoren sind nur innerhalb einer Klasse erlaubt"));
            m_routineKind = KindRoutine;
        }
    } else {
        // A constructor has m_hasResult set too, so a body headed "procedure" is refused for it
        // just as for a function.
        if (!m_firstDeclaration && m_hasResult) {
            reportError(errcode::Routine, translated(u"Prozedur unterscheidet sich von vorheriger Funktion"));
            return errcode::Routine;
        }
        m_hasResult = false;
        error = parseProcedureHeader();
    }
    if (error)
        return error;
    if (int32_t e = expectChar(u';'))
        return e;
    skipBlanks();
    if (m_firstDeclaration) {
        // The parameter block ends where the heading left the frame, also
        // for routines that never get a body.
        getRoutineSection()->m_startOffset = getRoutineSection()->m_nextOffset;
        if (int32_t e = parseDirectives())
            return e;
        if (int32_t e = bindVirtualSlot())
            return e;
        // Forward routines and the library headings of CLibFunktion end here. For a forward
        // routine a later heading supplies the body.
        if (m_declarationOnly)
            return 0;
    }
    skipBlanks();
    if (m_bodyParsed) {
        reportError(errcode::Routine, translated(u"Diese Funktion wurde schon definiert"));
        return errcode::Routine;
    }
    m_world->pushScope();
    if (isMethod() && m_self) {
        // Inside a method the members of its class are found without a
        // prefix: the body sees self as an implicit with-entry.
        auto self = std::make_unique<COneDesignator>(this, m_world);
        self->m_headKind = COneDesignator::HeadVariable;
        self->m_entity = m_self;
        self->m_currentType = m_self->m_type;
        // The with list receives a plain pointer. m_designators owns the designator and keeps it
        // until the routine is destroyed, well past the end of the parse.
        m_world->getWithList().push_back(self.get());
        m_designators.push_back(std::move(self));
    }
    error = m_block->parse();
    // The scope is closed before the error is examined, so that a failing body does not leave it
    // open for the code that follows.
    m_world->popScope();
    if (error)
        return error;
    m_bodyParsed = true;
    m_declarationOnly = false;
    return 0;
}

// Reads the name, which may be qualified, and the parameter list if a parenthesis follows. Where
// an identifier is missing, expectKeyword supplies the error to return.
int32_t CFunktion::parseName()
{
    const int32_t next = findNextToken();
    if (next == -1 || !isIdentStart(charAt(next)))
        return expectKeyword(kw::VariableName);
    readIdentifier(m_nameId);
    if (charAt(getPosition()) == u'.') {
        if (int32_t error = expectChar(u'.'))
            return error;
        const int32_t second = findNextToken();
        if (second == -1 || !isIdentStart(charAt(second)))
            return expectKeyword(kw::VariableName);
        // This overwrites the qualifier read above: for Stack.Push, m_nameId ends up as the id of
        // Push.
        readIdentifier(m_nameId);
    }
    if (peekSignificant() == u'(') {
        if (int32_t error = expectChar(u'('))
            return error;
        if (int32_t error = parseParameterList())
            return error;
        return expectChar(u')');
    }
    return 0;
}

int32_t CFunktion::parseProcedureHeader()
{
    const int32_t word = m_routineKind == KindConstructor  ? kw::Constructor
                         : m_routineKind == KindDestructor ? kw::Destructor
                                                           : kw::Procedure;
    if (int32_t error = expectKeyword(word))
        return error;
    return parseName();
}

int32_t CFunktion::parseFunctionHeader()
{
    if (int32_t error = expectKeyword(kw::Function))
        return error;
    if (int32_t error = parseName())
        return error;
    if (int32_t error = expectChar(u':'))
        return error;
    int32_t typeId = 0;
    if (!isIdentifierNext() || !readIdentifier(typeId))
        return expectKeyword(kw::TypeName);
    // With a repeated heading the type name has been consumed by now, and the result variable of
    // the first heading stays in use.
    if (m_result)
        return 0;
    CDeklaration* section = getRoutineSection();
    auto result = std::make_unique<CVariable>(section, m_world);
    result->resolveType(typeId);
    // The class being declared may not resolve by name yet, so a method returning its own class is
    // given the reference type here.
    if (result->m_typeState != 7)
        if (CBaseTyp* own = resolveOwnClass(typeId)) {
            result->m_type = own;
            result->m_typeState = 7;
        }
    if (result->m_typeState != 7) {
        reportError(errcode::Type, translated(u"Unbekannter Ergebnistyp: ") + nameOf(typeId));
        return errcode::Type;
    }
    result->m_nameId = kw::Result;
    result->m_routineMarker = section->m_routineMarker;
    if (isStructured(result->m_type)) {
        // The slot holds an address and not the value, so its place does not depend on the size of
        // the type: -(4 + 12) = -16.
        result->m_offset = -16;
        result->m_byReference = true;
    } else {
        // Wider results start further down: a 1-byte or 4-byte result lies at -16, an 8-byte
        // double at -20. The rounding up to 4 must agree with getResultSize, from which the caller
        // reserves the area.
        result->m_offset = -(std::max<int32_t>(4, result->m_type->getSize()) + 12);
    }
    m_result = result.get();
    section->m_order.push_back(result.get());
    section->m_variables.push_back(std::move(result));
    return 0;
}

int32_t CFunktion::parseParameterList()
{
    for (;;) {
        skipBlanks();
        // The flags start afresh with each group: in "var a: integer; b: integer" a is passed by
        // address and b by value.
        bool isVar = false, isConst = false;
        if (isKeyword(kw::Var) || isKeyword(kw::Const)) {
            int32_t index = 0;
            if (int32_t error = expectOneOf(index, kw::Var, kw::Const))
                return error;
            isVar = index == 0;
            isConst = index == 1;
        }
        if (int32_t error = parseParameterGroup(isVar, isConst))
            return error;
        if (peekSignificant() != u';')
            return 0;
        advance(1);
    }
}

int32_t CFunktion::parseParameterGroup(bool isVar, bool isConst)
{
    CBezeichnerListe names(this, m_world);
    if (int32_t error = names.parse())
        return error;
    if (int32_t error = expectChar(u':'))
        return error;
    int32_t typeId = 0;
    if (!isIdentifierNext() || !readIdentifier(typeId))
        return expectKeyword(kw::TypeName);
    // A repeated heading is read for its syntax. Adding its parameters again would double m_params
    // and move offsets that calls already rely on.
    if (!m_firstDeclaration)
        return 0;
    CDeklaration* section = getRoutineSection();
    for (int i = 0; i < names.getCount(); ++i) {
        auto param = std::make_unique<CParam>(this, m_world);
        param->m_var = isVar;
        param->m_const = isConst;
        auto variable = std::make_unique<CVariable>(section, m_world);
        variable->m_nameId = names.at(i)->m_nameId;
        variable->resolveType(typeId);
        variable->m_sourcePos = names.at(i)->getSourcePos();
        if (variable->m_typeState != 7)
            if (CBaseTyp* own = resolveOwnClass(typeId)) {
                variable->m_type = own;
                variable->m_typeState = 7;
            }
        if (variable->m_typeState != 7) {
            reportError(errcode::Type, CQelString(u"Unknown Type"));
            return errcode::Type;
        }
        // Parameters are packed in order without rounding. In a plain routine a 4-byte value, a
        // var parameter and an 8-byte value get offsets 0, 4 and 8, and the next free offset is
        // 16; in a method each lies 4 higher because of self.
        variable->m_offset = section->m_nextOffset;
        variable->m_routineMarker = section->m_routineMarker;
        if (isVar) {
            variable->m_byReference = true;
            // A var parameter takes 4 bytes whatever its type, since its slot holds the address of
            // the caller's variable.
            section->m_nextOffset += 4;
        } else {
            section->m_nextOffset += variable->m_type->getSize();
        }
        // Tested after the offset has moved, so the variable's full size counts. On failure the
        // variable is not added to the section.
        if (section->m_nextOffset > section->maxFrameSize()) {
            reportError(errcode::Type, translated(u"Die Variablen passen nicht in den Speicher"));
            return errcode::Type;
        }
        param->m_variable = variable.get();
        section->m_order.push_back(variable.get());
        section->m_variables.push_back(std::move(variable));
        m_params.push_back(std::move(param));
    }
    return 0;
}

// Takes directives in any order until a word is none of them. Each ends with its own semicolon, as
// in "virtual; abstract;". The word stdcall is accepted and has no effect here.
int32_t CFunktion::parseDirectives()
{
    for (;;) {
        skipBlanks();
        int32_t word = 0;
        static const int32_t directives[] = {kw::Forward, kw::Stdcall,  kw::Virtual, kw::Dynamic,
                                             kw::Reintroduce, kw::Abstract, kw::Override};
        for (int32_t d : directives)
            if (isKeyword(d))
                word = d;
        if (!word)
            return 0;
        if (int32_t error = expectKeyword(word))
            return error;
        if (int32_t error = expectChar(u';'))
            return error;
        switch (word) {
        case kw::Forward:
            m_declarationOnly = true;
            break;
        case kw::Virtual:
        case kw::Dynamic:
            m_virtual = true;
            if (!m_class) {
                reportError(errcode::Routine, CQelString(u"You can only make methods virtual."));
                return errcode::Routine;
            }
            break;
        case kw::Reintroduce:
            m_virtual = true;
            break;
        case kw::Abstract:
            m_abstract = true;
            if (!m_class) {
                reportError(errcode::Routine, CQelString(u"You can only make methods abstract."));
                return errcode::Routine;
            }
            break;
        case kw::Override:
            m_override = true;
            if (!m_class) {
                reportError(errcode::Routine, CQelString(u"You can only override methods."));
                return errcode::Routine;
            }
            break;
        default:
            break;
        }
    }
}

// Fixes the routine's entry at the current code position and settles what was waiting for it:
// calls emitted earlier, and the tables of the classes listed in m_pendingTables.
void CFunktion::bindEntry(BaseCompiler* compiler)
{
    // Set before the body is compiled, so a recursive call is patched directly to m_entry and not
    // put on the pending list.
    m_compiled = true;
    m_entry = compiler->getPosition();
    for (int32_t index : m_pendingCalls)
        compiler->patch(index, m_entry);
    m_pendingCalls.clear();
    for (CObjectTyp* owner : m_pendingTables) {
        uint8_t word[4];
        qel_le::put<int32_t>(word, m_entry);
        // Slots begin 4 bytes into the table: index 2 is written at m_classTable + 12.
        compiler->writeData(owner->m_classTable + 4 * m_tableIndex + 4, word, 4);
    }
    m_pendingTables.clear();
}

// Emits nested code, then the entry, the body and the return. A routine already compiled is
// skipped, so its code exists once however often this is called.
int32_t CFunktion::compile(BaseCompiler* compiler, int32_t flags)
{
    if (m_compiled)
        return 0;
    if (!m_bodyParsed) {
        // A forward routine whose body never came still gets an (empty)
        // routine, so that its calls do not jump to instruction 0.
        reportError(errcode::Routine, translated(u"Die Funktion ") + nameOf(m_nameId) + translated(u" wurde nicht definiert"));
    }
    CDeklaration* section = getRoutineSection();
    bool declaresClasses = false;
    for (CBaseTyp* type : section->m_types)
        declaresClasses |= type->getKind() == typekind::Object;
    if (!section->m_routines.empty() || declaresClasses) {
        // Nested routines and the code of local classes are placed ahead of this routine's entry,
        // and the jump leads past them. m_compiled is still false meanwhile, so a nested call to
        // this routine is queued and patched by bindEntry.
        const int32_t jump = compiler->emitUjp();
        section->compile(compiler, flags);
        compiler->patchToHere(jump);
    }
    bindEntry(compiler);
    // The caller pushes self and the parameters, so just the locals are reserved here: with
    // m_nextOffset at 24 and m_startOffset at 8 that is 16 bytes.
    compiler->emitSsp(section->m_nextOffset - section->m_startOffset, section->frameTypeIndex());
    if (m_routineKind == KindConstructor && m_self && m_result) {
        // A constructor returns its object.
        compiler->emitLoad4Stack(m_self->m_offset);
        // The copy is made before the body, so the result is in place whichever way the statements
        // leave the routine.
        compiler->emitStore4Stack(m_result->m_offset);
    }
    if (m_bodyParsed)
        m_block->getStatements()->compile(compiler, flags);
    // Exits from the body are resolved right before the return is emitted, so that they end at it.
    compiler->resolveExits();
    compiler->emitRtp();
    return 0;
}

// ---------------------------------------------------------------------------

CFCall::CFCall(CBaseItem* parent, CWorldItem* world, CFunktion* callee) : CBaseItem(parent, world), m_callee(callee)
{
}

CFCall::~CFCall() = default;

// Parses the arguments under the guidance of the callee's parameter list, so the callee must have
// its heading parsed by then. Arguments are stored in parameter order, which compile relies on.
int32_t CFCall::parse()
{
    m_sourcePos = getPosition();
    // The callee may be given by the constructor; otherwise the call begins with the routine's
    // name and must resolve to a CFunktion.
    if (!m_callee) {
        CQBezeichner name(this, m_world);
        if (int32_t error = name.parse())
            return error;
        if (!name.m_entity || name.m_entity->getNodeKind() != nodekind::Funktion) {
            reportError(translated(u"Bezeichner ist keine Funktion: "));
            return errcode::Syntax;
        }
        m_callee = static_cast<CFunktion*>(name.m_entity);
    }
    const int count = m_callee->getParameterCount();
    int parsed = 0;
    if (count > 0) {
        if (int32_t error = expectChar(u'('))
            return error;
        for (int i = 0; i < count; ++i) {
            CParam* param = m_callee->getParameter(i);
            CBaseTyp* paramType = param->m_variable->m_type;
            if (param->m_var) {
                auto argument = std::make_unique<CDesignator>(this, m_world);
                CDesignator* raw = argument.get();
                m_arguments.push_back(std::move(argument));
                if (int32_t error = raw->parse())
                    return error;
                ++parsed;
                CVariable* variable = raw->getOne()->getVariable();
                // A var parameter could be written through, so a read-only variable is refused as
                // its argument.
                if (variable && variable->m_readOnly) {
                    reportError(errcode::Type, translated(u"Die Konstante ") + nameOf(variable->m_nameId) +
                                                   translated(u" kann nicht als variabler Parameter uebergeben werden."));
                    return errcode::Type;
                }
                CBaseTyp* type = raw->getType();
                // The routine works directly on the caller's variable and no conversion can take
                // place, hence identical types are demanded where a value argument needs just an
                // assignable one.
                if (!type || !type->isIdenticalTo(paramType)) {
                    reportError(errcode::Type,
                                translated(u"Funktionsaufruf: Der Typ des ") + fromInt(i + 1) + translated(u". Parameters (") +
                                    typeNameText(paramType) + translated(u") ist nicht mit dem Designator (") +
                                    fromInt(type ? type->getNameId() : 0) +
                                    translated(u")kompatibel. (Strenge Typpruefung da es ein Var Parameter ist."));
                    return errcode::Type;
                }
            } else {
                auto argument = std::make_unique<CAusdruck>(this, m_world);
                CAusdruck* raw = argument.get();
                m_arguments.push_back(std::move(argument));
                if (int32_t error = raw->parse())
                    return error;
                ++parsed;
                CBaseTyp* type = raw->getResultType();
                if (!type || !type->isAssignableTo(paramType)) {
                    reportError(errcode::Type, translated(u"Funktionsaufruf (") + nameOf(m_callee->m_nameId) +
                                                   translated(u") Der Typ des ") + fromInt(i + 1) + translated(u". Parameters (") +
                                                   typeNameText(paramType) + translated(u") ist nicht mit dem Ausdruck (") +
                                                   fromInt(type ? type->getNameId() : 0) + translated(u")kompatibel"));
                    return errcode::Type;
                }
            }
            // The loop ends at a missing comma or after the last parameter. With two parameters,
            // f(1) leaves parsed at 1 and fails the count below; f(1, 2, 3) stops before the
            // second comma and fails at the closing parenthesis.
            if (peekSignificant() != u',' || i + 1 == count)
                break;
            advance(1);
        }
        if (int32_t error = expectChar(u')'))
            return error;
    }
    if (parsed != count) {
        reportError(errcode::Type, CQelString(u"The number of the arguments is not correct"));
        return errcode::Type;
    }
    CBaseTyp* result = m_callee->getResultType();
    // A structured result needs room in the caller. It is reserved while parsing, and compile
    // later passes its address to the routine.
    if (isStructured(result)) {
        CTempArea* temp = CTempArea::getInstance();
        m_tempGlobal = temp->isMainBlock();
        m_tempOffset = temp->reserve(std::max<int32_t>(4, result->getSize()));
    }
    return 0;
}

// Emits the call in one of three forms: an internal call without a mark, a host call, or a call of
// a compiled routine. In the last two the mark comes before the arguments because it reserves the
// result area beneath them.
int32_t CFCall::compile(BaseCompiler* compiler, int32_t mode)
{
    CBaseTyp* result = m_callee->getResultType();
    CLibFunktion* library = m_callee->asLibrary();
    auto pushArguments = [&]() {
        for (int i = 0; i < static_cast<int>(m_arguments.size()); ++i) {
            CParam* param = m_callee->getParameter(i);
            if (param->m_var) {
                // The casts rest on parse having stored a CDesignator for var parameters and a
                // CAusdruck for all others. Mode 1 is used for var arguments, whose slot takes an
                // address.
                static_cast<CDesignator*>(m_arguments[static_cast<size_t>(i)].get())->compile(compiler, 1);
            } else {
                CAusdruck* expression = static_cast<CAusdruck*>(m_arguments[static_cast<size_t>(i)].get());
                expression->compile(compiler, mode);
                // The conversion brings the value to the parameter's own type, so that its width
                // fits the offsets laid out in parseParameterGroup.
                expression->getResultType()->emitConvert(compiler, mode, param->m_variable->m_type);
            }
        }
    };
    if (library && library->m_internal) {
        pushArguments();
        compiler->emitInterncall(library->m_id);
        return 0;
    }
    if (library) {
        // A structured result counts as 4 bytes, the size of an address; a procedure reserves 0.
        const int32_t resultBytes = result ? (isStructured(result) ? 4 : m_callee->getResultSize()) : 0;
        compiler->emitMst(resultBytes);
        pushArguments();
        compiler->emitForeigncall(library->m_id, resultBytes, m_callee->getParameterBlockSize());
        emitResultWidening(compiler, result);
        return 0;
    }
    // A method finds its object pushed by the designator; mstmethod moves
    // it behind the frame header, where it becomes self. A class method
    // has no self and is called like a plain routine.
    const bool method = m_callee->isMethod();
    // The address must be pushed ahead of the mark. The mark then reserves 0 further bytes, as the
    // pushed address already serves as the result area.
    if (isStructured(result)) {
        // The result area holds the address of the caller's temporary,
        // where the routine builds its structured result.
        if (m_tempGlobal)
            compiler->emitLoadInt4(m_tempOffset);
        else
            compiler->emitCalcStackAdr(m_tempOffset);
        if (method)
            compiler->emitMstmethodret(0);
        else
            compiler->emitMst(0);
    } else if (method) {
        compiler->emitMstmethod(result ? m_callee->getResultSize() : 0);
    } else {
        compiler->emitMst(result ? m_callee->getResultSize() : 0);
    }
    for (int i = 0; i < static_cast<int>(m_arguments.size()); ++i) {
        CParam* param = m_callee->getParameter(i);
        if (param->m_var) {
            CDesignator* designator = static_cast<CDesignator*>(m_arguments[static_cast<size_t>(i)].get());
            designator->compile(compiler, 1);
        } else {
            CAusdruck* expression = static_cast<CAusdruck*>(m_arguments[static_cast<size_t>(i)].get());
            expression->compile(compiler, mode);
            expression->getResultType()->emitConvert(compiler, mode, param->m_variable->m_type);
        }
    }
    // The table is used when the callee is virtual and has a slot. A call with m_nonVirtual set
    // goes straight to m_callee, even if a derived class overrides it.
    if (method && m_callee->m_virtual && m_callee->m_tableIndex >= 0 && !m_nonVirtual) {
        compiler->emitMethodcup(m_callee->m_tableIndex, m_callee->getParameterBlockSize());
    } else {
        // The target is filled in afterwards: at once if the callee has its entry, otherwise by
        // bindEntry through the pending list.
        const int32_t index = compiler->emitCup(m_callee->getParameterBlockSize());
        if (m_callee->isCompiled())
            compiler->patch(index, m_callee->getEntry());
        else
            m_callee->addPendingCall(index);
    }
    emitResultWidening(compiler, result);
    return 0;
}

// ---------------------------------------------------------------------------
// Library and host declarations

int32_t parseDeclarationText(CWorldItem* world, const CQelString& text, const std::function<int32_t()>& parse)
{
    // Text, position and length are saved together and put back after the parse, so a declaration
    // can be read without losing the place in the current source.
    const CQelString savedText = world->m_sourceText;
    const int32_t savedPosition = world->m_position;
    const int32_t savedLength = world->m_length;
    const int savedErrors = world->getErrorCount();
    world->m_sourceText = text;
    // The world gets its own copy of the characters, separate from the caller's string.
    world->m_sourceText.detach();
    world->m_position = 0;
    world->m_length = text.length();
    int32_t error = parse();
    world->m_sourceText = savedText;
    world->m_position = savedPosition;
    world->m_length = savedLength;
    // Some faults are reported without being returned, such as a constructor heading outside a
    // class. Comparing the error counts turns these into a failure too, with Syntax as the code if
    // none was recorded.
    if (!error && world->getErrorCount() != savedErrors)
        error = world->m_lastErrorCode ? world->m_lastErrorCode : errcode::Syntax;
    return error;
}

CLibFunktion::CLibFunktion(CDeklaration* section, CWorldItem* world, const CQelString& heading)
    : CFunktion(section, world)
{
    // Set before the heading is parsed, so that parse stops after the directives and does not look
    // for a body. The outcome is kept in m_error because a constructor cannot return it.
    m_declarationOnly = true;
    m_error = parseDeclarationText(world, heading, [this]() { return parse(); });
}

CLibFunktion::CLibFunktion(CDeklaration* section, CWorldItem* world, int32_t id, const CQelString& heading)
    : CFunktion(section, world), m_id(id)
{
    m_declarationOnly = true;
    m_error = parseDeclarationText(world, heading, [this]() { return parse(); });
}

namespace {

// The position in this table decides the number of the routine: sin is 1, cos is 2 and power is
// 29. Inserting or moving a heading renumbers those behind it, and these numbers go into the
// emitted internal calls, so new headings belong at the end.
const char16_t* const LibraryHeadings[] = {
    u"function sin(arg0: double): double;",
    u"function cos(arg0: double): double;",
    u"function tan(arg0: double): double;",
    u"function arcsin(arg0: double): double;",
    u"function arccos(arg0: double): double;",
    u"function arctan(arg0: double): double;",
    u"function sqrt(arg0: double): double;",
    u"function sqrf(arg0: double): double;",
    u"function sqri(arg0: integer): integer;",
    u"function absf(arg0: double): double;",
    u"function absi(arg0: integer): integer;",
    u"function randomf: double;",
    u"function randomi(arg0: integer): integer;",
    u"function maxf(arg0: double; arg1: double): double;",
    u"function minf(arg0: double; arg1: double): double;",
    u"function maxi(arg0: integer; arg1: integer): integer;",
    u"function mini(arg0: integer; arg1: integer): integer;",
    u"function clampi(v: integer; min: integer; max: integer): integer;",
    u"function clampf(v: double; min: double; max: double): double;",
    u"function exp(arg0: double): double;",
    u"function frac(arg0: double): double;",
    u"function round(arg0: double): double;",
    u"function trunc(arg0: double): double;",
    u"function floor(arg0: double): double;",
    u"function ceil(arg0: double): double;",
    u"function ln(arg0: double): double;",
    u"function log2(arg0: double): double;",
    u"function log10(arg0: double): double;",
    u"function power(arg0: double; arg1: double): double;",
};

// The section's m_routines takes ownership, and m_order keeps a plain pointer for the order of
// declaration.
void appendRoutine(CDeklaration* section, std::unique_ptr<CFunktion> routine)
{
    section->m_order.push_back(routine.get());
    section->m_routines.push_back(std::move(routine));
}

} // namespace

void registerBuiltinLibrary(CDeklaration* section)
{
    int32_t id = 1;
    for (const char16_t* heading : LibraryHeadings) {
        auto routine = std::make_unique<CLibFunktion>(section, section->getWorld(), CQelString(heading));
        routine->m_id = id++;
        // This flag makes CFCall emit an internal call, with neither a mark nor a widening of the
        // result.
        routine->m_internal = 1;
        appendRoutine(section, std::move(routine));
    }
    declareConstant(section, CQelString(u"pi = 3.141592653589793238;"));
}

int32_t declareConstant(CDeklaration* section, const CQelString& text)
{
    return parseDeclarationText(section->getWorld(), text, [section]() { return section->parseConstantEntry(); });
}

// Unlike a constant entry, the type declaration is followed here by an explicit check for the
// closing semicolon, so the text must include it.
int32_t declareType(CDeklaration* section, const CQelString& text)
{
    return parseDeclarationText(section->getWorld(), text, [section]() {
        if (int32_t error = section->parseTypeDeclaration())
            return error;
        return section->expectChar(u';');
    });
}

// Declares a host routine under the number that its calls will carry. The routine joins the
// section after its heading has parsed without error; a faulty heading returns its code and leaves
// the section's routine list unchanged.
int32_t declareForeignRoutine(CDeklaration* section, int32_t number, const CQelString& heading)
{
    auto routine = std::make_unique<CLibFunktion>(section, section->getWorld(), number, heading);
    if (int32_t error = routine->error())
        return error;
    appendRoutine(section, std::move(routine));
    return 0;
}
