// The default monster's per-tick arithmetic over plain structs, the cost
// unit of the monster and server-tick benchmarks: arrive towards the target
// (kinematic: speed along the heading), face it (turn towards its yaw with
// the angular limits), integrate position and yaw.
#pragma once

#include <cmath>
#include <vector>

#include "math/Vector.h"

namespace benchsupport {

struct FlatMonster {
    CVector3 position;
    float yaw = 0;
    float lookSpeed = 0;
    CVector3 target;
};

// Face the direction d (of length dist): the look speed turns towards its
// yaw within the angular limits.
inline void flatFace(float yaw, float& lookSpeed, const CVector3& d, float dist, float dt)
{
    const float want = dist > 0.0001f ? std::atan2(d.x, d.z) * 180.0f / 3.1415927f : yaw;
    float e = std::fmod(want - yaw, 360.0f);
    e = e < -180 ? e + 360 : (e > 180 ? e - 360 : e);
    const float f = std::fabs(e);
    const float rate = f < 5 ? 0.0f : (f > 40 ? 180.0f : f * 180.0f / 40.0f);
    float accel = ((e < 0 ? -rate : rate) - lookSpeed) / 0.1f;
    accel = std::fabs(accel) > 1024 ? (accel < 0 ? -1024.0f : 1024.0f) : accel;
    lookSpeed = std::fmax(-180.0f, std::fmin(180.0f, lookSpeed + accel * dt));
}

inline void flatThink(std::vector<FlatMonster>& monsters, float dt)
{
    for (FlatMonster& m : monsters) {
        CVector3 d = m.target - m.position;
        d.y = 0;
        const float dist = d.length();
        const float speed = dist < 0.25f ? 0.0f : (dist > 0.5f ? 2.0f : dist * 2.0f / 0.5f);
        const float rad = m.yaw * 3.1415927f / 180.0f;
        const CVector3 heading(std::sin(rad), 0, std::cos(rad));
        m.position = m.position + heading * (speed * dt);
        flatFace(m.yaw, m.lookSpeed, d, dist, dt);
        m.yaw += m.lookSpeed * dt;
    }
}

} // namespace benchsupport
