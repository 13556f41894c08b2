// The Lua source form of a parsed program. It shares the output state, the
// declaration walk and the designator text with the C++ form.
#include <cstdio>

#include "compiler/Declarations.h"
#include "compiler/EmitShared.h"
#include "compiler/Expressions.h"
#include "compiler/Program.h"
#include "compiler/Routines.h"
#include "compiler/Statements.h"
#include "compiler/StructuredTypes.h"
#include "compiler/Types.h"
#include "compiler/World.h"
#include "io/ValueContainer.h"

using namespace emit;

// The text must be a complete Lua expression, since it goes straight after "local x = " and into
// the field lists of records. A record or array calls the type_create_ function that its type
// declaration writes under the same getName(), so a variable of record type TPoint starts as
// type_create_TPoint(). Each call builds a new table, so two variables never start out sharing
// one.
CQelString CBaseTyp::getDefaultValueText()
{
    switch (getKind()) {
    case typekind::Integer:
    case typekind::Enumeration: return CQelString(u"0");
    case typekind::Floating: return CQelString(u"0.0");
    case typekind::Boolean: return CQelString(u"false");
    case typekind::Char: return CQelString(u"' '");
    case typekind::String: return CQelString(u"\"\"");
    case typekind::Object: return CQelString(u"nil");
    case typekind::Record:
    case typekind::Array: return CQelString(u"type_create_") + getName() + CQelString(u"()");
    default: return CQelString(u"0");
    }
}

namespace {

// The null test has to come first, because getDefaultValueText reads the kind of the type it is
// called on. A variable or field without a type starts as nil.
CQelString defaultOf(CBaseTyp* type) { return type ? type->getDefaultValueText() : CQelString(u"nil"); }

} // namespace

// beginEmission comes before the first put, since the rest of the form goes to the output it
// prepares. The name stands in a Lua comment; a program without a name leaves the two dashes alone
// on their line.
void CProgramm::emitLua()
{
    m_world->beginEmission();
    put(m_world, u"--");
    if (m_name)
        putName(m_world, m_name->m_nameId);
    m_world->newLine();
    put(m_world, u"require \"qelbase\"");
    m_world->newLine();
    m_world->newLine();
    child(m_block.get(), true);
}

void CProgrammblock::emitLua()
{
    child(m_uses.get(), true);
    child(m_block.get(), true);
}

// A uses clause adds no text; the one require line comes from CProgramm::emitLua.
void CUses::emitLua() {}

// Writes one of two forms, chosen by the parent node. Under a CFunktion it is the inside of a
// routine; under another parent, or none, it is the program's main part.
void CBlock::emitLua()
{
    CBaseItem* parent = getParentItem();
    CFunktion* routine =
        parent && parent->getNodeKind() == nodekind::Funktion ? static_cast<CFunktion*>(parent) : nullptr;
    if (!routine) {
        // The declarations go out before main because a Lua local is visible only to text after
        // it. Written the other way round, main would read globals of the same names instead.
        child(m_section.get(), true);
        m_world->newLine();
        put(m_world, u"function main() ");
        m_world->indent();
        child(m_statements.get(), true);
        m_world->newLine();
        put(m_world, u"return 0;");
        m_world->unindent();
        m_world->newLine();
        put(m_world, u"end");
        m_world->newLine();
        // The definition of main runs nothing by itself, so the chunk has to end with this call.
        put(m_world, u"main()");
        return;
    }
    m_world->indent();
    child(m_section.get(), true);
    // Constructors and destructors fail the KindRoutine test, and procedures have no result, so
    // none of them gets a result local or a closing return.
    const bool result = routine->m_routineKind == CFunktion::KindRoutine && routine->m_hasResult && routine->m_result;
    if (result) {
        m_world->newLine();
        put(m_world, u"local ");
        // The result is declared ahead of the statements because an assignment to the function's
        // own name is parsed as an assignment to m_result, and that local must exist by then. It
        // starts with its type's default value.
        putName(m_world, routine->m_result->m_nameId);
        put(m_world, u" = ");
        put(m_world, defaultOf(routine->m_result->m_type));
        put(m_world, u";");
    }
    child(m_statements.get(), true);
    if (result) {
        m_world->newLine();
        put(m_world, u"return(result);");
    }
    // The closing "end" is not written here; CFunktion::emitLuaFunction puts it after the block.
    m_world->unindent();
    m_world->newLine();
}

void CDeklaration::emitLua() { walkDeclarations(this, true); }

void CVariable::emitLua()
{
    if (m_nameId == kw::Self) {
        // Self gets no local line. It is recorded in the world instead, so that other emitters can
        // see that this variable was reached.
        m_world->m_emittedSelf.insert(this);
        return;
    }
    m_world->newLine();
    put(m_world, u"local ");
    putName(m_world, m_nameId);
    put(m_world, u" = ");
    put(m_world, defaultOf(m_type));
    put(m_world, u";");
}

void CFunktion::emitLua() { emitLuaFunction(false); }

// A prototype leaves just a line break, as Lua has no forward declaration of this kind. The full
// form writes the head, the parameter names without types, the block and the closing "end".
void CFunktion::emitLuaFunction(bool prototype)
{
    m_world->newLine();
    if (prototype)
        return;
    CObjectTyp* owner = getClass();
    if (m_routineKind == KindRoutine)
        put(m_world, u"function ");
    if (owner) {
        put(m_world, owner->getName());
        put(m_world, u"::");
    }
    if (m_routineKind == KindConstructor && owner) {
        put(m_world, owner->getName());
    } else if (m_routineKind == KindDestructor && owner) {
        put(m_world, u"~");
        put(m_world, owner->getName());
    } else {
        putName(m_world, m_nameId);
    }
    put(m_world, u"(");
    for (int i = 0; i < getParameterCount(); ++i) {
        if (i > 0)
            put(m_world, u", ");
        CVariable* v = getParameter(i)->m_variable;
        if (!v)
            continue;
        putName(m_world, v->m_nameId);
        // Lua hands tables over by reference, other values by value.
        if (getParameter(i)->m_var && !isKind(v->m_type, typekind::Record) && !isKind(v->m_type, typekind::Array))
            m_world->noteUnsupported(CQelString(u"the Lua form has no text for var parameters of other types than records and arrays"));
    }
    put(m_world, u")");
    m_world->newLine();
    child(m_block.get(), true);
    put(m_world, u"end");
    m_world->newLine();
}

// The body of a block is already indented by CBlock::emitLua, so it takes only a line break here.
// A nested compound does its own indenting and must undo it before it returns, or all later lines
// would shift to the right.
void CVerbundanweisung::emitLua()
{
    if (isBlockBody(this)) {
        m_world->newLine();
        child(m_body.get(), true);
        return;
    }
    m_world->indent();
    m_world->newLine();
    child(m_body.get(), true);
    m_world->unindent();
    m_world->newLine();
}

// Separators go between statements and a semicolon after each one, the last included. Statement
// forms therefore write no semicolon of their own, and the line break after the list is left to
// the surrounding node.
void CAnweisungsliste::emitLua()
{
    for (int i = 0; i < getCount(); ++i) {
        if (i > 0)
            m_world->newLine();
        at(i)->emitLua();
        put(m_world, u";");
    }
}

void CAnweisung::emitLua() { child(m_inner.get(), true); }

void CZuweisung::emitLua()
{
    child(m_target.get(), true);
    put(m_world, u" = ");
    CBaseTyp* type = m_value ? m_value->getResultType() : nullptr;
    // Assigning a Lua table copies only the reference, while Pascal copies the whole record or
    // array. Without the wrapper, a later change to a field of b would show in a after "a := b";
    // with it the text is a = pascalcopy(b).
    const bool copy = isKind(type, typekind::Record) || isKind(type, typekind::Array);
    if (copy)
        put(m_world, u"pascalcopy(");
    child(m_value.get(), true);
    if (copy)
        put(m_world, u")");
}

void CIf::emitLua()
{
    put(m_world, u"if ");
    child(m_condition.get(), true);
    put(m_world, u" then ");
    child(m_then.get(), true);
    if (m_hasElse) {
        // A compound branch holds a statement list that has already ended its statements with
        // semicolons. A single statement has none yet, so "if c then s else t" comes out as if c
        // then s; else t end.
        if (!isCompoundBranch(m_then.get()))
            put(m_world, u";");
        put(m_world, u" else ");
        child(m_else.get(), true);
    }
    put(m_world, u" end");
    m_world->newLine();
}

void CWhile::emitLua()
{
    put(m_world, u"while ");
    child(m_condition.get(), true);
    put(m_world, u" do ");
    child(m_body.get(), true);
    put(m_world, u" end");
    m_world->newLine();
}

// Lua's numeric for includes both bounds, as Pascal's does, so start and end are written
// unchanged. Only the downward form needs a step: for i := 10 downto 1 becomes for i = 10, 1, -1
// do.
void CFor::emitLua()
{
    put(m_world, u"for ");
    child(m_counter.get(), true);
    put(m_world, u" = ");
    child(m_start.get(), true);
    put(m_world, u", ");
    child(m_end.get(), true);
    if (m_downward)
        put(m_world, u", -1");
    put(m_world, u" do ");
    child(m_body.get(), true);
    put(m_world, u" end");
    m_world->newLine();
}

void CRepeat::emitLua()
{
    put(m_world, u"repeat ");
    m_world->indent();
    m_world->newLine();
    child(m_body.get(), true);
    m_world->unindent();
    m_world->newLine();
    // Lua's until also leaves the loop when the condition is true, so the condition is written
    // without negation.
    put(m_world, u"until (");
    child(m_condition.get(), true);
    put(m_world, u")");
}

void CSystemFunc::emitLua()
{
    switch (m_code) {
    case Break: put(m_world, u"break"); break;
    case Continue:
        put(m_world, u"continue");
        m_world->noteUnsupported(CQelString(u"the Lua form has no text for continue"));
        break;
    case Exit: put(m_world, u"return"); break;
    default:
        put(m_world, u"halt");
        m_world->noteUnsupported(CQelString(u"the Lua form has no text for halt"));
        break;
    }
}

void CWriteOut::emitLua()
{
    // print separates several arguments by tabs; writeln writes them
    // side by side, so it writes them with io.write and a line break.
    const bool several = m_arguments.getCount() > 1;
    // The choice depends on the argument count. writeln(a) gives print(a), writeln(a, b) gives
    // io.write(a, b, "\n"), and write(a) gives io.write(a). A writeln without arguments counts as
    // not several and gives print(), which still ends the line.
    put(m_world, m_lineBreak && !several ? u"print(" : u"io.write(");
    for (CQelList::Node* n = m_arguments.first(); n; n = n->next) {
        if (n != m_arguments.first())
            put(m_world, u", ");
        child(static_cast<CBaseItem*>(n->item), true);
    }
    if (m_lineBreak && several)
        put(m_world, u", \"\\n\"");
    put(m_world, u")");
}

// The statement is written with its members prefixed by the with
// designator's text, so it stands alone.
void CWith::emitLua() { child(m_body.get(), true); }

// Only the note is left here and in the three emitters below. CAnweisungsliste still adds its
// semicolon, which stands as an empty statement that Lua 5.4 accepts.
void CReadIn::emitLua() { m_world->noteUnsupported(CQelString(u"the Lua form has no text for read and readln")); }

void CAssert::emitLua() { m_world->noteUnsupported(CQelString(u"the Lua form has no text for assert")); }
void CGetMem::emitLua() { m_world->noteUnsupported(CQelString(u"the Lua form has no text for getmem")); }
void CSetLength::emitLua() { m_world->noteUnsupported(CQelString(u"the Lua form has no text for setlength")); }

// The three expression levels share emitChain; the flag true selects the Lua form, as it does in
// child and emitDesignator.
void CAusdruck::emitLua() { emitChain(true); }

void CEinfacherAusdruck::emitLua() { emitChain(true); }

void CTerm::emitLua() { emitChain(true); }

void CFaktor::emitLua()
{
    switch (m_factorKind) {
    case IntegerValue: putInt(m_world, static_cast<CValueContainer<int>*>(m_child.get())->value); break;
    case RealValue: {
        // The single precision value with 20 digits after the point.
        char buffer[400];
        // Narrowing to float comes before printing, so the text shows the rounding of single
        // precision: 0.1 is written as 0.10000000149011611938.
        const float value = static_cast<float>(static_cast<CValueContainer<double>*>(m_child.get())->value);
        // The longest float has 39 digits before the point; with sign, point, 20 decimals and the
        // end mark that is 62 characters, well inside the buffer.
        std::snprintf(buffer, sizeof buffer, "%.20f", static_cast<double>(value));
        for (const char* p = buffer; *p; ++p)
            m_world->outputText.append(static_cast<char16_t>(*p));
        break;
    }
    case StringValue: putStringLiteral(m_world, *static_cast<CQelString*>(m_child.get())); break;
    case NilValue: put(m_world, u"NULL"); break;
    case Parenthesis:
        put(m_world, u"(");
        child(static_cast<CBaseItem*>(m_child.get()), true);
        put(m_world, u")");
        break;
    case NotFactor:
        // not of an integer is its bitwise complement
        put(m_world, isKind(getResultType(), typekind::Integer) ? u"~(" : u"not (");
        child(static_cast<CBaseItem*>(m_child.get()), true);
        put(m_world, u")");
        break;
    case DesignatorValue: child(static_cast<CBaseItem*>(m_child.get()), true); break;
    case TrueValue: put(m_world, u"true"); break;
    case FalseValue: put(m_world, u"false"); break;
    case HighValue:
    case LowValue: put(m_world, u"0"); break;
    case AddressOf: m_world->noteUnsupported(CQelString(u"the Lua form has no text for the address operator")); break;
    default:
        m_world->noteUnsupported(CQelString(u"the Lua form has no text for a character literal in double quotes"));
        break;
    }
    // This must follow the switch. A child written inside parentheses leaves the strength of its
    // own operator behind, and the outer node would then add parentheses around text that already
    // binds as one unit.
    m_world->m_emittedStrength = strength::Primary;
}

void CDesignator::emitLua()
{
    if (m_one)
        emitDesignator(m_one.get(), true);
}

void COneDesignator::emitLua() { emitDesignator(this, true); }

void CFCall::emitLua() { emitCall(this, true); }

// --- type declarations ------------------------------------------------------

void CBaseTyp::emitLuaDeclaration(bool /*forward*/)
{
    // An alias is finished once its typedef line is written; any other type falls back to its
    // emitLua form.
    if (!writeAliasTypedef(this, true))
        emitLua();
}

void CEnumTyp::emitLuaDeclaration(bool /*forward*/)
{
    // Each name becomes a local holding its position in the list, so (Red, Green) gives local Red
    // = 0; and local Green = 1;. This agrees with the default text 0, which stands for the first
    // value.
    for (size_t i = 0; i < m_identifiers.size(); ++i) {
        put(m_world, u"local ");
        putName(m_world, m_identifiers[i]);
        put(m_world, u" = ");
        putInt(m_world, static_cast<int32_t>(i));
        put(m_world, u";");
        m_world->newLine();
    }
}

// Writes the function that getDefaultValueText calls for variables of this type. A record TPoint
// with integers x and y gives type_create_TPoint() returning {x = 0,y = 0}. The forward pass stops
// early, so that a record standing twice in the declarations does not define its function twice.
void CRecordTyp::emitLuaDeclaration(bool forward)
{
    if (writeAliasTypedef(this, true) || forward)
        return;
    put(m_world, u"function type_create_");
    put(m_world, getName());
    put(m_world, u"()");
    m_world->indent();
    m_world->newLine();
    put(m_world, u"return {");
    // The comma depends on this flag and not on the index, because members that are no CRecField
    // are skipped. With the index, a skipped first member would leave a comma straight after the
    // brace.
    bool first = true;
    for (int i = 0; i < getMemberCount(); ++i) {
        auto* field = dynamic_cast<CRecField*>(getMember(i));
        if (!field)
            continue;
        if (!first)
            put(m_world, u",");
        first = false;
        putName(m_world, field->m_nameId);
        put(m_world, u" = ");
        // A field of record type calls that type's own create function here, so each new outer
        // table gets its own inner table.
        put(m_world, defaultOf(field->m_type));
    }
    put(m_world, u"};");
    m_world->unindent();
    m_world->newLine();
    put(m_world, u"end");
    m_world->newLine();
}

void CArrayTyp::emitLuaDeclaration(bool /*forward*/)
{
    if (writeAliasTypedef(this, true))
        return;
    put(m_world, u"function type_create_");
    put(m_world, getName());
    put(m_world, u"()");
    m_world->indent();
    m_world->newLine();
    // The table starts empty whatever the bounds and the element type are; entries come into being
    // when they are assigned.
    put(m_world, u"return {}");
    m_world->unindent();
    m_world->newLine();
    put(m_world, u"end");
    m_world->newLine();
}

void CObjectTyp::emitLuaDeclaration(bool forward)
{
    // The note is made on the forward pass too, before the test, so a class that is only declared
    // forward is still reported.
    m_world->noteUnsupported(CQelString(u"the Lua form has no text for classes"));
    if (!forward)
        writeClassDeclaration(this, false, true);
}
