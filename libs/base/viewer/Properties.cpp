#include "viewer/Properties.h"

#include "undo/Watched.h"
#include "viewer/ClassDescription.h"
#include "viewer/DataContainer.h"
#include "viewer/Viewer.h"

void cascadeDeleteNotice(CQelOB* object, CQelOB* info, DataContainer* container, int index)
{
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

ReferencePropertyUndo::~ReferencePropertyUndo() { watchedObjectDestroyed(&m_viewer); }

void ReferencePropertyUndo::clear()
{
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
    if (m_holders.empty())
        return 0;
    const uint32_t key = *m_holders.begin();
    m_holders.erase(m_holders.begin());
    if (m_holders.empty())
        clearChanged();
    return key;
}
