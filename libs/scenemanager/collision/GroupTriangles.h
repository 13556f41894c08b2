// A scene group as a source of collision triangles for the physics engine's
// fixed triangle meshes (CQelPHPhysicEngine::createTriMesh).
#pragma once

#include "shape/TriangleSource.h"

class CGroup;

class CGroupTriangleSource : public CTriCallback {
public:
    explicit CGroupTriangleSource(CGroup* group) : m_group(group) {}
    // Sends nothing yet: the triangles of a group reach the physics layer
    // with the engine's triangle meshes.
    void collectTriangles(const CBox& box, CTriSender* sender) override {}
    CGroup* getGroup() const { return m_group; }

private:
    CGroup* m_group;
};
