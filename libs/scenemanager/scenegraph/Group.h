// CGroup: the inner node of the world object tree. It owns its children (an
// owning child list), keeps the children that are not persistent in the
// dynamic-object array and holds the update queue in which changed children
// wait for their prepare step.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/CacheList.h"
#include "scenegraph/Object3D.h"

class CGroup : public C3DObject {
public:
    CGroup(CGroup* parent, CWorld* world);
    // Empties the update queue, then deletes the children.
    ~CGroup() override;

    // Appends the object to the child list (and the dynamic-object array when
    // it is not persistent) and queues it when it has a parent. Does not set
    // the object's parent: C3DObject::setGroup does.
    void addChild(C3DObject* object);
    // Takes the object out of the dynamic-object array (when there) and the
    // child list, deleting it.
    void removeChild(C3DObject* object);
    // Takes the object out of the dynamic-object array (when there) and the
    // child list without deleting it.
    void detachChild(C3DObject* object);
    // Leaves the array unchanged when the object is not in it.
    void removeFromDynamicObjects(C3DObject* object);

    int getChildCount() const { return m_children.getCount(); }
    C3DObject* getChild(int index) const;
    int getDynamicObjectCount() const { return static_cast<int>(m_dynamicObjects.size()); }
    C3DObject* getDynamicObject(int index) const { return m_dynamicObjects[static_cast<size_t>(index)]; }

    UpdateControl<C3DObject, 0>& getUpdateQueue() { return m_updateQueue; }
    void* getQueueOwnerPointer() const { return m_ownerPointer; }

protected:
    UpdateControl<C3DObject, 0> m_updateQueue;
    void* m_ownerPointer = nullptr;
    CCacheList m_children;
    std::vector<C3DObject*> m_dynamicObjects;
};
