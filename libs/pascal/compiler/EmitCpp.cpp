// The C++ source form of a parsed program, and the parts of it that the Lua
// form shares: the output state of the world, the C type names, the
// declaration walk and the designator text.
#include <algorithm>
#include <cstdio>

#include "compiler/Declarations.h"
#include "compiler/EmitShared.h"
#include "compiler/Expressions.h"
#include "compiler/NameTable.h"
#include "compiler/Program.h"
#include "compiler/Routines.h"
#include "compiler/Statements.h"
#include "compiler/StructuredTypes.h"
#include "compiler/Types.h"
#include "compiler/World.h"
#include "io/ValueContainer.h"
#include "text/NumberFormat.h"

// Writes the parsed program as C++ by letting each node append its text to the world's outputText
// and call on its children. The walkers for declarations, calls, designators and operator chains
// also serve the Lua form and take a flag for it. An expression leaves in m_emittedStrength how
// tightly its text binds, and the parent reads that directly after the child to decide on
// parentheses. Several steps insert into text already written, so they remember offsets into
// outputText, and these hold only while nothing is inserted before them. beginEmission has to run
// first, because the marks for self and for forward classes steer later output.
void CWorldItem::newLine()
{
    outputText.append(u'\n');
    // The spaces are written together with the break, so indent and unindent must be called before
    // newLine to affect the line it starts.
    for (int32_t i = 0; i < indentation; ++i)
        outputText.append(u' ');
}

// Forgets what an earlier emission marked: which variables are written as this, which classes were
// declared forward, and the notes. The output text and the indentation are left as they are.
void CWorldItem::beginEmission()
{
    m_emittedSelf.clear();
    m_emittedForward.clear();
    m_emissionNotes.clear();
    m_emittedStrength = emit::strength::Primary;
}

// Records a construct that the target form cannot express and lets the emission go on. Each
// wording is kept once, however often the construct occurs.
void CWorldItem::noteUnsupported(const CQelString& what)
{
    for (const CQelString& note : m_emissionNotes)
        if (note.equals(what))
            return;
    m_emissionNotes.push_back(what);
}

// Chooses the C name by the id of the type's name, so Single gives float and Byte gives unsigned
// char. A null type gives void. The binding texts use the same mapping, so a change here alters
// the exported signatures too.
CQelString cTypeName(const CBaseTyp* type)
{
    if (!type)
        return CQelString(u"void");
    switch (type->getNameId()) {
    case kw::Single: return CQelString(u"float");
    case kw::Byte: return CQelString(u"unsigned char");
    case kw::Int64: return CQelString(u"long long");
    case kw::Word: return CQelString(u"unsigned short");
    case kw::Smallint: return CQelString(u"short");
    case kw::Shortint: return CQelString(u"char");
    case kw::Boolean: return CQelString(u"bool");
    case kw::Pointer: return CQelString(u"void*");
    case kw::Longword: return CQelString(u"unsigned int");
    case kw::Integer: return CQelString(u"int");
    // Any other type keeps its Pascal name, which must then be declared in the output: records,
    // arrays and enumerations by their own declaration, string by the binding header's typedef or
    // by "using namespace std".
    default: return type->getName();
    }
}

namespace emit {

void put(CWorldItem* world, const CQelString& text) { world->outputText.append(text); }
void put(CWorldItem* world, const char16_t* text) { world->outputText.append(text); }
void putName(CWorldItem* world, int32_t id) { world->outputText.append(nameOf(id)); }
void putInt(CWorldItem* world, int32_t value) { world->outputText.append(fromInt(value)); }

// Writes a child in the chosen form. A null child writes nothing, so callers can pass optional
// parts such as a missing section without a test.
void child(CBaseItem* node, bool lua)
{
    if (!node)
        return;
    if (lua)
        node->emitLua();
    else
        node->emitCpp();
}

void putStringLiteral(CWorldItem* world, const CQelString& text)
{
    put(world, u"\"");
    for (int i = 0; i < text.length(); ++i) {
        const char16_t c = *text.at(i);
        // A quote or backslash inside the text would end or distort the literal, so it gets a
        // backslash before it: a"b is written as "a\"b".
        if (c == u'"' || c == u'\\')
            world->outputText.append(u'\\');
        world->outputText.append(c);
    }
    put(world, u"\"");
}

namespace {

// The parameters, the result and the implicit self of a routine stand in
// its section's list too; the routine's heading and block write them.
bool isRoutineOwnVariable(CDeklaration* section, CBaseItem* entry)
{
    // The section hangs either directly under the routine or under the routine's block, so one
    // block is stepped over before the parent is examined.
    CBaseItem* parent = section->getParentItem();
    if (parent && parent->getNodeKind() == nodekind::Block)
        parent = parent->getParentItem();
    if (!parent || parent->getNodeKind() != nodekind::Funktion || entry->getNodeKind() != nodekind::Variable)
        return false;
    // The cast relies on the node kind tested just above. Entries are compared by address, so
    // another variable with the same name is not taken for a parameter.
    auto* routine = static_cast<CFunktion*>(parent);
    if (entry == routine->m_result || entry == routine->m_self)
        return true;
    for (int i = 0; i < routine->getParameterCount(); ++i)
        if (routine->getParameter(i)->m_variable == entry)
            return true;
    return false;
}

} // namespace

void walkDeclarations(CDeklaration* section, bool lua)
{
    // What the host declared before the program (the built-in library, its
    // constants and natives) comes from the runtime files.
    std::vector<CBaseItem*> order;
    for (size_t i = section->m_hostEntries; i < section->m_order.size(); ++i)
        if (CBaseItem* entry = section->m_order[i]; !isRoutineOwnVariable(section, entry))
            order.push_back(entry);
    // Repeated entries mark forward declarations. With T, V, T in the list T starts at 2: its
    // first place is written with forward true, the count drops to 1, and its second place is
    // written in full. Clearing needs its own loop, as a repeated entry would otherwise lose its
    // count.
    for (CBaseItem* entry : order)
        entry->m_occurrence = 0;
    for (CBaseItem* entry : order)
        ++entry->m_occurrence;
    for (CBaseItem* entry : order) {
        const bool forward = entry->m_occurrence > 1;
        const int32_t kind = entry->getNodeKind();
        // The node kind decides which cast is valid. An entry of any other kind writes nothing but
        // is still counted down.
        if (kind == nodekind::Typ) {
            if (lua)
                static_cast<CBaseTyp*>(entry)->emitLuaDeclaration(forward);
            else
                static_cast<CBaseTyp*>(entry)->emitCppDeclaration(forward);
        } else if (kind == nodekind::Variable) {
            child(entry, lua);
        } else if (kind == nodekind::Funktion) {
            if (lua)
                static_cast<CFunktion*>(entry)->emitLuaFunction(forward);
            else
                static_cast<CFunktion*>(entry)->emitCppFunction(forward);
        }
        --entry->m_occurrence;
    }
}

// True for the statement part of a routine or of the program. CBlock has already written the
// braces around it, so it must not add its own.
bool isBlockBody(const CBaseItem* compound)
{
    const CBaseItem* parent = compound->getParentItem();
    return parent && parent->getNodeKind() == nodekind::Block;
}

// Tells whether the branch ends in "}" once written, which decides about the semicolon before
// else.
bool isCompoundBranch(const CAnweisung* branch)
{
    return branch && branch->getInner() && branch->getInner()->getNodeKind() == nodekind::Verbundanweisung;
}

// The result type of an expression part, null for no operand. The operand has to be a factor or
// one of the chain levels: whatever is not a factor is cast to CExpressionLevel without a further
// test.
CBaseTyp* operandType(const CBaseItem* operand)
{
    if (!operand)
        return nullptr;
    if (operand->getNodeKind() == nodekind::Faktor)
        return static_cast<const CFaktor*>(operand)->getResultType();
    return static_cast<const CExpressionLevel*>(operand)->getResultType();
}

bool isKind(const CBaseTyp* type, int32_t kind) { return type && type->getKind() == kind; }

void noteIs(CWorldItem* world) { world->noteUnsupported(CQelString(u"is Operator kann ich nicht")); }

// Writes name and arguments of a call. A constructor's name is left out, since the designator has
// written "new" and the class before it. A call whose callee was not resolved writes nothing at
// all.
void emitCall(CFCall* call, bool lua)
{
    CWorldItem* world = call->getWorld();
    CFunktion* callee = call->m_callee;
    if (!callee)
        return;
    if (callee->m_routineKind != CFunktion::KindConstructor)
        putName(world, callee->m_nameId);
    put(world, u"(");
    // Stops at the shorter of the two lists, so neither the parameter lookup nor the argument
    // access can run past its end.
    const size_t count = std::min(static_cast<size_t>(callee->getParameterCount()), call->m_arguments.size());
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            put(world, u", ");
        CParam* param = callee->getParameter(static_cast<int>(i));
        CBaseTyp* type = param->m_variable ? param->m_variable->m_type : nullptr;
        // Lua passes tables by reference, but a Pascal value parameter is the routine's own copy.
        // Records and arrays passed by value are therefore wrapped in pascalcopy; var parameters
        // must reach the caller's data and const ones are passed as they are.
        const bool copy = lua && !param->m_var && !param->m_const &&
                          (isKind(type, typekind::Record) || isKind(type, typekind::Array));
        if (copy)
            put(world, u"pascalcopy(");
        child(call->m_arguments[i].get(), lua);
        if (copy)
            put(world, u")");
    }
    put(world, u")");
}

namespace {

CObjectTyp* classOf(CFunktion* routine) { return routine ? routine->getClass() : nullptr; }

bool isDestructorCall(const CRecordAccess* access)
{
    return access && access->m_call && access->m_call->m_callee &&
           access->m_call->m_callee->m_routineKind == CFunktion::KindDestructor;
}

} // namespace

// Writes the head of a designator and then its steps: members, pointer accesses and indices. The
// flag suppress means that the next member needs no "." because "->" has been written or because
// the member stands bare. P^.Next^.Key becomes "P->Next->Key": each pointer step writes the arrow
// and sets the flag, and each member clears it.
void emitDesignator(COneDesignator* d, bool lua)
{
    CWorldItem* world = d->getWorld();
    // Kept because a destructor call puts "delete " in front of everything written for this
    // designator.
    const int start = world->outputText.length();
    bool suppress = false;
    switch (d->m_headKind) {
    case COneDesignator::HeadCast:
        if (lua)
            world->noteUnsupported(CQelString(u"the Lua form has no text for type casts"));
        // The outer parentheses make the steps that follow apply to the result of the cast;
        // without them a member access would bind to the inner value first.
        put(world, u"((");
        put(world, d->m_currentType ? d->m_currentType->getName() : CQelString());
        put(world, u")");
        if (d->m_inner)
            emitDesignator(d->m_inner.get(), lua);
        put(world, u")");
        break;
    case COneDesignator::HeadVariable:
        if (!d->m_inherited) {
            CVariable* v = d->getVariable();
            // A variable that CVariable::emitCpp met under the name Self is written as this; any
            // other goes out under its own name.
            if (v && world->m_emittedSelf.count(v))
                putName(world, kw::This);
            else if (v)
                putName(world, v->m_nameId);
        }
        break;
    case COneDesignator::HeadCall:
        if (d->m_call)
            emitCall(d->m_call.get(), lua);
        break;
    case COneDesignator::HeadClassCall:
        if (d->m_call && d->m_call->m_callee) {
            CObjectTyp* owner = classOf(d->m_call->m_callee);
            if (d->m_call->m_callee->m_routineKind == CFunktion::KindConstructor) {
                // The object is of the class named, which may inherit the
                // constructor.
                if (isKind(d->m_class, typekind::Object))
                    owner = static_cast<CObjectTyp*>(d->m_class);
                // Gives "new Name(arguments)", as emitCall leaves out the constructor's name.
                // Other routines called through a class are written as "Name::Routine(arguments)".
                put(world, u"new ");
                if (owner)
                    put(world, owner->getName());
            } else if (owner) {
                put(world, owner->getName());
                put(world, u"::");
            }
            emitCall(d->m_call.get(), lua);
        }
        break;
    case COneDesignator::HeadWith: {
        // Inside a with statement the members carry the with designator as their prefix: with Item
        // do X := 1 gives "Item.X = 1". If the source is Self or This, no prefix is written and
        // suppress removes the period, which leaves the bare member name.
        COneDesignator* source = d->m_withSource;
        CVariable* v = source && source->m_headKind == COneDesignator::HeadVariable ? source->getVariable() : nullptr;
        if (v && (v->m_nameId == kw::Self || v->m_nameId == kw::This))
            suppress = true;
        else if (source)
            emitDesignator(source, lua);
        break;
    }
    default:
        break;
    }
    for (size_t i = 0; i < d->m_steps.size(); ++i) {
        CTypeInfoQelOB* step = d->m_steps[i].get();
        if (auto* member = dynamic_cast<CRecordAccess*>(step)) {
            if (member->m_call) {
                CFunktion* callee = member->m_call->m_callee;
                const int32_t kind = callee ? callee->m_routineKind : CFunktion::KindRoutine;
                // A destructor call is not written as a call: "delete " goes to the remembered
                // start and the object's text follows it. An inherited constructor or destructor
                // call writes nothing, which is the purpose of the empty branch below.
                if (kind == CFunktion::KindDestructor && !d->m_inherited) {
                    world->outputText.insert(start, CQelString(u"delete "));
                } else if (kind != CFunktion::KindRoutine && d->m_inherited) {
                } else {
                    if (!suppress)
                        put(world, u".");
                    emitCall(member->m_call.get(), lua);
                }
            } else {
                if (!suppress)
                    put(world, u".");
                auto* field = dynamic_cast<CRecField*>(member->m_member);
                if (field)
                    putName(world, field->m_nameId);
            }
            // The flag covers one member only; the member after it needs its own period again.
            suppress = false;
        } else if (dynamic_cast<CPointerAccess*>(step)) {
            // Looks one step ahead, because "->" stands for the pointer access and the member
            // access together and the member must then omit its period. Before a destructor no
            // arrow is written, since delete takes the pointer itself.
            auto* next = i + 1 < d->m_steps.size() ? dynamic_cast<CRecordAccess*>(d->m_steps[i + 1].get()) : nullptr;
            if (lua)
                world->noteUnsupported(CQelString(u"the Lua form has no text for pointers"));
            if (next) {
                if (isDestructorCall(next)) {
                    suppress = true;
                } else if (!suppress) {
                    put(world, u"->");
                    suppress = true;
                }
            }
        } else if (auto* element = dynamic_cast<CArrayAccess*>(step)) {
            CBaseTyp* indexed = element->m_indexedType;
            if (lua && isKind(indexed, typekind::String))
                world->noteUnsupported(CQelString(u"the Lua form has no text for a character of a string"));
            int dimension = 0;
            // Each index gets its own pair of brackets, so A[i, j] becomes "A[i][j]", and
            // dimension counts along to find the matching lower bound.
            for (CQelList::Node* n = element->m_indices.first(); n; n = n->next, ++dimension) {
                put(world, u"[");
                child(static_cast<CBaseItem*>(n->item), lua);
                // Strings count from 0 in compiled code as in C++ and the
                // runtime module, so their index is written unchanged.
                if (isKind(indexed, typekind::Array)) {
                    auto* array = static_cast<CArrayTyp*>(indexed);
                    // C++ arrays start at 0, so the lower bound is subtracted: for an array from 1
                    // A[i] becomes "A[i-(1)]". The parentheses keep a negative bound readable to
                    // the compiler: -2 gives "i-(-2)", where "i--2" would be a decrement.
                    const int32_t lower = dimension < array->getDimensionCount() ? array->getLowerBound(dimension) : 0;
                    if (lower != 0) {
                        put(world, u"-(");
                        putInt(world, lower);
                        put(world, u")");
                    }
                }
                put(world, u"]");
                // Anything that is not an array takes a single index, so the loop ends after the
                // first.
                if (!isKind(indexed, typekind::Array))
                    break;
            }
            suppress = false;
        }
    }
}

} // namespace emit

using namespace emit;

// --- program, blocks, declarations ------------------------------------------

void CProgramm::emitCpp()
{
    // Has to come before any child is written, so that no mark from an earlier run changes how
    // this program is put out.
    m_world->beginEmission();
    put(m_world, u"//");
    if (m_name)
        putName(m_world, m_name->m_nameId);
    m_world->newLine();
    m_world->newLine();
    child(m_block.get(), false);
}

void CProgrammblock::emitCpp()
{
    child(m_uses.get(), false);
    child(m_block.get(), false);
}

void CUses::emitCpp()
{
    put(m_world, u"#include <iostream>");
    m_world->newLine();
    put(m_world, u"#include \"ParserLib.h\"");
    m_world->newLine();
    // Lets the statements use cout, cin, endl and string without a prefix, as CWriteOut, CReadIn
    // and CEinfacherAusdruck write them.
    put(m_world, u"using namespace std;");
    m_world->newLine();
    if (!m_names)
        return;
    for (int i = 0; i < m_names->getCount(); ++i) {
        put(m_world, u"#include \"");
        putName(m_world, m_names->at(i)->m_nameId);
        put(m_world, u".h\"");
        m_world->newLine();
    }
}

namespace {

CFunktion* routineOfBlock(CBlock* block)
{
    // Null means that the block is the program's own, which CBlock::emitCpp turns into main.
    CBaseItem* parent = block->getParentItem();
    return parent && parent->getNodeKind() == nodekind::Funktion ? static_cast<CFunktion*>(parent) : nullptr;
}

// Only an ordinary function has a result to declare and return. Constructors and destructors are
// excluded even if they carry a result variable.
bool hasResultVariable(CFunktion* routine)
{
    return routine && routine->m_routineKind == CFunktion::KindRoutine && routine->m_hasResult && routine->m_result;
}

} // namespace

void CBlock::emitCpp()
{
    // For the program's block the declarations go to file scope and the statements into main, so
    // that routines can reach the global variables. For a routine both stand inside its braces.
    CFunktion* routine = routineOfBlock(this);
    if (!routine) {
        child(m_section.get(), false);
        m_world->newLine();
        put(m_world, u"int main(int argc, char* argv[]) {");
        m_world->indent();
        child(m_statements.get(), false);
        m_world->newLine();
        put(m_world, u"return 0;");
        m_world->unindent();
        m_world->newLine();
        put(m_world, u"}");
        return;
    }
    put(m_world, u"{");
    m_world->indent();
    child(m_section.get(), false);
    const bool result = hasResultVariable(routine);
    // walkDeclarations leaves the result variable out of the section, so it is declared here,
    // before the statements that assign to it.
    if (result) {
        m_world->newLine();
        put(m_world, cTypeName(routine->m_result->m_type));
        put(m_world, u" ");
        putName(m_world, routine->m_result->m_nameId);
        put(m_world, u";");
    }
    child(m_statements.get(), false);
    if (result) {
        // Assigning the result in Pascal does not leave the routine, so the value is returned
        // once, after the last statement.
        m_world->newLine();
        put(m_world, u"return(result);");
    }
    m_world->unindent();
    m_world->newLine();
    put(m_world, u"}");
}

void CDeklaration::emitCpp() { walkDeclarations(this, false); }

void CVariable::emitCpp()
{
    // Self is not declared in C++. It is only remembered, so that emitDesignator can write "this"
    // wherever the variable is used.
    if (m_nameId == kw::Self) {
        m_world->m_emittedSelf.insert(this);
        return;
    }
    m_world->newLine();
    put(m_world, cTypeName(m_type));
    put(m_world, u" ");
    putName(m_world, m_nameId);
    put(m_world, u";");
}

void CFunktion::emitCpp() { emitCppFunction(false); }

// Writes a heading alone, closed by ";", or the heading with its block. The prototype form serves
// both forward declarations and the lines inside a class.
void CFunktion::emitCppFunction(bool prototype)
{
    CObjectTyp* owner = getClass();
    m_world->newLine();
    // Constructors and destructors have no result type in C++, not even void.
    if (m_routineKind == KindRoutine) {
        if (m_hasResult && getResultType()) {
            put(m_world, cTypeName(getResultType()));
            put(m_world, u" ");
        } else {
            put(m_world, u"void ");
        }
    }
    // The class prefix belongs to a definition outside the class. A prototype is written inside
    // the class body, where the prefix must not stand.
    if (owner && !prototype) {
        put(m_world, owner->getName());
        put(m_world, u"::");
    }
    // The name of the class is used here and not its declared name, because writeClassDeclaration
    // makes the declared name a pointer to the class.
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
        put(m_world, cTypeName(v->m_type));
        // A var parameter refers to the caller's variable.
        if (getParameter(i)->m_var)
            put(m_world, u"&");
        put(m_world, u" ");
        putName(m_world, v->m_nameId);
    }
    put(m_world, u")");
    if (prototype) {
        put(m_world, u";");
        return;
    }
    m_world->newLine();
    child(m_block.get(), false);
}

// --- statements -------------------------------------------------------------

void CVerbundanweisung::emitCpp()
{
    // As the body of a block the compound relies on the braces of CBlock; anywhere else, as in a
    // branch or a loop, it writes its own.
    if (isBlockBody(this)) {
        m_world->newLine();
        child(m_body.get(), false);
        return;
    }
    put(m_world, u"{");
    m_world->indent();
    m_world->newLine();
    child(m_body.get(), false);
    m_world->unindent();
    m_world->newLine();
    put(m_world, u"}");
}

void CAnweisungsliste::emitCpp()
{
    // Every statement gets its semicolon here, so statements leave out the one at their end. After
    // a "}" it only adds an empty statement.
    for (int i = 0; i < getCount(); ++i) {
        if (i > 0)
            m_world->newLine();
        at(i)->emitCpp();
        put(m_world, u";");
    }
}

void CAnweisung::emitCpp() { child(m_inner.get(), false); }

void CZuweisung::emitCpp()
{
    child(m_target.get(), false);
    put(m_world, u" = ");
    child(m_value.get(), false);
}

void CIf::emitCpp()
{
    put(m_world, u"if (");
    child(m_condition.get(), false);
    put(m_world, u") ");
    child(m_then.get(), false);
    if (m_hasElse) {
        // The list adds a semicolon only behind the whole if statement, so a single statement
        // before else needs one here: "if (a) x = 1; else y = 2". After a compound it must not
        // stand, since "}; else" would separate the else from its if.
        if (!isCompoundBranch(m_then.get()))
            put(m_world, u";");
        put(m_world, u" else ");
        child(m_else.get(), false);
    }
}

void CWhile::emitCpp()
{
    put(m_world, u"while (");
    child(m_condition.get(), false);
    put(m_world, u") ");
    child(m_body.get(), false);
}

namespace {

// Declared ahead because the two functions call each other: designators contain index expressions,
// and expressions contain designators.
bool designatorMayChange(COneDesignator* d, const CVariable* limit);

// Whether running the node may change the variable: an assignment to it, a
// read into it, a loop counting with it, or anything that may reach it
// unseen (a call, a write through a pointer, its address). Unknown nodes
// may.
bool mayChange(CBaseItem* node, const CVariable* limit)
{
    if (!node)
        return false;
    if (auto* factor = dynamic_cast<CFaktor*>(node)) {
        switch (factor->m_factorKind) {
        case CFaktor::DesignatorValue:
            return designatorMayChange(static_cast<CDesignator*>(factor->m_child.get())->m_one.get(), limit);
        case CFaktor::Parenthesis:
        case CFaktor::NotFactor: return mayChange(static_cast<CBaseItem*>(factor->m_child.get()), limit);
        // Once the address of a variable is taken, a later write may go through that pointer, so
        // the search gives up on any address operator.
        case CFaktor::AddressOf: return true;
        default: return false;
        }
    }
    if (auto* level = dynamic_cast<CExpressionLevel*>(node)) {
        // One changing operand at any level is enough, since calls may be nested deep inside an
        // expression.
        for (CQelList::Node* n = level->m_operands.first(); n; n = n->next)
            if (mayChange(static_cast<CBaseItem*>(n->item), limit))
                return true;
        return false;
    }
    if (auto* designator = dynamic_cast<CDesignator*>(node))
        return designatorMayChange(designator->m_one.get(), limit);
    if (auto* assignment = dynamic_cast<CZuweisung*>(node)) {
        COneDesignator* target = assignment->m_target ? assignment->m_target->m_one.get() : nullptr;
        // The variable is compared without regard to the steps, so a write to one of its fields or
        // elements counts as a change as well.
        if (!target || target->getVariable() == limit)
            return true;
        // A target reached through a pointer may be the limit itself under another path, so such a
        // write is taken as a change.
        for (const auto& step : target->m_steps)
            if (dynamic_cast<CPointerAccess*>(step.get()))
                return true;
        return designatorMayChange(target, limit) || mayChange(assignment->m_value.get(), limit);
    }
    if (auto* statement = dynamic_cast<CAnweisung*>(node))
        return mayChange(statement->getInner(), limit);
    if (auto* list = dynamic_cast<CAnweisungsliste*>(node)) {
        for (int i = 0; i < list->getCount(); ++i)
            if (mayChange(list->at(i), limit))
                return true;
        return false;
    }
    if (auto* compound = dynamic_cast<CVerbundanweisung*>(node))
        return mayChange(compound->m_body.get(), limit);
    if (auto* branch = dynamic_cast<CIf*>(node))
        return mayChange(branch->m_condition.get(), limit) || mayChange(branch->m_then.get(), limit) ||
               mayChange(branch->m_else.get(), limit);
    if (auto* loop = dynamic_cast<CWhile*>(node))
        return mayChange(loop->m_condition.get(), limit) || mayChange(loop->m_body.get(), limit);
    if (auto* loop = dynamic_cast<CRepeat*>(node))
        return mayChange(loop->m_condition.get(), limit) || mayChange(loop->m_body.get(), limit);
    // An inner loop that counts with the limit variable changes it, even though no assignment to
    // it appears in the body.
    if (auto* loop = dynamic_cast<CFor*>(node))
        return !loop->m_counter || !loop->m_counter->m_one || loop->m_counter->m_one->getVariable() == limit ||
               mayChange(loop->m_start.get(), limit) || mayChange(loop->m_end.get(), limit) ||
               mayChange(loop->m_body.get(), limit);
    if (auto* output = dynamic_cast<CWriteOut*>(node)) {
        for (CQelList::Node* n = output->m_arguments.first(); n; n = n->next)
            if (mayChange(static_cast<CBaseItem*>(n->item), limit))
                return true;
        return false;
    }
    if (dynamic_cast<CSystemFunc*>(node))
        return false;
    // The cautious answer: a wrong true only costs a limit constant that was not needed, while a
    // wrong false would let the loop test read a changed value.
    return true;
}

bool designatorMayChange(COneDesignator* d, const CVariable* limit)
{
    // A routine may change the variable from within, so any call at the head counts, as does a
    // missing designator.
    if (!d || d->m_headKind == COneDesignator::HeadCall || d->m_headKind == COneDesignator::HeadClassCall)
        return true;
    if (d->m_inner && designatorMayChange(d->m_inner.get(), limit))
        return true;
    for (const auto& step : d->m_steps) {
        // A method call among the steps is treated like a call at the head; a plain field access
        // changes nothing.
        if (auto* member = dynamic_cast<CRecordAccess*>(step.get()); member && member->m_call)
            return true;
        if (auto* element = dynamic_cast<CArrayAccess*>(step.get()))
            for (CQelList::Node* n = element->m_indices.first(); n; n = n->next)
                if (mayChange(static_cast<CBaseItem*>(n->item), limit))
                    return true;
    }
    return false;
}

// The factor that an expression is made of alone, else null.
CFaktor* soleFactor(CAusdruck* expression)
{
    CBaseItem* node = expression;
    // Three levels lie between an expression and a factor: expression, simple expression, term.
    // For n each has one operand and the factor is reached; for n + 1 the simple expression has
    // two and the answer is null. A negated expression is refused too, or -n would pass for n.
    for (int level = 0; level < 3 && node; ++level) {
        auto* chain = dynamic_cast<CExpressionLevel*>(node);
        if (!chain || chain->m_operands.getCount() != 1)
            return nullptr;
        if (auto* simple = dynamic_cast<CEinfacherAusdruck*>(chain); simple && simple->m_negate)
            return nullptr;
        node = static_cast<CBaseItem*>(chain->m_operands.first()->item);
    }
    return dynamic_cast<CFaktor*>(node);
}

// Whether the loop's limit has the same value on every pass, so that the
// C++ test may read it again: a literal, or a plain variable that the body
// cannot change.
bool limitIsFixed(CFor* loop)
{
    CFaktor* factor = soleFactor(loop->m_end.get());
    if (!factor)
        return false;
    if (factor->m_factorKind == CFaktor::IntegerValue)
        return true;
    if (factor->m_factorKind != CFaktor::DesignatorValue)
        return false;
    COneDesignator* d = static_cast<CDesignator*>(factor->m_child.get())->m_one.get();
    // Only a variable without steps qualifies. A limit such as A[i] depends on other variables,
    // which the search through the body does not follow.
    if (!d || d->m_headKind != COneDesignator::HeadVariable || !d->m_steps.empty() || !d->getVariable())
        return false;
    return !mayChange(loop->m_body.get(), d->getVariable());
}

// A name for the loop's limit that names nothing of the program.
CQelString limitName()
{
    CQelString name(u"for_limit");
    // Underscores are added until the name table no longer knows the name, so a program that uses
    // for_limit itself gets for_limit_ here. Nested loops may share the name: the inner constant
    // hides the outer one only within its own loop.
    while (CNameTable::getInstance()->find(name) != -1)
        name.append(u'_');
    return name;
}

} // namespace

// Pascal reads the limit once, before the first pass. Where the body may
// change it, the C++ form keeps the value read then in a constant of the
// loop, after the start has been assigned as in Pascal.
void CFor::emitCpp()
{
    const bool fixed = limitIsFixed(this);
    const CQelString limit = limitName();
    put(m_world, u"for (");
    // With a limit n that the body changes, for i := 1 to n gives "for (const int for_limit = (i =
    // 1, n);i <= for_limit;i++) ". The comma operator runs the assignment first and then yields
    // the limit. With a fixed limit of 10 the result is "for (i = 1;i <= 10;i++) ".
    if (!fixed) {
        put(m_world, u"const ");
        // The constant takes the counter's type, so m_counter must be set whenever the limit is
        // not fixed.
        put(m_world, cTypeName(m_counter->m_one ? m_counter->m_one->getType() : nullptr));
        put(m_world, u" ");
        put(m_world, limit);
        put(m_world, u" = (");
    }
    child(m_counter.get(), false);
    put(m_world, u" = ");
    child(m_start.get(), false);
    if (!fixed) {
        put(m_world, u", ");
        child(m_end.get(), false);
        put(m_world, u")");
    }
    put(m_world, u";");
    child(m_counter.get(), false);
    put(m_world, m_downward ? u" >= " : u" <= ");
    if (fixed)
        child(m_end.get(), false);
    else
        put(m_world, limit);
    put(m_world, u";");
    child(m_counter.get(), false);
    put(m_world, m_downward ? u"--" : u"++");
    put(m_world, u") ");
    child(m_body.get(), false);
}

void CRepeat::emitCpp()
{
    put(m_world, u"do {");
    m_world->indent();
    m_world->newLine();
    child(m_body.get(), false);
    m_world->unindent();
    m_world->newLine();
    // Pascal repeats until the condition holds, C++ while it holds, so the test is negated. The
    // inner parentheses make "!" apply to the whole condition, not just to its first operand.
    put(m_world, u"} while (!(");
    child(m_condition.get(), false);
    put(m_world, u"))");
}

void CSystemFunc::emitCpp()
{
    switch (m_code) {
    case Break: put(m_world, u"break"); break;
    case Continue: put(m_world, u"continue"); break;
    case Exit: put(m_world, u"return"); break;
    default: put(m_world, u"halt"); break;
    }
}

void CWriteOut::emitCpp()
{
    put(m_world, u"cout");
    for (CQelList::Node* n = m_arguments.first(); n; n = n->next) {
        put(m_world, u" << ");
        auto* argument = static_cast<CBaseItem*>(n->item);
        // An argument whose text binds no tighter than the "<<" of the
        // output chain stands in parentheses.
        const int at = m_world->outputText.length();
        child(argument, false);
        // The strength belongs to the argument just written, so it has to be read before anything
        // else is emitted. A shift or a comparison gets parentheses, while a sum binds tighter
        // than "<<" and goes out bare.
        if (m_world->m_emittedStrength <= strength::CppShift)
            wrapFrom(m_world, at);
        // cout writes the one-byte integer types as characters.
        const CBaseTyp* type = operandType(argument);
        // Inserted at the same offset after the wrapping, so the cast stands before an opening
        // parenthesis and covers the whole argument.
        if (isKind(type, typekind::Integer) && cTypeName(type).equals(CQelString(u"unsigned char")))
            m_world->outputText.insert(at, CQelString(u"(int)"));
    }
    if (m_lineBreak)
        put(m_world, u" << endl");
}

// The statement is written with its members prefixed by the with
// designator's text, so it stands alone.
void CWith::emitCpp() { child(m_body.get(), false); }

void CReadIn::emitCpp()
{
    put(m_world, u"cin");
    // A read without arguments has nothing to extract into and becomes "cin.get()", which takes
    // one character.
    if (!m_arguments.first())
        put(m_world, u".get()");
    for (CQelList::Node* n = m_arguments.first(); n; n = n->next) {
        put(m_world, u" >> ");
        child(static_cast<CBaseItem*>(n->item), false);
    }
}

// Leaves only a note. The statement list still writes its semicolon, so an empty statement remains
// at this place.
void CAssert::emitCpp() { m_world->noteUnsupported(CQelString(u"the C++ form has no text for assert")); }
void CGetMem::emitCpp() { m_world->noteUnsupported(CQelString(u"the C++ form has no text for getmem")); }
void CSetLength::emitCpp() { m_world->noteUnsupported(CQelString(u"the C++ form has no text for setlength")); }

// --- expressions ------------------------------------------------------------

void emit::wrapFrom(CWorldItem* world, int at)
{
    // Encloses everything from the offset to the end of the output, so the text to enclose must be
    // the last one written. Offsets behind this place move by one.
    world->outputText.insert(at, CQelString(u"("));
    world->outputText.append(u')');
}

namespace {

// The text of an operator between two operands, its strength, and for the
// operators that Lua writes as calls of the runtime module the routine's
// name instead.
struct OperatorText {
    const char16_t* text = u"";
    int32_t strength = strength::Primary;
    // If set, the other two members are not used: the operator is written as a call of this
    // routine.
    const char16_t* call = nullptr;
};

OperatorText relationalText(int32_t code, bool lua)
{
    // C++ ranks == and != below the other comparisons, whereas Lua gives all of them one rank.
    const int32_t order = lua ? strength::LuaCompare : strength::CppRelational;
    const int32_t equality = lua ? strength::LuaCompare : strength::CppEquality;
    switch (code) {
    case relop::Greater: return {u" > ", order};
    case relop::Less: return {u" < ", order};
    case relop::LessEqual: return {u" <= ", order};
    case relop::GreaterEqual: return {u" >= ", order};
    case relop::NotEqual: return {lua ? u" ~= " : u" != ", equality};
    case relop::Equal: return {u" == ", equality};
    // The is operator ends here and gets an empty text; the caller has left a note about it.
    default: return {u"", order};
    }
}

// The boolean flag tells of the left operand, as Pascal uses one word for the logical and the
// bitwise operator. The text flag matters only for Lua, since C++ joins strings with the same "+".
OperatorText additiveText(int32_t code, bool boolean, bool text, bool lua)
{
    if (lua) {
        switch (code) {
        case addop::Plus: return text ? OperatorText{u" .. ", strength::LuaConcat} : OperatorText{u" + ", strength::LuaAdd};
        case addop::Minus: return {u" - ", strength::LuaAdd};
        // Lua's bit operators work on 64-bit integers and rank below its
        // arithmetic: the runtime module does them at Pascal's 32 bits.
        case addop::Or: return boolean ? OperatorText{u" or ", strength::LuaOr} : OperatorText{u"", 0, u"logicalor"};
        case addop::Xor:
            return boolean ? OperatorText{u" ~= ", strength::LuaCompare} : OperatorText{u"", 0, u"logicalxor"};
        default: return {};
        }
    }
    switch (code) {
    case addop::Plus: return {u" + ", strength::CppAdd};
    case addop::Minus: return {u" - ", strength::CppAdd};
    case addop::Or: return boolean ? OperatorText{u" || ", strength::CppOr} : OperatorText{u" | ", strength::CppBitOr};
    case addop::Xor: return {u" ^ ", strength::CppBitXor};
    default: return {};
    }
}

OperatorText multiplicativeText(int32_t code, bool boolean, bool lua)
{
    if (lua) {
        switch (code) {
        case mulop::Star: return {u" * ", strength::LuaMul};
        case mulop::Slash: return {u" / ", strength::LuaMul};
        // Lua's "//" and "%" round towards minus infinity, Pascal's div and
        // mod towards zero.
        case mulop::Div: return {u"", 0, u"pascaldiv"};
        case mulop::Mod: return {u"", 0, u"pascalmod"};
        case mulop::And: return boolean ? OperatorText{u" and ", strength::LuaAnd} : OperatorText{u"", 0, u"logicaland"};
        case mulop::Shl: return {u"", 0, u"logicalshl"};
        case mulop::Shr: return {u"", 0, u"logicalshr"};
        default: return {};
        }
    }
    switch (code) {
    case mulop::Star: return {u" * ", strength::CppMul};
    // Both divisions share the sign in C++: with integers "/" drops the fraction as div does. For
    // Pascal's "/" CTerm::emitChain first turns an integer left operand into a double.
    case mulop::Slash:
    case mulop::Div: return {u" / ", strength::CppMul};
    case mulop::Mod: return {u" % ", strength::CppMul};
    case mulop::And: return boolean ? OperatorText{u" && ", strength::CppAnd} : OperatorText{u" & ", strength::CppBitAnd};
    case mulop::Shl: return {u" << ", strength::CppShift};
    case mulop::Shr: return {u" >> ", strength::CppShift};
    default: return {};
    }
}

// Appends the operator and the right operand to the chain text that starts
// at start and whose loosest operator has the strength loosest; answers the
// strength of the longer chain. Operators are left-associative in both
// targets, so the left text is put in parentheses when it binds more loosely
// than the operator, the right operand when it binds no tighter. A call form
// takes both texts as its arguments.
int32_t appendOperand(CWorldItem* world, int start, int32_t loosest, const OperatorText& op, CBaseItem* right,
                      bool lua, int* rightStart = nullptr)
{
    // The left text becomes the first argument by inserting the name before it: from "a" and div b
    // comes "pascaldiv(a, b)". The arguments need no parentheses, and the finished call binds as
    // tightly as a name.
    if (op.call) {
        world->outputText.insert(start, CQelString(op.call) + CQelString(u"("));
        put(world, u", ");
        if (rightStart)
            *rightStart = world->outputText.length();
        child(right, lua);
        put(world, u")");
        return strength::Primary;
    }
    // In Pascal a and b * c means (a and b) * c, as both operators have one rank. The text "a & b"
    // binds more loosely than "*", so it becomes "(a & b)" before "* c" follows.
    if (loosest < op.strength) {
        wrapFrom(world, start);
        loosest = strength::Primary;
    }
    put(world, op.text);
    const int at = world->outputText.length();
    if (rightStart)
        *rightStart = at;
    child(right, lua);
    // Equal strength also calls for parentheses, because a right operand of the same rank would
    // otherwise be regrouped to the left. a + (b shl c) likewise has to be written as "a + (b <<
    // c)".
    if (world->m_emittedStrength <= op.strength)
        wrapFrom(world, at);
    return std::min(loosest, op.strength);
}

} // namespace

void CAusdruck::emitCpp() { emitChain(false); }

void CAusdruck::emitChain(bool lua)
{
    // A single operand goes out unchanged, and the strength that it left stays valid for the
    // caller.
    if (m_operands.getCount() == 1) {
        child(static_cast<CBaseItem*>(m_operands.first()->item), lua);
        return;
    }
    int32_t loosest = strength::Primary;
    for (CQelList::Node* n = m_operands.first(); n; n = n->next) {
        if (n != m_operands.first()) {
            if (n->key == relop::Is)
                noteIs(m_world);
            const OperatorText op = relationalText(n->key, lua);
            put(m_world, op.text);
            loosest = std::min(loosest, op.strength);
        }
        // With operands in parentheses on both sides their strengths need no comparison; only the
        // operators decide how tightly the chain binds.
        put(m_world, u"(");
        child(static_cast<CBaseItem*>(n->item), lua);
        put(m_world, u")");
    }
    m_world->m_emittedStrength = loosest;
}

namespace {

// Whether a term is a string or character literal alone.
bool isTextLiteral(CBaseItem* operand)
{
    auto* term = dynamic_cast<CTerm*>(operand);
    if (!term || term->m_operands.getCount() != 1)
        return false;
    auto* factor = dynamic_cast<CFaktor*>(static_cast<CBaseItem*>(term->m_operands.first()->item));
    return factor && (factor->m_factorKind == CFaktor::StringValue || factor->m_factorKind == CFaktor::CharValue);
}

} // namespace

void CEinfacherAusdruck::emitCpp() { emitChain(false); }

void CEinfacherAusdruck::emitChain(bool lua)
{
    // Start lies before the sign and first behind it. Parentheses for the negated term go in at
    // first, those for the whole chain at start.
    const int start = m_world->outputText.length();
    if (m_negate)
        put(m_world, u"-");
    // Pascal negates the whole first term: one whose text binds more
    // loosely than a product (and, shl, shr), or starts with a sign of
    // its own, stands in parentheses after the sign.
    const int first = m_world->outputText.length();
    child(static_cast<CBaseItem*>(m_operands.first()->item), lua);
    int32_t loosest = m_world->m_emittedStrength;
    if (m_negate) {
        // A second minus directly behind the sign would give "--", which is a decrement in C++ and
        // opens a comment in Lua.
        const bool signed_ = m_world->outputText.length() > first && *m_world->outputText.at(first) == u'-';
        if (loosest < (lua ? strength::LuaMul : strength::CppMul) || signed_) {
            wrapFrom(m_world, first);
            loosest = strength::Primary;
        }
    }
    // Every + of a string expression joins texts (Lua has its own operator).
    const bool text = isKind(getResultType(), typekind::String);
    // C++ cannot add two literals: the first becomes a string.
    if (!lua && text && m_operands.getCount() > 1 && isTextLiteral(static_cast<CBaseItem*>(m_operands.first()->item)) &&
        isTextLiteral(static_cast<CBaseItem*>(m_operands.first()->next->item))) {
        // 'ab' + 'cd' becomes "string("ab") + "cd"". This has to happen before the loop, while the
        // first operand is still the end of the output, so that the closing parenthesis lands
        // behind it.
        m_world->outputText.insert(first, CQelString(u"string("));
        put(m_world, u")");
    }
    for (CQelList::Node* n = m_operands.first()->next; n; n = n->next) {
        // The type of the operand directly to the left chooses between the logical and the bitwise
        // form.
        const bool boolean = isKind(operandType(static_cast<CBaseItem*>(n->prev->item)), typekind::Boolean);
        const bool joins = text || isKind(operandType(static_cast<CBaseItem*>(n->item)), typekind::String);
        loosest = appendOperand(m_world, start, loosest, additiveText(n->key, boolean, joins, lua),
                                static_cast<CBaseItem*>(n->item), lua);
    }
    m_world->m_emittedStrength = loosest;
}

void CTerm::emitCpp() { emitChain(false); }

void CTerm::emitChain(bool lua)
{
    const int start = m_world->outputText.length();
    // The place where the operand left of the next operator begins; appendOperand moves it on with
    // each step.
    int operandStart = start;
    child(static_cast<CBaseItem*>(m_operands.first()->item), lua);
    int32_t loosest = m_world->m_emittedStrength;
    for (CQelList::Node* n = m_operands.first()->next; n; n = n->next) {
        auto* left = static_cast<CBaseItem*>(n->prev->item);
        const bool boolean = isKind(operandType(left), typekind::Boolean);
        // An integer division with "/" is done in floating point (Lua's "/"
        // always is): "(double)" before the left operand, or before the
        // whole left text when that needs parentheses of its own.
        if (!lua && n->key == mulop::Slash && isKind(operandType(left), typekind::Integer)) {
            // For (a and b) / c the left text "a & b" is enclosed first and the cast then goes in
            // front, which gives "(double)(a & b) / c". For a * b / c it stands before b, and the
            // product is already computed in floating point.
            if (loosest < strength::CppMul) {
                wrapFrom(m_world, start);
                loosest = strength::Primary;
                operandStart = start;
            }
            m_world->outputText.insert(operandStart, CQelString(u"(double)"));
        }
        loosest = appendOperand(m_world, start, loosest, multiplicativeText(n->key, boolean, lua),
                                static_cast<CBaseItem*>(n->item), lua, &operandStart);
    }
    m_world->m_emittedStrength = loosest;
}

void CFaktor::emitCpp()
{
    switch (m_factorKind) {
    // The factor kind tells what m_child holds, so each cast below is valid only under its own
    // case.
    case IntegerValue: putInt(m_world, static_cast<CValueContainer<int>*>(m_child.get())->value); break;
    case RealValue: {
        // "%f" writes all digits before the point: the largest double needs 309 of them, and with
        // sign, point and six decimals that makes 317 characters, which fits. 1.5 becomes
        // "1.500000".
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%f", static_cast<CValueContainer<double>*>(m_child.get())->value);
        for (const char* p = buffer; *p; ++p)
            m_world->outputText.append(static_cast<char16_t>(*p));
        break;
    }
    case StringValue: putStringLiteral(m_world, *static_cast<CQelString*>(m_child.get())); break;
    case NilValue: put(m_world, u"NULL"); break;
    case Parenthesis:
        put(m_world, u"(");
        child(static_cast<CBaseItem*>(m_child.get()), false);
        put(m_world, u")");
        break;
    case NotFactor:
        // not of an integer is its bitwise complement
        put(m_world, isKind(getResultType(), typekind::Integer) ? u"~" : u"!");
        child(static_cast<CBaseItem*>(m_child.get()), false);
        break;
    case DesignatorValue: child(static_cast<CBaseItem*>(m_child.get()), false); break;
    case TrueValue: put(m_world, u"true"); break;
    case FalseValue: put(m_world, u"false"); break;
    case AddressOf:
        put(m_world, u"&");
        child(static_cast<CBaseItem*>(m_child.get()), false);
        break;
    case HighValue:
    case LowValue: put(m_world, u"0"); break;
    default:
        m_world->noteUnsupported(CQelString(u"the C++ form has no text for a character literal in double quotes"));
        break;
    }
    // Set after the children, which leave their own strength behind. Without it the finished "(a +
    // b)" would still count as loose and be enclosed a second time.
    m_world->m_emittedStrength = strength::Primary;
}

void CDesignator::emitCpp()
{
    if (m_one)
        emitDesignator(m_one.get(), false);
}

void COneDesignator::emitCpp() { emitDesignator(this, false); }

void CFCall::emitCpp() { emitCall(this, false); }

// --- type declarations ------------------------------------------------------

namespace {

// The kinds whose aliases get a typedef. For an alias of any other kind writeAliasTypedef writes
// nothing.
bool isTypedefKind(int32_t kind)
{
    return kind == typekind::Integer || kind == typekind::Floating || kind == typekind::Boolean ||
           kind == typekind::Char || kind == typekind::String || kind == typekind::Record ||
           kind == typekind::Array;
}

} // namespace

// Answers whether the type is an alias, not whether something was written, so the callers skip
// their own declaration in both cases. An alias TCount of Integer gives "typedef int TCount;".
bool emit::writeAliasTypedef(CBaseTyp* type, bool lua)
{
    CBaseTyp* aliased = type->getAliasedType();
    if (!aliased)
        return false;
    if (isTypedefKind(aliased->getKind())) {
        CWorldItem* world = type->getWorld();
        if (lua)
            world->noteUnsupported(CQelString(u"the Lua form has no text for a type alias"));
        put(world, u"typedef ");
        put(world, cTypeName(aliased));
        put(world, u" ");
        put(world, type->getName());
        put(world, u";");
        world->newLine();
    }
    return true;
}

void CBaseTyp::emitCppDeclaration(bool /*forward*/)
{
    if (!writeAliasTypedef(this))
        emitCpp();
}

// The values as C++ enumerators, so the names the expressions use exist.
void CEnumTyp::emitCppDeclaration(bool /*forward*/)
{
    if (writeAliasTypedef(this))
        return;
    put(m_world, u"enum ");
    // An enumeration without a name of its own is written as "enum {...}", and its values can
    // still be used.
    if (getName().length() > 0) {
        put(m_world, getName());
        put(m_world, u" ");
    }
    put(m_world, u"{");
    for (size_t i = 0; i < m_identifiers.size(); ++i) {
        if (i > 0)
            put(m_world, u", ");
        putName(m_world, m_identifiers[i]);
    }
    put(m_world, u"};");
    m_world->newLine();
}

void CRecordTyp::emitCppDeclaration(bool forward)
{
    if (writeAliasTypedef(this))
        return;
    // The structure gets the tag S_ with the name, and the bare name becomes the typedef: "typedef
    // struct S_TPoint { ... } TPoint;". A forward entry stops after the tag.
    put(m_world, u"typedef struct S_");
    put(m_world, getName());
    if (forward) {
        put(m_world, u";");
        m_world->newLine();
        return;
    }
    put(m_world, u" {");
    m_world->indent();
    m_world->newLine();
    // Breaks are written between the fields, so none precedes the first and a record without
    // fields gets no extra line.
    bool first = true;
    for (int i = 0; i < getMemberCount(); ++i) {
        auto* field = dynamic_cast<CRecField*>(getMember(i));
        if (!field)
            continue;
        if (!first)
            m_world->newLine();
        first = false;
        put(m_world, cTypeName(field->m_type));
        put(m_world, u" ");
        putName(m_world, field->m_nameId);
        put(m_world, u";");
    }
    m_world->unindent();
    m_world->newLine();
    put(m_world, u"} ");
    put(m_world, getName());
    put(m_world, u";");
    m_world->newLine();
}

void CArrayTyp::emitCppDeclaration(bool /*forward*/)
{
    if (writeAliasTypedef(this))
        return;
    put(m_world, u"typedef ");
    put(m_world, cTypeName(m_element));
    put(m_world, u" ");
    put(m_world, getName());
    if (isStatic()) {
        // The lengths are written, not the bounds, because emitDesignator subtracts the lower
        // bound from each index and so counts from 0.
        for (int32_t i = 0; i < m_dimensions; ++i) {
            put(m_world, u"[");
            putInt(m_world, m_lengths[i]);
            put(m_world, u"]");
        }
    } else {
        put(m_world, u"[]");
    }
    put(m_world, u";");
    m_world->newLine();
}

void emit::writeClassDeclaration(CObjectTyp* type, bool forward, bool lua)
{
    CWorldItem* world = type->getWorld();
    // A forward entry has already made the pointer typedef, as in "typedef class Item *TItem;".
    // The full declaration is then a plain "class Item{...};". Without a forward entry it carries
    // the typedef itself and ends in "} *TItem;".
    const bool written = world->m_emittedForward.count(type) != 0;
    world->newLine();
    put(world, written ? u"class " : u"typedef class ");
    put(world, type->getName());
    if (forward) {
        put(world, u" *");
        putName(world, type->getDeclaredNameId());
        put(world, u";");
        world->newLine();
        // Remembered for the full declaration that follows later in the same walk, and cleared
        // again by beginEmission.
        world->m_emittedForward.insert(type);
        return;
    }
    if (type->getParentClass()) {
        put(world, u" : public ");
        put(world, type->getParentClass()->getName());
    }
    put(world, u"{");
    world->indent();
    // No member has this value, so the first one always gets a label; later ones get one only when
    // the visibility changes.
    int32_t visibility = -1;
    for (int i = 0; i < type->getMemberCount(); ++i) {
        CBaseField* member = type->getMember(i);
        // Members owned by another class come in through ": public" and are not declared again.
        if (member->m_owner != type)
            continue;
        if (member->m_visibility != visibility) {
            visibility = member->m_visibility;
            // The label stands one step to the left of the members, so the indentation is taken
            // back for this line and restored after it.
            world->unindent();
            world->newLine();
            static const char16_t* const labels[] = {u"private:", u"protected:", u"public:", u"published:"};
            if (visibility >= 0 && visibility <= 3)
                put(world, labels[visibility]);
            world->indent();
            world->newLine();
        }
        if (auto* field = dynamic_cast<CRecField*>(member)) {
            put(world, cTypeName(field->m_type));
            put(world, u" ");
            putName(world, field->m_nameId);
            put(world, u";");
            world->newLine();
        } else if (auto* method = dynamic_cast<CFuncField*>(member)) {
            // The prototype form is asked for, since the bodies are written later as entries of
            // the section.
            if (lua)
                method->m_method->emitLuaFunction(true);
            else
                method->m_method->emitCppFunction(true);
        }
    }
    world->unindent();
    world->newLine();
    if (written) {
        put(world, u"};");
    } else {
        put(world, u"} *");
        putName(world, type->getDeclaredNameId());
        put(world, u";");
    }
    world->newLine();
}

void CObjectTyp::emitCppDeclaration(bool forward) { writeClassDeclaration(this, forward, false); }
