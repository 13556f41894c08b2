/*
 * Reads, writes and unlinks the stored members of module instances: plain values and inputs,
 * values reached by a code, lists of child instances, and events with their entries. An xread or
 * xwrite runs its base class first and then handles its own fields, under the same names in both
 * directions. Links are cut in two steps: releaseLinks drops the links a value holds and collects
 * the code it is reached by, and removeLinksTo takes such a set of codes and clears the links that
 * point at them. Values with an id of their own are also entered in the general store, and that
 * entry has to follow every change of the id.
 */
#include "store/PropertyValues.h"

#include "io/ObjectArchive.h"
#include "io/TypedArchive.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "store/ListAdapters.h"
#include "store/WatchedArchive.h"

namespace QelGame {

QEL_REGISTER_CLASS(EntityModulProperty, SCode(16410));
QEL_REGISTER_CLASS(EntityModulNormalProperty, SCode(16411));
QEL_REGISTER_CLASS(EntityModulIDProperty, SCode(16412));
QEL_REGISTER_CLASS(EntityModulIDSourceProperty, SCode(16413));
QEL_REGISTER_CLASS(EntityModulEventParameter, SCode(16414));
QEL_REGISTER_CLASS(EntityModulEventEntry, SCode(16415));
QEL_REGISTER_CLASS(EntityModulEvent, SCode(16416));
QEL_REGISTER_CLASS(EntityModulMethod, SCode(16417));
QEL_REGISTER_CLASS(EntityModulListProperty, SCode(16418));


// ------------------------------------------------------------ EntityModulProperty

// The holding instance is written as a reference (it is met first); on
// reading, the holder sets it (adoptParent), so a value's parent is always
// the instance that holds it.
void EntityModulProperty::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xread(node, info);
    readWatchedString(m_name, node, info, u"Name");
}

void EntityModulProperty::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xwrite(node, info);
    xwriteString(m_name.get(), node, info, u"Name");
    xwriteReferenceFrom(m_parent.get(), node->getNodeOrCreate(CQelString(u"Parent")), info);
}

void EntityModulProperty::leaveParent(EntityClassInstance* gone)
{
    if (m_parent.get() == gone)
        m_parent.assignDirect(nullptr);
}

// By default a value holds no links and reports no code, so both steps do nothing; the classes
// that have either override them.
void EntityModulProperty::releaseLinks(CodeSet& /*ids*/) {}

void EntityModulProperty::removeLinksTo(const CodeSet& /*ids*/) {}

EntityModulNameDesc* EntityModulProperty::getDescription()
{
    // The description is found by name through the holder's class, so a value that has no parent
    // yet has none, and callers have to expect null.
    EntityClassInstance* parent = m_parent.get();
    EntityClassDesc* description = parent ? parent->getClassDescription() : nullptr;
    return description ? description->findProperty(m_name.get()) : nullptr;
}

// ------------------------------------------------------ EntityModulNormalProperty

void EntityModulNormalProperty::xread(CXNode* node, CWriteReadInterface* info)
{
    EntityModulProperty::xread(node, info);
    readWatchedString(m_value, node, info, u"Value");
    readWatchedInt(m_ivalueType, node, info, u"IValueType", ivNone);
    readWatchedInt(m_type, node, info, u"Type", ptInt);
    readWatchedInt(m_mode, node, info, u"Mode", pmProperty);
    readWatchedCode(m_ivalueSource, node, info, u"IValueSource", SCode());
}

void EntityModulNormalProperty::xwrite(CXNode* node, CWriteReadInterface* info)
{
    EntityModulProperty::xwrite(node, info);
    xwriteString(m_value.get(), node, info, u"Value");
    xwriteInt(m_ivalueType.get(), node, info, u"IValueType");
    xwriteInt(m_type.get(), node, info, u"Type");
    xwriteInt(m_mode.get(), node, info, u"Mode");
    xwriteCode(m_ivalueSource.get(), node, info, u"IValueSource");
}

void EntityModulNormalProperty::releaseLinks(CodeSet& /*ids*/)
{
    // Only the link is dropped; m_value stays. Nothing goes into ids, because the code in
    // m_ivalueSource belongs to the source being read and not to this input.
    if (!isLinkedInput())
        return;
    m_ivalueSource = SCode();
    m_ivalueType = ivNone;
}

bool EntityModulNormalProperty::hasLink()
{
    return isLinkedInput();
}

void EntityModulNormalProperty::removeLinksTo(const CodeSet& ids)
{
    // An input linked to a code outside ids is left as it is: with ids holding A, an input reading
    // A goes back to ivNone, and one reading B keeps its link.
    if (!isLinkedInput() || ids.count(m_ivalueSource.get()) == 0)
        return;
    m_ivalueType = ivNone;
    m_ivalueSource = SCode();
}

// ---------------------------------------------------------- EntityModulIDProperty

EntityModulIDProperty::~EntityModulIDProperty()
{
    // The general store was given a plain pointer to this object, so the entry has to go before
    // the object does.
    unregisterID();
}

void EntityModulIDProperty::registerID()
{
    // A null id is not entered, so values without an id do not meet under one shared code.
    // unregisterID makes the same test, which keeps the two calls paired.
    if (!m_id.get().isNull())
        EntityGeneralStore::getInstance()->addSourceProperty(this, m_id.get());
}

void EntityModulIDProperty::unregisterID()
{
    if (!m_id.get().isNull())
        EntityGeneralStore::getInstance()->removeSourceProperty(m_id.get(), this);
}

void EntityModulIDProperty::setID(const SCode& id)
{
    // The old entry is looked up by the old id, so it is removed before m_id changes. Going from A
    // to B, the entry under A goes and one under B is added; after the assignment, unregisterID
    // would look under B and leave A behind.
    unregisterID();
    m_id = id;
    registerID();
}

void EntityModulIDProperty::xread(CXNode* node, CWriteReadInterface* info)
{
    EntityModulProperty::xread(node, info);
    // Read into a local first, since unregisterID still needs the id held until now.
    SCode id;
    xreadCode(id, node, info, CQelString(u"ID"), SCode());
    unregisterID();
    m_id.assignDirect(id);
    registerID();
}

void EntityModulIDProperty::xwrite(CXNode* node, CWriteReadInterface* info)
{
    EntityModulProperty::xwrite(node, info);
    xwriteCode(m_id.get(), node, info, u"ID");
}

void EntityModulIDProperty::releaseLinks(CodeSet& ids)
{
    // The value keeps its id and its registration; it only reports the code, so that removeLinksTo
    // can clear the inputs and event entries that point at it.
    ids.insert(m_id.get());
}

// ---------------------------------------------------- EntityModulIDSourceProperty

void EntityModulIDSourceProperty::xread(CXNode* node, CWriteReadInterface* info)
{
    EntityModulProperty::xread(node, info);
    readWatchedCode(m_id, node, info, u"ID", SCode());
}

void EntityModulIDSourceProperty::xwrite(CXNode* node, CWriteReadInterface* info)
{
    EntityModulProperty::xwrite(node, info);
    xwriteCode(m_id.get(), node, info, u"ID");
}

void EntityModulIDSourceProperty::releaseLinks(CodeSet& /*ids*/)
{
    m_id = SCode();
}

// -------------------------------------------------------- EntityModulListProperty

void EntityModulListProperty::xread(CXNode* node, CWriteReadInterface* info)
{
    EntityModulProperty::xread(node, info);
    xreadReferenceList(new CTreeListAdapter<EntityClassInstance>(&m_child), node, info, CQelString(u"Child"));
    readWatchedBool(m_showChildren, node, info, u"ShowChildren", true);
}

void EntityModulListProperty::xwrite(CXNode* node, CWriteReadInterface* info)
{
    EntityModulProperty::xwrite(node, info);
    xwriteReferenceList(new CListReferenceAdapter<EntityClassInstance>(&m_child), node, info, CQelString(u"Child"));
    xwriteBool(m_showChildren.get(), node, info, u"ShowChildren");
}

void EntityModulListProperty::adoptParent(EntityClassInstance* parent)
{
    // The elements get the instance that holds the list as their parent, not the list property;
    // addElement does the same for a new one.
    EntityModulProperty::adoptParent(parent);
    for (EntityClassInstance* child : m_child)
        child->adoptParent(parent);
}

void EntityModulListProperty::leaveParent(EntityClassInstance* gone)
{
    EntityModulProperty::leaveParent(gone);
    for (EntityClassInstance* child : m_child)
        if (child)
            child->leaveParent(gone);
}

void EntityModulListProperty::getAllowedTypes(std::vector<EntityClassDesc*>& types)
{
    auto* description = dynamic_cast<EntityModulListPropertyDesc*>(getDescription());
    if (!description)
        return;
    EntityGeneralStore* store = EntityGeneralStore::getInstance();
    // Types are appended in the description's order, so in a vector that came in empty a position
    // is the typeIndex that addElement takes.
    for (EntityModulListPropertyDescType* type : description->getTypes())
        types.push_back(store->findDescription(type->getType()));
}

EntityClassInstance* EntityModulListProperty::addElement(int typeIndex)
{
    auto* description = dynamic_cast<EntityModulListPropertyDesc*>(getDescription());
    // With 2 types described, 0 and 1 pass; another index, or a member not described as a list,
    // gives null and leaves the list alone.
    if (!description || typeIndex < 0 || typeIndex >= description->getTypes().getCount())
        return nullptr;
    const CQelString& typeName = description->getTypes().get(typeIndex)->getType();
    EntityClassDesc* type = EntityGeneralStore::getInstance()->findDescription(typeName);
    qel_refptr<EntityClassInstance> element(EntityClassInstance::createInstanceForDescription(type));
    // The parent is set before the element enters the list. The pointer returned is borrowed: once
    // the local reference ends, the list is what holds the element.
    element->setParent(getParent());
    m_child.pushBackWatched(element.get());
    return element.get();
}

void EntityModulListProperty::pushBackChild(EntityClassInstance* child)
{
    m_child.pushBackWatched(child);
}

void EntityModulListProperty::insertChild(int index, EntityClassInstance* child)
{
    m_child.insertAtWatched(index, child);
}

void EntityModulListProperty::deleteChild(int index)
{
    m_child.deleteItemWatched(index);
}

void EntityModulListProperty::clearChildren()
{
    m_child.clearWatched();
}

void EntityModulListProperty::removeChild(EntityClassInstance* child)
{
    removeWatchedElement(m_child, child);
}

// ------------------------------------------------------ EntityModulEventParameter

void EntityModulEventParameter::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xread(node, info);
    readWatchedInt(m_parameter, node, info, u"Parameter", 0);
    readWatchedInt(m_type, node, info, u"Type", epValue);
    readWatchedCode(m_id, node, info, u"ID", SCode());
    readWatchedString(m_value, node, info, u"Value");
}

void EntityModulEventParameter::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xwrite(node, info);
    // All four fields are written whatever the type is, though the linker uses only the one the
    // type selects.
    xwriteInt(m_parameter.get(), node, info, u"Parameter");
    xwriteInt(m_type.get(), node, info, u"Type");
    xwriteCode(m_id.get(), node, info, u"ID");
    xwriteString(m_value.get(), node, info, u"Value");
}

// ---------------------------------------------------------- EntityModulEventEntry

void EntityModulEventEntry::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xread(node, info);
    readWatchedDouble(m_delay, node, info, u"Delay");
    readWatchedDouble(m_reloadTime, node, info, u"ReloadTime");
    readWatchedCode(m_id, node, info, u"ID", SCode());
    // The order of the records carries meaning: the linker binds record k to the method's
    // parameter k.
    xreadReferenceList(new CTreeListAdapter<EntityModulEventParameter>(&m_parameters), node, info,
                       CQelString(u"Parameters"));
}

void EntityModulEventEntry::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xwrite(node, info);
    xwriteDouble(m_delay.get(), node, info, u"Delay");
    xwriteDouble(m_reloadTime.get(), node, info, u"ReloadTime");
    xwriteCode(m_id.get(), node, info, u"ID");
    xwriteReferenceList(new CListReferenceAdapter<EntityModulEventParameter>(&m_parameters), node, info,
                        CQelString(u"Parameters"));
}

void EntityModulEventEntry::removeParameter(EntityModulEventParameter* p)
{
    removeWatchedElement(m_parameters, p);
}

// --------------------------------------------------------------- EntityModulEvent

void EntityModulEvent::xread(CXNode* node, CWriteReadInterface* info)
{
    EntityModulProperty::xread(node, info);
    xreadReferenceList(new CTreeListAdapter<EntityModulEventEntry>(&m_entry), node, info, CQelString(u"Entry"));
}

void EntityModulEvent::xwrite(CXNode* node, CWriteReadInterface* info)
{
    EntityModulProperty::xwrite(node, info);
    xwriteReferenceList(new CListReferenceAdapter<EntityModulEventEntry>(&m_entry), node, info,
                        CQelString(u"Entry"));
}

void EntityModulEvent::releaseLinks(CodeSet& /*ids*/)
{
    // The entries are the event's links to methods, so releasing them means emptying the list; ids
    // gets nothing.
    m_entry.clearWatched();
}

void EntityModulEvent::removeLinksTo(const CodeSet& ids)
{
    // Runs from the end because a removal moves the later entries down. With matches at 1 and 2,
    // going upwards would delete 1, move the other match to 1 and step on to 2, missing it. Null
    // entries are passed over before getID is called.
    for (int i = m_entry.getCount() - 1; i >= 0; --i)
        if (m_entry.get(i) && ids.count(m_entry.get(i)->getID()) != 0)
            m_entry.deleteItemWatched(i);
}

void EntityModulEvent::removeEntry(EntityModulEventEntry* entry)
{
    removeWatchedElement(m_entry, entry);
}

} // namespace QelGame
