// The stored, editable values of the members of one class or module
// instance: the text of a plain property, the fixed value or link of an
// input, the identity of a value source, the target of a pointer, the child
// instances of a list, the connections of an event output and the identity
// of a callable method. Every field is watched and every list a reference
// list with recorded operations, so each edit becomes an undo command of the
// calling thread. Reading an archive assigns directly and records nothing.
#pragma once

#include <vector>

#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "store/PropertyTypes.h"
#include "text/QelString.h"
#include "undo/Watched.h"

namespace QelGame {

class EntityClassDesc;
class EntityClassInstance;
class EntityModulNameDesc;

class EntityModulProperty : public ReferenceQelOB {
public:
    SCode GetTypeCode() override { return SCode(16410); }
    CQelString getClassName() override { return CQelString(u"EntityModulProperty"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    // Drops the links the value holds and adds to ids the codes others
    // link to it by.
    virtual void releaseLinks(CodeSet& ids);
    virtual bool hasLink() { return false; }
    // Drops the links that point at one of the codes.
    virtual void removeLinksTo(const CodeSet& ids);
    // The instance that holds the value becomes its parent (with what the
    // value holds itself), without recording: the tree read from a file is
    // put together so.
    virtual void adoptParent(EntityClassInstance* parent) { m_parent.assignDirect(parent); }
    // The holding instance goes: the value (and what it holds) no longer
    // names it.
    virtual void leaveParent(EntityClassInstance* gone);

    // The member description of the holding instance's class, null when
    // there is none.
    EntityModulNameDesc* getDescription();

    const CQelString& getName() const { return m_name.get(); }
    void setName(const CQelString& name) { m_name = name; }
    // The creation context of the class registry is not kept.
    using CQelOB::setParent;
    EntityClassInstance* getParent() const { return m_parent.get(); }
    void setParent(EntityClassInstance* parent) { m_parent = parent; }

private:
    CWatchedValue<CQelString> m_name;
    CWatchedValue<EntityClassInstance*> m_parent{nullptr};
};

// A plain property, an input or (without a description of its own) a
// value source, as text.
class EntityModulNormalProperty : public EntityModulProperty {
public:
    SCode GetTypeCode() override { return SCode(16411); }
    CQelString getClassName() override { return CQelString(u"EntityModulNormalProperty"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void createGUI(CGUICreator* creator, int a, int b) override;

    // A linked input is unlinked (source first, then the kind).
    void releaseLinks(CodeSet& ids) override;
    bool hasLink() override;
    void removeLinksTo(const CodeSet& ids) override;

    const CQelString& getValue() const { return m_value.get(); }
    void setValue(const CQelString& text) { m_value = text; }
    TEntityModulPropertyIValueType getIValueType() const { return m_ivalueType.get(); }
    void setIValueType(TEntityModulPropertyIValueType kind) { m_ivalueType = kind; }
    TEntityModulPropertyType getType() const { return m_type.get(); }
    void setType(TEntityModulPropertyType type) { m_type = type; }
    TEntityModulPropertyMode getMode() const { return m_mode.get(); }
    void setMode(TEntityModulPropertyMode mode) { m_mode = mode; }
    const SCode& getSource() const { return m_ivalueSource.get(); }
    void setSource(const SCode& id) { m_ivalueSource = id; }
    // The watched text and input kind, for the editor's data sources.
    CWatchedValue<CQelString>& valueField() { return m_value; }
    CWatchedValue<TEntityModulPropertyIValueType>& ivalueTypeField() { return m_ivalueType; }

private:
    bool isLinkedInput() const { return m_mode.get() == pmInput && m_ivalueType.get() == ivLink; }

    CWatchedValue<CQelString> m_value;
    CWatchedValue<TEntityModulPropertyIValueType> m_ivalueType{ivNone};
    CWatchedValue<TEntityModulPropertyType> m_type{ptInt};
    CWatchedValue<TEntityModulPropertyMode> m_mode{pmProperty};
    CWatchedValue<SCode> m_ivalueSource;
};

// The identity of a value source (and of a method): entered in the store's
// source table under its non-zero ID while it lives.
class EntityModulIDProperty : public EntityModulProperty {
public:
    EntityModulIDProperty() = default;
    ~EntityModulIDProperty() override;
    EntityModulIDProperty(const EntityModulIDProperty&) = delete;
    EntityModulIDProperty& operator=(const EntityModulIDProperty&) = delete;

    SCode GetTypeCode() override { return SCode(16412); }
    CQelString getClassName() override { return CQelString(u"EntityModulIDProperty"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    void releaseLinks(CodeSet& ids) override;

    const SCode& getID() const { return m_id.get(); }
    void setID(const SCode& id);
    void registerID();
    void unregisterID();

private:
    CWatchedValue<SCode> m_id;
};

// The target of a pointer property: the ID of a module instance.
class EntityModulIDSourceProperty : public EntityModulProperty {
public:
    SCode GetTypeCode() override { return SCode(16413); }
    CQelString getClassName() override { return CQelString(u"EntityModulIDSourceProperty"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    void releaseLinks(CodeSet& ids) override;
    bool hasLink() override { return !m_id.get().isNull(); }

    const SCode& getID() const { return m_id.get(); }
    void setID(const SCode& id) { m_id = id; }

private:
    CWatchedValue<SCode> m_id;
};

// The child instances of a list property; their parent is the instance
// that holds the list.
class EntityModulListProperty : public EntityModulProperty {
public:
    SCode GetTypeCode() override { return SCode(16418); }
    CQelString getClassName() override { return CQelString(u"EntityModulListProperty"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void createGUI(CGUICreator* creator, int a, int b) override;
    void adoptParent(EntityClassInstance* parent) override;
    void leaveParent(EntityClassInstance* gone) override;

    // The descriptions of the allowed element classes in order (null where
    // the store has none under the name).
    void getAllowedTypes(std::vector<EntityClassDesc*>& types);
    // A new child of the allowed element type at the index, appended
    // (recorded); null for an index outside the allowed types.
    EntityClassInstance* addElement(int typeIndex);

    CReferenceList<EntityClassInstance>& getChildren() { return m_child; }
    int getChildCount() const { return m_child.getCount(); }
    EntityClassInstance* getChild(int index) const { return m_child.get(index); }
    int indexOfChild(EntityClassInstance* child) const { return m_child.indexOf(child); }
    void pushBackChild(EntityClassInstance* child);
    void insertChild(int index, EntityClassInstance* child);
    void deleteChild(int index);
    void removeChild(EntityClassInstance* child);
    void clearChildren();
    bool getShowChildren() const { return m_showChildren.get(); }
    void setShowChildren(bool show) { m_showChildren = show; }

private:
    CReferenceList<EntityClassInstance> m_child;
    CWatchedValue<bool> m_showChildren{true};
};

// One parameter binding of a stored event connection.
class EntityModulEventParameter : public ReferenceQelOB {
public:
    SCode GetTypeCode() override { return SCode(16414); }
    CQelString getClassName() override { return CQelString(u"EntityModulEventParameter"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    int getParameter() const { return m_parameter.get(); }
    void setParameter(int index) { m_parameter = index; }
    TEntityEventParameter getType() const { return m_type.get(); }
    void setType(TEntityEventParameter type) { m_type = type; }
    const SCode& getSource() const { return m_id.get(); }
    void setSource(const SCode& id) { m_id = id; }
    const CQelString& getValue() const { return m_value.get(); }
    void setValue(const CQelString& text) { m_value = text; }

private:
    CWatchedValue<int32_t> m_parameter{0};
    CWatchedValue<TEntityEventParameter> m_type{epValue};
    CWatchedValue<SCode> m_id;
    CWatchedValue<CQelString> m_value;
};

// One stored connection: the target method's ID, delay, reload time and
// the bindings of the method's parameters in order.
class EntityModulEventEntry : public ReferenceQelOB {
public:
    SCode GetTypeCode() override { return SCode(16415); }
    CQelString getClassName() override { return CQelString(u"EntityModulEventEntry"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void createGUI(CGUICreator* creator, int a, int b) override;

    double getDelay() const { return m_delay.get(); }
    void setDelay(double delay) { m_delay = delay; }
    double getReloadTime() const { return m_reloadTime.get(); }
    void setReloadTime(double time) { m_reloadTime = time; }
    const SCode& getID() const { return m_id.get(); }
    void setID(const SCode& id) { m_id = id; }

    CReferenceList<EntityModulEventParameter>& getParameters() { return m_parameters; }
    int getParameterCount() const { return m_parameters.getCount(); }
    EntityModulEventParameter* getParameterRecord(int index) const { return m_parameters.get(index); }
    int indexOfParameter(EntityModulEventParameter* p) const { return m_parameters.indexOf(p); }
    void pushBackParameter(EntityModulEventParameter* p) { m_parameters.pushBackWatched(p); }
    void insertParameter(int index, EntityModulEventParameter* p) { m_parameters.insertAtWatched(index, p); }
    void removeParameter(EntityModulEventParameter* p);
    void clearParameters() { m_parameters.clearWatched(); }

private:
    CWatchedValue<double> m_delay{0.0};
    CWatchedValue<double> m_reloadTime{0.0};
    CWatchedValue<SCode> m_id;
    CReferenceList<EntityModulEventParameter> m_parameters;
};

// The connections of one event output.
class EntityModulEvent : public EntityModulProperty {
public:
    SCode GetTypeCode() override { return SCode(16416); }
    CQelString getClassName() override { return CQelString(u"EntityModulEvent"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void createGUI(CGUICreator* creator, int a, int b) override;

    // Clears every connection (recorded); the set is left as it was.
    void releaseLinks(CodeSet& ids) override;
    bool hasLink() override { return m_entry.getCount() > 0; }
    // One recorded delete per connection whose target is in the set.
    void removeLinksTo(const CodeSet& ids) override;

    CReferenceList<EntityModulEventEntry>& getEntries() { return m_entry; }
    int getEntryCount() const { return m_entry.getCount(); }
    EntityModulEventEntry* getEntry(int index) const { return m_entry.get(index); }
    int indexOfEntry(EntityModulEventEntry* entry) const { return m_entry.indexOf(entry); }
    void pushBackEntry(EntityModulEventEntry* entry) { m_entry.pushBackWatched(entry); }
    void insertEntry(int index, EntityModulEventEntry* entry) { m_entry.insertAtWatched(index, entry); }
    void deleteEntry(int index) { m_entry.deleteItemWatched(index); }
    void removeEntry(EntityModulEventEntry* entry);
    void clearEntries() { m_entry.clearWatched(); }

private:
    CReferenceList<EntityModulEventEntry> m_entry;
};

// The identity of a callable method, which connections name.
class EntityModulMethod : public EntityModulIDProperty {
public:
    SCode GetTypeCode() override { return SCode(16417); }
    CQelString getClassName() override { return CQelString(u"EntityModulMethod"); }
};

} // namespace QelGame
