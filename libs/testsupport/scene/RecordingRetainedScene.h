// A retained scene for scene-graph tests: every call becomes a note in a
// journal ("scene.beginTriMesh(<name>)", "scene.endTriMesh()",
// "scene.addInstance(<mesh id>)", "scene.updateInstanceTransform(<instance
// id>)", "scene.removeInstance(<instance id>)", "scene.pushMatrix()",
// "scene.popMatrix()", "scene.multMatrix()", and the structure builder's
// "scene.createTree()" ... "scene.finishTree()"), meshes keep what the code
// under test put into them, and instances keep their matrix and settings.
//
//   testsupport::Journal journal;
//   testsupport::RecordingRetainedScene scene(&journal);
//   group->paint();                          // group on &scene
//   EXPECT_EQ(scene.liveInstances(), 2);
//   EXPECT_EQ(scene.mesh(0)->items, (std::vector<std::string>{"A", "B"}));
//
// Geometry reaches a builder mesh through emit(item, visible): test geometry
// objects call it in their paint. A mesh reports a visible part when it got
// at least one visible item.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "canvas/Journal.h"
#include "core/RefPtr.h"
#include "engine/RetainedScene.h"

namespace testsupport {

class RecordingRetainedScene;

// A part of a recording mesh: the engine material it draws with.
class RecordingMeshPart : public CRetainedMeshPart {
public:
    CMaterial* material = nullptr;
    int index = 0;
};

class RecordingMesh : public CRetainedMesh {
public:
    // Adds a part that draws with the material (findMeshPart finds it).
    RecordingMeshPart* addPart(CMaterial* material);
    std::vector<std::unique_ptr<RecordingMeshPart>> parts;
    bool hasVisiblePart() const override { return visibleItems > 0; }

    int id = 0;
    std::string name;
    std::vector<std::string> items;
    int visibleItems = 0;
    bool ended = false;
};

class RecordingInstance : public CRetainedInstance {
public:
    int id = 0;
    RecordingMesh* mesh = nullptr; // held by the scene's mesh list
    SInstanceSettings settings;
    // The paint listener and the user object (the instance's paint data)
    // addInstance was given.
    scenemanager::InstancePaintListener* listener = nullptr;
    qel_refptr<ReferenceQelOB> userObject;
    CMatrix matrix;
    int transformUpdates = 0;
    bool removed = false;
    // Replacement scene materials by part (setPartMaterial/clearPartMaterial).
    std::map<const CRetainedMeshPart*, qel_refptr<ReferenceQelOB>> partMaterials;
    // The scene material that replaces the part, or null.
    ReferenceQelOB* partMaterial(const CRetainedMeshPart* part) const;
};

// The scene material that bindReplacementMaterial makes: it names its engine
// material.
class RecordingSceneMaterial : public ReferenceQelOB {
public:
    CMaterial* engineMaterial = nullptr;
};

struct RecordingStructureNode {
    int kind = 0; // 0 tree, 1 inner node, 2 leaf
    float split = 0.0f;
    int axis = -1;
    RecordingStructureNode* children[3] = {nullptr, nullptr, nullptr};
    std::vector<int32_t> content;
    CVector3 minimum, maximum;
    bool finished = false;
};

class RecordingRetainedScene : public CRetainedScene {
public:
    explicit RecordingRetainedScene(Journal* journal = nullptr) : m_journal(journal) {}
    ~RecordingRetainedScene() override;

    void pushMatrix() override;
    void popMatrix() override;
    void multMatrix(const CMatrix& m) override;
    CRetainedMesh* beginTriMesh(const CQelString& name) override;
    void endTriMesh() override;
    CRetainedInstance* addInstance(CRetainedMesh* mesh, const SInstanceSettings& settings,
                                   scenemanager::InstancePaintListener* listener, ReferenceQelOB* userObject) override;
    void updateInstanceTransform(CRetainedInstance* instance) override;
    void removeInstance(CRetainedInstance* instance) override;
    CStructureNode* createTree() override;
    CStructureNode* createInnerNode() override;
    CStructureNode* createLeaf() override;
    void setSplit(CStructureNode* node, float position, int axis) override;
    void setChild(CStructureNode* node, int which, CStructureNode* child) override;
    void setLeafContent(CStructureNode* leaf, int count, const int32_t* data) override;
    void setBounds(CStructureNode* root, const CVector3& minimum, const CVector3& maximum) override;
    void finishTree(CStructureNode* root) override;
    // Recorded as "scene.setPartMaterial(<instance id>,<part index>)",
    // "scene.clearPartMaterial(<instance id>,<part index>)" and
    // "scene.bindReplacementMaterial()"; the last answers a new
    // RecordingSceneMaterial (null for a null material).
    CRetainedMeshPart* findMeshPart(CRetainedMesh* mesh, CMaterial* material) override;
    void setPartMaterial(CRetainedInstance* instance, CRetainedMeshPart* part, ReferenceQelOB* sceneMaterial) override;
    void clearPartMaterial(CRetainedInstance* instance, CRetainedMeshPart* part) override;
    ReferenceQelOB* bindReplacementMaterial(CMaterial* material) override;

    // A new mesh that is not being built (for tests that hand meshes over).
    RecordingMesh* makeMesh(const std::string& name);

    // Puts an item into the mesh being built (ignored outside a mesh).
    void emit(const std::string& item, bool visible = true);
    // The mesh being built, or null.
    RecordingMesh* currentMesh() const { return m_current; }

    // Every mesh begun, in order (also those the caller dropped).
    int meshCount() const { return static_cast<int>(m_meshes.size()); }
    RecordingMesh* mesh(int index) const { return m_meshes[static_cast<size_t>(index)].get(); }
    // Instances added and not removed.
    int liveInstances() const;
    std::vector<RecordingInstance*> instances() const;
    int addedInstances() const { return static_cast<int>(m_instances.size()); }
    // The current matrix of the stack and its depth.
    const CMatrix& currentMatrix() const { return m_stack.back(); }
    int depth() const { return static_cast<int>(m_stack.size()) - 1; }
    RecordingStructureNode* node(CStructureNode* handle) const
    {
        return reinterpret_cast<RecordingStructureNode*>(handle);
    }
    const std::vector<std::unique_ptr<RecordingStructureNode>>& nodes() const { return m_nodes; }
    int notes(const std::string& prefix) const;

private:
    void note(const std::string& text);
    CStructureNode* newNode(int kind, const char* call);

    Journal* m_journal;
    Journal m_own;
    std::vector<CMatrix> m_stack{CMatrix()};
    std::vector<qel_refptr<RecordingMesh>> m_meshes;
    std::vector<qel_refptr<RecordingInstance>> m_instances;
    std::vector<std::unique_ptr<RecordingStructureNode>> m_nodes;
    RecordingMesh* m_current = nullptr;
};

} // namespace testsupport
