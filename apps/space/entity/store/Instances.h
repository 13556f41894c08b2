// The stored form of entity classes: one GameEntityInstance per entity
// class (the root of an entity class file) holding the module instances of
// the class; each module instance holds its children and one stored value
// per member its description declares. Elements of list properties are
// class instances of described classes that are not modules. Every field is
// watched and every list recorded, for the entity class editor's undo; an
// instance is entered in the store's class-instance table under its ID.
//
// A tree read from a file is a tree: its lists take only objects written in
// full at their place, and each property's and child's parent is the
// instance that holds it.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "core/RefPtr.h"
#include "math/Vector.h"
#include "store/PropertyValues.h"

namespace QelGame {

class EntityClassDesc;
class EntityModulInstance;
class GameEntityInstance;

class EntityClassInstance : public ReferenceQelOB {
public:
    EntityClassInstance();
    // Takes the description's name and makes one stored value per member.
    explicit EntityClassInstance(EntityClassDesc* description);
    ~EntityClassInstance() override;
    EntityClassInstance(const EntityClassInstance&) = delete;
    EntityClassInstance& operator=(const EntityClassInstance&) = delete;

    // A module instance for a module description, else a class instance
    // (also for null).
    static EntityClassInstance* createInstanceForDescription(EntityClassDesc* description);

    SCode GetTypeCode() override { return SCode(16419); }
    CQelString getClassName() override { return CQelString(u"EntityClassInstance"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void createGUI(CGUICreator* creator, int a, int b) override;

    // The nearest module instance: the parent's (itself for a module).
    virtual EntityModulInstance* getModulInstance();
    virtual GameEntityInstance* getEntityInstance();
    virtual void releaseLinks(CodeSet& ids);
    virtual void removeLinksTo(const CodeSet& ids);
    // The tree read from a file names this instance's parent (no record).
    virtual void adoptParent(EntityClassInstance* parent) { m_parent.assignDirect(parent); }
    // An instance that goes is no longer the parent of what outlives it
    // (values and children kept by undo commands, say).
    void leaveParent(EntityClassInstance* gone)
    {
        if (m_parent.get() == gone)
            m_parent.assignDirect(nullptr);
    }

    // --- identity
    const SCode& getID() const { return m_id.get(); }
    void setID(const SCode& id);
    void registerID();
    void unregisterID();

    // --- description and stored values
    // The description named by DescName, looked up (and cached, recorded)
    // when the cache does not hold it; null without a name or description.
    EntityClassDesc* getClassDescription();
    // Every change is recorded (the old description is kept by the command).
    void setDescription(EntityClassDesc* description);
    EntityClassDesc* getCachedDescription() const { return m_description.get(); }
    // The stored value of the member, null when none.
    EntityModulProperty* findProperty(const CQelString& name) const;
    bool isKindOf(const CQelString& className);
    // Enters the stored values in the name table, then adds those the
    // description declares and the instance lacks.
    void updateProperties();
    void addMissingProperties(EntityClassDesc* description);
    // The stored value for one member description (recorded push back);
    // null for a member that stores nothing.
    EntityModulProperty* createProperty(EntityModulNameDesc* member);

    // --- fields
    const CQelString& getName() const { return m_name.get(); }
    void setName(const CQelString& name) { m_name = name; }
    const CQelString& getDescName() const { return m_descName.get(); }
    void setDescName(const CQelString& name) { m_descName = name; }
    // The creation context of the class registry is not kept.
    using CQelOB::setParent;
    EntityClassInstance* getParent() const { return m_parent.get(); }
    void setParent(EntityClassInstance* parent) { m_parent = parent; }
    // Whether the candidate is the parent instance or lies further up (a
    // chain that runs into a cycle ends the walk).
    bool hasParent(CQelOB* candidate) override;
    const CVector2& getPosition() const { return m_position.get(); }
    void setPosition(const CVector2& position) { m_position = position; }
    const CVector2& getSize() const { return m_size.get(); }
    void setSize(const CVector2& size) { m_size = size; }
    bool getShowChildren() const { return m_showChildren.get(); }
    void setShowChildren(bool show) { m_showChildren = show; }
    bool getShowInfo() const { return m_showInfo.get(); }
    void setShowInfo(bool show) { m_showInfo = show; }

    // --- the stored values (recorded operations)
    CReferenceList<EntityModulProperty>& getProperties() { return m_property; }
    int getPropertyCount() const { return m_property.getCount(); }
    EntityModulProperty* getProperty(int index) const { return m_property.get(index); }
    int indexOfProperty(EntityModulProperty* p) const { return m_property.indexOf(p); }
    void pushBackProperty(EntityModulProperty* p) { m_property.pushBackWatched(p); }
    void insertProperty(int index, EntityModulProperty* p) { m_property.insertAtWatched(index, p); }
    void removeProperty(EntityModulProperty* p);
    void clearProperties() { m_property.clearWatched(); }

protected:
    // Reading and building from a description: plain list operations and
    // direct assignments, nothing recorded.
    void addMissing(EntityClassDesc* description, bool recorded);
    EntityModulProperty* makeProperty(EntityModulNameDesc* member, bool recorded);
    EntityClassDesc* lookUpDescription(bool recorded);

private:
    CWatchedValue<SCode> m_id;
    CWatchedValue<CQelString> m_name;
    CWatchedValue<CQelString> m_descName;
    CWatchedReference<EntityClassDesc> m_description;
    CReferenceList<EntityModulProperty> m_property;
    CWatchedValue<EntityClassInstance*> m_parent{nullptr};
    CWatchedValue<CVector2> m_position{CVector2(0, 0)};
    CWatchedValue<CVector2> m_size{CVector2(100, 100)};
    CWatchedValue<bool> m_showChildren{true};
    CWatchedValue<bool> m_showInfo{true};
    // First stored value of each name. The entries hold their values, so a
    // value removed from the list but still in the table stays valid.
    std::map<CQelString, qel_refptr<EntityModulProperty>> m_names;
};

class EntityModulInstance : public EntityClassInstance {
public:
    EntityModulInstance() = default;
    explicit EntityModulInstance(EntityClassDesc* description) : EntityClassInstance(description) {}
    ~EntityModulInstance() override;

    SCode GetTypeCode() override { return SCode(16420); }
    CQelString getClassName() override { return CQelString(u"EntityModulInstance"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void createGUI(CGUICreator* creator, int a, int b) override;

    EntityModulInstance* getModulInstance() override { return this; }
    GameEntityInstance* getEntityInstance() override;
    void releaseLinks(CodeSet& ids) override;
    void removeLinksTo(const CodeSet& ids) override;
    // Adds the identifiers of this module's ID properties and of those of
    // its child modules; nothing is changed.
    void collectIDs(CodeSet& ids) const;

    // ModulName, or the parent module's path, "/", ModulName.
    CQelString getPath();
    void collectChildNames(std::set<CQelString>& names);
    // The module instances from the root down to this one.
    void collectPath(std::vector<EntityModulInstance*>& path);
    // Those above this one, root first.
    void collectAncestors(std::vector<EntityModulInstance*>& ancestors);

    const CQelString& getModulName() const { return m_modulName.get(); }
    void setModulName(const CQelString& name) { m_modulName = name; }
    GameEntityInstance* getEntityInstanceField() const { return m_entityInstance.get(); }
    void setEntityInstance(GameEntityInstance* instance) { m_entityInstance = instance; }
    void adoptEntityInstance(GameEntityInstance* instance) { m_entityInstance.assignDirect(instance); }

    CReferenceList<EntityModulInstance>& getChildren() { return m_child; }
    int getChildCount() const { return m_child.getCount(); }
    EntityModulInstance* getChild(int index) const { return m_child.get(index); }
    int indexOfChild(EntityModulInstance* child) const { return m_child.indexOf(child); }
    void pushBackChild(EntityModulInstance* child) { m_child.pushBackWatched(child); }
    void insertChild(int index, EntityModulInstance* child) { m_child.insertAtWatched(index, child); }
    void removeChild(EntityModulInstance* child);

private:
    CWatchedValue<CQelString> m_modulName;
    CWatchedValue<GameEntityInstance*> m_entityInstance{nullptr};
    CReferenceList<EntityModulInstance> m_child;
};

// A stored record of the editor; saved as read.
class GameEntityInstanceParent : public ReferenceQelOB {
public:
    GameEntityInstanceParent();
    SCode GetTypeCode() override { return SCode(16421); }
    CQelString getClassName() override { return CQelString(u"GameEntityInstanceParent"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    const SCode& getID() const { return m_id.get(); }
    void setID(const SCode& id) { m_id = id; }
    const CVector2& getPosition() const { return m_position.get(); }
    void setPosition(const CVector2& position) { m_position = position; }

private:
    CWatchedValue<SCode> m_id;
    CWatchedValue<CVector2> m_position{CVector2(0, 0)};
};

// The stored entity class: its name and top-level module instances.
class GameEntityInstance : public ReferenceQelOB {
public:
    GameEntityInstance();
    ~GameEntityInstance() override;
    SCode GetTypeCode() override { return SCode(16422); }
    CQelString getClassName() override { return CQelString(u"GameEntityInstance"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void createGUI(CGUICreator* creator, int a, int b) override;

    virtual void releaseLinks(CodeSet& ids);
    // Nothing for an empty set.
    virtual void removeLinksTo(const CodeSet& ids);
    // Every module's links to the identifiers are cleared (removeLinksTo).
    void unlinkIDs(const CodeSet& ids) { removeLinksTo(ids); }

    // The first top-level module instance of the name, null when none.
    EntityModulInstance* findModul(const CQelString& name) const;
    void collectModulNames(std::set<CQelString>& names);

    const SCode& getID() const { return m_id.get(); }
    void setID(const SCode& id) { m_id = id; }
    const CQelString& getName() const { return m_name.get(); }
    void setName(const CQelString& name) { m_name = name; }

    CReferenceList<EntityModulInstance>& getModuls() { return m_modul; }
    int getModulCount() const { return m_modul.getCount(); }
    EntityModulInstance* getModul(int index) const { return m_modul.get(index); }
    int indexOfModul(EntityModulInstance* m) const { return m_modul.indexOf(m); }
    void pushBackModul(EntityModulInstance* m) { m_modul.pushBackWatched(m); }
    void insertModul(int index, EntityModulInstance* m) { m_modul.insertAtWatched(index, m); }
    void deleteModul(int index) { m_modul.deleteItemWatched(index); }
    void removeModul(EntityModulInstance* m);
    void clearModuls() { m_modul.clearWatched(); }

    CReferenceList<GameEntityInstanceParent>& getParents() { return m_parents; }
    void pushBackParent(GameEntityInstanceParent* p) { m_parents.pushBackWatched(p); }
    void insertParent(int index, GameEntityInstanceParent* p) { m_parents.insertAtWatched(index, p); }
    void removeParent(GameEntityInstanceParent* p);
    void clearParents() { m_parents.clearWatched(); }

private:
    CWatchedValue<SCode> m_id;
    CWatchedValue<CQelString> m_name;
    CReferenceList<EntityModulInstance> m_modul;
    CReferenceList<GameEntityInstanceParent> m_parents;
};

} // namespace QelGame
