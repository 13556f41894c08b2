/*
 * Keeps the properties of data containers, the graph of connections between them and the changed
 * marks that travel along both. A connection becomes an edge between two nodes of the process-wide
 * ChangeGraph, and flag bits on the properties mirror it, so that markChanged and getValue can
 * often skip the graph lookup. Marks are pushed forward here by markChanged and
 * markSuccessorsChanged calling each other, while values are pulled later by getValue. The order
 * of teardown matters throughout: a property leaves the graph before it is deleted, and a
 * container leaves the sets of its owner and parent before it goes. Archive reading replaces the
 * whole property array, and the undo command replays connections without recording them again.
 */
#include "viewer/DataContainer.h"

#include <algorithm>

#include "core/Exception.h"
#include "io/ObjectArchive.h"
#include "viewer/ArchiveKeys.h"
#include "viewer/ReferenceCollections.h"
#include "viewer/Viewer.h"
#include "text/Translation.h"

// ---------------------------------------------------------------------------
// Calculation context

CalcContext* CalcContext::getGlobal()
{
    // Held by pointer and not deleted, so it stays usable while other static objects are destroyed
    // at exit.
    static CalcContext* context = new CalcContext();
    return context;
}

// The context names its own slot and must not be null. A context already stored there is replaced;
// with four slots, index 4 or -1 stores nothing and gives -1.
int CalcContext::setContext(CContext* context)
{
    const int index = context->getContextIndex();
    if (index < 0 || index >= kContextSlots)
        return -1;
    m_contexts[index] = context;
    return index;
}

// The slot is found by index alone, without comparing pointers: whichever context sits at that
// index is removed.
int CalcContext::clearContext(CContext* context)
{
    const int index = context->getContextIndex();
    if (index < 0 || index >= kContextSlots)
        return -1;
    m_contexts[index] = nullptr;
    return index;
}

int CalcContext::countContexts() const
{
    int n = 0;
    for (CContext* c : m_contexts)
        n += c ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------------------
// Change graph

void ChangeNode::markSuccessorsChanged()
{
    // The count is read again each round because markChanged can run change callbacks.
    for (int i = 0; i < getSuccessorCount(); ++i) {
        ChangeNode* s = successor(i);
        // A target already marked is passed over, so in a diamond A to B and C, both to D, D is
        // marked through B and skipped when C is handled. Passing s along spares markChanged the
        // lookup of the node.
        if (!s->m_property->isChanged())
            s->m_container->markChanged(s->m_index, nullptr, s);
    }
}

ChangeGraph& ChangeGraph::instance()
{
    static ChangeGraph* graph = new ChangeGraph();
    return *graph;
}

// Needs nothing but the property pointer, and does nothing for a property without a node.
void changeGraphPropertyDestroyed(BaseProperty* property) { ChangeGraph::instance().removeProperty(property); }

// Nodes are keyed by the address of the property, so an entry must be erased before its property
// is deleted.
ChangeNode* ChangeGraph::findNode(const BaseProperty* property) const
{
    auto it = m_nodes.find(property);
    return it == m_nodes.end() ? nullptr : it->second;
}

ChangeNode* ChangeGraph::findNode(DataContainer* container, int index) const
{
    return findNode(container->getProperty(index));
}

// Flag 0x02 and the map entry are set together and stand for the same fact: the property has a
// node. getValue relies on the flag to return plain properties without searching the map.
ChangeNode* ChangeGraph::getOrCreateNode(DataContainer* container, int index)
{
    BaseProperty* property = container->getProperty(index);
    if (ChangeNode* node = findNode(property))
        return node;
    // The cast relies on the graph's nodes coming from createNode, which is overridden to make
    // ChangeNode objects.
    auto* node = static_cast<ChangeNode*>(addNode());
    node->m_container = container;
    node->m_index = index;
    node->m_property = property;
    property->setFlag0x02();
    m_nodes.emplace(property, node);
    return node;
}

// Searches forward from the target for a path back to the source. With A to B and B to C in place,
// asking for C to A starts at A, goes on to B and meets C, the source, so the answer is true.
bool ChangeGraph::wouldCloseConnectionLoop(BaseProperty* source, BaseProperty* target) const
{
    // A computed property on the loop ends every evaluation that goes round.
    if (source->testFlag0x04() || target->testFlag0x04())
        return false;
    // Tested before the node lookup, since a property without a node can still be connected to
    // itself.
    if (source == target)
        return true;
    ChangeNode* from = findNode(source);
    ChangeNode* start = findNode(target);
    // A property without a node has no edges, so no path can lead through it.
    if (!from || !start)
        return false;
    std::vector<ChangeNode*> pending{start};
    std::unordered_set<ChangeNode*> seen{start};
    while (!pending.empty()) {
        ChangeNode* n = pending.back();
        pending.pop_back();
        for (int i = 0; i < n->getSuccessorCount(); ++i) {
            ChangeNode* s = n->successor(i);
            if (s == from)
                return true;
            // The walk does not go past a computed property, because a loop through it is allowed.
            // The seen set keeps a node reached by two paths from being expanded twice.
            if (s->m_property->testFlag0x04() || !seen.insert(s).second)
                continue;
            pending.push_back(s);
        }
    }
    return false;
}

bool ChangeGraph::connect(DataContainer* from, int fromIndex, DataContainer* to, int toIndex, bool record)
{
    // Must come before getOrCreateNode, so that a refusal leaves neither new nodes nor changed
    // flags behind.
    if (wouldCloseConnectionLoop(from->getProperty(fromIndex), to->getProperty(toIndex)))
        return false;
    ChangeNode* a = getOrCreateNode(from, fromIndex);
    ChangeNode* b = getOrCreateNode(to, toIndex);
    addEdge(a, b);
    // 0x10 says that the property feeds others and 0x08 that it is fed. markChanged consults the
    // graph only when 0x10 is set, so without it the new target would miss later changes of the
    // source.
    a->m_property->setFlag0x10(true);
    b->m_property->setFlag0x08(true);
    to->markChanged(toIndex, nullptr, b);
    // Undo and redo pass false here, which keeps a replayed connection from being recorded as a
    // new command.
    if (record) {
        CUndoControl* control = CUndoControl::getCurrent();
        // Without a document the record would be dropped at once.
        if (control->getDocument())
            control->addCommand(new CUndoConnectDisconnect(from, fromIndex, to, toIndex, true));
    }
    return true;
}

void ChangeGraph::disconnect(DataContainer* from, int fromIndex, DataContainer* to, int toIndex, bool record)
{
    ChangeNode* a = findNode(from->getProperty(fromIndex));
    ChangeNode* b = findNode(to->getProperty(toIndex));
    if (!a || !b)
        return;
    removeEdge(a, b);
    // Kept aside because the node b may be removed below, while the property is still needed for
    // the final mark.
    BaseProperty* target = b->m_property;
    target->setFlag0x08(false);
    // The target gives up the value it had pulled; it does not keep the last one from the source.
    target->clear();
    // A source that still feeds other targets keeps 0x10: with two targets, the bit falls at the
    // second disconnect.
    if (a->getSuccessorCount() == 0)
        a->m_property->setFlag0x10(false);
    if (a->isIsolated())
        removeNodeOf(a);
    // A computed property can be connected to itself, and then a and b are one node that the step
    // before has already removed. The comparison comes first so that b is not touched in that
    // case.
    if (b != a && b->isIsolated())
        removeNodeOf(b);
    // No node is passed, since b may be gone; markChanged looks it up itself if the target feeds
    // others.
    to->markChanged(toIndex, target, nullptr);
    if (record) {
        CUndoControl* control = CUndoControl::getCurrent();
        if (control->getDocument())
            control->addCommand(new CUndoConnectDisconnect(from, fromIndex, to, toIndex, false));
    }
}

void ChangeGraph::removeProperty(BaseProperty* property)
{
    ChangeNode* node = findNode(property);
    if (!node)
        return;
    // The map entry goes before the node, so findNode cannot hand out a pointer to a removed node.
    m_nodes.erase(property);
    property->clearFlag0x02();
    removeNode(node);
}

void ChangeGraph::removeNodeOf(ChangeNode* node)
{
    // The property is reached through the node, so both uses of it must precede removeNode. The
    // property itself must still be alive.
    node->m_property->clearFlag0x02();
    m_nodes.erase(node->m_property);
    removeNode(node);
}

void ChangeGraph::clear()
{
    // Runs while the nodes still exist, because the properties are reached through them. Each
    // property in the map must still be alive, which deleteProperties ensures by removing it from
    // the graph first.
    for (auto& [property, node] : m_nodes) {
        BaseProperty* p = node->m_property;
        p->clearFlag0x02();
        p->setFlag0x08(false);
        p->setFlag0x10(false);
    }
    m_nodes.clear();
    DirectionalGraph::clear();
}

// ---------------------------------------------------------------------------
// Data container

DataContainer::DataContainer() = default;

DataContainer::DataContainer(ClassDescription* description, BaseViewer* owner, DataContainer* parentContainer, int id)
    : m_classDescription(description), m_id(id)
{
    // The setters also enter this container in the sets of its owner and parent. The properties
    // are built last, as createProperty receives this container.
    setOwner(owner);
    setParentContainer(parentContainer);
    buildProperties();
}

DataContainer::~DataContainer()
{
    deleteProperties();
    // The pointer is cleared directly: setParentContainer would erase the element from m_elements
    // while the loop is walking that set.
    for (DataContainer* element : m_elements)
        element->m_parentContainer = nullptr;
    m_elements.clear();
    // Takes this container out of the sets of its parent and owner, which would otherwise keep a
    // pointer to a destroyed object.
    setParentContainer(nullptr);
    setOwner(nullptr);
}

// Keeps m_owner and the viewer's m_namedBy in step, so the field must not be assigned elsewhere
// without the set. Null is allowed and only leaves the old owner.
void DataContainer::setOwner(BaseViewer* owner)
{
    if (m_owner == owner)
        return;
    if (m_owner)
        m_owner->m_namedBy.erase(this);
    m_owner = owner;
    if (owner)
        owner->m_namedBy.insert(this);
}

SCode DataContainer::typeCode()
{
    static const uint8_t bytes[8] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    return SCode(0, 0xFFFF, 0xEEEE, bytes);
}

// Same pairing as setOwner, here between m_parentContainer and the parent's m_elements. Neither
// side counts a reference on the other.
void DataContainer::setParentContainer(DataContainer* parent)
{
    if (m_parentContainer == parent)
        return;
    if (m_parentContainer)
        m_parentContainer->m_elements.erase(this);
    m_parentContainer = parent;
    if (parent)
        parent->m_elements.insert(this);
}

// Appends, so the array must be empty on entry. Position i holds the property of description i,
// and every index passed between containers, nodes and descriptions relies on that.
void DataContainer::buildProperties()
{
    if (!m_classDescription)
        return;
    const int count = m_classDescription->getPropertyCount();
    m_properties.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        m_properties.push_back(m_classDescription->createProperty(this, i));
}

void DataContainer::deleteProperties()
{
    std::vector<BaseProperty*> properties;
    // The member is emptied before anything is deleted, so code reached from a property's
    // destructor sees a count of 0 and not a half-deleted array.
    properties.swap(m_properties);
    for (BaseProperty* p : properties) {
        if (!p)
            continue;
        // Must precede the delete: the graph writes the property's flag and uses its address as
        // key.
        ChangeGraph::instance().removeProperty(p);
        delete p;
    }
}

void DataContainer::rebuildProperties()
{
    deleteProperties();
    buildProperties();
}

void DataContainer::deleteMe(CQelOB* info)
{
    CQelOB::deleteMe(info);
    for (int i = 0; i < getPropertyCount(); ++i) {
        if (BaseProperty* p = getProperty(i))
            p->collectReferences(info, this, i);
    }
}

BaseProperty* DataContainer::getPropertyByName(const CQelString& name) const
{
    const int index = getPropertyIndex(name);
    return index < 0 ? nullptr : getProperty(index);
}

int DataContainer::getPropertyIndex(const CQelString& name) const
{
    if (!m_classDescription)
        return -1;
    const int index = m_classDescription->findPropertyIndex(name);
    // The description may list more properties than the array holds: index 5 with three properties
    // built gives -1. A negative result for an unknown name passes through unchanged.
    return index < getPropertyCount() ? index : -1;
}

// Needs a class description; a container made without one must not be asked.
ReferenceQelOB* DataContainer::getAttachment(int index) const
{
    return m_classDescription->getPropertyDescription(index)->getAttachment();
}

// Tolerates an index out of range, which getProperty does not.
bool DataContainer::isChanged(int index) const
{
    if (index < 0 || index >= getPropertyCount())
        return false;
    return getProperty(index)->isChanged();
}

void DataContainer::setSwitch(int index, bool on)
{
    BasePropertyDescription* d = m_classDescription->getPropertyDescription(index);
    // Switching off is always possible; switching on is silently ignored unless the description
    // allows it.
    if (d->m_switchAllowed || !on)
        getProperty(index)->setFlag0x100(on);
}

// Reports a source only when there is exactly one. With none or with several, the outputs stay at
// -1 and null.
void DataContainer::getSource(int index, int* sourceIndex, DataContainer** sourceContainer) const
{
    *sourceIndex = -1;
    *sourceContainer = nullptr;
    ChangeNode* node = ChangeGraph::instance().findNode(getProperty(index));
    if (node && node->getPredecessorCount() == 1) {
        *sourceIndex = node->predecessor(0)->m_index;
        *sourceContainer = node->predecessor(0)->m_container;
    }
}

bool DataContainer::hasSingleSource(int index) const
{
    ChangeNode* node = ChangeGraph::instance().findNode(getProperty(index));
    return node && node->getPredecessorCount() == 1;
}

// Unlike getSource, this accepts several sources and takes the first, the same one getValue pulls
// from.
DataContainer* DataContainer::getSourceContainer(int index) const
{
    ChangeNode* node = ChangeGraph::instance().findNode(getProperty(index));
    return node && node->getPredecessorCount() >= 1 ? node->predecessor(0)->m_container : nullptr;
}

BaseViewer* DataContainer::getSourceViewer(int index) const
{
    DataContainer* source = getSourceContainer(index);
    return source ? source->getOwner() : nullptr;
}

// Appends in edge order and does not empty the vector first.
void DataContainer::getTargets(int index, std::vector<std::pair<DataContainer*, int>>* targets) const
{
    ChangeNode* node = ChangeGraph::instance().findNode(getProperty(index));
    if (!node)
        return;
    for (int i = 0; i < node->getSuccessorCount(); ++i)
        targets->emplace_back(node->successor(i)->m_container, node->successor(i)->m_index);
}

bool DataContainer::connectTo(int index, DataContainer* target, int targetIndex, bool record)
{
    m_classDescription->getPropertyDescription(index);
    // Done before the graph is asked, so the 0x100 mark is cleared even if the connection is
    // refused.
    getProperty(index)->setFlag0x100(false);
    return ChangeGraph::instance().connect(this, index, target, targetIndex, record);
}

void DataContainer::disconnectFrom(int index, DataContainer* target, int targetIndex, bool record)
{
    ChangeGraph::instance().disconnect(this, index, target, targetIndex, record);
}

// Pushes the mark depth first. If A feeds B and B feeds C, all unchanged, marking A marks B
// through 0x10 and B marks C in turn. The property and node arguments only save lookups and must
// belong to the given index.
void DataContainer::markChanged(int index, BaseProperty* property, ChangeNode* node)
{
    BaseProperty* p = property ? property : getProperty(index);
    // Ends the recursion, also on loops. It assumes that a property already marked has passed its
    // mark on, which is why setValue clears the mark before calling here.
    if (p->isChanged())
        return;
    p->markChanged(index, this, m_classDescription);
    if (p->testFlag0x10()) {
        ChangeNode* n = node ? node : ChangeGraph::instance().findNode(p);
        if (n)
            n->markSuccessorsChanged();
    }
    // Connections are served by now; the callback and the dependents named by the description are
    // reached only with 0x40 set.
    if (!p->testFlag0x40())
        return;
    BasePropertyDescription* d = m_classDescription->getPropertyDescription(index);
    // The callback runs when the property and its connected targets are marked, but before the
    // dependents below are.
    if (PropertyChangeCallback callback = d->getChangeCallback())
        callback(m_owner, this, index);
    for (BasePropertyDescription* e : d->m_dependents)
        markChanged(e->m_index);
    for (BasePropertyDescription* e : d->m_parentDependents) {
        // A parent container of another class (read from a damaged archive)
        // may lack the index.
        if (m_parentContainer && e->m_index >= 0 && e->m_index < m_parentContainer->getPropertyCount())
            m_parentContainer->markChanged(e->m_index);
    }
    // These dependents live in the elements of a collection. The element class names the
    // collection property that holds its elements: if that is index 3 here and the dependent has
    // index 1, property 1 is marked in the elements of property 3.
    for (BasePropertyDescription* e : d->m_elementDependents) {
        ClassDescription* elementClass = e->getOwnerClass();
        BasePropertyDescription* collection = elementClass ? elementClass->getOwnerCollection() : nullptr;
        if (!collection)
            continue;
        const int k = collection->m_index;
        if (k < 0 || k >= getPropertyCount() || !getProperty(k))
            continue;
        markChangedInCollectionElements(getProperty(k), e->m_index);
    }
}

// ---------------------------------------------------------------------------
// Archive form

// Both references are filled directly, at once or when the reader resolves
// them; an object of another class leaves the field empty.
class DataContainer::OwnerAdapter : public CBaseReferenceAdapter {
public:
    explicit OwnerAdapter(DataContainer* container) : m_container(container) {}
    ReferenceQelOB* get() override { return m_container->m_owner; }
    // Goes through the setter so that the viewer's m_namedBy also learns of an owner that is
    // resolved late.
    void set(ReferenceQelOB* object) override { m_container->setOwner(qel_adapter_detail::as<BaseViewer>(object)); }

private:
    DataContainer* m_container; // not counted: it may still be unheld while it is read
};

class DataContainer::ParentContainerAdapter : public CBaseReferenceAdapter {
public:
    explicit ParentContainerAdapter(DataContainer* container) : m_container(container) {}
    ReferenceQelOB* get() override { return m_container->m_parentContainer; }
    void set(ReferenceQelOB* object) override
    {
        m_container->setParentContainer(qel_adapter_detail::as<DataContainer>(object));
    }

private:
    DataContainer* m_container;
};

void DataContainer::xwrite(CXNode* node, CWriteReadInterface* info)
{
    using namespace viewer_archive;
    xwriteReferenceFrom(m_owner, node->getNodeOrCreate(kParent), info);
    xwriteReferenceFrom(m_parentContainer, node->getNodeOrCreate(kParentContainer), info);
    // Without a class description an empty name is written, which xread takes as the sign to build
    // no properties.
    node->setPropString(kClassDescription, m_classDescription ? m_classDescription->getName() : CQelString());
    node->setPropInt(kId, m_id);
    node->setPropBool(kIsReference, false);
    // The code the archive layer gave this container in this document.
    auto* write = dynamic_cast<CWriteInfo*>(info);
    node->setPropCode(kObjectCode, write ? write->getObjectCode(this) : getObjectCode());
    for (int i = 0; i < getPropertyCount(); ++i) {
        if (BaseProperty* p = getProperty(i))
            p->write(node, info, m_classDescription, m_owner, this, i);
    }
}

void DataContainer::xread(CXNode* node, CWriteReadInterface* info)
{
    using namespace viewer_archive;
    const CQelString current = m_classDescription ? m_classDescription->getName() : CQelString();
    // If the key is absent, the container keeps the class it already has.
    const CQelString name = node->getPropString(kClassDescription, current);
    if (name.isEmpty()) {
        // Written without a class description: nothing to build.
        m_classDescription = nullptr;
    } else {
        m_classDescription = ClassDescriptionRegistry::getInstance()->findClass(name);
        if (!m_classDescription) {
            // The class description is already null here. Dropping the old properties keeps the
            // container from holding properties without a description, which markChanged and
            // setValue would dereference.
            deleteProperties();
            throw CQelReadErrorException(translated(u"Die ClassDescription '") + name +
                                         translated(u"' wurde nicht gefunden."));
        }
    }
    m_id = node->getPropInt(kId, m_id);
    xreadReferenceAdapter(new OwnerAdapter(this), node, info, kParent);
    xreadReferenceAdapter(new ParentContainerAdapter(this), node, info, kParentContainer);
    // Needs the class description found above and discards the old properties together with their
    // connections.
    rebuildProperties();
    for (int i = 0; i < getPropertyCount(); ++i) {
        if (BaseProperty* p = getProperty(i))
            p->read(node, info, m_classDescription, m_owner, this, i);
    }
}

// ---------------------------------------------------------------------------

CUndoConnectDisconnect::CUndoConnectDisconnect(DataContainer* from, int fromIndex, DataContainer* to, int toIndex,
                                               bool connect)
    : m_fromOwner(from ? from->getOwner() : nullptr), m_toOwner(to ? to->getOwner() : nullptr), m_from(from),
      m_fromIndex(fromIndex), m_to(to), m_toIndex(toIndex), m_connect(connect)
{
}

CUndoConnectDisconnect::~CUndoConnectDisconnect() = default;

// Replays the opposite action. The value cleared by a disconnect is not stored in the command;
// connecting again marks the target changed, so the next getValue pulls it from the source.
void CUndoConnectDisconnect::undo()
{
    if (m_connect)
        ChangeGraph::instance().disconnect(m_from, m_fromIndex, m_to, m_toIndex, false);
    else
        ChangeGraph::instance().connect(m_from, m_fromIndex, m_to, m_toIndex, false);
}

void CUndoConnectDisconnect::redo()
{
    if (m_connect)
        ChangeGraph::instance().connect(m_from, m_fromIndex, m_to, m_toIndex, false);
    else
        ChangeGraph::instance().disconnect(m_from, m_fromIndex, m_to, m_toIndex, false);
}
