#include "scenegraph/Group.h"

#include <algorithm>

CGroup::CGroup(CGroup* parent, CWorld* world) : C3DObject(parent, world), m_ownerPointer(this)
{
    m_children.m_owning = true;
}

CGroup::~CGroup()
{
    while (C3DObject* o = m_updateQueue.head)
        o->unlinkFromQueue();
    m_dynamicObjects.clear();
    m_children.clear();
}

void CGroup::addChild(C3DObject* object)
{
    if (!object)
        return;
    m_children.add(object);
    if (!object->isPersistent())
        m_dynamicObjects.push_back(object);
    if (object->getParentGroup())
        object->markChanged();
}

void CGroup::removeFromDynamicObjects(C3DObject* object)
{
    auto it = std::find(m_dynamicObjects.begin(), m_dynamicObjects.end(), object);
    if (it != m_dynamicObjects.end())
        m_dynamicObjects.erase(it);
}

void CGroup::detachChild(C3DObject* object)
{
    if (!object)
        return;
    if (!object->isPersistent())
        removeFromDynamicObjects(object);
    m_children.detach(object);
}

void CGroup::removeChild(C3DObject* object)
{
    if (!object)
        return;
    if (!object->isPersistent())
        removeFromDynamicObjects(object);
    m_children.remove(object);
}

C3DObject* CGroup::getChild(int index) const
{
    if (index < 0 || index >= m_children.getCount())
        return nullptr;
    return static_cast<C3DObject*>(m_children.get(index));
}
