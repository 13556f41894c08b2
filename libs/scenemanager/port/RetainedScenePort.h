// CSystemPortRetainedScene: the retained scene the scene graph paints into,
// kept by the system port. Builder meshes are the port's builder meshes (the
// geometry the groups' objects emit between beginTriMesh and endTriMesh goes
// through the port's immediate builder, which the objects reach as the
// world's scene manager), instances are the port's scene instances placed
// with its model stack, and per-instance part materials are the instances'
// material replacements.
//
//   SystemPort port(canvas, renderMode, nullptr);
//   CWorld world(nullptr, 0, engine, &port, nullptr, canvas);
//   // world.getScene() == port.getRetainedScene(), the port's own scene
//   group->paint();                 // meshes built, instances added
//   port.paintFrame(time, control); // the render mode paints them
//
// More scenes over one port may be made (CSystemPortRetainedScene(&port))
// and set with CWorld::setScene.
// The matrix calls work on the port's model stack whatever stack is selected
// (the selection is kept); a push the full stack drops is not popped again.
// The visibility structure a group hands over is kept as built (the port
// culls with its own structure). The port must outlive the scene; instances
// still registered when the scene goes are removed from the port.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/RefPtr.h"
#include "engine/RetainedScene.h"
#include "math/Vector.h"

namespace scenemanager {

class PixelMaterial;
class SceneInstance;
class SystemPort;
class TriMesh;

// A part of a port mesh: the part material (held by the tri mesh's part).
class CSystemPortMeshPart : public CRetainedMeshPart {
public:
    explicit CSystemPortMeshPart(PixelMaterial* material) : m_material(material) {}
    PixelMaterial* getPartMaterial() const { return m_material; }

private:
    PixelMaterial* m_material;
};

class CSystemPortRetainedMesh : public CRetainedMesh {
public:
    explicit CSystemPortRetainedMesh(TriMesh* mesh);
    ~CSystemPortRetainedMesh() override;

    // True once the mesh got a part with drawing commands.
    bool hasVisiblePart() const override;
    TriMesh* getTriMesh() const { return m_mesh.get(); }
    // The part for the part material (one per material, made on demand);
    // null for no material or one no part of the mesh draws with.
    CSystemPortMeshPart* partFor(PixelMaterial* material);

private:
    qel_refptr<TriMesh> m_mesh;
    std::vector<std::unique_ptr<CSystemPortMeshPart>> m_parts;
};

class CSystemPortRetainedInstance : public CRetainedInstance {
public:
    CSystemPortRetainedInstance(CSystemPortRetainedMesh* mesh, SceneInstance* instance);
    ~CSystemPortRetainedInstance() override;

    // Null once removed.
    SceneInstance* getSceneInstance() const { return m_instance.get(); }
    CSystemPortRetainedMesh* getMesh() const { return m_mesh.get(); }

private:
    friend class CSystemPortRetainedScene;
    qel_refptr<CSystemPortRetainedMesh> m_mesh;
    qel_refptr<SceneInstance> m_instance;
};

class CSystemPortRetainedScene : public CRetainedScene {
public:
    explicit CSystemPortRetainedScene(SystemPort* port);
    ~CSystemPortRetainedScene() override;
    CSystemPortRetainedScene(const CSystemPortRetainedScene&) = delete;
    CSystemPortRetainedScene& operator=(const CSystemPortRetainedScene&) = delete;

    SystemPort* getPort() const { return m_port; }

    void pushMatrix() override;
    void popMatrix() override;
    void multMatrix(const CMatrix& m) override;

    // None while the port's builder has a mesh open.
    CRetainedMesh* beginTriMesh(const CQelString& name) override;
    void endTriMesh() override;

    // None for a mesh of another scene or without a mesh. The listener and
    // the user object become the port instance's paint listener and paint
    // data.
    CRetainedInstance* addInstance(CRetainedMesh* mesh, const SInstanceSettings& settings,
                                   InstancePaintListener* listener, ReferenceQelOB* userObject) override;
    void updateInstanceTransform(CRetainedInstance* instance) override;
    void removeInstance(CRetainedInstance* instance) override;
    int getLiveInstanceCount() const { return static_cast<int>(m_live.size()); }

    CStructureNode* createTree() override;
    CStructureNode* createInnerNode() override;
    CStructureNode* createLeaf() override;
    void setSplit(CStructureNode* node, float position, int axis) override;
    void setChild(CStructureNode* node, int which, CStructureNode* child) override;
    void setLeafContent(CStructureNode* leaf, int count, const int32_t* data) override;
    void setBounds(CStructureNode* root, const CVector3& minimum, const CVector3& maximum) override;
    void finishTree(CStructureNode* root) override;
    int getStructureNodeCount() const { return static_cast<int>(m_nodes.size()); }

    // The part whose material the port's binding made of the engine material
    // (single or lit-model binding; pair bindings are not found).
    CRetainedMeshPart* findMeshPart(CRetainedMesh* mesh, CMaterial* material) override;
    // The scene material must be a part material of the port (one that
    // bindReplacementMaterial answered); others replace nothing.
    void setPartMaterial(CRetainedInstance* instance, CRetainedMeshPart* part, ReferenceQelOB* sceneMaterial) override;
    void clearPartMaterial(CRetainedInstance* instance, CRetainedMeshPart* part) override;
    // Binds through the port's render mode (single binding) and answers the
    // builder material it left current.
    ReferenceQelOB* bindReplacementMaterial(CMaterial* material) override;

private:
    struct SNode {
        int kind = 0; // 0 tree, 1 inner node, 2 leaf
        float split = 0.0f;
        int axis = -1;
        SNode* children[3] = {nullptr, nullptr, nullptr};
        std::vector<int32_t> content;
        CVector3 minimum{0.0f, 0.0f, 0.0f}, maximum{0.0f, 0.0f, 0.0f};
        bool finished = false;
    };
    CStructureNode* newNode(int kind);
    SNode* nodeOf(CStructureNode* handle) const;
    CSystemPortRetainedInstance* liveInstance(CRetainedInstance* instance) const;
    template <class F>
    void onModelStack(F&& f);

    SystemPort* m_port;
    // The mesh between beginTriMesh and endTriMesh (the caller holds it).
    CSystemPortRetainedMesh* m_building = nullptr;
    // The registered instances (looked up on every transform update).
    std::unordered_map<const CRetainedInstance*, qel_refptr<CSystemPortRetainedInstance>> m_live;
    // Whether each open push took effect (the full stack drops a push).
    std::vector<bool> m_pushes;
    std::vector<std::unique_ptr<SNode>> m_nodes;
};

} // namespace scenemanager
