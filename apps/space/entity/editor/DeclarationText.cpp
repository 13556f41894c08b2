// Class descriptions as declaration text: a listing of what a class offers
// (fields, getter and setter stubs, list accessors, event triggers and
// method calls), read like a class body; it is not compiled anywhere.
#include "core/Log.h"
#include "store/Descriptions.h"
#include "text/NumberFormat.h"
#include "text/StringList.h"

namespace QelGame {

namespace {

// The value type's name in declaration text; empty outside the known types.
CQelString typeName(int type)
{
    // The position is the type number: 0 is "int", 3 is "boolean", 15 is "Entity". A name inserted
    // in the middle would shift all later types.
    static const char16_t* const names[] = {u"int",       u"float",     u"double",    u"boolean",  u"String",
                                            u"CVector2",  u"CVector3",  u"CVector4",  u"CIVector2", u"CIVector3",
                                            u"CIVector4", u"CIntBox",   u"CBox",      u"CRect",    u"CIntRect",
                                            u"Entity"};
    // The limit follows the table's size. With 16 names, type 16 gives an empty name, and the
    // callers still write their line without it.
    if (type < 0 || type >= static_cast<int>(sizeof(names) / sizeof(names[0])))
        return CQelString();
    return CQelString(names[type]);
}

// Lets literals take part in +, which cannot join two plain character pointers.
CQelString text(const char16_t* s) { return CQelString(s); }

// The call stub's parameter list: "type name" per parameter, ", " between.
CQelString parameterList(CReferenceList<EntityModulEventParameterDesc>& parameters)
{
    CQelString list;
    bool first = true;
    for (EntityModulEventParameterDesc* parameter : parameters) {
        if (!parameter)
            continue;
        // The flag falls only after a parameter was written, so a null at the front leaves no
        // leading comma. Two parameters give, for example, "int count, String name".
        if (!first)
            list = list + text(u", ");
        list = list + typeName(parameter->getParameterType()) + text(u" ") + parameter->getParameterName();
        first = false;
    }
    return list;
}

} // namespace

void EntityModulNormalPropertyDesc::writeDeclaration(CStrings& lines)
{
    const CQelString type = typeName(m_type);
    const CQelString& name = getName();
    // For a float named Speed, pmProperty writes "float Speed;", pmInput writes getSpeedValue and
    // setSpeedValue, and pmSource writes only setSpeedSource. Other modes add no line.
    switch (m_mode) {
    case pmProperty:
        lines.add(text(u"    ") + type + text(u" ") + name + text(u";"));
        break;
    case pmInput:
        lines.add(text(u"    ") + type + text(u" get") + name + text(u"Value(){};"));
        lines.add(text(u"    void set") + name + text(u"Value(") + type + text(u" value){};"));
        break;
    case pmSource:
        lines.add(text(u"    void set") + name + text(u"Source(") + type + text(u" value){};"));
        break;
    default:
        break;
    }
}

void EntityModulPointerPropertyDesc::writeDeclaration(CStrings& lines)
{
    // The type is written as it is stored here, without a lookup through typeName.
    lines.add(text(u"    ") + m_type + text(u" ") + getName() + text(u";"));
}

// The accessors are written with Object as the element type, whatever the list holds. A list named
// Items gives addItems, removeItems, clearItems, getItems and getItemsCount.
void EntityModulListPropertyDesc::writeDeclaration(CStrings& lines)
{
    const CQelString& name = getName();
    lines.add(text(u"    void add") + name + text(u"(Object obj);"));
    lines.add(text(u"    void remove") + name + text(u"(Object obj);"));
    lines.add(text(u"    void clear") + name + text(u"();"));
    lines.add(text(u"    Object get") + name + text(u"(int index);"));
    lines.add(text(u"    int get") + name + text(u"Count();"));
}

void EntityModulEventDesc::writeDeclaration(CStrings& lines)
{
    lines.add(text(u"    void trigger_") + getName() + text(u"();"));
}

void EntityModulMethodDesc::writeDeclaration(CStrings& lines)
{
    lines.add(text(u"   void callMethod_") + getName() + text(u"(") + parameterList(m_parameters) + text(u"));"));
}

void EntityClassDesc::writeDeclaration(CStrings& lines)
{
    lines.add(text(u"class ") + m_name + text(u" extends ") + m_parent + text(u"{"));
    // Members add their own lines in the order of m_properties, between the class head and the
    // closing brace; null entries are skipped.
    for (EntityModulNameDesc* member : m_properties)
        if (member)
            member->writeDeclaration(lines);
    lines.add(text(u"}"));
}

void EntityClassDesc::printDeclaration()
{
    // The list is held by count for this call only and is released once its lines are in the log.
    qel_refptr<CStringList> lines(new CStringList());
    writeDeclaration(*lines);
    for (int i = 0; i < lines->size(); ++i)
        qelLogLine(lines->getConst(i));
}

void EntityModulDesc::writeDeclaration(CStrings& lines)
{
    lines.add(text(u"// Category: ") + m_category);
    lines.add(text(u"// Code: ") + codeToString(getClassTypeCode()));
    // The class name in front is needed: a plain writeDeclaration would call this method again
    // without end.
    EntityClassDesc::writeDeclaration(lines);
}

} // namespace QelGame
