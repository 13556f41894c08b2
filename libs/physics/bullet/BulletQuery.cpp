/*
 * Filters or collects the contact points that Bullet hands over one by one during a contactTest.
 * Answers are left in the callback's fields, so a fresh callback is needed for each query.
 */
#include "bullet/BulletQuery.h"

#include <cmath>

#include "bullet/BulletBody.h"

btScalar QelContactSensorCallback::addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                                                   const btCollisionObjectWrapper* b, int, int)
{
    // Gap and penetration count alike: with tolerance 0.01 a distance of -0.005 is dropped and
    // -0.02 goes on.
    if (tolerance > std::fabs(cp.getDistance()))
        return 0;
    if (minimumHeight > cp.getPositionWorldOnA().y() || minimumHeight > cp.getPositionWorldOnB().y())
        return 0;
    const btCollisionObject* objectA = a->getCollisionObject();
    const btCollisionObject* objectB = b->getCollisionObject();
    if (ignored && (objectA == ignored || objectB == ignored))
        return 0;
    // The probe can arrive on either side of the pair. A set user pointer must be a
    // CQelBulletBody, as the cast is unchecked.
    const btCollisionObject* other = objectA == probe ? objectB : objectA;
    if (!includeRecordingBodies && other->getUserPointer()
        && static_cast<CQelBulletBody*>(other->getUserPointer())->recordsContacts())
        return 0;
    hit = true;
    return 0;
}

btScalar QelContactSensorCallbackWakeUp::addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int,
                                                         int, const btCollisionObjectWrapper* b, int, int)
{
    const btCollisionObject* objectA = a->getCollisionObject();
    touched.push_back(objectA == probe ? b->getCollisionObject() : objectA);
    hit = true;
    return 0;
}
