// Sources of collision triangles: a scene group (adapted in libs/scenemanager)
// or the voxel terrain sends its triangles near a box to a sender, one by one.
#pragma once

#include "core/QelOB.h"
#include "math/Vector.h"

struct CBox;
class CQelPHMaterial;

class CTriSender : public ReferenceQelOB {
public:
    // material may be null; partId and triangleIndex are the source's own and
    // reach the contact callbacks unchanged.
    virtual void sendTriangle(const CVector3& a, const CVector3& b, const CVector3& c, CQelPHMaterial* material,
                              int partId, int triangleIndex) = 0;
};

class CTriCallback : public ReferenceQelOB {
public:
    // Sends every triangle near the box (min x, y, z, max x, y, z).
    virtual void collectTriangles(const CBox& box, CTriSender* sender) = 0;
};
