/*
 * Reads and writes class and member descriptions as nodes, and keeps the names of class
 * descriptions known to the general store. Each xread and xwrite calls its base first and then
 * handles its own fields; the two sides share their keys, so a changed key or a new field must go
 * into both. Member lists pass through the two list helpers, while allowed child types are read as
 * references. Setting a name and destroying a description update the store, but reading fills the
 * name without registering it.
 */
#include "store/Descriptions.h"

#include "io/ObjectArchive.h"
#include "io/TypedArchive.h"
#include "store/GeneralStore.h"
#include "store/ListAdapters.h"

namespace QelGame {

namespace {
template <class T>
void writeList(CReferenceList<T>& list, CXNode* node, CWriteReadInterface* info, const char16_t* key)
{
    xwriteReferenceList(new CListReferenceAdapter<T>(&list), node, info, CQelString(key));
}
// Member lists are trees: no empty, foreign or shared entries.
template <class T>
void readList(CReferenceList<T>& list, CXNode* node, CWriteReadInterface* info, const char16_t* key)
{
    xreadReferenceList(new CTreeListAdapter<T>(&list), node, info, CQelString(key));
}
} // namespace

// Each class is registered under a code of its own. The values are not continuous: two classes
// further down lie outside the run from 16400 to 16409, so check the whole list before adding one.
QEL_REGISTER_CLASS(EntityModulNameDesc, SCode(16400));
QEL_REGISTER_CLASS(EntityModulPropertyDesc, SCode(16401));
QEL_REGISTER_CLASS(EntityModulNormalPropertyDesc, SCode(16402));
QEL_REGISTER_CLASS(EntityModulPointerPropertyDesc, SCode(16403));
QEL_REGISTER_CLASS(EntityModulListPropertyDesc, SCode(16404));
QEL_REGISTER_CLASS(EntityModulEventParameterDesc, SCode(16405));
QEL_REGISTER_CLASS(EntityModulEventDesc, SCode(16406));
QEL_REGISTER_CLASS(EntityModulMethodDesc, SCode(16407));
QEL_REGISTER_CLASS(EntityClassDesc, SCode(16408));
QEL_REGISTER_CLASS(EntityModulDesc, SCode(16409));
QEL_REGISTER_CLASS(EntityModulEnumValueDesc, SCode(16478));
QEL_REGISTER_CLASS(EntityModulListPropertyDescType, SCode(16504));

void EntityModulEnumValueDesc::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xread(node, info);
    xreadString(m_name, node, info, u"Name", CQelString());
    // The last argument is the fallback, so an entry without a stored value reads as 0.
    xreadInt(m_value, node, info, u"Value", 0);
}

void EntityModulEnumValueDesc::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xwrite(node, info);
    xwriteString(m_name, node, info, u"Name");
    xwriteInt(m_value, node, info, u"Value");
}

void EntityModulListPropertyDescType::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xread(node, info);
    // Holds the name of an element class, as addListProperty fills it from the found description,
    // and not a type code.
    xreadString(m_type, node, info, u"Type", CQelString());
}

void EntityModulListPropertyDescType::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xwrite(node, info);
    xwriteString(m_type, node, info, u"Type");
}

void EntityModulNameDesc::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xread(node, info);
    xreadString(m_name, node, info, u"Name", CQelString());
}

void EntityModulNameDesc::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xwrite(node, info);
    xwriteString(m_name, node, info, u"Name");
}

void EntityModulPropertyDesc::xread(CXNode* node, CWriteReadInterface* info)
{
    EntityModulNameDesc::xread(node, info);
    // The default is kept as text whatever the value type is, so this class needs no knowledge of
    // the member's type.
    xreadString(m_default, node, info, u"Default", CQelString());
}

void EntityModulPropertyDesc::xwrite(CXNode* node, CWriteReadInterface* info)
{
    EntityModulNameDesc::xwrite(node, info);
    xwriteString(m_default, node, info, u"Default");
}

void EntityModulNormalPropertyDesc::xread(CXNode* node, CWriteReadInterface* info)
{
    EntityModulPropertyDesc::xread(node, info);
    xreadString(m_min, node, info, u"Min", CQelString());
    xreadString(m_max, node, info, u"Max", CQelString());
    // A node without these two entries reads as a plain int property.
    xreadInt(m_type, node, info, u"Type", ptInt);
    xreadInt(m_mode, node, info, u"Mode", pmProperty);
    readList(m_enum, node, info, u"Enum");
}

void EntityModulNormalPropertyDesc::xwrite(CXNode* node, CWriteReadInterface* info)
{
    EntityModulPropertyDesc::xwrite(node, info);
    xwriteString(m_min, node, info, u"Min");
    xwriteString(m_max, node, info, u"Max");
    xwriteInt(m_type, node, info, u"Type");
    xwriteInt(m_mode, node, info, u"Mode");
    writeList(m_enum, node, info, u"Enum");
}

void EntityModulPointerPropertyDesc::xread(CXNode* node, CWriteReadInterface* info)
{
    // Goes straight to the name class, so a pointer member has no "Default" entry. Its "Type" is a
    // class name, while a normal property stores a number under the same key.
    EntityModulNameDesc::xread(node, info);
    xreadString(m_type, node, info, u"Type", CQelString());
}

void EntityModulPointerPropertyDesc::xwrite(CXNode* node, CWriteReadInterface* info)
{
    EntityModulNameDesc::xwrite(node, info);
    xwriteString(m_type, node, info, u"Type");
}

void EntityModulListPropertyDesc::xread(CXNode* node, CWriteReadInterface* info)
{
    EntityModulPropertyDesc::xread(node, info);
    // Under "Type" this class stores a list of type objects and not a single value, so one list
    // member can allow several element classes.
    readList(m_types, node, info, u"Type");
}

void EntityModulListPropertyDesc::xwrite(CXNode* node, CWriteReadInterface* info)
{
    EntityModulPropertyDesc::xwrite(node, info);
    writeList(m_types, node, info, u"Type");
}

// "Name" is written twice, the inherited name first: the node keeps the
// parameter's own name, and reading gives it to both fields.
void EntityModulEventParameterDesc::xread(CXNode* node, CWriteReadInterface* info)
{
    EntityModulPropertyDesc::xread(node, info);
    xreadString(m_parameterName, node, info, u"Name", CQelString());
    xreadInt(m_parameterType, node, info, u"Type", ptInt);
}

void EntityModulEventParameterDesc::xwrite(CXNode* node, CWriteReadInterface* info)
{
    // The base has to write first, so that the parameter's own name is the one that stays. With an
    // inherited name "a" and an own name "b" the node keeps "b", and both fields read back as "b".
    EntityModulPropertyDesc::xwrite(node, info);
    xwriteString(m_parameterName, node, info, u"Name");
    xwriteInt(m_parameterType, node, info, u"Type");
}

void EntityModulEventDesc::xread(CXNode* node, CWriteReadInterface* info)
{
    EntityModulNameDesc::xread(node, info);
    // Parameters are kept in a tree list, so a parameter object must belong to one event only and
    // cannot be shared with another.
    readList(m_parameters, node, info, u"Parameter");
}

void EntityModulEventDesc::xwrite(CXNode* node, CWriteReadInterface* info)
{
    EntityModulNameDesc::xwrite(node, info);
    writeList(m_parameters, node, info, u"Parameter");
}

void EntityModulMethodDesc::xread(CXNode* node, CWriteReadInterface* info)
{
    EntityModulNameDesc::xread(node, info);
    // Uses the same key and parameter class as events, so both store their parameters in the same
    // form.
    readList(m_parameters, node, info, u"Parameter");
}

void EntityModulMethodDesc::xwrite(CXNode* node, CWriteReadInterface* info)
{
    EntityModulNameDesc::xwrite(node, info);
    writeList(m_parameters, node, info, u"Parameter");
}

EntityClassDesc::~EntityClassDesc()
{
    // Takes the name out of the store before the object goes, since the store would otherwise keep
    // an entry for a destroyed description. The name member is still alive while this body runs.
    unregisterName();
}

void EntityClassDesc::registerName()
{
    // Unnamed descriptions are not entered, so several of them can exist without meeting under the
    // empty name.
    if (!m_name.isEmpty())
        EntityGeneralStore::getInstance()->addName(this, m_name);
}

void EntityClassDesc::unregisterName()
{
    // Mirrors the test in registerName. The description is passed along with the name, so the
    // store is told which holder of that name is leaving.
    if (!m_name.isEmpty())
        EntityGeneralStore::getInstance()->removeName(m_name, this);
}

void EntityClassDesc::setName(const CQelString& name)
{
    // Must run while m_name still holds the old name. Renaming "A" to "B" removes "A", stores "B"
    // and then adds "B"; assigning first would try to remove "B" and leave "A" behind. An empty
    // new name leaves the description unregistered.
    unregisterName();
    m_name = name;
    registerName();
}

EntityModulNameDesc* EntityClassDesc::findProperty(const CQelString& name)
{
    // A linear search in list order: with two members of the same name the first one added is
    // found. Null entries are passed over.
    for (EntityModulNameDesc* member : m_properties)
        if (member && member->getName() == name)
            return member;
    return nullptr;
}

void EntityClassDesc::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xread(node, info);
    // Written straight into the field and not through setName, so reading does not touch the
    // store; registerName is the step that makes the loaded name known.
    xreadString(m_name, node, info, u"Name", CQelString());
    xreadString(m_parent, node, info, u"Parent", CQelString());
    xreadCode(m_classTypeCode, node, info, u"ClassTypeCode", SCode());
    readList(m_properties, node, info, u"Property");
    xreadInt(m_childMode, node, info, u"ChildMode", 0);
}

void EntityClassDesc::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xwrite(node, info);
    xwriteString(m_name, node, info, u"Name");
    xwriteString(m_parent, node, info, u"Parent");
    xwriteCode(m_classTypeCode, node, info, u"ClassTypeCode");
    writeList(m_properties, node, info, u"Property");
    xwriteInt(m_childMode, node, info, u"ChildMode");
}

// Allowed child types may name descriptions stored elsewhere in the same
// archive: references are kept (resolved after the read).
void EntityModulDesc::xread(CXNode* node, CWriteReadInterface* info)
{
    EntityClassDesc::xread(node, info);
    // The tree adapter of readList would not do here, because it takes no shared entries and an
    // allowed type is a description that others also refer to, as when addAllowedChildType takes
    // it from the store.
    xreadReferenceList(new CListReferenceAdapter<EntityModulDesc>(&m_allowChildTypes), node, info,
                       CQelString(u"AllowChildTypes"));
    xreadString(m_category, node, info, u"Category", CQelString());
}

void EntityModulDesc::xwrite(CXNode* node, CWriteReadInterface* info)
{
    EntityClassDesc::xwrite(node, info);
    // Writing needs no special case, since writeList already uses the plain reference adapter that
    // the read above uses.
    writeList(m_allowChildTypes, node, info, u"AllowChildTypes");
    xwriteString(m_category, node, info, u"Category");
}

} // namespace QelGame
