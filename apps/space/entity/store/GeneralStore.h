// The module type store: the process-wide registry of the entity-module
// world. It collects one registrar per creatable module class before main,
// turns each into a class description when the application starts, keeps
// every description by type code and by class name, and keeps the identity
// tables of the stored entity classes (value sources and methods by ID,
// class and module instances by ID). It holds the game description and an
// undo document of its own.
//
// Identity and name tables keep several objects under one key in the order
// they entered; lookups answer the first. An object leaves a table only by
// its own entry, so no entry points at an object that is gone, and when the
// first object of a key goes the next one is found.
#pragma once

#include <map>
#include <type_traits>
#include <vector>

#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "io/ClassRegistry.h"
#include "store/PropertyTypes.h"
#include "text/QelString.h"

class CUndoDocument;

namespace QelGame {

class EntityClass;
class EntityClassDesc;
class EntityClassInstance;
class EntityModul;
class EntityModulDesc;
class EntityModulIDProperty;
class CEntityModulLinker;
class EntityClassFactory;
class GameEntityInstance;
class ServerCore;

// Keys to objects; several objects may share a key, the first answers.
template <class K, class V, class Less = std::less<K>>
class CFirstEntryTable {
public:
    void add(const K& key, V* value)
    {
        std::vector<V*>& entries = m_table[key];
        for (V* v : entries)
            if (v == value)
                return;
        entries.push_back(value);
    }
    // Removes the value's own entry under the key, nothing else.
    void remove(const K& key, V* value)
    {
        auto it = m_table.find(key);
        if (it == m_table.end())
            return;
        std::vector<V*>& entries = it->second;
        for (auto e = entries.begin(); e != entries.end(); ++e) {
            if (*e == value) {
                entries.erase(e);
                break;
            }
        }
        if (entries.empty())
            m_table.erase(it);
    }
    V* find(const K& key) const
    {
        auto it = m_table.find(key);
        return it == m_table.end() ? nullptr : it->second.front();
    }
    int getKeyCount() const { return static_cast<int>(m_table.size()); }
    void clear() { m_table.clear(); }

private:
    std::map<K, std::vector<V*>, Less> m_table;
};

// One registrar per creatable module class. Each carries its row in the
// table of module classes, and the store describes them in row order, so
// the order does not depend on the order in which the linker places the
// static initialisers.
class RegisterEntityModulBase : public CQelOB {
public:
    explicit RegisterEntityModulBase(int row) : m_row(row) {}
    int getRow() const { return m_row; }
    // Has the store describe the registrar's class; adds nothing when the
    // store holds its description already.
    virtual void describeModul() = 0;

private:
    int m_row;
};

class EntityGeneralStore : public CQelOB {
public:
    EntityGeneralStore();
    ~EntityGeneralStore() override;
    EntityGeneralStore(const EntityGeneralStore&) = delete;
    EntityGeneralStore& operator=(const EntityGeneralStore&) = delete;

    // The global store, made on first use and kept until the process ends.
    static EntityGeneralStore* getInstance();

    SCode GetTypeCode() override { return SCode(16865); }
    CQelString getClassName() override { return CQelString(u"EntityGeneralStore"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    // --- module classes and their descriptions
    void addRegistrar(RegisterEntityModulBase* registrar);
    int getRegistrarCount() const { return static_cast<int>(m_registrars.size()); }
    RegisterEntityModulBase* getRegistrar(int index) const { return m_registrars[static_cast<size_t>(index)]; }
    // Attaches the store's undo document to the calling thread, then
    // describes every registered class in row order; the registrars are
    // used up (a second call does nothing). A process that never calls it
    // (a headless server, a tool) gets the same descriptions in the same
    // order on the first lookup of a description, by code or by name.
    void describeRegisteredModuls();
    // The same for tools and tests: the calling thread's undo control is
    // left with the documents it had attached.
    void describeRegisteredModulsDetached();
    // The description of the type code, made and added when missing; null
    // (logged) when the class registry cannot make the class. A class asking
    // for its own description while it is being described gets the one in
    // progress.
    qel_refptr<EntityClassDesc> findType(const SCode& code);
    // findType for a registrar: the description is kept by the store.
    void describeType(const SCode& code);
    // A description of the class of a new object of the code (the prototype
    // is deleted); null when the registry cannot make one.
    qel_refptr<EntityClassDesc> createDescription(const SCode& code);
    // Describes the object's class: a module description for modules.
    qel_refptr<EntityClassDesc> describeObject(CQelOB* object);
    void addDescription(EntityClassDesc* description);
    int getDescriptionCount() const
    {
        describeOnFirstNeed();
        return m_descriptions.getCount();
    }
    EntityClassDesc* getDescription(int index) const
    {
        describeOnFirstNeed();
        return m_descriptions.get(index);
    }
    CReferenceList<EntityClassDesc>& getDescriptions()
    {
        describeOnFirstNeed();
        return m_descriptions;
    }
    // The module descriptions, in order of addition (entries read from an
    // archive may be null when their description was not stored).
    CReferenceList<EntityModulDesc>& getModulDescs()
    {
        describeOnFirstNeed();
        return m_modulDescriptions;
    }
    int getModulDescCount() const
    {
        describeOnFirstNeed();
        return m_modulDescriptions.getCount();
    }
    EntityModulDesc* getModulDesc(int index) const
    {
        describeOnFirstNeed();
        return m_modulDescriptions.get(index);
    }

    // --- names
    EntityClassDesc* findDescription(const CQelString& name) const
    {
        describeOnFirstNeed();
        return m_names.find(name);
    }
    void addName(EntityClassDesc* description, const CQelString& name) { m_names.add(name, description); }
    void removeName(const CQelString& name, EntityClassDesc* description) { m_names.remove(name, description); }
    // "entity0" .. "entity999", the first without a description; then
    // "entity" followed by a new unique code.
    CQelString makeUniqueEntityName() const;
    // Whether a class described by d is n or derives from n; a cycle of
    // parent names ends the walk.
    bool isKindOf(EntityClassDesc* d, const CQelString& n) const;

    // --- identity tables
    void addSourceProperty(EntityModulIDProperty* property, const SCode& id) { m_sources.add(id, property); }
    EntityModulIDProperty* findSourceProperty(const SCode& id) const { return m_sources.find(id); }
    void removeSourceProperty(const SCode& id, EntityModulIDProperty* property) { m_sources.remove(id, property); }
    void addClassInstance(EntityClassInstance* instance, const SCode& id) { m_instances.add(id, instance); }
    EntityClassInstance* findClassInstance(const SCode& id) const { return m_instances.find(id); }
    void removeClassInstance(const SCode& id, EntityClassInstance* instance) { m_instances.remove(id, instance); }

    // --- module builder
    // Children and list elements are built at most this many levels below
    // a top-level module.
    static constexpr int maxBuildDepth = 32;
    // A new module for a stored instance (stored values applied, links to
    // the linker, named after the prefix and its module name, children
    // registered with it); null when the class is unknown, when the
    // instance is being built already further up (it holds itself), or
    // when it lies deeper than maxBuildDepth (both logged).
    CQelOB* createModul(EntityClassInstance* instance, const CQelString& prefix, CEntityModulLinker* linker,
                        EntityClass* owner);
    // Builds the top-level modules of the stored class into the entity
    // class and resolves their links.
    void buildClassModuls(EntityClass* entityClass, GameEntityInstance* stored);
    // A new entity class of the server made by the installed factory, named
    // (when the name is not empty), its modules built from the stored class
    // and, when it has no movement module, given the factory's default one.
    // Null (logged) without a factory.
    qel_refptr<EntityClass> createEntityClass(ServerCore* server, GameEntityInstance* stored,
                                              const CQelString& name);
    // The factory is not owned; null removes it.
    void setClassFactory(EntityClassFactory* factory) { m_classFactory = factory; }
    EntityClassFactory* getClassFactory() const { return m_classFactory; }

    // --- game description and undo
    ReferenceQelOB* getGameInstance() const { return m_gameInstance.get(); }
    void setGameInstance(ReferenceQelOB* instance) { m_gameInstance = instance; }
    CUndoDocument* getUndoDocument() const;

private:
    // Describes the registered classes before a lookup that needs them.
    void describeOnFirstNeed() const
    {
        if (!m_registrars.empty())
            const_cast<EntityGeneralStore*>(this)->describeRegisteredModulsDetached();
    }
    // Reports a module description whose name another class's holds.
    void reportDuplicateModulName(EntityModulDesc* added) const;

    CFirstEntryTable<SCode, EntityModulIDProperty, CRTTIManager::CodeLess> m_sources;
    CFirstEntryTable<SCode, EntityClassInstance, CRTTIManager::CodeLess> m_instances;
    std::vector<RegisterEntityModulBase*> m_registrars;
    CFirstEntryTable<CQelString, EntityClassDesc> m_names;
    std::map<SCode, EntityClassDesc*, CRTTIManager::CodeLess> m_types;
    CReferenceList<EntityClassDesc> m_descriptions;
    qel_refptr<ReferenceQelOB> m_gameInstance;
    CReferenceList<EntityModulDesc> m_modulDescriptions;
    qel_refptr<CUndoDocument> m_undoDocument;
    // Descriptions being built, by type code.
    std::map<SCode, EntityClassDesc*, CRTTIManager::CodeLess> m_inProgress;
    // The instances whose modules are being built, outermost first.
    std::vector<EntityClassInstance*> m_buildPath;
    EntityClassFactory* m_classFactory = nullptr;
};

// The registrar of module class T, made as a static object by the source
// file that defines T (QEL_REGISTER_MODUL).
template <class T>
class RegisterEntityModul : public RegisterEntityModulBase {
public:
    explicit RegisterEntityModul(int row) : RegisterEntityModulBase(row)
    {
        EntityGeneralStore::getInstance()->addRegistrar(this);
    }
    void describeModul() override
    {
        qel_refptr<T> prototype(makePrototype());
        const SCode code = prototype->GetTypeCode();
        prototype.release();
        EntityGeneralStore::getInstance()->describeType(code);
    }

private:
    static T* makePrototype()
    {
        if constexpr (std::is_constructible_v<T, EntityClass*>)
            return new T(nullptr);
        else
            return new T();
    }
};

} // namespace QelGame

// Registers module class Class at row row of the module class table; the
// registrar RegisterEntityModul_<Class> is never destroyed:
//   QEL_REGISTER_MODUL(AIController, 12)
#define QEL_REGISTER_MODUL(Class, row) \
    static ::QelNeverDestroyed<::QelGame::RegisterEntityModul<Class>> RegisterEntityModul_##Class(row)

namespace QelGame {

// The entity class a creation argument names, null for anything else.
EntityClass* creationOwner(CQelOB* parent);
// Lets go of an object built for a place that does not take it: a counted
// one is released (whoever else holds it keeps it), any other deleted.
void discardBuiltObject(CQelOB* object);

// The class registry's creator of module class T: the creation argument is
// the owning entity class (null for a prototype).
template <class T>
class CCreateModulOf : public CClassRTTI {
public:
    CCreateModulOf(const char16_t* name, const SCode& code) : m_name(name), m_code(code)
    {
        CRTTIManager::getInstance()->registerClass(this);
    }
    SCode getObjectCode() override { return m_code; }
    CQelString getClassName() override { return CQelString(m_name); }
    CQelOB* createInstance(CQelOB* parent) override { return new T(creationOwner(parent)); }

private:
    const char16_t* m_name;
    SCode m_code;
};

} // namespace QelGame

// The class registry's creator CCreateClass_<Class> of a module class that
// is constructed from its owner, never destroyed:
//   QEL_REGISTER_MODUL_CREATOR(EffectSenderModul, SCode(685447))
#define QEL_REGISTER_MODUL_CREATOR(Class, code) \
    static ::QelNeverDestroyed<::QelGame::CCreateModulOf<Class>> CCreateClass_##Class(u## #Class, code)
// The creator and the registrar of such a module class:
//   QEL_REGISTER_MODUL_CLASS(AIController, SCode(937944), 12)
#define QEL_REGISTER_MODUL_CLASS(Class, code, row) \
    QEL_REGISTER_MODUL_CREATOR(Class, code);       \
    QEL_REGISTER_MODUL(Class, row)
