/*
 * Lends out counted objects and takes them back, keeping one set of every object made and one of
 * those that are free. acquire takes from the free set before asking the creator, and release puts
 * the object back and lets the creator prepare it. The locking variant wraps these two calls in a
 * critical section.
 */
#include "software/ObjectPool.h"

#include "core/Report.h"

CObjectContainer::~CObjectContainer()
{
    m_freeObjects.clear();
    m_allObjects.clear();
}

ReferenceQelOB* CObjectContainer::acquire()
{
    if (!m_freeObjects.empty()) {
        auto first = m_freeObjects.begin();
        ReferenceQelOB* object = first->get();
        m_freeObjects.erase(first); // allObjects still holds it
        return object;
    }
    if (!m_creator)
        return nullptr;
    ReferenceQelOB* object = m_creator->create();
    if (!object)
        return nullptr;
    // This reference keeps a new object, created with count 0, alive while it is lent out.
    m_allObjects.insert(qel_refptr<ReferenceQelOB>(object));
    return object;
}

void CObjectContainer::release(ReferenceQelOB* object)
{
    if (!object)
        return;
    if (!QEL_ASSERT(m_allObjects.count(object) != 0, u"an object given back to a pool that did not make it"))
        return;
    m_freeObjects.insert(qel_refptr<ReferenceQelOB>(object));
    if (m_creator)
        m_creator->prepare(object);
}

void CObjectContainer::prefill(int count, CObjectCreator* creator)
{
    m_creator = creator;
    if (!creator)
        return;
    for (int i = 0; i < count; ++i) {
        ReferenceQelOB* object = creator->create();
        // A failed creation is skipped, so fewer than count objects may result.
        if (!object)
            continue;
        // One holder feeds both sets, so the object is counted throughout.
        qel_refptr<ReferenceQelOB> held(object);
        m_allObjects.insert(held);
        m_freeObjects.insert(held);
    }
}

bool CObjectContainer::isFree(ReferenceQelOB* object) const { return m_freeObjects.count(object) != 0; }

bool CObjectContainer::isMember(ReferenceQelOB* object) const { return m_allObjects.count(object) != 0; }

ReferenceQelOB* CObjectContainerThread::acquire()
{
    CSectionGuard guard(m_section);
    // The qualified call runs the base version; a virtual call would come back here.
    return CObjectContainer::acquire();
}

void CObjectContainerThread::release(ReferenceQelOB* object)
{
    CSectionGuard guard(m_section);
    CObjectContainer::release(object);
}

void createObjectContainer(std::unique_ptr<CObjectContainer>& place, int count, CObjectCreator* creator)
{
    place = std::make_unique<CObjectContainer>();
    place->prefill(count, creator);
}
