// The rotation that crosses the world interface (NetRotation: Euler angles in
// degrees, or with its flag set a quaternion whose w is the number) and the
// one the mirror keeps (NetRotationInfo, type 0 Euler, type 1 quaternion).
#pragma once

#include "math/Matrix.h"
#include "server/NetInterfaces.h"

namespace QelGame {

inline NetRotationInfo rotationInfoOf(const NetRotation& r)
{
    NetRotationInfo info;
    info.rotationType = r.flag ? 1 : 0;
    info.setValues(CVector4(r.angles.x, r.angles.y, r.angles.z, r.flag ? r.number : 0.0f));
    return info;
}

inline NetRotation netRotationOf(const NetRotationInfo& info)
{
    NetRotation r;
    r.flag = info.rotationType != 0;
    r.angles = CVector3(info.values[0], info.values[1], info.values[2]);
    r.number = r.flag ? info.values[3] : 0.0f;
    return r;
}

// A quaternion as a NetRotationInfo of type 1.
inline NetRotationInfo quaternionRotation(const CVector4& q)
{
    NetRotationInfo info;
    info.rotationType = 1;
    info.setValues(q);
    return info;
}

} // namespace QelGame
