// The contact-result classes of the free-space tests, the wake-up query and
// the player's stance test (each a btCollisionWorld::contactTest).
// Bullet's default group test decides which objects take part: an object
// counts when its group is in the query's mask and the query's group is in
// its mask.
#pragma once

#include <vector>

#include "bullet/BulletAdapter.h"

// Sets hit for the first contact that counts: every contact unless it is
// shallower than the tolerance, has a point on either side below the minimum
// height, is with the ignored object, or is with a body that records
// contacts (sensors, players) while those are excluded.
struct QelContactSensorCallback : public btCollisionWorld::ContactResultCallback {
    bool hit = false;
    const btCollisionObject* probe = nullptr;
    float tolerance = 0.0f;
    float minimumHeight = -1000000.0f;
    bool includeRecordingBodies = true;
    const btCollisionObject* ignored = nullptr;

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int partA, int indexA,
                             const btCollisionObjectWrapper* b, int partB, int indexB) override;
};

// Lists the other object of every reported contact point, in report order
// and with repeats (one entry per point).
struct QelContactSensorCallbackWakeUp : public btCollisionWorld::ContactResultCallback {
    bool hit = false;
    const btCollisionObject* probe = nullptr;
    std::vector<const btCollisionObject*> touched;

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int partA, int indexA,
                             const btCollisionObjectWrapper* b, int partB, int indexB) override;
};
