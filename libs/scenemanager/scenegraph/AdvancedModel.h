// Instanced advanced models: CAdvInstancedMesh turns a model description tree
// (CAdvancedMeshController holding CAdvModel nodes) into a tree of
// CAdvInstancedModel nodes, each with the scene meshes of its model file, its
// instances in the retained scene while shown, its placement and its material
// replacements. CAdvMeshControlImpl is the handle game code changes a shown
// model through; CAdvancedModelInstance is the group that places such a
// model in the object tree. CBigDynamicMesh is a group that also shows meshes
// added at run time; CGroupLoadedInfo a small record kept with loaded groups.
//
// Model files and precached materials come from the world's data callback
// (CAdvModelData, the client's); without one the nodes have no meshes.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/RefPtr.h"
#include "description/ModelDescription.h"
#include "engine/Material.h"
#include "engine/RetainedScene.h"
#include "math/Vector.h"
#include "scenegraph/Group.h"
#include "text/QelString.h"

class CAdvInstancedMesh;
class CAdvMeshControlImpl;
class CMaterial;

// What the advanced models ask of the client.
class CAdvModelData {
public:
    virtual ~CAdvModelData() = default;
    // Finds or loads the model file: appends the scene meshes to show to
    // meshes and answers the model's group, used for picking and bounds (a
    // counted root group; null when there is none).
    virtual CGroup* loadModel(const CQelString& fileName, std::vector<qel_refptr<CRetainedMesh>>& meshes) = 0;
    // The precached material of the name, or null.
    virtual CMaterial* findPrecachedMaterial(const CQelString& precacheName) = 0;
};

class CAdvInstancedModel_MaterialReplace : public ReferenceQelOB {
public:
    // The engine material that is replaced (null: never matches a part).
    qel_refptr<CMaterial> oldMaterial;
    // The replacing material; held only by replacements of the description.
    qel_refptr<CMaterial> newMaterial;
    // What the scene draws the matching parts with.
    qel_refptr<ReferenceQelOB> sceneMaterial;
};

class CAdvInstancedModel : public ReferenceQelOB {
public:
    // Descriptions nested deeper than this build no further nodes.
    static constexpr int kMaxDepth = 32;
    // A mesh builds at most this many nodes (shared sub-trees count once per
    // place).
    static constexpr int kMaxNodes = 4096;

    // Builds the node of description and, recursively, its children.
    CAdvInstancedModel(CAdvInstancedMesh* owner, CAdvInstancedModel* parent, CAdvBaseMesh* description,
                       int depth = 0);
    // Hides the node first (its instances go), then releases the rest.
    ~CAdvInstancedModel() override;

    // Adds (one per mesh, with the material overrides) or removes the
    // instances; nothing when the state does not change.
    void setInstancesVisible(bool show);
    // Applies pending visibility and the transforms, the children after.
    void update();
    void markChangedRecursive();
    bool isShown() const { return m_shown; }
    bool isChanged() const { return m_changed; }
    bool getWantedVisible() const { return m_wantedVisible; }

    // Property 0 position, 1 rotation, 2 scale; others change nothing.
    void setProperty3f(int property, const CVector3& value);
    // Property 0 the wanted visibility (the subtree is marked changed).
    void setPropertyb(int property, bool value);
    // An empty new name removes the replacement of oldName and its overrides.
    void setMaterialReplace(const CQelString& oldName, const CQelString& newName);

    int getChildCount() const { return static_cast<int>(m_children.size()); }
    CAdvInstancedModel* getChild(int index) const;
    CAdvInstancedModel* getParentModel() const { return m_parent; }
    CGroup* getPickingGroup() const { return m_pickingGroup.get(); }
    const std::vector<qel_refptr<CRetainedMesh>>& getMeshes() const { return m_meshes; }
    int getInstanceCount() const { return static_cast<int>(m_instances.size()); }
    CRetainedInstance* getInstance(int index) const { return m_instances[static_cast<size_t>(index)].get(); }
    const SInstanceSettings& getInstanceSettings() const { return m_settings; }
    int getMaterialReplaceCount() const { return static_cast<int>(m_replacements.size()); }
    CAdvInstancedModel_MaterialReplace* getMaterialReplace(int index) const;
    const CVector3& getPosition() const { return m_position; }
    const CVector3& getRotation() const { return m_rotation; }
    const CVector3& getScale() const { return m_scale; }

    // See CAdvInstancedMesh::leaveScene, enterScene and forgetWorld.
    void leaveScene();
    void enterScene();
    void dropInstances();

private:
    CRetainedScene* scene() const;
    void applyOverrides(size_t meshIndex, CAdvInstancedModel_MaterialReplace* replacement);
    void clearOverrides(CAdvInstancedModel_MaterialReplace* replacement);

    std::vector<qel_refptr<CRetainedMesh>> m_meshes;
    qel_refptr<CGroup> m_pickingGroup;
    std::vector<qel_refptr<CRetainedInstance>> m_instances;
    CVector3 m_position{0.0f, 0.0f, 0.0f};
    CVector3 m_rotation{0.0f, 0.0f, 0.0f};
    CVector3 m_scale{1.0f, 1.0f, 1.0f};
    SInstanceSettings m_settings;
    bool m_changed = true;
    bool m_shown = false;
    bool m_wantedVisible = true;
    bool m_reshow = false; // shown when the scene changed
    qel_refptr<CRetainedSceneHandle> m_shownIn; // the scene that holds the instances
    CAdvInstancedMesh* m_owner;
    CAdvInstancedModel* m_parent;
    std::vector<qel_refptr<CAdvInstancedModel_MaterialReplace>> m_replacements;
    std::vector<qel_refptr<CAdvInstancedModel>> m_children;
};

class CAdvInstancedMesh : public C3DObject {
public:
    // Builds the model tree from the controller's Mesh (none without one).
    CAdvInstancedMesh(CGroup* parent, CWorld* world, CAdvancedMeshController* description);
    ~CAdvInstancedMesh() override;

    // Model ids are the descriptions' Name values (the first node of a name
    // answers it). An id that no node has is ignored with one log line.
    virtual void setModelProperty3f(int model, int property, const CVector3& value);
    virtual void setModelPropertyb(int model, int property, bool value);
    virtual void setMaterialReplace(int model, const CQelString& oldName, const CQelString& newName);
    // A new handle for this mesh; it forwards nothing once the mesh is gone.
    virtual CAdvMeshControl* createMeshControl();

    CAdvInstancedModel* getRootModel() const { return m_root.get(); }
    // The node of the id, or null.
    CAdvInstancedModel* findModel(int model) const;
    int getModelCount() const { return m_nodeCount; }
    void updateModels();

    // The world's scene, asked each time: the mesh keeps no scene of its own.
    CRetainedScene* getScene() const;
    CRetainedSceneHandle* getSceneHandle() const;
    CAdvModelData* getModelData() const { return m_data; }
    // Called by the world around a change of its scene: every shown node
    // removes its instances from the old scene, then makes them again (and
    // its description's replacement materials) in the new one.
    void leaveScene();
    void enterScene();
    // Called by a world that goes first: the instances are dropped without a
    // scene call (the scene may be gone already) and the world is forgotten.
    void forgetWorld();

private:
    friend class CAdvInstancedModel;
    friend class CAdvMeshControlImpl;
    // Called by each node as it is built; false once the node cap is reached.
    bool registerModel(int name, CAdvInstancedModel* model);
    CAdvInstancedModel* modelOrLog(int model, const char* operation) const;

    std::map<int32_t, CAdvInstancedModel*> m_models;
    qel_refptr<CAdvInstancedModel> m_root;
    CAdvModelData* m_data = nullptr;
    int m_nodeCount = 0;
    bool m_sizeLogged = false;
    bool m_depthLogged = false;
    std::vector<CAdvMeshControlImpl*> m_controls;
};

class CAdvMeshControlImpl : public CAdvMeshControl {
public:
    explicit CAdvMeshControlImpl(CAdvInstancedMesh* mesh) : m_mesh(mesh) {}
    ~CAdvMeshControlImpl() override;

    void setModelProperty3f(int model, int property, CVector3 value) override;
    void setModelPropertyb(int model, int property, bool value) override;
    void setMaterialReplace(int model, const CQelString& oldName, const CQelString& newName) override;

    CAdvInstancedMesh* getMesh() const { return m_mesh; }

private:
    friend class CAdvInstancedMesh;
    CAdvInstancedMesh* m_mesh; // not owned; cleared when the mesh goes
};

class CAdvancedModelInstance : public CGroup {
public:
    CAdvancedModelInstance(CGroup* parent, CWorld* world, CAdvInstancedMesh* mesh);
    ~CAdvancedModelInstance() override;

    void handleAnimationMessage(SAnimationMessage& /*message*/) override {}
    void paint() override;
    void intersectRayLocal(SRayRecord* ray) override;
    // Root model shown while the group is visible, then updated.
    void updateModel();

    CAdvInstancedMesh* getMesh() const { return m_mesh.get(); }

private:
    qel_refptr<CAdvInstancedMesh> m_mesh;
};

class CBigDynamicMesh : public CGroup {
public:
    using CGroup::CGroup;
    ~CBigDynamicMesh() override;

    // Appends the mesh (reference taken) and rebuilds the mesh list; the
    // instances already made stay as they are until made again.
    void addMesh(CRetainedMesh* mesh);
    void paint() override;
    void updateSceneInstances() override;

    int getDynamicMeshCount() const { return static_cast<int>(m_dynamicMeshes.size()); }

private:
    std::vector<qel_refptr<CRetainedMesh>> m_dynamicMeshes;
};

class CGroupLoadedInfo : public ReferenceQelOB {
public:
    std::vector<qel_refptr<ReferenceQelOB>> entries;
    CQelString name;
};
