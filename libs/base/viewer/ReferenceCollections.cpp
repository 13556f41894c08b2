/*
 * Keeps collections of viewers, as lists and as maps, and pairs each viewer with its own element
 * container when the collection has an element class. In the lists the pairing is by position:
 * container i belongs to viewer i, so an edit must touch both lists at the same index; without an
 * element class the container list stays empty. The maps store the pair as key and value. The
 * plain kinds edit directly and the undo-recording kinds leave records, but archive reading of
 * either list goes through an adapter on the plain operations.
 */
#include "viewer/ReferenceCollections.h"

#include "io/ObjectArchive.h"
#include "undo/ReferenceAdapter.h"

namespace {

// A new element container with one reference held by the caller's list, or
// null without element class.
DataContainer* makeElement(ClassDescription* elementClass, DataContainer* parentContainer)
{
    return elementClass ? elementClass->createDataContainer(nullptr, parentContainer) : nullptr;
}

// The viewer list of a collection property as the archive sees it. Every
// list operation keeps the element containers in step with the viewers and
// goes to the plain lists, so reading records nothing for undo.
class CollectionListAdapter : public CListReferenceAdapter<BaseViewer> {
public:
    // Takes plain pointers to the property's lists, so the adapter must not be used once the
    // property is gone. The viewer list goes to the base class, where the overrides reach it as
    // m_list.
    CollectionListAdapter(CReferenceList<BaseViewer>* viewers, CReferenceList<DataContainer>* containers,
                          ClassDescription* elementClass, DataContainer* parentContainer)
        : CListReferenceAdapter<BaseViewer>(viewers), m_containers(containers), m_elementClass(elementClass),
          m_parentContainer(parentContainer)
    {
    }

    void removeAt(int index) override
    {
        m_list->removeAt(index);
        if (m_elementClass)
            m_containers->removeAt(index);
    }
    // The index is needed before the removal, since a container can only be found by its position.
    // An object that is not in the list changes nothing.
    void remove(ReferenceQelOB* object) override
    {
        const int index = indexOf(object);
        if (index >= 0)
            removeAt(index);
    }
    void add(ReferenceQelOB* object) override
    {
        CListReferenceAdapter<BaseViewer>::add(object);
        if (m_elementClass)
            m_containers->pushBack(makeElement(m_elementClass, m_parentContainer));
    }
    // Both inserts use the same index: X at 1 in viewers A, B gives A, X, B, and the new container
    // lands between those of A and B.
    void insert(int index, ReferenceQelOB* object) override
    {
        CListReferenceAdapter<BaseViewer>::insert(index, object);
        if (m_elementClass)
            m_containers->insertAt(index, makeElement(m_elementClass, m_parentContainer));
    }
    // Swapping the viewers alone would leave each with the other's container.
    void swap(int i, int j) override
    {
        m_list->swap(i, j);
        if (m_elementClass)
            m_containers->swap(i, j);
    }
    void clear() override
    {
        if (m_elementClass)
            m_containers->clear();
        m_list->clear();
    }

private:
    CReferenceList<DataContainer>* m_containers;
    ClassDescription* m_elementClass;
    DataContainer* m_parentContainer;
};

} // namespace

// Other property kinds, and null, fail both casts and are left alone.
void markChangedInCollectionElements(BaseProperty* collection, int propertyIndex)
{
    if (auto* v = dynamic_cast<ReferenceVectorPropertyBase*>(collection))
        v->markChangedInElements(propertyIndex);
    else if (auto* m = dynamic_cast<ReferenceMapPropertyBase*>(collection))
        m->markChangedInElements(propertyIndex);
}

// ---------------------------------------------------------------------------
// What both lists and both maps share

ReferenceVectorPropertyBase::ReferenceVectorPropertyBase(DataContainer* parentContainer,
                                                         ClassDescription* elementClass, uint32_t flags)
    : BaseProperty(flags), m_elementClass(elementClass), m_parentContainer(parentContainer)
{
}

void ReferenceVectorPropertyBase::markChangedInElements(int propertyIndex)
{
    for (int i = 0; i < m_containers.getCount(); ++i) {
        if (DataContainer* c = m_containers.get(i))
            c->markChanged(propertyIndex);
    }
}

void ReferenceVectorPropertyBase::write(CXNode* node, CWriteReadInterface* info, ClassDescription* description,
                                        ReferenceQelOB* owner, DataContainer* container, int index)
{
    // Flags and connections go first; read follows the same order.
    BaseProperty::write(node, info, description, owner, container, index);
    xwriteReferenceList(new CollectionListAdapter(&m_viewers, &m_containers, m_elementClass, m_parentContainer),
                        node, info, propertyArchiveName(description, index));
}

void ReferenceVectorPropertyBase::read(CXNode* node, CWriteReadInterface* info, ClassDescription* description,
                                       ReferenceQelOB* owner, DataContainer* container, int index)
{
    BaseProperty::read(node, info, description, owner, container, index);
    // A viewer added through the adapter gets a new container from makeElement; the containers
    // that existed at writing are not handed to the archive here.
    xreadReferenceList(new CollectionListAdapter(&m_viewers, &m_containers, m_elementClass, m_parentContainer),
                       node, info, propertyArchiveName(description, index));
}

ReferenceMapPropertyBase::ReferenceMapPropertyBase(DataContainer* parentContainer, ClassDescription* elementClass,
                                                   uint32_t flags)
    : BaseProperty(flags), m_elementClass(elementClass), m_parentContainer(parentContainer)
{
}

void ReferenceMapPropertyBase::markChangedInElements(int propertyIndex)
{
    for (const auto& [viewer, container] : m_map) {
        // Without an element class the map holds its viewers with null containers.
        if (container)
            container->markChanged(propertyIndex);
    }
}

// ---------------------------------------------------------------------------

ReferenceVectorProperty::ReferenceVectorProperty(DataContainer* parentContainer, ClassDescription* elementClass,
                                                 uint32_t flags)
    : ReferenceVectorPropertyBase(parentContainer, elementClass, flags)
{
}

// Releases the containers before the viewers, whatever the member order in the base class.
ReferenceVectorProperty::~ReferenceVectorProperty()
{
    m_containers.clear();
    m_viewers.clear();
}

void ReferenceVectorProperty::pushBack(BaseViewer* viewer)
{
    m_viewers.pushBack(viewer);
    if (m_elementClass)
        m_containers.pushBack(makeElement(m_elementClass, m_parentContainer));
}

void ReferenceVectorProperty::insert(int index, BaseViewer* viewer)
{
    m_viewers.insertAt(index, viewer);
    if (m_elementClass)
        m_containers.insertAt(index, makeElement(m_elementClass, m_parentContainer));
}

void ReferenceVectorProperty::deleteItem(int index)
{
    m_viewers.removeAt(index);
    if (m_elementClass)
        m_containers.removeAt(index);
}

// Returns the index the viewer had, or the negative result of indexOf when it is absent: removing
// B from A, B, C returns 1 and leaves A, C.
int ReferenceVectorProperty::remove(BaseViewer* viewer)
{
    const int index = indexOf(viewer);
    if (index >= 0)
        deleteItem(index);
    return index;
}

void ReferenceVectorProperty::clear()
{
    if (m_elementClass)
        m_containers.clear();
    m_viewers.clear();
}

// ---------------------------------------------------------------------------

ReferenceVectorPropertyUndo::ReferenceVectorPropertyUndo(DataContainer* parentContainer,
                                                         ClassDescription* elementClass, uint32_t flags)
    : ReferenceVectorPropertyBase(parentContainer, elementClass, flags)
{
}

ReferenceVectorPropertyUndo::~ReferenceVectorPropertyUndo() = default;

void ReferenceVectorPropertyUndo::pushBack(BaseViewer* viewer)
{
    // Viewer and container are two separate watched changes, so both have to be undone for the
    // positions to match again.
    m_viewers.pushBackWatched(viewer);
    if (m_elementClass) {
        // The local reference keeps the new container alive through the watched call, even if an
        // undo record is dropped at once.
        qel_refptr<DataContainer> element = makeElement(m_elementClass, m_parentContainer);
        m_containers.pushBackWatched(element.get());
    }
}

void ReferenceVectorPropertyUndo::insert(int index, BaseViewer* viewer)
{
    m_viewers.insertAtWatched(index, viewer);
    if (m_elementClass) {
        qel_refptr<DataContainer> element = makeElement(m_elementClass, m_parentContainer);
        m_containers.insertAtWatched(index, element.get());
    }
}

void ReferenceVectorPropertyUndo::deleteItem(int index)
{
    m_viewers.deleteItemWatched(index);
    if (m_elementClass)
        m_containers.deleteItemWatched(index);
}

int ReferenceVectorPropertyUndo::remove(BaseViewer* viewer)
{
    const int index = indexOf(viewer);
    if (index >= 0)
        deleteItem(index);
    return index;
}

void ReferenceVectorPropertyUndo::clear()
{
    // Both lists are cleared through watched calls, containers first as in the plain clear.
    if (m_elementClass)
        m_containers.clearWatched();
    m_viewers.clearWatched();
}

// ---------------------------------------------------------------------------

ReferenceMapProperty::ReferenceMapProperty(DataContainer* parentContainer, ClassDescription* elementClass,
                                           uint32_t flags)
    : ReferenceMapPropertyBase(parentContainer, elementClass, flags)
{
}

ReferenceMapProperty::~ReferenceMapProperty() = default;

// A null or already present viewer is ignored, so a second insert keeps the existing container and
// its values. The result is 0 either way and does not tell whether anything was inserted.
int ReferenceMapProperty::insert(BaseViewer* viewer)
{
    if (!viewer || m_map.contains(viewer))
        return 0;
    // Held locally so the container has an owner until the map has stored it. Without an element
    // class it is null, and the viewer is still entered.
    qel_refptr<DataContainer> element = makeElement(m_elementClass, m_parentContainer);
    m_map.insert(viewer, element.get());
    return 0;
}

int ReferenceMapProperty::erase(BaseViewer* viewer)
{
    m_map.erase(viewer);
    return 0;
}

void ReferenceMapProperty::clear() { m_map.clear(); }


// ---------------------------------------------------------------------------

ReferenceMapPropertyUndo::ReferenceMapPropertyUndo(DataContainer* parentContainer, ClassDescription* elementClass,
                                                   uint32_t flags)
    : ReferenceMapPropertyBase(parentContainer, elementClass, flags)
{
}

ReferenceMapPropertyUndo::~ReferenceMapPropertyUndo() = default;

int ReferenceMapPropertyUndo::insert(BaseViewer* viewer)
{
    // Tested before the record is made, so a null or duplicate viewer leaves no undo step.
    if (!viewer || m_map.contains(viewer))
        return 0;
    // Held for the call: a record dropped at once (no document) must not
    // take a fresh viewer's only reference with it.
    qel_refptr<BaseViewer> keep = viewer;
    qel_refptr<DataContainer> element = makeElement(m_elementClass, m_parentContainer);
    // The record receives the very container that goes into the map, so it can refer to that
    // object rather than to a new one. It is added before the map changes.
    CUndoControl::getCurrent()->addCommand(
        new CWatchedMapInsertUndo<BaseViewer*, DataContainer*>(viewer, element.get(), &m_map));
    m_map.insert(viewer, element.get());
    return 0;
}

int ReferenceMapPropertyUndo::erase(BaseViewer* viewer)
{
    // An absent viewer must not leave an undo step for an erase that did nothing.
    if (!m_map.contains(viewer))
        return 0;
    // find has to run before the erase, since afterwards the map no longer knows the container the
    // record needs.
    CUndoControl::getCurrent()->addCommand(
        new CWatchedMapEraseUndo<BaseViewer*, DataContainer*>(viewer, m_map.find(viewer), &m_map));
    m_map.erase(viewer);
    return 0;
}

void ReferenceMapPropertyUndo::clear()
{
    // The record gets only the map's address, so it has to be created while the entries are still
    // there. Clearing an empty map adds a record too.
    CUndoControl::getCurrent()->addCommand(new CWatchedMapClearUndo<BaseViewer*, DataContainer*>(&m_map));
    m_map.clear();
}

