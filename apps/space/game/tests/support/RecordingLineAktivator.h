// A line activator that records its reports: each miss and each hit with
// every argument it was given, in order; the base reports run as well.
#pragma once

#include <vector>

#include "entity/Entity.h"
#include "logic/LineAktivatorModul.h"
#include "math/Vector.h"

namespace gametest {

// Both report methods append one Report to the same list and then call the base method with
// unchanged arguments, so normal behaviour goes on and misses and hits stay in one sequence. The
// user is not part of a report.
class RecordingLineAktivator : public QelGame::LineAktivatorModul {
public:
    explicit RecordingLineAktivator(QelGame::EntityClass* owner) : LineAktivatorModul(owner) {}

    struct Report {
        bool hit; // false: onHitWorld
        QelGame::Entity* entity;
        CVector3 origin;
        CVector3 direction;
        CVector3 position;
        CVector3 normal;
        CIVector3 voxel;
        int voxelOrientation;
        float distance;
        // Tells only whether a result pointer was passed; the pointer itself is not kept.
        bool withResult;
    };
    void onHitWorld(QelGame::EntityInterface* user, const CVector3& origin, const CVector3& direction) override
    {
        // The initialisers follow the field order of Report, so a new or moved field means
        // changing both push_back calls. A miss leaves the hit fields empty or zero.
        reports.push_back({false, nullptr, origin, direction, {}, {}, {}, 0, 0, false});
        LineAktivatorModul::onHitWorld(user, origin, direction);
    }
    void onHitEntity(QelGame::EntityInterface* user, QelGame::Entity* hit, const CVector3& origin,
                     const CVector3& direction, const CVector3& position, const CVector3& normal,
                     const CIVector3& voxel, int voxelOrientation, float distance,
                     const QelGame::NetRayResult* result) override
    {
        reports.push_back({true, hit, origin, direction, position, normal, voxel, voxelOrientation, distance,
                           result != nullptr});
        LineAktivatorModul::onHitEntity(user, hit, origin, direction, position, normal, voxel, voxelOrientation,
                                        distance, result);
    }
    // Read at each call, so a test can switch allHits between shots.
    bool wantsAllHits() override { return allHits; }

    bool allHits = false;
    std::vector<Report> reports;
};

} // namespace gametest
