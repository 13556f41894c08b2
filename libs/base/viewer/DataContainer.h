// Data containers, the change graph and lazy evaluation.
//
// A DataContainer holds the properties of one viewer (its main container) or
// of one element of a collection property (an element container), one per
// property description of its class. Properties of different containers are
// connected through the process-wide ChangeGraph: a connection feeds a source
// property into a target property. markChanged marks a property and
// everything that depends on it out of date; getValue brings a property up to
// date when it is read, through its calculate function or by pulling the
// value of the source that feeds it, each computed property once per pass of
// the CalcContext.
//
// A loop made only of connections would make every pull go round forever:
// connect refuses an edge that would close such a loop, and the evaluation
// walks pull chains iteratively and stops at a property it met before.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/RefPtr.h"
#include "text/QelString.h"
#include "undo/PropertyValue.h"
#include "undo/UndoControl.h"
#include "viewer/BaseObject.h"
#include "viewer/CheckHash.h"
#include "viewer/ClassDescription.h"
#include "viewer/DirectionalGraph.h"

class BaseViewer;
class DataContainer;

// An evaluation context of calculate functions; derived contexts choose
// their slot in a calculation context.
class CContext : public BaseObject {
public:
    virtual int getContextIndex() { return 0; }
};

// The state of one evaluation: up to four contexts (not owned), the visited
// set of the current pass and a nesting depth.
class CalcContext : public BaseObject {
public:
    static constexpr int kContextSlots = 4;

    CalcContext() : CalcContext(29) {}
    explicit CalcContext(int slotCount) : m_visited(slotCount) {}

    // Stores the context at its index (0..3) and returns the index; an index
    // outside the slots stores nothing and returns -1.
    int setContext(CContext* context);
    int clearContext(CContext* context);
    int countContexts() const;
    CContext* getContext(int index) const
    {
        return index >= 0 && index < kContextSlots ? m_contexts[index] : nullptr;
    }

    // The calculation context of the editors and the data-flow code that
    // has none of its own: made at the first call, kept for the process.
    static CalcContext* getGlobal();
    // Starts an independent calculation: counts it and empties the visited
    // set, so every property is evaluated afresh.
    void beginCalculation()
    {
        ++m_calculationCount;
        startPass();
    }
    int64_t getCalculationCount() const { return m_calculationCount; }

    void startPass() { m_visited.startPass(); }
    bool isVisited(const BaseProperty* p) const { return m_visited.contains(p); }
    void markVisited(const BaseProperty* p) { m_visited.insert(p); }
    CCheckHash& getVisitedSet() { return m_visited; }

    int32_t m_depth = 0;

private:
    CContext* m_contexts[kContextSlots] = {nullptr, nullptr, nullptr, nullptr};
    CCheckHash m_visited;
    int64_t m_calculationCount = 0;
};

// One property that takes part in connections.
class ChangeNode : public GraphNode {
public:
    DataContainer* m_container = nullptr;
    int32_t m_index = 0;
    BaseProperty* m_property = nullptr;

    // Marks every connected target that is not changed yet, in edge order.
    void markSuccessorsChanged();
    ChangeNode* successor(int i) const { return static_cast<ChangeNode*>(getSuccessor(i)); }
    ChangeNode* predecessor(int i) const { return static_cast<ChangeNode*>(getPredecessor(i)); }
};

class ChangeGraph : public DirectionalGraph {
public:
    // The one change graph of the process (made at first use, never
    // destroyed).
    static ChangeGraph& instance();

    GraphNode* createNode() override { return new ChangeNode(); }

    ChangeNode* findNode(const BaseProperty* property) const;
    ChangeNode* findNode(DataContainer* container, int index) const;
    bool hasNode(const BaseProperty* property) const { return findNode(property) != nullptr; }
    ChangeNode* getOrCreateNode(DataContainer* container, int index);

    // Connects the source property (from, fromIndex) to the target property
    // and marks the target changed; with record, an undo record goes to the
    // calling thread's undo control. Returns false, changing nothing, when
    // the edge would close a loop made only of connections (no computed
    // property on it).
    bool connect(DataContainer* from, int fromIndex, DataContainer* to, int toIndex, bool record);
    // Removes one connection; nothing when either property has no node.
    void disconnect(DataContainer* from, int fromIndex, DataContainer* to, int toIndex, bool record);
    // Whether an edge source -> target would close a loop without a computed
    // property.
    bool wouldCloseConnectionLoop(BaseProperty* source, BaseProperty* target) const;

    // Drops the property's node with all its edges.
    void removeProperty(BaseProperty* property);
    void removeNodeOf(ChangeNode* node);
    // Deletes every node. The properties that had one lose their node bit and
    // their connection bits, so no property is left claiming a node or a
    // connection that is gone.
    void clear();

private:
    std::map<const BaseProperty*, ChangeNode*> m_nodes;
};

class DataContainer : public BaseObject {
public:
    // The creator's empty container (no class description, no properties).
    DataContainer();
    // One property per description of the class, in index order.
    DataContainer(ClassDescription* description, BaseViewer* owner, DataContainer* parentContainer, int id);
    // Removes every property from the change graph and deletes it; element
    // containers that outlive this one lose their parent container.
    ~DataContainer() override;
    DataContainer(const DataContainer&) = delete;
    DataContainer& operator=(const DataContainer&) = delete;

    void check(const void* /*arg*/) const override {}
    SCode GetTypeCode() override { return typeCode(); }
    static SCode typeCode();
    void deleteMe(CQelOB* info) override;

    // Rebuilds the property array from the class description. The previous
    // properties leave the change graph and are deleted.
    void rebuildProperties();

    BaseViewer* getOwner() const { return m_owner; }
    // The owner is not counted; a viewer that is destroyed while a container
    // still names it clears that container's owner.
    void setOwner(BaseViewer* owner);
    ClassDescription* getClassDescription() const { return m_classDescription; }
    DataContainer* getParentContainer() const { return m_parentContainer; }
    int getId() const { return m_id; }
    bool isBeingDestroyed() const { return m_beingDestroyed; }
    void setBeingDestroyed(bool on) { m_beingDestroyed = on; }

    int getPropertyCount() const { return static_cast<int>(m_properties.size()); }
    // Not tested: the index must lie below the property count.
    BaseProperty* getProperty(int index) const { return m_properties[static_cast<size_t>(index)]; }
    BaseProperty* getPropertyByName(const CQelString& name) const;
    int getPropertyIndex(const CQelString& name) const;
    ReferenceQelOB* getAttachment(int index) const;
    bool isChanged(int index) const;
    bool getSwitch(int index) const { return getProperty(index)->testFlag0x100(); }
    void setSwitch(int index, bool on);

    void getSource(int index, int* sourceIndex, DataContainer** sourceContainer) const;
    bool hasSingleSource(int index) const;
    DataContainer* getSourceContainer(int index) const;
    BaseViewer* getSourceViewer(int index) const;
    void getTargets(int index, std::vector<std::pair<DataContainer*, int>>* targets) const;
    bool connectTo(int index, DataContainer* target, int targetIndex, bool record);
    void disconnectFrom(int index, DataContainer* target, int targetIndex, bool record);

    // Marks the property and everything that depends on it changed.
    void markChanged(int index, BaseProperty* property = nullptr, ChangeNode* node = nullptr);

    // The property's value, brought up to date first. T is the property's
    // value type; another type raises std::invalid_argument.
    template <class T>
    T getValue(int index, CalcContext* context);
    // Stores a value of type T at the index. An equal value changes nothing;
    // otherwise the mark (0x100) is cleared, the value stored and, when the
    // property feeds others (0x10, 0x40) or its description has a change
    // callback, everything that depends on it is marked changed, unless the
    // property is computed (0x04). Another value type raises
    // std::invalid_argument.
    template <class T>
    void setValue(int index, const T& value);

    // Archive form: the owner viewer and the parent container as reference
    // nodes, the class description's name, the id, and every property's own
    // keys in index order. Reading finds the class description by name and
    // builds fresh properties before they read their keys; an unknown name
    // throws CQelReadErrorException. A container written without a class
    // description reads back without one and without properties.
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void xread(CXNode* node, CWriteReadInterface* info) override;

private:
    class OwnerAdapter;
    class ParentContainerAdapter;
    template <class T>
    static Property<T>* typed(BaseProperty* p)
    {
        auto* t = Property<T>::of(p);
        if (!t)
            throw std::invalid_argument("DataContainer::getValue: property of another value type");
        return t;
    }
    template <class T>
    T evaluateHere(int index, CalcContext* context);
    void buildProperties();
    void deleteProperties();
    void setParentContainer(DataContainer* parent);

    ClassDescription* m_classDescription = nullptr;
    BaseViewer* m_owner = nullptr;
    DataContainer* m_parentContainer = nullptr;
    int32_t m_id = 0;
    std::vector<BaseProperty*> m_properties;
    bool m_beingDestroyed = false;
    // Element containers whose parent container is this one.
    std::set<DataContainer*> m_elements;
};

// One recorded connect or disconnect. It holds both containers and their
// owner viewers, so undo and redo never meet a destroyed container.
class CUndoConnectDisconnect : public CUndoCommand {
public:
    CUndoConnectDisconnect(DataContainer* from, int fromIndex, DataContainer* to, int toIndex, bool connect);
    ~CUndoConnectDisconnect() override;

    void undo() override;
    void redo() override;
    const void* getWatchedAddress() override { return m_from.get(); }
    bool isConnect() const { return m_connect; }

private:
    qel_refptr<ReferenceQelOB> m_fromOwner;
    qel_refptr<ReferenceQelOB> m_toOwner;
    qel_refptr<DataContainer> m_from;
    int32_t m_fromIndex;
    qel_refptr<DataContainer> m_to;
    int32_t m_toIndex;
    bool m_connect;
};

// ---------------------------------------------------------------------------

template <class T>
T DataContainer::evaluateHere(int index, CalcContext* context)
{
    BaseProperty* p = getProperty(index);
    if (!p->isChanged() && context->isVisited(p) && !p->isEmpty())
        return typed<T>(p)->getValue();
    if (p->testFlag0x04()) {
        const bool wasChanged = p->isChanged();
        p->clearChanged();
        BasePropertyDescription* d = m_classDescription->getPropertyDescription(index);
        context->markVisited(p);
        if (PropertyCalculateFunction f = d->getCalculateFunction())
            f(m_owner, this, m_id, wasChanged, context);
    }
    p->clearChanged();
    return typed<T>(p)->getValue();
}

template <class T>
T DataContainer::getValue(int index, CalcContext* context)
{
    // A property that is neither computed nor fed by a connection is its
    // own value: the walk below would stop at it at once and hand its value
    // over, clearing its changed mark. Most reads are of such properties.
    {
        BaseProperty* p = getProperty(index);
        if (!p->testFlag0x02() && !p->testFlag0x04()) {
            p->clearChanged();
            return typed<T>(p)->getValue();
        }
    }
    // Walk the chain of pulled properties up to the first one that is up to
    // date, computed or unconnected; then hand the value down the chain.
    struct Link {
        DataContainer* container;
        int index;
        BaseProperty* property;
    };
    std::vector<Link> chain;
    std::unordered_set<const BaseProperty*> seen;
    DataContainer* q = this;
    int i = index;
    for (;;) {
        BaseProperty* p = q->getProperty(i);
        if (!p->isChanged() && context->isVisited(p) && !p->isEmpty())
            break;
        if (p->testFlag0x04() || !p->testFlag0x02())
            break;
        ChangeNode* node = ChangeGraph::instance().findNode(p);
        if (!node || node->getPredecessorCount() == 0)
            break;
        if (!seen.insert(p).second)
            break; // a loop of connections: cut here
        p->clearChanged();
        chain.push_back({q, i, p});
        ChangeNode* source = node->predecessor(0);
        q = source->m_container;
        i = source->m_index;
    }
    T value = q->template evaluateHere<T>(i, context);
    BaseProperty* source = q->getProperty(i);
    for (size_t k = chain.size(); k-- > 0;) {
        Property<T>* target = typed<T>(chain[k].property);
        target->setValue(value);
        typed<T>(source)->releaseOwned();
        target->clearChanged();
        value = target->getValue();
        source = chain[k].property;
    }
    return value;
}

template <class T>
void DataContainer::setValue(int index, const T& value)
{
    BaseProperty* p = getProperty(index);
    Property<T>* typedProperty = typed<T>(p);
    if (typedProperty->equals(value))
        return;
    p->setFlag0x100(false);
    typedProperty->setValue(value);
    BasePropertyDescription* d = m_classDescription->getPropertyDescription(index);
    if ((p->testFlags0x50() || d->getChangeCallback()) && !p->testFlag0x04()) {
        // The value is fresh; what depends on it is not.
        p->clearChanged();
        markChanged(index, p);
    }
}
