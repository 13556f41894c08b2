// The spatial structure of the scene manager: it keeps instances and views in
// cells and walks the cells that a plane volume reaches, calling a callback
// for each. SimpleSceneManagerStructure is one cell that every walk reports;
// the voxel world uses VoxelTreeStructure (scene/VoxelTree.h).
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "math/Box.h"
#include "math/Plane.h"
#include "math/Vector.h"
#include "scene/Planes.h"

namespace scenemanager {

class BaseView;
class SceneCore;
class SceneInstance;

// One cell's lists, in this order: instances, views of kind 0, views of
// kind 1.
struct ChildElement {
    std::vector<SceneInstance*> instances;
    std::vector<BaseView*> lightViews;
    std::vector<BaseView*> kindOneViews;

    // The list of views of kind 0 or 1 (null for other kinds).
    std::vector<BaseView*>* viewsOfKind(int32_t kind);
    bool isEmpty() const { return instances.empty() && lightViews.empty() && kindOneViews.empty(); }
};

// Called for every cell a walk reaches: (scene manager, the cell's lists,
// user data, mode (1 at a leaf or the single cell's 3, 0 at an inner node),
// the cell box, the prepared planes the cell does not satisfy yet and their
// count (may be 0)). The result is ignored.
using StructureCallback = int (*)(SceneCore* scene, ChildElement* cell, void* user, int mode, const CBox& box,
                                  const CCullPlane* planes, int planeCount);

class SceneManagerStructure : public ReferenceQelOB {
public:
    SceneCore* getOwner() const { return m_owner; }
    void setOwner(SceneCore* owner) { m_owner = owner; }

    // How a paint pass reaches the scene manager: the owner's paint.
    virtual void paintPass(int32_t stage, int32_t flags, ReferenceQelOB* object);
    // The visibility walk of painting.
    virtual void walkVisible(const CVector3& position, const PlaneList& planes, StructureCallback callback,
                             void* user, int flags) = 0;
    // The volume walk of adding and removing; bit 0 of flags allows the
    // structure to create cells on the way.
    virtual void query(const CVector3& position, const PlaneList& planes, StructureCallback callback, void* user,
                       int flags) = 0;
    virtual CBox getExtent() const = 0;
    // The cells that contain the position, at most capacity; the count
    // written is returned.
    virtual int getCellAt(const CVector3& /*position*/, ChildElement** /*out*/, int /*capacity*/) { return 0; }

protected:
    SceneCore* m_owner = nullptr;
};

class SimpleSceneManagerStructure : public SceneManagerStructure {
public:
    // Both walks report the one cell with mode 3, a box of -1e10 and no
    // planes, whatever they are asked.
    void walkVisible(const CVector3& position, const PlaneList& planes, StructureCallback callback, void* user,
                     int flags) override;
    void query(const CVector3& position, const PlaneList& planes, StructureCallback callback, void* user,
               int flags) override;
    // (-1e7, -1e7, -1e7) to (1e7, 1e7, 1e7).
    CBox getExtent() const override;
    int getCellAt(const CVector3& position, ChildElement** out, int capacity) override;

    ChildElement& cell() { return m_cell; }

private:
    ChildElement m_cell;
};

} // namespace scenemanager
