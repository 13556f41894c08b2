// Reference collection properties: a viewer holds a list (or a map keyed by
// viewer) of other viewers, each with an element container of the
// collection's element class that describes the link. Plain and
// undo-recording forms of both shapes.
#pragma once

#include <cstdint>

#include "containers/GrowList.h"
#include "undo/PropertyValue.h"
#include "undo/Watched.h"
#include "viewer/DataContainer.h"
#include "viewer/Viewer.h"

// Marks the property index changed in every element container of a
// collection property (any of the four kinds); nothing for other kinds.
void markChangedInCollectionElements(BaseProperty* collection, int propertyIndex);

// What the plain and the recording list share: the viewers, an element
// container of the element class beside each (none without element class),
// and the archive form.
class ReferenceVectorPropertyBase : public BaseProperty {
public:
    int getCount() const { return m_viewers.getCount(); }
    // Indexes are not tested: they lie in [0, count).
    BaseViewer* getItem(int index) const { return m_viewers.get(index); }
    DataContainer* getElementContainer(int index) const
    {
        return m_elementClass ? m_containers.get(index) : nullptr;
    }
    ClassDescription* getElementClass() const { return m_elementClass; }
    int indexOf(BaseViewer* viewer) const { return m_viewers.indexOf(viewer); }
    void markChangedInElements(int propertyIndex);

    // Archive form: the flags and out-connections, then the viewers as a
    // reference list under the property's name (element containers are not
    // written). Reading replaces the list without recording anything; every
    // viewer read gets a new element container.
    using BaseProperty::read;
    using BaseProperty::write;
    void read(CXNode* node, CWriteReadInterface* info, ClassDescription* description, ReferenceQelOB* owner,
              DataContainer* container, int index) override;
    void write(CXNode* node, CWriteReadInterface* info, ClassDescription* description, ReferenceQelOB* owner,
               DataContainer* container, int index) override;

protected:
    ReferenceVectorPropertyBase(DataContainer* parentContainer, ClassDescription* elementClass, uint32_t flags);

    ClassDescription* m_elementClass;
    // Destroyed in reverse order: the container list first.
    CReferenceList<BaseViewer> m_viewers;
    CReferenceList<DataContainer> m_containers;
    DataContainer* m_parentContainer;
};

class ReferenceVectorProperty : public ReferenceVectorPropertyBase {
public:
    ReferenceVectorProperty(DataContainer* parentContainer, ClassDescription* elementClass, uint32_t flags);
    ~ReferenceVectorProperty() override;

    void pushBack(BaseViewer* viewer);
    void insert(int index, BaseViewer* viewer);
    void deleteItem(int index);
    // Removes the first occurrence; -1 when the viewer is not in the list.
    int remove(BaseViewer* viewer);
    void clear() override;
};

// The same with every edit recorded as list records (viewer list first, then
// the container list) and announced to the lists' listeners.
class ReferenceVectorPropertyUndo : public ReferenceVectorPropertyBase {
public:
    ReferenceVectorPropertyUndo(DataContainer* parentContainer, ClassDescription* elementClass, uint32_t flags);
    ~ReferenceVectorPropertyUndo() override;

    void pushBack(BaseViewer* viewer);
    void insert(int index, BaseViewer* viewer);
    void deleteItem(int index);
    int remove(BaseViewer* viewer);
    void clear() override;

    CReferenceList<BaseViewer>* getViewerList() { return &m_viewers; }
    CReferenceList<DataContainer>* getContainerList() { return &m_containers; }
};

// What the plain and the recording map share.
class ReferenceMapPropertyBase : public BaseProperty {
public:
    using Map = CReferenceMap<BaseViewer, DataContainer>;

    int getCount() const { return m_map.getCount(); }
    ClassDescription* getElementClass() const { return m_elementClass; }
    bool contains(BaseViewer* viewer) const { return m_map.contains(viewer); }
    DataContainer* find(BaseViewer* viewer) const { return m_map.find(viewer); }
    void markChangedInElements(int propertyIndex);
    const Map& getMap() const { return m_map; }

    // A map has no archive form: neither flags nor connections nor entries
    // are written or read.
    using BaseProperty::read;
    using BaseProperty::write;
    void read(CXNode*, CWriteReadInterface*, ClassDescription*, ReferenceQelOB*, DataContainer*, int) override {}
    void write(CXNode*, CWriteReadInterface*, ClassDescription*, ReferenceQelOB*, DataContainer*, int) override {}

protected:
    ReferenceMapPropertyBase(DataContainer* parentContainer, ClassDescription* elementClass, uint32_t flags);

    ClassDescription* m_elementClass;
    Map m_map;
    DataContainer* m_parentContainer;
};

class ReferenceMapProperty : public ReferenceMapPropertyBase {
public:
    ReferenceMapProperty(DataContainer* parentContainer, ClassDescription* elementClass, uint32_t flags);
    ~ReferenceMapProperty() override;

    int insert(BaseViewer* viewer);
    int erase(BaseViewer* viewer);
    void clear() override;
};

class ReferenceMapPropertyUndo : public ReferenceMapPropertyBase {
public:
    ReferenceMapPropertyUndo(DataContainer* parentContainer, ClassDescription* elementClass, uint32_t flags);
    ~ReferenceMapPropertyUndo() override;

    int insert(BaseViewer* viewer);
    int erase(BaseViewer* viewer);
    void clear() override;
};
