/*
 * Implements arrays, records and classes from their source text to the code that loads, passes and
 * copies their values. Parsing fills the dimensions or the member list, and sizes, strides and
 * field offsets are then computed from these on each request instead of being stored. Type
 * descriptions and class tables, in contrast, are built on first demand and cached, with -1
 * meaning not yet built, so a type's layout must be final before either is asked for. A derived
 * class starts with copies of its parent's members, and element types, field types and inherited
 * methods are shared by plain pointers, so their owners must outlive their users.
 */
#include "compiler/StructuredTypes.h"

#include "codegen/BaseCompiler.h"
#include "compiler/Declarations.h"
#include "compiler/NameTable.h"
#include "compiler/Routines.h"
#include "compiler/World.h"
#include "core/Endian.h"
#include "text/NumberFormat.h"
#include "text/Translation.h"
#include "unit/TypeInfo.h"
#include "vm/MemoryLayout.h"
#include "vm/Trace.h"

namespace {

// Gives -1 for a null type, so callers can compare the kind without a null test first.
int32_t kindOf(const CBaseTyp* type) { return type ? type->getKind() : -1; }

// The address of a structure: every load mode but discard pushes it.
void emitStructureLoad(const SAccess& access, BaseCompiler* c, int32_t mode)
{
    if (mode == loadmode::Discard) {
        c->emitPop(4);
        return;
    }
    // The access mode says where the address comes from: 0 takes the offset as a literal address,
    // 1 computes it relative to the stack, and 2 finds a base on the evaluation stack and adds the
    // offset. A field at offset 8 in mode 2 emits a load of 8 and an add; at offset 0 the base is
    // already right and nothing is emitted.
    switch (access.mode) {
    case 0:
        c->emitLoadInt4(access.offset);
        break;
    case 1:
        c->emitCalcStackAdr(access.offset);
        break;
    case 2:
        if (access.offset != 0) {
            c->emitLoadInt4(access.offset);
            c->emitInt4Add();
        }
        break;
    default:
        break;
    }
}

// Looks a type name up; 0 and the type, or the error after its report.
// Inside a class its own name, not yet declared, names its reference type.
int32_t readFieldType(CBaseItem* node, CBaseTyp*& type, CObjectTyp* ownClass)
{
    int32_t id = 0;
    if (node->isIdentifierNext() && node->readIdentifier(id)) {
        CBaseItem* found = node->lookup(id);
        if (found && found->getNodeKind() == nodekind::Typ) {
            type = static_cast<CBaseTyp*>(found);
            return 0;
        }
        // Only reached when the lookup found nothing. The field gets the pointer type, not the
        // class itself, so a class with a field of its own type still has a finite size.
        if (!found && ownClass && ownClass->hasNameId(id)) {
            type = ownClass->getReferenceType();
            return 0;
        }
    }
    node->reportError(errcode::Type, translated(u"Typ erwartet"));
    return errcode::Type;
}

} // namespace

// Returned as 64 bits so that callers can compare sums and products with it before narrowing them
// to int32_t.
int64_t maxStructuredSize() { return vpc::MemorySize; }

CBaseField* CRecField::clone() const
{
    CRecField* copy = new CRecField(m_nameId, m_type);
    copy->m_visibility = m_visibility;
    // The copy keeps the original owner, so an inherited field still names the class that declared
    // it.
    copy->m_owner = m_owner;
    return copy;
}

CFuncField::~CFuncField()
{
    // Copies made by clone never own the routine, so it is deleted once, with the member of the
    // declaring class.
    if (m_owns)
        delete m_method;
}

CBaseField* CFuncField::clone() const
{
    CFuncField* copy = new CFuncField(m_method, false);
    copy->m_visibility = m_visibility;
    copy->m_owner = m_owner;
    return copy;
}

// ---------------------------------------------------------------------------
// Arrays

CArrayTyp::CArrayTyp(CBaseItem* parent, CWorldItem* world) : CBaseTyp(parent, world) {}

// The alias shares the element type. The type index is not copied, so the alias is described
// separately when its description is asked for.
CBaseItem* CArrayTyp::clone(CBaseItem* parent, CWorldItem* world)
{
    CArrayTyp* copy = new CArrayTyp(parent, world);
    copy->m_dimensions = m_dimensions;
    for (int i = 0; i < MaxDimensions; ++i) {
        copy->m_lengths[i] = m_lengths[i];
        copy->m_lower[i] = m_lower[i];
    }
    copy->m_static = m_static;
    copy->m_element = m_element;
    copy->m_aliased = this;
    return copy;
}

// Resetting the other lengths to 1 makes getStride(0) equal to the element size. The element may
// be null here, as parse fills it in after reading "of".
void CArrayTyp::setDynamic(CBaseTyp* element)
{
    m_static = 0;
    m_dimensions = 1;
    for (int i = 0; i < MaxDimensions; ++i) {
        m_lengths[i] = 1;
        m_lower[i] = 0;
    }
    m_lengths[0] = DynamicNominalLength;
    m_element = element;
}

bool CArrayTyp::addDimension(int32_t lower, int32_t upper)
{
    // Computed in 64 bits because the bounds may span the whole int32_t range:
    // -2147483648..2147483647 gives 4294967296, which is rejected instead of wrapping. 1..10 gives
    // 10, and 5..4 gives 0 and is refused.
    const int64_t length = static_cast<int64_t>(upper) - lower + 1;
    // A refused dimension leaves the type unchanged. Only the single length is checked here; parse
    // checks the product with the element size.
    if (m_dimensions >= MaxDimensions || length <= 0 || length > maxStructuredSize())
        return false;
    m_static = 1;
    m_lower[m_dimensions] = lower;
    m_lengths[m_dimensions] = static_cast<int32_t>(length);
    ++m_dimensions;
    return true;
}

int32_t CArrayTyp::parse()
{
    m_sourcePos = getPosition();
    if (int32_t error = expectKeyword(kw::Array))
        return error;
    if (peekSignificant() == u'[') {
        m_static = 1;
        m_dimensions = 0;
        if (int32_t error = expectChar(u'['))
            return error;
        while (peekSignificant() != u']') {
            // At the end of the text the closing bracket can no longer come, so its absence is
            // reported here instead of looping on.
            if (findNextToken() == -1)
                return expectChar(u']');
            skipBlanks();
            const int32_t lower = readInteger();
            if (int32_t error = expectChar(u'.'))
                return error;
            if (int32_t error = expectChar(u'.'))
                return error;
            skipBlanks();
            const int32_t upper = readInteger();
            // Tested before addDimension, which answers false for this case too, so that the user
            // gets the message about the dimension count.
            if (m_dimensions >= MaxDimensions) {
                reportError(errcode::Type, translated(u"Ein Array hat höchstens 6 Dimensionen"));
                return errcode::Type;
            }
            if (!addDimension(lower, upper)) {
                // With the dimension limit ruled out above, a refusal means reversed bounds or an
                // excessive length. Equal bounds such as 3..3 are valid and give one element.
                reportError(errcode::Type, upper < lower ? translated(u"Die obere Arraygrenze liegt unter der unteren")
                                                         : translated(u"Der Typ ist zu groß für den Speicher"));
                return errcode::Type;
            }
            if (peekSignificant() == u',')
                if (int32_t error = expectChar(u','))
                    return error;
        }
        if (int32_t error = expectChar(u']'))
            return error;
    } else {
        setDynamic(nullptr);
    }
    if (int32_t error = expectKeyword(kw::Of))
        return error;
    const char16_t c = peekSignificant();
    // The element type has to be a name; a type written out in place, such as a record, is not
    // accepted after "of".
    if (!isIdentStart(c)) {
        reportError(errcode::Syntax, CQelString(u"Error identifier"));
        return errcode::Syntax;
    }
    int32_t id = 0;
    readIdentifier(id);
    CBaseItem* found = lookup(id);
    if (!found) {
        reportError(errcode::Syntax, translated(u"Unbekannter Bezeichner: ") + nameOf(id));
        return errcode::Syntax;
    }
    if (found->getNodeKind() != nodekind::Typ) {
        reportError(errcode::Type, translated(u"Typ erwartet: ") + nameOf(id));
        return errcode::Type;
    }
    m_element = static_cast<CBaseTyp*>(found);
    if (m_static) {
        int64_t size = m_element->getSize();
        // The loop stops at the first product over the limit, so further factors cannot overflow
        // the 64 bits. For a 4-byte element and [1..10, 1..5] it runs 4, 40, 200. Dynamic arrays
        // skip the check, as their variable holds only a 4-byte reference.
        for (int i = 0; i < m_dimensions && size <= maxStructuredSize(); ++i)
            size *= m_lengths[i];
        if (size > maxStructuredSize()) {
            reportError(errcode::Type, translated(u"Der Typ ist zu groß für den Speicher"));
            return errcode::Type;
        }
    }
    return 0;
}

int32_t CArrayTyp::getElementCount() const
{
    if (!m_static)
        return 1;
    int64_t count = 1;
    // Runs over all six lengths, not just the declared ones; unused dimensions have length 1 and
    // do not change the product.
    for (int i = 0; i < MaxDimensions; ++i)
        count *= m_lengths[i];
    return count > maxStructuredSize() ? 0 : static_cast<int32_t>(count);
}

int32_t CArrayTyp::getSize() const
{
    // A dynamic array variable is the 4-byte address of its block, whatever the element type.
    if (!m_static)
        return 4;
    const int64_t size = static_cast<int64_t>(getElementCount()) * (m_element ? m_element->getSize() : 0);
    return size > maxStructuredSize() ? 0 : static_cast<int32_t>(size);
}

// The distance in bytes between neighbours in dimension i, with the last index varying fastest.
// For [1..3, 1..4] of a 4-byte element, dimension 0 has stride 16 and dimension 1 has stride 4.
int32_t CArrayTyp::getStride(int32_t i) const
{
    int64_t stride = m_element ? m_element->getSize() : 0;
    for (int k = i + 1; k < MaxDimensions; ++k)
        stride *= m_lengths[k];
    return static_cast<int32_t>(stride);
}

// A constant that lets index code multiply the raw indices by the strides without first
// subtracting the lower bounds. For [1..3, 1..4] of a 4-byte element it is -20, so [1,1] lands on
// 16 + 4 - 20 = 0 and [2,3] on 32 + 12 - 20 = 24. Dynamic arrays count from 0 and need none.
int32_t CArrayTyp::getIndexBias() const
{
    if (!m_static)
        return 0;
    int64_t bias = 0;
    for (int i = 0; i < m_dimensions; ++i)
        bias -= static_cast<int64_t>(m_lower[i]) * getStride(i);
    return static_cast<int32_t>(bias);
}

int32_t CArrayTyp::getDebugType()
{
    if (m_typeIndex != -1)
        return m_typeIndex;
    const int32_t element = m_element ? m_element->getDebugType() : -1;
    const int32_t elementSize = m_element ? m_element->getSize() : 0;
    // The -1 returned here is not cached, so a later call can still succeed once type information
    // is available.
    if (!m_world || !m_world->getTypeInfo())
        return -1;
    // A static array is described over all its elements, so that the
    // collector sees the references of every dimension.
    const int32_t count = m_static ? getElementCount() : -1;
    // The two views of a dynamic array differ: the description shows the nominal 64 elements,
    // while the GC record below carries -1 as its count.
    CDebugArray* description = new CDebugArray(element, elementSize, !m_static, m_static ? count : m_lengths[0]);
    CTypeInfo* info = m_world->getTypeInfo();
    const int32_t index = info->addDebugType(description);
    // Stored before the references are collected, so that an element type leading back to this
    // array finds the index instead of describing it again.
    m_typeIndex = index;
    SGCRecord record;
    record.count = count;
    record.stride = elementSize;
    // Only the references within one element are recorded; count and stride let them be repeated
    // over the block.
    if (m_element)
        m_element->addReferences(record, 0);
    // Fetched by index only now, because collecting the references may have registered more types
    // in the meantime.
    info->getGCRecord(index) = record;
    return index;
}

void CArrayTyp::addReferences(SGCRecord& record, int32_t offset)
{
    if (!m_static) {
        // The block of a dynamic array is described by this array type.
        record.add(offset, getDebugType());
        return;
    }
    if (!m_element)
        return;
    // A trial run on one element, so that a large array without references, such as one of
    // numbers, is not walked element by element.
    SGCRecord probe;
    m_element->addReferences(probe, 0);
    if (probe.references.empty())
        return;
    const int32_t count = getElementCount();
    const int32_t size = m_element->getSize();
    // Each element contributes its references at its own place: three 8-byte elements from offset
    // 4 are visited at 4, 12 and 20.
    for (int32_t i = 0; i < count; ++i)
        m_element->addReferences(record, offset + i * size);
}

bool CArrayTyp::isAssignableTo(CBaseTyp* target)
{
    if (target == this)
        return true;
    if (kindOf(target) != typekind::Array)
        return false;
    CArrayTyp* other = static_cast<CArrayTyp*>(target);
    // A one-dimensional array, static or dynamic, fits a dynamic target with the very same element
    // type object. A static target accepts nothing but its own type.
    return !other->isStatic() && other->m_element == m_element && m_dimensions == 1;
}

bool CArrayTyp::isIdenticalTo(CBaseTyp* target)
{
    if (target == this)
        return true;
    if (kindOf(target) != typekind::Array)
        return false;
    CArrayTyp* other = static_cast<CArrayTyp*>(target);
    // Stricter than assignability: different type objects match only if both are dynamic, so a
    // static array is never identical to a dynamic one.
    return !other->isStatic() && !isStatic() && other->m_element == m_element;
}

void CArrayTyp::emitLoad(const SAccess& access, BaseCompiler* compiler, int32_t mode)
{
    emitStructureLoad(access, compiler, mode);
}

void CArrayTyp::emitConvert(BaseCompiler* compiler, int32_t /*mode*/, CBaseTyp* target)
{
    const bool targetStatic = kindOf(target) == typekind::Array && static_cast<CArrayTyp*>(target)->isStatic();
    // With both sides static, the whole array is copied onto the stack. With both dynamic,
    // getSize() is 4 and only the block's address is copied, so caller and callee share the
    // elements. A null or non-array target counts as dynamic.
    if (targetStatic == isStatic())
        compiler->emitPtrToStack(getSize());
    // A static array handed to a dynamic parameter is passed by its address.
}

bool CArrayTyp::emitAssign(BaseCompiler* compiler, int32_t /*mode*/, CBaseTyp* target)
{
    // False means that no code was emitted, and the caller has to deal with the assignment
    // otherwise.
    if (target != this)
        return false;
    // For a dynamic array this copies just the 4-byte reference, after which both variables refer
    // to the same block.
    compiler->emitMemCpy(getSize());
    return true;
}

// ---------------------------------------------------------------------------
// Records and classes

void CStructureTyp::emitLoad(const SAccess& access, BaseCompiler* compiler, int32_t mode)
{
    emitStructureLoad(access, compiler, mode);
}

void CStructureTyp::emitConvert(BaseCompiler* compiler, int32_t /*mode*/, CBaseTyp* /*target*/)
{
    compiler->emitPtrToStack(getSize());
}

bool CStructureTyp::emitAssign(BaseCompiler* compiler, int32_t /*mode*/, CBaseTyp* target)
{
    // Compared by identity, so two structures with the same fields but separate declarations are
    // not copied into each other here.
    if (target != this)
        return false;
    compiler->emitMemCpy(getSize());
    return true;
}

int64_t CStructureTyp::dataSize() const
{
    int64_t size = 0;
    // Methods add nothing, since the base class's getSize gives 0 for them.
    for (const auto& m : m_members)
        size += m->getSize();
    return size > maxStructuredSize() ? 0 : size;
}

int32_t CStructureTyp::parseFieldEntry(int32_t visibility, CBaseTyp* owner)
{
    CBezeichnerListe names(this, m_world);
    if (int32_t error = names.parse())
        return error;
    if (int32_t error = expectChar(u':'))
        return error;
    CBaseTyp* type = nullptr;
    // Records pass a null owner, so only a class can name itself in its own fields.
    CObjectTyp* ownClass = owner && owner->getKind() == typekind::Object ? static_cast<CObjectTyp*>(owner) : nullptr;
    if (int32_t error = readFieldType(this, type, ownClass))
        return error;
    // Summed here instead of through dataSize(), which answers 0 for an oversized structure and
    // would hide the very case tested below. Inherited fields are in the member list already and
    // count too.
    int64_t size = 0;
    for (const auto& m : m_members)
        size += m->getSize();
    for (int i = 0; i < names.getCount(); ++i) {
        // Every name takes its own space, so "a, b: T" adds the size of T twice, and the limit is
        // tested before each field is appended.
        size += type->getSize();
        if (size > maxStructuredSize()) {
            reportError(errcode::Type, translated(u"Der Typ ist zu groß für den Speicher"));
            return errcode::Type;
        }
        auto field = std::make_unique<CRecField>(names.at(i)->m_nameId, type);
        field->m_visibility = visibility;
        field->m_owner = owner;
        m_members.push_back(std::move(field));
    }
    return expectChar(u';');
}

int32_t CStructureTyp::describeFields(int32_t base, int32_t size)
{
    CTypeInfo* info = m_world ? m_world->getTypeInfo() : nullptr;
    if (!info)
        return -1;
    // Reached again through one of its own fields, the type returns the index it has so far, which
    // ends the recursion.
    if (m_describing)
        return m_typeIndex;
    std::vector<int32_t> indices;
    m_describing = true;
    // All field types are described in a first pass, before this type's own description is
    // created. The indices cover data fields only, so the second pass must skip the same members
    // to keep k in step.
    for (const auto& m : m_members)
        if (m->getMemberKind() == 1)
            indices.push_back(static_cast<CRecField*>(m.get())->m_type->getDebugType());
    m_describing = false;
    if (m_typeIndex != -1) // described while a field type was (a cycle)
        return m_typeIndex;
    CDebugRecord* description = new CDebugRecord(size);
    // The base is 0 for a record and 4 for a class, so the first two 4-byte fields of a class are
    // listed at 4 and 8.
    int32_t offset = base;
    size_t k = 0;
    for (const auto& m : m_members) {
        if (m->getMemberKind() != 1)
            continue;
        CRecField* f = static_cast<CRecField*>(m.get());
        description->addMember(nameOf(f->m_nameId), offset, indices[k++]);
        offset += f->getSize();
    }
    const int32_t index = info->addDebugType(description);
    // Set before addReferences, so that a field type referring back to this one gets a valid
    // index.
    m_typeIndex = index;
    SGCRecord record;
    record.count = 1;
    record.stride = size;
    // Starts at 0 and not at base, because the class's override of addReferences adds the four
    // bytes itself.
    addReferences(record, 0);
    info->getGCRecord(index) = record;
    return index;
}

// The offset says where the structure lies within the outer value, and base how far its first
// field lies from its own start. Data fields that hold no references still advance the position.
void CStructureTyp::addFieldReferences(SGCRecord& record, int32_t offset, int32_t base)
{
    int32_t at = base;
    for (const auto& m : m_members) {
        if (m->getMemberKind() != 1)
            continue;
        CRecField* f = static_cast<CRecField*>(m.get());
        f->m_type->addReferences(record, offset + at);
        at += f->getSize();
    }
}

CBaseItem* CRecordTyp::clone(CBaseItem* parent, CWorldItem* world)
{
    CRecordTyp* copy = new CRecordTyp(parent, world);
    for (const auto& m : m_members)
        copy->m_members.emplace_back(m->clone());
    copy->m_forward = m_forward;
    copy->m_aliased = this;
    return copy;
}

int32_t CRecordTyp::parse()
{
    m_sourcePos = getPosition();
    if (int32_t error = expectKeyword(kw::Record))
        return error;
    // "record;" is only a forward declaration: the type is flagged and its member list stays as it
    // was.
    if (charAt(getPosition()) == u';') {
        m_forward = 1;
        return 0;
    }
    m_members.clear();
    for (;;) {
        skipBlanks();
        if (isKeyword(kw::End))
            return expectKeyword(kw::End);
        // At the end of the text this call reports the missing "end" and stops the loop.
        if (findNextToken() == -1)
            return expectKeyword(kw::End);
        if (int32_t error = parseFieldEntry(CBaseField::Private, nullptr))
            return error;
    }
}

int32_t CRecordTyp::getDebugType()
{
    if (m_typeIndex != -1)
        return m_typeIndex;
    return describeFields(0, getSize());
}

CRecField* CRecordTyp::findField(int32_t nameId, int32_t* offset) const
{
    int32_t at = 0;
    for (const auto& m : m_members) {
        if (m->getMemberKind() != 1)
            continue;
        CRecField* f = static_cast<CRecField*>(m.get());
        if (f->m_nameId == nameId) {
            // The offset pointer may be null, and it is left untouched when no field matches.
            if (offset)
                *offset = at;
            return f;
        }
        at += f->getSize();
    }
    return nullptr;
}

CRecField* CRecordTyp::addField(int32_t nameId, CBaseTyp* type)
{
    // Appending puts the field behind the existing ones, so their offsets do not move. The record
    // owns it, and the returned pointer survives later growth of the list.
    m_members.push_back(std::make_unique<CRecField>(nameId, type));
    return static_cast<CRecField*>(m_members.back().get());
}

// --- classes

CObjectTyp::CObjectTyp(CBaseItem* parent, CWorldItem* world)
    : CStructureTyp(parent, world), m_ownedReference(std::make_unique<CPointer>(parent, world, this))
{
    // Kept apart from the owning pointer, because releaseReferenceType empties that one while the
    // class still needs its reference type.
    m_reference = m_ownedReference.get();
}

CObjectTyp::~CObjectTyp() = default;

// The copied members do not own their routines, so the original must outlive the alias. The
// constructor gives the alias a reference type of its own, and the class table is not carried
// over.
CBaseItem* CObjectTyp::clone(CBaseItem* parent, CWorldItem* world)
{
    CObjectTyp* copy = new CObjectTyp(parent, world);
    copy->m_parentClass = m_parentClass;
    for (const auto& m : m_members)
        copy->m_members.emplace_back(m->clone());
    copy->m_virtualCount = m_virtualCount;
    // The alias dispatches like the original: its table names the same
    // methods.
    copy->m_virtualMethods = m_virtualMethods;
    copy->m_aliased = this;
    return copy;
}

// The name from the source goes to the reference type, and the structure itself gets a composed
// one. A variable declared with the class name is therefore a reference, not the object's data.
void CObjectTyp::setNameId(int32_t id)
{
    if (m_reference)
        m_reference->setNameId(id);
    m_declaredNameId = id;
    m_nameId = CNameTable::getInstance()->internComposed(id, CQelString(u"_PointerClass_"));
}

bool CObjectTyp::hasNameId(int32_t id) { return m_reference ? m_reference->hasNameId(id) : id == m_nameId; }

bool CObjectTyp::isAssignableTo(CBaseTyp* target)
{
    // Walks up the parent chain, so a derived class fits each of its ancestors but an ancestor
    // does not fit a derived class.
    for (CObjectTyp* c = this; c; c = c->m_parentClass)
        if (c == target)
            return true;
    return false;
}

int32_t CObjectTyp::parse()
{
    m_sourcePos = getPosition();
    if (int32_t error = expectKeyword(kw::Class))
        return error;
    if (charAt(getPosition()) == u';') {
        m_forward = 1;
        return 0;
    }
    m_members.clear();
    if (charAt(getPosition()) == u'(') {
        if (int32_t error = expectChar(u'('))
            return error;
        int32_t id = 0;
        if (!isIdentifierNext() || !readIdentifier(id)) {
            reportError(errcode::Type, translated(u"Klassentyp erwartet"));
            return errcode::Type;
        }
        if (int32_t error = expectChar(u')'))
            return error;
        CBaseItem* found = lookup(id);
        // The name normally stands for the reference type, so getClassType is needed to get from
        // there to the class. A type that is no class yields null and is rejected below, as is the
        // class itself.
        CBaseTyp* parentClass = found && found->getNodeKind() == nodekind::Typ
                                    ? static_cast<CBaseTyp*>(found)->getClassType()
                                    : nullptr;
        if (!parentClass || parentClass == this) {
            reportError(errcode::Type, translated(u"Klassentyp erwartet"));
            return errcode::Type;
        }
        m_parentClass = static_cast<CObjectTyp*>(parentClass);
        // The inherited members come first, so each inherited field has the same offset in both
        // classes and code compiled for the parent works on derived objects. With two 4-byte
        // fields in the parent at 4 and 8, the first new field lies at 12.
        for (const auto& m : m_parentClass->m_members)
            m_members.emplace_back(m->clone());
        // Inherited slots keep their numbers, so an override replaces the entry in the same slot
        // and a virtual call through the parent type finds it.
        m_virtualCount = m_parentClass->m_virtualCount;
        m_virtualMethods = m_parentClass->m_virtualMethods;
    }
    int32_t visibility = CBaseField::Published;
    for (;;) {
        skipBlanks();
        if (findNextToken() == -1 || isKeyword(kw::End))
            return expectKeyword(kw::End);
        if (isKeyword(kw::Private) || isKeyword(kw::Protected) || isKeyword(kw::Public) ||
            isKeyword(kw::Published)) {
            int32_t index = 0;
            // The order of the keywords must match the enum in CBaseField, because the resulting
            // index is stored directly as the visibility.
            expectOneOf(index, kw::Private, kw::Protected, kw::Public, kw::Published);
            visibility = index;
            continue;
        }
        if (isKeyword(kw::Function) || isKeyword(kw::Procedure) || isKeyword(kw::Constructor) ||
            isKeyword(kw::Destructor) || isKeyword(kw::Class)) {
            bool classMethod = false;
            if (isKeyword(kw::Class)) {
                if (int32_t error = expectKeyword(kw::Class))
                    return error;
                classMethod = true;
            }
            CFunktion* routine = new CFunktion(this, m_world);
            // The member takes ownership at once, so an error return from the heading's parse
            // frees the routine as well.
            auto member = std::make_unique<CFuncField>(routine, true);
            member->m_visibility = visibility;
            member->m_owner = this;
            // These three are set before parse, so that the heading is read as a declaration
            // belonging to this class.
            routine->m_class = this;
            routine->m_classMethod = classMethod;
            routine->m_declarationOnly = true;
            // The member joins the class after its heading, so that the
            // override checks see only the inherited methods of the name.
            if (int32_t error = routine->parse())
                return error;
            m_members.push_back(std::move(member));
            continue;
        }
        if (int32_t error = parseFieldEntry(visibility, this))
            return error;
    }
}

int32_t CObjectTyp::getDebugType()
{
    if (m_typeIndex != -1)
        return m_typeIndex;
    return describeFields(4, getSize());
}

CBaseField* CObjectTyp::findMember(int32_t nameId, int32_t occurrence, int32_t* offset) const
{
    // Starts at the end of the object and subtracts field sizes while walking back, since the
    // newest members are searched first and a derived class's member hides an inherited one. With
    // two 4-byte fields the size is 12, and the fields are met at 8 and then 4.
    int32_t at = getSize();
    int32_t seen = 0;
    for (auto it = m_members.rbegin(); it != m_members.rend(); ++it) {
        CBaseField* m = it->get();
        if (m->getMemberKind() == 1) {
            at -= m->getSize();
            // Fields and methods of the same name share one count, so occurrence 2 may be a field
            // hidden by a method. The lowest valid occurrence is 1.
            if (static_cast<CRecField*>(m)->m_nameId == nameId && ++seen == occurrence) {
                if (offset)
                    *offset = at;
                return m;
            }
        } else if (m->getMemberKind() == 2) {
            CFunktion* method = static_cast<CFuncField*>(m)->m_method;
            if (method && method->m_nameId == nameId && ++seen == occurrence) {
                if (offset)
                    *offset = 0;
                return m;
            }
        }
    }
    return nullptr;
}

CFunktion* CObjectTyp::findMethod(int32_t nameId, int32_t occurrence) const
{
    CBaseField* member = findMember(nameId, occurrence, nullptr);
    // If the requested occurrence is a data field the answer is null; the search does not go on to
    // an older method.
    return member && member->getMemberKind() == 2 ? static_cast<CFuncField*>(member)->m_method : nullptr;
}

void CObjectTyp::setVirtualMethod(int32_t slot, CFunktion* method)
{
    if (slot < 0)
        return;
    // Slots skipped while growing are null, and getClassTable leaves their entries at zero.
    // m_virtualCount is not changed here, although it decides how many slots the table gets.
    if (static_cast<int32_t>(m_virtualMethods.size()) <= slot)
        m_virtualMethods.resize(static_cast<size_t>(slot) + 1, nullptr);
    m_virtualMethods[static_cast<size_t>(slot)] = method;
}

int32_t CObjectTyp::compile(BaseCompiler* compiler, int32_t flags)
{
    for (const auto& m : m_members) {
        if (m->getMemberKind() != 2)
            continue;
        CFuncField* field = static_cast<CFuncField*>(m.get());
        // Inherited methods are compiled by the class that owns them, so no routine is compiled
        // once per derived class.
        if (field->m_owns && field->m_method)
            field->m_method->compile(compiler, flags);
    }
    return 0;
}

int32_t CObjectTyp::getClassTable(BaseCompiler* compiler)
{
    if (m_classTable != -1)
        return m_classTable;
    if (!compiler)
        return -1;
    // The parent's table has to be placed first, because its address is the first word of this
    // one. A class without a parent stores 0, which ends the chain.
    const int32_t parentTable = m_parentClass ? m_parentClass->getClassTable(compiler) : 0;
    // One word for the parent, then one per virtual slot: slot k lies at 4 + 4 * k, so two slots
    // take 12 bytes and slot 1 is at offset 8. The size is fixed here, and slots added later do
    // not enlarge a table already placed.
    std::vector<uint8_t> bytes(static_cast<size_t>(4 + 4 * m_virtualCount), 0);
    qel_le::put<int32_t>(bytes.data(), parentTable);
    std::vector<CFunktion*> pending;
    for (int32_t k = 0; k < m_virtualCount && k < static_cast<int32_t>(m_virtualMethods.size()); ++k) {
        CFunktion* method = m_virtualMethods[static_cast<size_t>(k)];
        if (!method)
            continue;
        // The entry address is known only after compilation, so uncompiled methods leave a zero
        // for now and are remembered.
        if (method->isCompiled())
            qel_le::put<int32_t>(bytes.data() + 4 + 4 * k, method->getEntry());
        else
            pending.push_back(method);
    }
    // The address must be stored before the pending methods are registered, since they need it to
    // write their entries.
    m_classTable = compiler->allocData(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Methods compiled later write their entry into the table themselves.
    for (CFunktion* method : pending)
        method->addPendingClassTable(this);
    return m_classTable;
}

// Appends behind all existing members, so known offsets stay valid; a field of the same name found
// earlier is hidden from findMember's first occurrence.
CRecField* CObjectTyp::addField(int32_t nameId, CBaseTyp* type, int32_t visibility)
{
    auto field = std::make_unique<CRecField>(nameId, type);
    field->m_visibility = visibility;
    field->m_owner = this;
    m_members.push_back(std::move(field));
    return static_cast<CRecField*>(m_members.back().get());
}
