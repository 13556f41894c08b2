// The retained scene as the scene graph paints into it: builder meshes that
// the groups compile their stored geometry into, instances that place a mesh
// with the current matrix, the matrix stack those instances are placed with,
// and the structure builder that takes a group's visibility tree. The retained
// scene manager of the higher library implements it; tests record the calls.
//
// Meshes and instances are reference counted. beginTriMesh answers a new mesh
// (the caller takes its reference); addInstance answers a new instance that
// the scene keeps registered until removeInstance.
//
// An instance may be given a paint listener: the scene tells it (0, kind)
// before every painting of the instance and (0, 0xFFFF) before a direct
// painting, so that its owner can bring the paint data up to date (a joint
// instance poses its skinned parts there). The scene keeps a plain pointer;
// the owner removes the instance before its listener goes.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "engine/MeshDescription.h"
#include "math/Matrix.h"
#include "math/Vector.h"

class CQelString;

namespace scenemanager {

class InstancePaintListener {
public:
    virtual ~InstancePaintListener() = default;
    virtual void onInstancePaint(int32_t what, int32_t kind) = 0;
};

} // namespace scenemanager

// The three values handed unchanged to every instance a group creates.
using SInstanceSettings = TMeshDescription;

class CRetainedMesh : public ReferenceQelOB {
public:
    // Whether any part of the mesh draws something; a group keeps only meshes
    // with a visible part.
    virtual bool hasVisiblePart() const = 0;
};

class CRetainedInstance : public ReferenceQelOB {};

// A part of a retained mesh: the triangles of one material. Owned by its mesh.
class CRetainedMeshPart {
public:
    virtual ~CRetainedMeshPart() = default;
};

class CMaterial;

// A node of a visibility structure (tree, inner node or leaf); owned by the
// scene.
class CStructureNode;

class CRetainedScene;

// The one way the scene graph holds on to a retained scene: a counted handle
// that the scene empties when it is destroyed. Whoever keeps instances or
// meshes of a scene keeps its handle, never the scene's address, so a scene
// that goes first leaves handles that answer null instead of freed memory.
class CRetainedSceneHandle : public ReferenceQelOB {
public:
    // The scene, or null once it is destroyed.
    CRetainedScene* get() const { return m_scene; }

private:
    friend class CRetainedScene;
    CRetainedScene* m_scene = nullptr;
};

class CRetainedScene {
public:
    CRetainedScene() = default;
    CRetainedScene(const CRetainedScene&) = delete;
    CRetainedScene& operator=(const CRetainedScene&) = delete;
    virtual ~CRetainedScene()
    {
        if (m_handle)
            m_handle->m_scene = nullptr;
    }

    // The scene's handle (made on first use; the same for the scene's life).
    CRetainedSceneHandle* handle()
    {
        if (!m_handle) {
            m_handle = new CRetainedSceneHandle;
            m_handle->m_scene = this;
        }
        return m_handle.get();
    }

    // --- the model-view stack instances are placed with
    virtual void pushMatrix() = 0;
    virtual void popMatrix() = 0;
    virtual void multMatrix(const CMatrix& m) = 0;

    // --- builder meshes: the geometry emitted between begin and end goes into
    // the mesh that beginTriMesh answered
    virtual CRetainedMesh* beginTriMesh(const CQelString& name) = 0;
    virtual void endTriMesh() = 0;

    // --- instances
    // The listener may be null; the user object is the instance's paint data.
    virtual CRetainedInstance* addInstance(CRetainedMesh* mesh, const SInstanceSettings& settings,
                                           scenemanager::InstancePaintListener* listener,
                                           ReferenceQelOB* userObject) = 0;
    // Copies the current matrix into the instance when it changed.
    virtual void updateInstanceTransform(CRetainedInstance* instance) = 0;
    // Unregisters the instance and drops the scene's reference.
    virtual void removeInstance(CRetainedInstance* instance) = 0;

    // --- structure builder (which: 0 root, 1 left, 2 right)
    virtual CStructureNode* createTree() = 0;
    virtual CStructureNode* createInnerNode() = 0;
    virtual CStructureNode* createLeaf() = 0;
    virtual void setSplit(CStructureNode* node, float position, int axis) = 0;
    virtual void setChild(CStructureNode* node, int which, CStructureNode* child) = 0;
    virtual void setLeafContent(CStructureNode* leaf, int count, const int32_t* data) = 0;
    virtual void setBounds(CStructureNode* root, const CVector3& minimum, const CVector3& maximum) = 0;
    virtual void finishTree(CStructureNode* root) = 0;

    // --- per-instance material replacements (advanced models). A scene that
    // keeps no parts finds none, and then nothing is replaced.
    // The part of the mesh that draws with the engine material, or null.
    virtual CRetainedMeshPart* findMeshPart(CRetainedMesh* /*mesh*/, CMaterial* /*material*/) { return nullptr; }
    // The instance draws the part with the scene material (a reference is
    // kept) instead of the part's own; clearPartMaterial ends that.
    virtual void setPartMaterial(CRetainedInstance* /*instance*/, CRetainedMeshPart* /*part*/,
                                 ReferenceQelOB* /*sceneMaterial*/)
    {
    }
    virtual void clearPartMaterial(CRetainedInstance* /*instance*/, CRetainedMeshPart* /*part*/) {}
    // The scene material that the render mode's binding makes of an engine
    // material (the builder material it leaves current), or null.
    virtual ReferenceQelOB* bindReplacementMaterial(CMaterial* /*material*/) { return nullptr; }

private:
    qel_refptr<CRetainedSceneHandle> m_handle;
};
