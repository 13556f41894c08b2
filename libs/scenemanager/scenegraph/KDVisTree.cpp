/*
 * Presents a group to the generic kd tree: children are gathered from its content group, and the
 * tree's CQelOB pointers are cast back to C3DObject for boxes, ray tests and visit stamps. A null
 * group yields no elements.
 */
#include "scenegraph/KDVisTree.h"

#include "scenegraph/Group.h"

void CKDGroupAccess::collectElements(CQelOB* /*container*/, CCacheList& out)
{
    if (!m_group)
        return;
    CGroup* owner = m_group->getContentGroup();
    for (int i = 0; i < owner->getChildCount(); ++i)
        if (C3DObject* child = owner->getChild(i))
            out.add(child);
}

CBox CKDGroupAccess::getElementBox(CQelOB* element)
{
    if (element == m_group)
        return m_group->getGroupBox();
    if (auto* object = dynamic_cast<C3DObject*>(element))
        return object->getBoundingBox();
    return CBox(0, 0, 0, 0, 0, 0);
}

void CKDGroupAccess::rayTestElement(CQelOB* element, SRayQuery& ray, CQelOB* container, int stamp)
{
    auto* object = dynamic_cast<C3DObject*>(element);
    if (!object || object->getQueryStamp() == stamp)
        return;
    // Stamped before the test, so an object met again under the same stamp returns above.
    object->setQueryStamp(stamp);
    // Unchecked cast: callers must pass an SGroupRayQuery.
    auto& query = static_cast<SGroupRayQuery&>(ray);
    if (!query.record)
        return;
    object->intersectRay(query.record, dynamic_cast<CGroup*>(container));
    // Copies the record's best distance back into the tree's own query.
    query.nearest = query.record->bestDistance;
}

int CKDGroupAccess::getStamp(CQelOB* element)
{
    auto* object = dynamic_cast<C3DObject*>(element);
    return object ? object->getQueryStamp() : 0;
}

void CKDGroupAccess::setStamp(CQelOB* element, int stamp)
{
    if (auto* object = dynamic_cast<C3DObject*>(element))
        object->setQueryStamp(stamp);
}
