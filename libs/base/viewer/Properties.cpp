/*
 * Archives viewer properties and changes the objects they hold. Saving puts the flags and outgoing
 * change-graph connections into the archive node first, then the held object under the same name;
 * loading keeps that order and hands references to adapters, which may fill a field or make a
 * connection later. The undo-recording kinds send clear and setValue through the watched-reference
 * functions, while their reading fills the field directly. A deletion notice reaches a held object
 * only if the property's description asks for cascade delete.
 */
#include "viewer/Properties.h"

#include "core/Exception.h"
#include "io/ObjectArchive.h"
#include "undo/ReferenceAdapter.h"
#include "undo/Watched.h"
#include "viewer/ArchiveKeys.h"
#include "viewer/ClassDescription.h"
#include "viewer/DataContainer.h"
#include "viewer/Viewer.h"
#include "text/Translation.h"

// The name is the key for what a property archives. A null description, a null entry or an index
// outside the range gives an empty name: with 3 properties, 2 is the last valid index.
CQelString propertyArchiveName(ClassDescription* description, int index)
{
    if (!description || index < 0 || index >= description->getPropertyCount())
        return CQelString();
    BasePropertyDescription* d = description->getPropertyDescription(index);
    return d ? d->m_name : CQelString();
}

void BaseProperty::write(CXNode* node, CWriteReadInterface* info, ClassDescription* description,
                         ReferenceQelOB* /*owner*/, DataContainer* /*container*/, int index)
{
    using namespace viewer_archive;
    const CQelString name = propertyArchiveName(description, index);
    node->setPropInt(name + kFlagsSuffix, static_cast<int>(m_flags));
    if (!(m_flags & kPropertyConnectedOutput))
        return;
    CXNode* connections = node->addNode(name);
    // Only the source side stores an edge: each successor in the change graph becomes one child
    // with the target's property name and a reference to its container. If the output bit is set
    // but the graph has no node, a count of 0 is written.
    ChangeNode* source = ChangeGraph::instance().findNode(this);
    const int count = source ? source->getSuccessorCount() : 0;
    connections->setPropInt(kOutConnectionCount, count);
    for (int i = 0; i < count; ++i) {
        ChangeNode* target = source->successor(i);
        CXNode* out = connections->addNode(kOutConnection);
        DataContainer* targetContainer = target->m_container;
        out->setPropString(kConnectionPropertyName,
                           propertyArchiveName(targetContainer ? targetContainer->getClassDescription() : nullptr,
                                               target->m_index));
        xwriteReferenceFrom(targetContainer, out, info);
    }
}

void BaseProperty::read(CXNode* node, CWriteReadInterface* info, ClassDescription* description,
                        ReferenceQelOB* /*owner*/, DataContainer* container, int index)
{
    using namespace viewer_archive;
    ChangeGraph& graph = ChangeGraph::instance();
    const CQelString name = propertyArchiveName(description, index);
    m_flags = static_cast<uint32_t>(node->getPropInt(name + kFlagsSuffix, 0));
    // Inputs are connected again by their sources. The node bit follows the
    // graph at once, so a property left behind by a failed read never claims
    // a node it does not have.
    m_flags &= ~kPropertyConnectedInput;
    setBit(kPropertyHasChangeNode, graph.hasNode(this));
    if (m_flags & kPropertyConnectedOutput) {
        CXNode* connections = node->getNodeByName(name);
        if (!connections)
            throw CQelReadErrorException(CQelString(u"Property '") + name +
                                         u"': Verbindungen fehlen im Archiv.");
        if (!container)
            throw CQelReadErrorException(CQelString(u"Property '") + name + u"': kein DataContainer.");
        const int count = connections->getPropInt(kOutConnectionCount, 0);
        // Keeps getChild(i) within the children. Extra children are accepted, because the held
        // object's reference goes to the node of the same name: count 3 with 2 children throws,
        // count 2 with 3 reads the first two.
        if (count > connections->getChildCount())
            throw CQelReadErrorException(CQelString(u"Property '") + name +
                                         u"': mehr Verbindungen angegeben als gespeichert.");
        for (int i = 0; i < count; ++i) {
            CXNode* out = connections->getChild(i);
            const CQelString target = out->getPropString(kConnectionPropertyName, CQelString());
            const SCode code = out->getPropCode(kObjectCode, SCode());
            // Tested before an adapter is made, since without a code there is no container to
            // connect to.
            if (code.isNull())
                throw CQelReadErrorException(translated(u"NULLCODE gefunden bei '") + target +
                                             translated(u"' property. BaseContainer kann nicht identifiziert werden."));
            xreadReferenceInto(new CPropertyReferenceAdapter(container, this, index, target), out, info);
        }
    }
    // Repeated because an adapter that resolves at once can connect this property during the loop
    // and so give it a node, which would leave the bit set above out of date.
    setBit(kPropertyHasChangeNode, graph.hasNode(this));
}

namespace {

// Looks the node up before creating it: for a connected output, BaseProperty::write has already
// added a node of this name, and the reference belongs in that one.
void writeHeldObject(CXNode* node, CWriteReadInterface* info, const CQelString& name, CQelOB* object)
{
    xwriteReferenceFrom(object, node->getNodeOrCreate(name), info);
}

// Fills the field directly, now or when the reader resolves the reference.
template <class T>
void readHeldObject(CXNode* node, CWriteReadInterface* info, const CQelString& name, qel_refptr<T>* field)
{
    xreadReferenceAdapter(new CReferenceAdapter<T>(field), node, info, name);
}

// Without a usable description the answer is true, so only a description that says otherwise keeps
// an object out.
bool isArchived(ClassDescription* description, int index)
{
    if (!description || index < 0 || index >= description->getPropertyCount())
        return true;
    BasePropertyDescription* d = description->getPropertyDescription(index);
    return !d || d->m_archived;
}

} // namespace

// Generates write and read for one class. Both call BaseProperty first, so the connections are the
// leading children of the shared node and the flags are restored before the object. WriteCondition
// is pasted into write and can therefore use its parameters. A false condition still writes a null
// reference, so read needs no condition of its own.
#define QEL_HELD_OBJECT_ARCHIVE(Class, Field, WriteCondition)                                                    \
    void Class::write(CXNode* node, CWriteReadInterface* info, ClassDescription* description,                  \
                      ReferenceQelOB* owner, DataContainer* container, int index)                              \
    {                                                                                                           \
        BaseProperty::write(node, info, description, owner, container, index);                                 \
        writeHeldObject(node, info, propertyArchiveName(description, index),                                   \
                        (WriteCondition) ? Field.get() : nullptr);                                              \
    }                                                                                                           \
    void Class::read(CXNode* node, CWriteReadInterface* info, ClassDescription* description,                   \
                     ReferenceQelOB* owner, DataContainer* container, int index)                               \
    {                                                                                                           \
        BaseProperty::read(node, info, description, owner, container, index);                                  \
        readHeldObject(node, info, propertyArchiveName(description, index), &Field);                            \
    }

// Only ClassProperty consults the archived setting; the other three write their object whatever
// the description says.
QEL_HELD_OBJECT_ARCHIVE(ClassProperty, m_object, isArchived(description, index))
QEL_HELD_OBJECT_ARCHIVE(ClassPropertyUndo, m_object, true)
QEL_HELD_OBJECT_ARCHIVE(ReferenceProperty, m_viewer, true)
QEL_HELD_OBJECT_ARCHIVE(ReferencePropertyUndo, m_viewer, true)

#undef QEL_HELD_OBJECT_ARCHIVE

void cascadeDeleteNotice(CQelOB* object, CQelOB* info, DataContainer* container, int index)
{
    // The container's description must have an entry at index, as it is used untested. An empty
    // property passes a null object, and no notice is sent.
    BasePropertyDescription* d = container->getClassDescription()->getPropertyDescription(index);
    if (d->m_cascadeDelete && object)
        object->deleteMe(info);
}

void ClassProperty::collectReferences(CQelOB* info, DataContainer* container, int index)
{
    cascadeDeleteNotice(m_object.get(), info, container, index);
}

// ---------------------------------------------------------------------------

ClassPropertyUndo::~ClassPropertyUndo() { watchedObjectDestroyed(&m_object); }

void ClassPropertyUndo::clear()
{
    if (m_object.get() != nullptr)
        setWatchedReference<ReferenceQelOB>(&m_object, nullptr);
}

void ClassPropertyUndo::collectReferences(CQelOB* info, DataContainer* container, int index)
{
    cascadeDeleteNotice(m_object.get(), info, container, index);
}

void ClassPropertyUndo::setValue(ReferenceQelOB* const& object) { setWatchedReference(&m_object, object); }

// ---------------------------------------------------------------------------

ReferenceProperty::~ReferenceProperty() = default;

void ReferenceProperty::clear() { m_viewer = nullptr; }

void ReferenceProperty::collectReferences(CQelOB* info, DataContainer* container, int index)
{
    cascadeDeleteNotice(m_viewer.get(), info, container, index);
}

void ReferenceProperty::setValue(BaseViewer* const& viewer) { m_viewer = viewer; }

// Runs while m_viewer still exists, since members are destroyed after the body. The field is known
// to the watching code by its address, so the notice must come before that address dies.
ReferencePropertyUndo::~ReferencePropertyUndo() { watchedObjectDestroyed(&m_viewer); }

void ReferencePropertyUndo::clear()
{
    // Keeps an already empty property from making a watched change.
    if (m_viewer.get() != nullptr)
        setWatchedReference<BaseViewer>(&m_viewer, nullptr);
}

void ReferencePropertyUndo::collectReferences(CQelOB* info, DataContainer* container, int index)
{
    cascadeDeleteNotice(m_viewer.get(), info, container, index);
}

void ReferencePropertyUndo::setValue(BaseViewer* const& viewer) { setWatchedReference(&m_viewer, viewer); }

// ---------------------------------------------------------------------------

uint32_t StickyProperty::takeFirst()
{
    // An empty set leaves the changed bit alone, so a value marked changed without holders stays
    // true.
    if (m_holders.empty())
        return 0;
    // The set is ordered, so begin() is the smallest key; it is copied before erase invalidates
    // the iterator. With holders 3 and 7 the first call returns 3 and the value stays true, the
    // second returns 7 and clears it.
    const uint32_t key = *m_holders.begin();
    m_holders.erase(m_holders.begin());
    if (m_holders.empty())
        clearChanged();
    return key;
}
