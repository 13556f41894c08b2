/*
 * Reads the declaration part of a Pascal scope into a section node and finds names in it.
 * CDeklaration::parse looks at the leading word and hands over to the entry parser for variables,
 * constants, types or routines; these fill the section's lists and m_order, which holds raw
 * pointers in source order. Names resolve through CBaseItem::lookup, which asks findLocal of the
 * sections from the inside out, so an entry must be registered before later text can name it.
 * Variable entries also advance m_nextOffset, from which frameTypeIndex describes the finished
 * frame; it therefore has to run after parsing.
 */
#include "compiler/Declarations.h"

#include "compiler/NameTable.h"
#include "compiler/NumberScan.h"
#include "compiler/Routines.h"
#include "compiler/StructuredTypes.h"
#include "compiler/Types.h"
#include "compiler/World.h"
#include "text/NumberFormat.h"
#include "text/Translation.h"
#include "unit/TypeInfo.h"
#include "vm/MemoryLayout.h"
#include "vm/Trace.h"

// ---------------------------------------------------------------------------
// Scope lookup

CBaseItem* CBaseItem::lookup(int32_t id)
{
    // The first hit ends the walk, so an inner declaration hides an outer one of the same name. A
    // routine's parameters are asked when the walk reaches the routine node, after the sections
    // nested inside it.
    for (CBaseItem* c = this; c; c = c->m_parent) {
        const int32_t kind = c->m_nodeKind;
        if (kind == nodekind::Block || kind == nodekind::Deklaration) {
            if (CDeklaration* section = c->getSection())
                if (CBaseItem* found = section->findLocal(id))
                    return found;
        } else if (kind == nodekind::Funktion) {
            if (CBaseItem* found = c->findParameter(id))
                return found;
        }
        // Program blocks and units would search their units here; no unit
        // is ever loaded, so their lists are empty.
    }
    return m_world ? m_world->findBuiltinType(id) : nullptr;
}

int32_t CBaseItem::parseConstant()
{
    CDeklaration* section = getSection();
    if (!section) {
        reportError(translated(u"Deklaration erwartet"));
        return errcode::Syntax;
    }
    return section->parseConstantEntry();
}

// ---------------------------------------------------------------------------

CVariable::CVariable(CBaseItem* parent, CWorldItem* world)
    : CBaseItem(parent, world), m_type(world ? world->getIntegerType() : nullptr)
{
    m_nodeKind = nodekind::Variable;
}

// State 7 marks a resolved type. When the name is unknown or names something other than a type,
// the state stays 0 and m_type keeps its former value, so callers test the state and not the
// pointer.
void CVariable::resolveType(int32_t typeNameId)
{
    m_typeState = 0;
    m_sourcePos = getPosition();
    CBaseItem* found = lookup(typeNameId);
    if (found && found->getNodeKind() == nodekind::Typ) {
        m_type = static_cast<CBaseTyp*>(found);
        m_typeState = 7;
    }
}

int32_t CVariable::getTypeKind() const { return m_type ? m_type->getKind() : -1; }

// ---------------------------------------------------------------------------

CDeklaration::CDeklaration(CBaseItem* parent, CWorldItem* world) : CBaseItem(parent, world)
{
    m_nodeKind = nodekind::Deklaration;
}

CDeklaration::~CDeklaration()
{
    // m_order only points at nodes held elsewhere, so it is emptied before they die.
    m_order.clear();
    m_routines.clear();
    m_variables.clear();
    // Two passes, because types of one section can refer to each other: members are dropped while
    // the whole list still exists, and the deletion starts after that.
    for (CBaseTyp* type : m_types)
        type->clearMembers();
    for (CBaseTyp* type : m_types)
        delete type;
    m_types.clear();
}

// Searches variables and constants first, then types, then routines; the earliest entry wins
// within each list. An enumeration also answers for its value names: with (red, green) declared
// here, the id of green matches no type name but is found by findValue, and the caller receives a
// constant node for it.
CBaseItem* CDeklaration::findLocal(int32_t id)
{
    for (const auto& v : m_variables)
        if (v->m_nameId == id)
            return v.get();
    for (CBaseTyp* type : m_types) {
        if (type->getNameId() == id)
            return type;
        if (type->getKind() == typekind::Enumeration) {
            CEnumTyp* e = static_cast<CEnumTyp*>(type);
            const int32_t index = e->findValue(id);
            if (index >= 0)
                return e->getValueConstant(index, this);
        }
    }
    for (const auto& r : m_routines)
        if (r->declaredNameId() == id)
            return r.get();
    return nullptr;
}

// Looks at the next word without consuming it, so parse can dispatch on it afterwards. The end of
// the text (-1) counts as an end too. With withConstructors false, the words constructor and
// destructor do not end the run of entries.
bool CDeklaration::atSectionEnd(bool withRoutineWords, bool withConstructors)
{
    const int32_t next = skipBlanks();
    if (next == -1)
        return true;
    if (isKeyword(kw::Begin) || isKeyword(kw::Var) || isKeyword(kw::Const) || isKeyword(kw::Type))
        return true;
    if (withRoutineWords && (isKeyword(kw::Function) || isKeyword(kw::Procedure)))
        return true;
    if (withConstructors && (isKeyword(kw::Constructor) || isKeyword(kw::Destructor)))
        return true;
    return false;
}

int32_t CDeklaration::parse()
{
    m_sourcePos = getPosition();
    // Offsets below this mark were handed out before the section's own text, as for parameters;
    // frameTypeIndex relies on it to tell them from locals.
    m_startOffset = m_nextOffset;
    for (;;) {
        skipBlanks();
        // The closing word stays unread for the caller. Fewer than three remaining characters end
        // the section as well, without an error.
        if (isKeyword(kw::Begin) || isKeyword(kw::Implementation) || isKeyword(kw::End) ||
            m_world->m_length - getPosition() < 3)
            return 0;
        // Routine words are tested but not consumed, since parseRoutineEntry starts at the word
        // itself; var, const and type are consumed by tryReadIdentifier below.
        if (isKeyword(kw::Function) || isKeyword(kw::Procedure) || isKeyword(kw::Constructor) ||
            isKeyword(kw::Destructor)) {
            if (int32_t error = parseRoutineEntry())
                return error;
            continue;
        }
        int32_t word = 0;
        if (!tryReadIdentifier(word)) {
            reportError(translated(u"Deklaration erwartet"));
            return errcode::Syntax;
        }
        if (word == kw::Var) {
            do {
                if (int32_t error = parseVariableEntry())
                    return error;
            } while (!atSectionEnd(true, true));
        } else if (word == kw::Const) {
            do {
                if (int32_t error = parseConstantEntry())
                    return error;
            } while (!atSectionEnd(true, false));
        } else if (word == kw::Type) {
            do {
                if (int32_t error = parseTypeDeclaration())
                    return error;
                // A type declaration leaves its semicolon to this loop, whereas variable and
                // constant entries take theirs themselves.
                if (int32_t error = expectChar(u';'))
                    return error;
            } while (!atSectionEnd(true, true));
        }
        // any other word is passed over
    }
}

// Reads one entry such as "a, b: T;" and creates a variable for each name. Starting at offset 0
// with a T of 4 bytes, a gets offset 0, b gets 4, and m_nextOffset ends at 8.
int32_t CDeklaration::parseVariableEntry()
{
    CBezeichnerListe names(this, m_world);
    if (int32_t error = names.parse())
        return error;
    if (readChar() != u':')
        reportError(translated(u"Doppelpunkt erwartet"));
    skipBlanks();
    const int32_t wordStart = getPosition();
    int32_t typeId = kw::UnnamedType;
    const bool haveWord = readTypeName(typeId);
    CBaseTyp* entryType = nullptr; // a type written out in the entry
    for (int i = 0; i < names.getCount(); ++i) {
        auto variable = std::make_unique<CVariable>(this, m_world);
        variable->m_offset = m_nextOffset;
        variable->m_routineMarker = m_routineMarker;
        variable->m_nameId = names.at(i)->m_nameId;
        pascalTrace(CQelString(u"Set Var Stackpos(") + nameOf(variable->m_nameId) + u", " +
                    fromInt(variable->m_offset) + u")");
        if (haveWord)
            variable->resolveType(typeId);
        else
            variable->m_sourcePos = getPosition();
        if (variable->m_typeState != 7) {
            // The written-out type is parsed for the first name and shared by the rest: in "a, b:
            // (x, y);" b reuses the type made for a, because the scanner has already moved past
            // its text.
            if (!entryType) {
                // Not a type name: the entry writes its type out (a pointer
                // or an enumeration); it is read from the start of the word.
                setPosition(wordStart);
                int32_t error = 0;
                entryType = parseTypeDenoter(kw::SpecialVarType, &error);
                // Classes are not accepted as a type written inside a variable entry. Deleting is
                // right here because under SpecialVarType parseTypeDenoter hands back a newly made
                // object, not one the section already owns.
                if (entryType && entryType->getKind() == typekind::Object) {
                    delete entryType;
                    entryType = nullptr;
                }
                if (!entryType) {
                    variable->reportError(errcode::Type, translated(u"Unbekannter Typ"));
                    return errcode::Type;
                }
                entryType->setNameId(kw::SpecialVarType);
                // From here on the section owns the type and deletes it in its destructor; the
                // variables just point at it.
                addType(entryType);
            }
            variable->m_type = entryType;
            variable->m_typeState = 7;
        }
        // The sum is formed in 64 bits so that a large type cannot wrap around the limit:
        // 2000000000 + 1000000000 exceeds the 32-bit range, yet compares correctly here.
        const int64_t end = static_cast<int64_t>(m_nextOffset) + variable->m_type->getSize();
        if (end > maxFrameSize()) {
            variable->reportError(errcode::Type, translated(u"Die Variablen passen nicht in den Speicher"));
            return errcode::Type;
        }
        m_nextOffset = static_cast<int32_t>(end);
        // The raw pointer has to be taken before the move in the next statement, which leaves the
        // local pointer empty.
        m_order.push_back(variable.get());
        m_variables.push_back(std::move(variable));
    }
    return expectChar(u';');
}

int32_t CDeklaration::parseRoutineEntry()
{
    // The routine's name decides whether this completes an earlier
    // declaration (a forward routine) or declares a new one.
    const int32_t start = getPosition();
    int32_t word = 0, nameId = 0, methodId = 0;
    tryReadIdentifier(word);
    if (isIdentifierNext())
        readIdentifier(nameId);
    // The dot is looked for at the exact scanner position, without skipping blanks.
    const bool qualified = charAt(getPosition()) == u'.';
    if (qualified) {
        advance(1);
        if (isIdentifierNext())
            readIdentifier(methodId);
    }
    // What was read so far was only a look ahead; the routine's own parse reads the header again
    // from its first word.
    setPosition(start);
    CBaseItem* named = nameId ? lookup(nameId) : nullptr;
    if (qualified && named && named->getNodeKind() == nodekind::Typ) {
        // The body of a method declared in its class.
        CBaseTyp* object = static_cast<CBaseTyp*>(named)->getClassType();
        if (!object) {
            reportError(errcode::Routine, translated(u"Klasse erwartet"));
            return errcode::Routine;
        }
        // Only a method the class declares itself takes a body here; an
        // inherited one belongs to its own class.
        CBaseField* member = static_cast<CObjectTyp*>(object)->findMember(methodId, 1, nullptr);
        CFunktion* method = member && member->getMemberKind() == 2 && member->m_owner == object
                                ? static_cast<CFuncField*>(member)->m_method
                                : nullptr;
        if (!method) {
            reportError(errcode::Routine, translated(u"Unbekannte Methode"));
            return errcode::Routine;
        }
        method->m_firstDeclaration = false;
        if (int32_t error = method->parse())
            return error;
        // The method enters m_order but not m_routines: the class keeps it, and m_routines would
        // make the section a second owner. Its code is reached through the class in compile.
        m_order.push_back(method);
        return expectChar(u';');
    }
    CFunktion* routine = nullptr;
    // Only this section's routines are compared, so a routine of the same name in an outer scope
    // is hidden by a new one and not completed.
    for (const auto& r : m_routines)
        if (r->declaredNameId() == nameId && r->getNodeKind() == nodekind::Funktion)
            routine = static_cast<CFunktion*>(r.get());
    if (routine) {
        // A forward routine stands in the order a second time where its
        // body comes.
        routine->m_firstDeclaration = false;
        m_order.push_back(routine);
    } else {
        auto created = std::make_unique<CFunktion>(this, m_world);
        created->m_nameId = nameId;
        routine = created.get();
        m_order.push_back(routine);
        // Registration comes before parse, with the name id already set, so that a body calling
        // its own routine finds it through lookup. If the parse fails, the section still owns the
        // node.
        m_routines.push_back(std::move(created));
    }
    if (int32_t error = routine->parse())
        return error;
    // A header without body ended with its directives' ";".
    if (routine->m_declarationOnly && !routine->m_bodyParsed)
        return 0;
    return expectChar(u';');
}

// Constants are stored as CVariable nodes among the variables, which lets findLocal find both
// alike. They take no room in the frame: the offset is -1 and m_nextOffset stays as it is.
int32_t CDeklaration::parseConstantEntry()
{
    int32_t nameId = 0;
    if (isIdentifierNext())
        readIdentifier(nameId);
    if (int32_t error = expectChar(u'='))
        return error;
    skipBlanks();
    auto makeConstant = [&](int32_t kind) {
        auto c = std::make_unique<CVariable>(this, m_world);
        c->m_offset = -1;
        c->m_routineMarker = m_routineMarker;
        c->m_nameId = nameId;
        c->m_constKind = kind;
        c->m_sourcePos = getPosition();
        CVariable* raw = c.get();
        m_order.push_back(raw);
        m_variables.push_back(std::move(c));
        return raw;
    };
    if (isKeyword(kw::True) || isKeyword(kw::False)) {
        const bool value = isKeyword(kw::True);
        // The constant is created while the scanner is still at the literal, so its source
        // position is the start of true or false.
        makeConstant(CVariable::BooleanConstant)->m_constValue = value ? 1 : 0;
        if (int32_t error = expectKeyword(value ? kw::True : kw::False))
            return error;
    } else {
        char16_t buffer[256];
        if (readNumberText(buffer)) {
            bool digitsOnly = true;
            // A leading minus is passed over for the test but kept for the conversion: "-12"
            // counts as digits only and scanDecimal receives the sign, while the dot in "2.5"
            // makes it a real.
            for (const char16_t* p = buffer[0] == u'-' ? buffer + 1 : buffer; *p; ++p)
                if (!isDigitChar(*p))
                    digitsOnly = false;
            // The hexadecimal test has to come first, since the "$" is no digit and would send the
            // text to scanFloat. "$1F" is passed on as "1F" and gives 31.
            if (buffer[0] == u'$') {
                makeConstant(CVariable::IntegerConstant)->m_constValue = scanHex(buffer + 1);
            } else if (digitsOnly) {
                makeConstant(CVariable::IntegerConstant)->m_constValue = scanDecimal(buffer);
            } else {
                CVariable* c = makeConstant(CVariable::RealConstant);
                c->m_constReal = scanFloat(buffer);
            }
        }
    }
    if (int32_t error = expectChar(u';'))
        return error;
    skipBlanks();
    return 0;
}

int32_t CDeklaration::parseTypeDeclaration()
{
    int32_t declaredId = kw::UnnamedType;
    if (isIdentifierNext())
        readIdentifier(declaredId);
    readChar(); // the "="
    int32_t error = 0;
    CBaseTyp* type = parseTypeDenoter(declaredId, &error);
    if (!type) {
        reportError(errcode::Type, translated(u"Typ erwartet"));
        return errcode::Type;
    }
    m_order.push_back(type);
    // The pointer branch of parseTypeDenoter sets no name, so the name is given here for whatever
    // kind came back.
    type->setNameId(declaredId);
    if (type->getKind() == typekind::Object) {
        // The section owns the class's reference type, listed before it.
        CObjectTyp* object = static_cast<CObjectTyp*>(type);
        if (CPointer* reference = object->releaseReferenceType())
            addType(reference);
    }
    // A completed forward record or class is the object already in the list; addType then leaves
    // the list unchanged.
    addType(type);
    return 0;
}

// Tries a known type name, with or without "^", then an enumeration, array, record and class. Null
// means no type was recognised or its parse failed; *error is nonzero only in the second case. The
// caller takes over a new type, except when a forward record or class was completed, which the
// section owns already.
CBaseTyp* CDeklaration::parseTypeDenoter(int32_t declaredId, int32_t* error)
{
    *error = 0;
    CBaseItem* owner = m_parent ? m_parent : this;
    const int32_t start = getPosition();
    bool pointer = false;
    if (peekSignificant() == u'^') {
        pointer = true;
        advance(1);
    }
    int32_t id = 0;
    if (tryReadIdentifier(id)) {
        CBaseItem* found = lookup(id);
        if (found && found->getNodeKind() == nodekind::Typ) {
            CBaseTyp* target = static_cast<CBaseTyp*>(found);
            if (pointer)
                return new CPointer(owner, m_world, target);
            // An alias is a copy with its own name that remembers its target; setting the name on
            // the target itself would rename the original type.
            CBaseItem* copy = target->clone(owner, m_world);
            if (!copy)
                return nullptr;
            CBaseTyp* alias = static_cast<CBaseTyp*>(copy);
            alias->setAliasedType(target);
            alias->setNameId(declaredId);
            return alias;
        }
    }
    // array, record and class were also consumed as identifiers above, so the scanner goes back
    // before they are tested. For "^" with an unknown target it stands at the "^" again, no branch
    // below matches, and the result is null.
    setPosition(start);
    if (peekSignificant() == u'(') {
        auto type = std::make_unique<CEnumTyp>(owner, m_world);
        type->setNameId(declaredId);
        if ((*error = type->parse()) != 0)
            return nullptr;
        return type.release();
    }
    skipBlanks();
    if (isKeyword(kw::Array)) {
        auto type = std::make_unique<CArrayTyp>(owner, m_world);
        type->setNameId(declaredId);
        if ((*error = type->parse()) != 0)
            return nullptr;
        return type.release();
    }
    if (isKeyword(kw::Record)) {
        // Written-out types of variables share the id SpecialVarType. Without this exception, a
        // second variable entry with its own record would find the first one's type and be
        // reported as a duplicate.
        CBaseItem* existing = declaredId == kw::SpecialVarType ? nullptr : findLocal(declaredId);
        if (existing && existing->getNodeKind() == nodekind::Typ &&
            static_cast<CBaseTyp*>(existing)->getKind() == typekind::Record) {
            CRecordTyp* record = static_cast<CRecordTyp*>(existing);
            if (!record->m_forward) {
                reportError(errcode::RecordTwice, translated(u"Das Recordfeld ist bereits definiert: ") +
                                                      nameOf(declaredId));
                *error = errcode::RecordTwice;
                return nullptr;
            }
            // The forward object itself is filled in, so pointer types that already refer to it
            // stay valid.
            if ((*error = record->parse()) != 0)
                return nullptr;
            return record;
        }
        auto type = std::make_unique<CRecordTyp>(owner, m_world);
        type->setNameId(declaredId);
        if ((*error = type->parse()) != 0)
            return nullptr;
        return type.release();
    }
    if (isKeyword(kw::Class)) {
        // The search covers this section alone: a class of the same name in an outer scope is
        // hidden, not completed. getClassType leads from the type found under the name to the
        // class object.
        CBaseItem* existing = declaredId == kw::SpecialVarType ? nullptr : findLocal(declaredId);
        CBaseTyp* existingClass = existing && existing->getNodeKind() == nodekind::Typ
                                      ? static_cast<CBaseTyp*>(existing)->getClassType()
                                      : nullptr;
        if (existingClass && existingClass->getKind() == typekind::Object) {
            CObjectTyp* object = static_cast<CObjectTyp*>(existingClass);
            if (!object->m_forward) {
                reportError(errcode::Routine, translated(u"Die Klasse ist bereits definiert: ") + nameOf(declaredId));
                *error = errcode::Routine;
                return nullptr;
            }
            if ((*error = object->parse()) != 0)
                return nullptr;
            return object;
        }
        auto type = std::make_unique<CObjectTyp>(owner, m_world);
        type->setNameId(declaredId);
        if ((*error = type->parse()) != 0)
            return nullptr;
        return type.release();
    }
    return nullptr;
}

// Code comes from the section's routines and from its classes, which bring their methods;
// variables, constants and other types generate nothing here.
int32_t CDeklaration::compile(BaseCompiler* compiler, int32_t flags)
{
    for (const auto& routine : m_routines)
        routine->compile(compiler, flags);
    for (CBaseTyp* type : m_types)
        if (type->getKind() == typekind::Object)
            type->compile(compiler, flags);
    return 0;
}

int32_t CDeklaration::frameTypeIndex()
{
    // The index is built once and kept; -1 means not built yet. Variables added after the first
    // call would be missing from the record.
    if (m_frameTypeIndex != -1)
        return m_frameTypeIndex;
    CTypeInfo* info = m_world->getTypeInfo();
    // This 0 is not cached, so a later call can still build the record once type information is
    // attached.
    if (!info)
        return 0;
    CDebugRecord* record = new CDebugRecord(m_nextOffset);
    std::vector<CVariable*> frame;
    for (const auto& v : m_variables)
        if (!v->isConstant() && !v->m_readOnly)
            frame.push_back(v.get());
    for (CVariable* v : frame)
        if (v->m_offset >= 0)
            record->addMember(nameOf(v->m_nameId), v->m_offset, v->m_type->getDebugType());
    for (CVariable* v : frame)
        if (v->m_offset < 0)
            record->addMember(nameOf(v->m_nameId), v->m_offset, v->m_type->getDebugType());
    const int32_t index = info->addDebugType(record);
    m_frameTypeIndex = index;
    SGCRecord gc;
    gc.count = 1;
    gc.stride = m_nextOffset;
    // What the caller filled in (parameters, and the address of a result
    // passed by reference) comes first and is not cleared by the frame
    // set-up; everything after it starts as 0.
    auto callerFilled = [&](const CVariable* v) {
        // With m_startOffset 8, a parameter at offset 4 counts as filled by the caller and a local
        // at 8 does not. At offset -4 it depends on the kind: a by-reference slot counts, a
        // by-value slot does not.
        return (v->m_offset >= 0 && v->m_offset < m_startOffset) || (v->m_byReference && v->m_offset < 0);
    };
    // The first pass collects the slots filled by the caller, the second the rest, which makes
    // gc.first the border between them. Two references from parameters and three from locals give
    // first = 2 and five entries, of which the last three start as 0.
    for (int pass = 0; pass < 2; ++pass) {
        for (CVariable* v : frame) {
            if (callerFilled(v) != (pass == 0))
                continue;
            // A by-reference slot holds one address, so the slot itself is recorded; otherwise the
            // type adds the references that lie inside the value, counted from the variable's
            // offset.
            if (v->m_byReference)
                gc.add(v->m_offset, v->m_type->getDebugType());
            else
                v->m_type->addReferences(gc, v->m_offset);
        }
        if (pass == 0)
            gc.first = static_cast<int32_t>(gc.references.size());
    }
    info->getGCRecord(index) = gc;
    return index;
}

int32_t CDeklaration::maxFrameSize() const
{
    // Main-program variables live in the stack region below the data base,
    // and so do the frames of routines; the stack needs its room above them.
    return vpc::DefaultDataBase - MainStackRoom;
}

// Adds a variable whose type is known already, so it is marked resolved at once. The section owns
// it; the returned pointer stays valid when the list grows, because the list moves only the owning
// pointers.
CVariable* CDeklaration::addVariable(int32_t nameId, CBaseTyp* type)
{
    auto variable = std::make_unique<CVariable>(this, m_world);
    variable->m_offset = m_nextOffset;
    variable->m_routineMarker = m_routineMarker;
    variable->m_nameId = nameId;
    variable->m_type = type;
    variable->m_typeState = 7;
    m_nextOffset += type->getSize();
    CVariable* raw = variable.get();
    m_order.push_back(raw);
    m_variables.push_back(std::move(variable));
    return raw;
}

void CDeklaration::addType(CBaseTyp* type)
{
    // The destructor deletes each entry, so a type listed twice would be deleted twice.
    for (CBaseTyp* t : m_types)
        if (t == type)
            return;
    m_types.push_back(type);
}

// ---------------------------------------------------------------------------

int32_t CBezeichner::parse()
{
    m_sourcePos = getPosition();
    const int32_t next = findNextToken();
    if (next != -1 && isIdentStart(charAt(next))) {
        readIdentifier(m_nameId);
        return 0;
    }
    // No identifier starts here, so this call cannot match; it serves to report the error and
    // supply its code.
    return expectKeyword(kw::IdentifierWord);
}

// Unlike a plain CBezeichner, the name must already be declared: the node found is kept in
// m_entity, and an unknown name is an error.
int32_t CQBezeichner::parse()
{
    m_sourcePos = getPosition();
    const char16_t c = peekSignificant();
    if (!isIdentStart(c)) {
        reportError(CQelString(u"Error in Identifier"));
        return errcode::Syntax;
    }
    int32_t id = 0;
    readIdentifier(id);
    m_entity = lookup(id);
    if (!m_entity) {
        reportError(CQelString(u"Unknown Identifier: ") + nameOf(id));
        return errcode::Syntax;
    }
    return 0;
}

CBezeichnerListe::CBezeichnerListe(CBaseItem* parent, CWorldItem* world)
    : CBaseItem(parent, world), m_list(true, false)
{
    m_nodeKind = nodekind::BezeichnerListe;
}

// Reads names separated by commas and leaves the character after the last one unread: for "a, b:
// T" it stops at the colon. A semicolon right at the start gives an empty list without error, but
// after a comma a name is required.
int32_t CBezeichnerListe::parse()
{
    m_sourcePos = getPosition();
    if (peekSignificant() == u';')
        return 0;
    for (;;) {
        skipBlanks();
        CBezeichner* name = new CBezeichner(this, m_world);
        name->m_sourcePos = getPosition();
        if (isIdentStart(charAt(getPosition()))) {
            readIdentifier(name->m_nameId);
        } else {
            delete name;
            return expectKeyword(kw::IdentifierWord);
        }
        m_list.add(name, 0);
        if (peekSignificant() != u',')
            return 0;
        advance(1);
    }
}
