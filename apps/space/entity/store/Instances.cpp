/*
 * Builds, loads, saves and takes apart the stored tree of an entity class. The reference lists
 * lead down from the class to its modules, their children and their stored values; parent and
 * entity pointers lead back up without owning, so readers set them after the lists are in and
 * destructors clear them. An instance finds its description by name in EntityGeneralStore, whose
 * ID table in turn holds plain pointers to the instances and must follow every change of an ID.
 * Reading sets parents, caches the description and fills in missing values without undo records,
 * while edits go through the watched operations.
 */
#include "store/Instances.h"

#include "io/ObjectArchive.h"
#include "io/TypedArchive.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "store/ListAdapters.h"
#include "store/PropertyValues.h"
#include "store/WatchedArchive.h"

namespace QelGame {

// The codes here equal what GetTypeCode of the same class returns; change them together, or stored
// objects and the classes made for them no longer agree.
QEL_REGISTER_CLASS(EntityClassInstance, SCode(16419));
QEL_REGISTER_CLASS(EntityModulInstance, SCode(16420));
QEL_REGISTER_CLASS(GameEntityInstanceParent, SCode(16421));
QEL_REGISTER_CLASS(GameEntityInstance, SCode(16422));

namespace {

// Parent chains of instances made in memory could be edited into a loop;
// every walk up a chain stops after this many steps.
constexpr int kMaxAncestors = 4096;

// A stored ID; a node without one keeps the code the object has.
void readID(CWatchedValue<SCode>& field, CXNode* node, CWriteReadInterface* info)
{
    readWatchedCode(field, node, info, u"ID", field.get());
}

void writeReference(CQelOB* object, CXNode* node, CWriteReadInterface* info, const char16_t* key)
{
    xwriteReferenceFrom(object, node->getNodeOrCreate(CQelString(key)), info);
}

} // namespace

// ------------------------------------------------------------ EntityClassInstance

EntityClassInstance::EntityClassInstance() : m_id(createCode())
{
    // Entered at once under the fresh code, so the instance can be found by ID before anything is
    // read into it; xread later moves the entry to the stored ID.
    registerID();
    updateProperties();
}

// The delegated constructor has already created and entered the ID, so a null description still
// leaves a usable instance, one with no DescName and no stored values.
EntityClassInstance::EntityClassInstance(EntityClassDesc* description) : EntityClassInstance()
{
    if (!description)
        return;
    setDescription(description);
    setDescName(description->getName());
    addMissing(description, true);
}

EntityClassInstance::~EntityClassInstance()
{
    // The store keeps a plain pointer, so the entry has to go before the object does.
    unregisterID();
    for (EntityModulProperty* p : m_property)
        if (p)
            p->leaveParent(this);
    // Values taken out of the list can still be held by the name table, so both are walked. A
    // value found in both is visited twice, which is harmless because leaveParent clears the
    // pointer only while it still names this instance.
    for (auto& [name, p] : m_names)
        p->leaveParent(this);
}

EntityClassInstance* EntityClassInstance::createInstanceForDescription(EntityClassDesc* description)
{
    if (dynamic_cast<EntityModulDesc*>(description))
        return new EntityModulInstance(description);
    return new EntityClassInstance(description);
}

void EntityClassInstance::registerID()
{
    // Instances with a null ID stay out of the table, since they would otherwise all share one
    // key. unregisterID makes the same test, so the two calls mirror each other.
    if (!m_id.get().isNull())
        EntityGeneralStore::getInstance()->addClassInstance(this, m_id.get());
}

void EntityClassInstance::unregisterID()
{
    if (!m_id.get().isNull())
        EntityGeneralStore::getInstance()->removeClassInstance(m_id.get(), this);
}

void EntityClassInstance::setID(const SCode& id)
{
    // The entry is removed under the old ID, so this must come before the assignment; afterwards
    // the old key would be unknown and its entry would stay behind. Setting the same ID again
    // moves the instance behind others of that ID: with A and B under one key, A.setID with its
    // own ID leaves B, A, and a lookup then answers B.
    unregisterID();
    m_id = id;
    registerID();
}

EntityModulInstance* EntityClassInstance::getModulInstance()
{
    // The search starts at the parent because this version serves instances that are not modules;
    // EntityModulInstance overrides it to return itself. A chain without a module, or one longer
    // than the step limit, gives null.
    EntityClassInstance* at = m_parent.get();
    for (int step = 0; at && step < kMaxAncestors; ++step) {
        if (auto* modul = dynamic_cast<EntityModulInstance*>(at))
            return modul;
        at = at->getParent();
    }
    return nullptr;
}

GameEntityInstance* EntityClassInstance::getEntityInstance()
{
    EntityClassInstance* at = m_parent.get();
    for (int step = 0; at && step < kMaxAncestors; ++step) {
        // A module whose entity field is null does not end the search. After a read just the
        // top-level modules have the field set, so the walk from a nested instance normally passes
        // several modules before it finds one.
        if (auto* modul = dynamic_cast<EntityModulInstance*>(at); modul && modul->getEntityInstanceField())
            return modul->getEntityInstanceField();
        at = at->getParent();
    }
    return nullptr;
}

void EntityClassInstance::releaseLinks(CodeSet& ids)
{
    for (EntityModulProperty* p : m_property)
        if (p)
            p->releaseLinks(ids);
}

void EntityClassInstance::removeLinksTo(const CodeSet& ids)
{
    for (EntityModulProperty* p : m_property)
        if (p)
            p->removeLinksTo(ids);
}

// The cache counts only while its name equals DescName, so renaming the description or changing
// DescName leads to a new lookup. A failed lookup stores null in the cache. The flag chooses
// between a recorded assignment, for edits, and a direct one to the member, for reading.
EntityClassDesc* EntityClassInstance::lookUpDescription(bool recorded)
{
    if (m_descName.get().isEmpty())
        return nullptr;
    EntityClassDesc* cached = m_description.get();
    if (cached && cached->getName() == m_descName.get())
        return cached;
    EntityClassDesc* found = EntityGeneralStore::getInstance()->findDescription(m_descName.get());
    if (recorded)
        m_description = found;
    else
        *m_description.member() = found;
    return found;
}

void EntityClassInstance::setDescription(EntityClassDesc* description)
{
    // Fills the cache but leaves DescName alone. If the two names differ, the next
    // getClassDescription looks DescName up and replaces what was set here, which is why the
    // constructor sets both.
    m_description = description;
}

EntityClassDesc* EntityClassInstance::getClassDescription()
{
    return lookUpDescription(true);
}

EntityModulProperty* EntityClassInstance::findProperty(const CQelString& name) const
{
    auto it = m_names.find(name);
    return it == m_names.end() ? nullptr : it->second.get();
}

bool EntityClassInstance::isKindOf(const CQelString& className)
{
    // Asking can change the instance: getClassDescription may refresh the cached description, and
    // that assignment is recorded.
    return EntityGeneralStore::getInstance()->isKindOf(getClassDescription(), className);
}

void EntityClassInstance::updateProperties()
{
    if (m_descName.get().isEmpty())
        return;
    // The table must be filled before addMissing, which asks the table and not the list whether a
    // member has its value. emplace keeps an existing entry, so of two values with the same name
    // the first in the list answers findProperty.
    for (EntityModulProperty* p : m_property)
        if (p)
            m_names.emplace(p->getName(), p);
    addMissing(lookUpDescription(false), false);
}

void EntityClassInstance::addMissingProperties(EntityClassDesc* description)
{
    addMissing(description, true);
}

// Appends values in the order of the description's members. With members A, B, C and a stored B,
// the list becomes B, A, C. makeProperty enters each new value in the name table at once, so a
// second member of the same name finds it and adds nothing.
void EntityClassInstance::addMissing(EntityClassDesc* description, bool recorded)
{
    if (!description)
        return;
    CReferenceList<EntityModulNameDesc>& members = description->getProperties();
    for (int i = 0; i < members.getCount(); ++i) {
        EntityModulNameDesc* member = members.get(i);
        if (member && !findProperty(member->getName()))
            makeProperty(member, recorded);
    }
}

EntityModulProperty* EntityClassInstance::createProperty(EntityModulNameDesc* member)
{
    return makeProperty(member, true);
}

// Chooses the kind of stored value by the class of the member description, and for normal members
// also by mode: properties and inputs start with the declared default, sources get an ID. Any
// other mode or class yields null and leaves list and table untouched.
EntityModulProperty* EntityClassInstance::makeProperty(EntityModulNameDesc* member, bool recorded)
{
    qel_refptr<EntityModulProperty> made;
    if (auto* normal = dynamic_cast<EntityModulNormalPropertyDesc*>(member)) {
        const int mode = normal->getMode();
        if (mode == pmProperty || mode == pmInput) {
            auto* value = new EntityModulNormalProperty();
            made = value;
            value->setType(static_cast<TEntityModulPropertyType>(normal->getType()));
            value->setMode(static_cast<TEntityModulPropertyMode>(mode));
            value->setValue(normal->getDefault());
        } else if (mode == pmSource) {
            auto* value = new EntityModulIDProperty();
            made = value;
            // A source gets a new code per stored value, as methods do below, so two instances of
            // one description can be told apart by the IDs of their members.
            value->setID(createCode());
        }
    } else if (dynamic_cast<EntityModulPointerPropertyDesc*>(member)) {
        made = new EntityModulIDSourceProperty();
    } else if (dynamic_cast<EntityModulListPropertyDesc*>(member)) {
        made = new EntityModulListProperty();
    } else if (dynamic_cast<EntityModulEventDesc*>(member)) {
        made = new EntityModulEvent();
    } else if (dynamic_cast<EntityModulMethodDesc*>(member)) {
        auto* value = new EntityModulMethod();
        made = value;
        value->setID(createCode());
    }
    if (!made)
        return nullptr;
    // Parent and name are set before the list receives the value, so it is complete when its
    // insertion is recorded.
    made->setParent(this);
    made->setName(member->getName());
    if (recorded)
        m_property.pushBackWatched(made.get());
    else
        m_property.pushBack(made.get());
    // When the name is taken already, as createProperty permits, the new value is in the list but
    // findProperty goes on answering the earlier one.
    m_names.emplace(member->getName(), made.get());
    return made.get();
}

void EntityClassInstance::removeProperty(EntityModulProperty* p)
{
    removeWatchedElement(m_property, p);
}

void EntityClassInstance::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xread(node, info);
    // Same order as in setID: the entry leaves under the code made by the constructor, then the
    // stored ID is read and entered.
    unregisterID();
    readID(m_id, node, info);
    registerID();
    readWatchedString(m_name, node, info, u"Name");
    readWatchedString(m_descName, node, info, u"DescName");
    *m_description.member() = nullptr;
    // Entries from before the read would win over the values read now, because updateProperties
    // does not replace existing names.
    m_names.clear();
    xreadReferenceList(new CTreeListAdapter<EntityModulProperty>(&m_property), node, info,
                       CQelString(u"Property"));
    // "Parent" is not read: the instance that holds this one sets it.
    readWatchedVector2(m_position, node, info, u"Position", CVector2(0, 0));
    // This default and those of the neighbouring fields match the initial values of the members,
    // so a file without these nodes gives the same layout as a new instance.
    readWatchedVector2(m_size, node, info, u"Size", CVector2(100, 100));
    readWatchedBool(m_showChildren, node, info, u"ShowChildren", true);
    readWatchedBool(m_showInfo, node, info, u"ShowInfo", true);
    for (EntityModulProperty* p : m_property)
        p->adoptParent(this);
    // Has to come last, as it needs both DescName and the list just read. Members that the
    // description declares and the file lacks get their values here, so a file written before a
    // member was added still loads with a full set.
    updateProperties();
}

void EntityClassInstance::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xwrite(node, info);
    xwriteCode(m_id.get(), node, info, u"ID");
    xwriteString(m_name.get(), node, info, u"Name");
    xwriteString(m_descName.get(), node, info, u"DescName");
    xwriteReferenceList(new CListReferenceAdapter<EntityModulProperty>(&m_property), node, info,
                        CQelString(u"Property"));
    writeReference(m_parent.get(), node, info, u"Parent");
    xwriteVector2(m_position.get(), node, info, u"Position");
    xwriteVector2(m_size.get(), node, info, u"Size");
    xwriteBool(m_showChildren.get(), node, info, u"ShowChildren");
    xwriteBool(m_showInfo.get(), node, info, u"ShowInfo");
}

// ------------------------------------------------------------ EntityModulInstance

EntityModulInstance::~EntityModulInstance()
{
    // Children may be held elsewhere and outlive this module. The base destructor runs afterwards
    // and does the same for the stored values, then nothing points up to this object from them.
    for (EntityModulInstance* child : m_child)
        if (child)
            child->leaveParent(this);
}

GameEntityInstance* EntityModulInstance::getEntityInstance()
{
    if (GameEntityInstance* own = m_entityInstance.get())
        return own;
    // The qualified call matters, since a plain one would come back to this override without end.
    // For a child C of top-level module R, C's own field is null, and the base walk starts at R
    // and returns R's entity.
    return EntityClassInstance::getEntityInstance();
}

void EntityModulInstance::releaseLinks(CodeSet& ids)
{
    EntityClassInstance::releaseLinks(ids);
    for (EntityModulInstance* child : m_child)
        if (child)
            child->releaseLinks(ids);
}

void EntityModulInstance::collectIDs(CodeSet& ids) const
{
    for (int i = 0; i < getPropertyCount(); ++i)
        if (auto* p = dynamic_cast<EntityModulIDProperty*>(getProperty(i)))
            ids.insert(p->getID());
    for (EntityModulInstance* child : m_child)
        if (child && child != this)
            child->collectIDs(ids);
}

void EntityModulInstance::removeLinksTo(const CodeSet& ids)
{
    EntityClassInstance::removeLinksTo(ids);
    for (EntityModulInstance* child : m_child)
        if (child)
            child->removeLinksTo(ids);
}

// Climbs from this module to the root, then appends the result in reverse. For A holding B holding
// C, a call on C gathers C, B, A and appends A, B, C behind whatever the vector already holds.
// Parents that are not modules are skipped, since getModulInstance moves on to the nearest module
// above them.
void EntityModulInstance::collectPath(std::vector<EntityModulInstance*>& path)
{
    std::vector<EntityModulInstance*> upward;
    EntityModulInstance* at = this;
    for (int step = 0; at && step < kMaxAncestors; ++step) {
        upward.push_back(at);
        EntityClassInstance* parent = at->getParent();
        at = parent ? parent->getModulInstance() : nullptr;
    }
    path.insert(path.end(), upward.rbegin(), upward.rend());
}

void EntityModulInstance::collectAncestors(std::vector<EntityModulInstance*>& ancestors)
{
    std::vector<EntityModulInstance*> path;
    collectPath(path);
    // collectPath adds at least this module, so the path is never empty and end() - 1 is valid.
    // For a root module the range is empty and nothing is appended.
    ancestors.insert(ancestors.end(), path.begin(), path.end() - 1);
}

CQelString EntityModulInstance::getPath()
{
    std::vector<EntityModulInstance*> path;
    collectPath(path);
    CQelString text;
    // The separator goes before each name but the first, so a root module gives just its name and
    // A, B, C give "A/B/C".
    for (size_t i = 0; i < path.size(); ++i) {
        if (i > 0)
            text.append(u"/");
        text.append(path[i]->getModulName());
    }
    return text;
}

void EntityModulInstance::collectChildNames(std::set<CQelString>& names)
{
    for (EntityModulInstance* child : m_child)
        if (child)
            names.insert(child->getModulName());
}

void EntityModulInstance::removeChild(EntityModulInstance* child)
{
    removeWatchedElement(m_child, child);
}

// "Name" is written twice, the inherited name first: the node keeps the
// module name, and reading gives it to both fields.
void EntityModulInstance::xread(CXNode* node, CWriteReadInterface* info)
{
    EntityClassInstance::xread(node, info);
    readWatchedString(m_modulName, node, info, u"Name");
    // "EntityInstance" is not read: the stored class sets it for its
    // top-level modules; the others find it through their parents.
    m_entityInstance.assignDirect(nullptr);
    xreadReferenceList(new CTreeListAdapter<EntityModulInstance>(&m_child), node, info, CQelString(u"Child"));
    // Sets the parent of the direct children; each child does this for its own children in its own
    // xread.
    for (EntityModulInstance* child : m_child)
        child->adoptParent(this);
}

void EntityModulInstance::xwrite(CXNode* node, CWriteReadInterface* info)
{
    EntityClassInstance::xwrite(node, info);
    xwriteString(m_modulName.get(), node, info, u"Name");
    writeReference(m_entityInstance.get(), node, info, u"EntityInstance");
    xwriteReferenceList(new CListReferenceAdapter<EntityModulInstance>(&m_child), node, info, CQelString(u"Child"));
}

// -------------------------------------------------------- GameEntityInstanceParent

GameEntityInstanceParent::GameEntityInstanceParent() : m_id(createCode()) {}

void GameEntityInstanceParent::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xread(node, info);
    readID(m_id, node, info);
    readWatchedVector2(m_position, node, info, u"Position", CVector2(0, 0));
}

void GameEntityInstanceParent::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xwrite(node, info);
    xwriteCode(m_id.get(), node, info, u"ID");
    xwriteVector2(m_position.get(), node, info, u"Position");
}

// ------------------------------------------------------------- GameEntityInstance

GameEntityInstance::GameEntityInstance() : m_id(createCode()) {}

GameEntityInstance::~GameEntityInstance()
{
    for (EntityModulInstance* m : m_modul)
        if (m && m->getEntityInstanceField() == this)
            m->adoptEntityInstance(nullptr);
}

void GameEntityInstance::releaseLinks(CodeSet& ids)
{
    for (EntityModulInstance* m : m_modul)
        if (m)
            m->releaseLinks(ids);
}

void GameEntityInstance::removeLinksTo(const CodeSet& ids)
{
    if (ids.empty())
        return;
    for (EntityModulInstance* m : m_modul)
        if (m)
            m->removeLinksTo(ids);
}

EntityModulInstance* GameEntityInstance::findModul(const CQelString& name) const
{
    for (EntityModulInstance* m : m_modul)
        if (m && m->getModulName() == name)
            return m;
    return nullptr;
}

void GameEntityInstance::collectModulNames(std::set<CQelString>& names)
{
    for (EntityModulInstance* m : m_modul)
        if (m)
            names.insert(m->getModulName());
}

void GameEntityInstance::removeModul(EntityModulInstance* m)
{
    removeWatchedElement(m_modul, m);
}

void GameEntityInstance::removeParent(GameEntityInstanceParent* p)
{
    removeWatchedElement(m_parents, p);
}

void GameEntityInstance::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xread(node, info);
    // Unlike the ID of an EntityClassInstance, this one is not entered in the store's table, so it
    // can be replaced without unregistering.
    readID(m_id, node, info);
    readWatchedString(m_name, node, info, u"Name");
    xreadReferenceList(new CTreeListAdapter<EntityModulInstance>(&m_modul), node, info, CQelString(u"Modul"));
    xreadReferenceList(new CTreeListAdapter<GameEntityInstanceParent>(&m_parents), node, info,
                       CQelString(u"Parents"));
    // Must follow the reading of the modules, because a module's own xread resets its entity
    // pointer to null. With no parent and the entity set, these modules are where the upward walks
    // of getEntityInstance end.
    for (EntityModulInstance* m : m_modul) {
        m->adoptParent(nullptr);
        m->adoptEntityInstance(this);
    }
}

void GameEntityInstance::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xwrite(node, info);
    xwriteCode(m_id.get(), node, info, u"ID");
    xwriteString(m_name.get(), node, info, u"Name");
    xwriteReferenceList(new CListReferenceAdapter<EntityModulInstance>(&m_modul), node, info, CQelString(u"Modul"));
    xwriteReferenceList(new CListReferenceAdapter<GameEntityInstanceParent>(&m_parents), node, info,
                        CQelString(u"Parents"));
}

bool EntityClassInstance::hasParent(CQelOB* candidate)
{
    if (!candidate)
        return false;
    // Nesting deeper than the builder's limit is not followed further.
    const int maxSteps = EntityGeneralStore::maxBuildDepth * 4;
    int steps = 0;
    // The limit is 32 * 4 = 128 and steps counts from 0, so up to 129 ancestors are compared. The
    // limit also ends a loop higher up that does not contain this instance.
    for (EntityClassInstance* p = getParent(); p && steps <= maxSteps; p = p->getParent(), ++steps) {
        if (p == candidate)
            return true;
        // The chain has come back to its start, so every ancestor has been compared. The candidate
        // is tested first, so an instance counts as its own ancestor just when it lies in such a
        // loop.
        if (p == this)
            return false;
    }
    return false;
}

} // namespace QelGame
