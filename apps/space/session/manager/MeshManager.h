// MeshManager: the client's cache of model and skeleton files. A file is
// read once, whatever number of entities show it; every entity gets a light
// instance group that draws the cached (sub)model group, taken from a pool
// per model file and given back for reuse. Skeleton files are cached the
// same way, and their joint instances play the cached skeleton.
//
// Model names are content names, resolved in the mounted file systems: the
// file name, then up to eight sub-model names after "$" signs, each the name
// of a direct child group below the one before ("models/glass.qel3d$GLASS1").
//
// The manager lives as long as the entity manager that made it. Main thread
// only.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <set>

#include "core/RefPtr.h"
#include "description/ClientManagers.h"
#include "engine/MeshDescription.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CAdvancedMeshController;
class CAdvancedModelInstance;
class CAdvMeshControl;
class CGroup;
class CJoint;
class CJointInstance;
class CTraceController;
class CWorld;

namespace QelGame {

// The parsed form of a model name.
struct ModelPath {
    static constexpr int kMaxSubModels = 8;
    explicit ModelPath(const CQelString& name);

    CQelString fileName;
    CQelString fullName;
    std::array<CQelString, kMaxSubModels> subModels;
    // The number of sub-model names used.
    int count = 0;
    // More sub-model names than slots: the name finds no sub-model.
    bool tooDeep = false;
};

class MeshManager : public BaseMeshManager {
public:
    // Idle instance groups a model's empty pool is refilled with at once.
    static constexpr int kPoolRefill = 10;
    // The read buffer of model files.
    static constexpr int kReadBuffer = 8096;
    // Load flags: models read their material chunks and keep the world's
    // material list; skeleton files skip the material chunks.
    static constexpr int kModelChunkFlags = 14;
    static constexpr int kModelDocumentFlags = 0;
    static constexpr int kGroupChunkFlags = 7;
    static constexpr int kGroupDocumentFlags = 1;

    class Model {
    public:
        Model(MeshManager* manager, const CQelString& fileName);
        // The idle groups and the cached groups go; groups still handed out
        // stay with their users.
        ~Model();
        Model(const Model&) = delete;
        Model& operator=(const Model&) = delete;

        CGroup* createInstance(const ModelPath& path, const TMeshDescription& mesh);
        void releaseInstance(CGroup* instance);
        // The (sub)model group of the path, or null.
        CGroup* findGroup(const ModelPath& path) const;
        void addPooledGroup();
        void addPooledGroups(int count);
        // Every handed-out instance stops drawing its source and is
        // forgotten (its user still gives it back).
        void detachUsed(std::set<CGroup*>& orphans);

        CGroup* getRootGroup() const { return m_root.get(); }
        CGroup* getMeshChild() const { return m_meshChild; }
        const CQelString& getFileName() const { return m_fileName; }
        int getFreeCount() const { return static_cast<int>(m_free.size()); }
        int getUsedCount() const { return static_cast<int>(m_used.size()); }

    private:
        // Counted: advanced models that show the file keep it.
        qel_refptr<CGroup> m_root;
        CGroup* m_meshChild = nullptr;
        CQelString m_fileName;
        MeshManager* m_manager;
        std::set<CGroup*> m_free;
        std::set<CGroup*> m_used;
    };

    // One skeleton file; counted so that a clip handed out keeps it alive.
    class SkeletCache : public ReferenceQelOB {
    public:
        SkeletCache(MeshManager* manager, const CQelString& name);
        ~SkeletCache() override;
        CQelString getClassName() override { return CQelString(u"MeshManager::SkeletCache"); }

        CJointInstance* createInstance(CTraceController* skin);
        void destroyInstance(CJointInstance* instance);

        const CQelString& getName() const { return m_name; }
        CGroup* getGroup() const { return m_group.get(); }
        // Null for a file without a joint (its instances stay unbound).
        CJoint* getRootJoint() const { return m_rootJoint; }

    private:
        MeshManager* m_manager;
        CQelString m_name;
        qel_refptr<CGroup> m_group;
        CJoint* m_rootJoint = nullptr;
    };

    MeshManager(CWorld* world, CGroup* root);
    ~MeshManager() override;
    MeshManager(const MeshManager&) = delete;
    MeshManager& operator=(const MeshManager&) = delete;

    // Every model and skeleton cache goes; instances still handed out are
    // first detached from their sources.
    void clearCache();
    void precacheSkelet(const CQelString& name);
    void precacheModel(const CQelString& name);
    // A new joint instance of the skeleton with the skin description.
    CJointInstance* createSkeletInstance(const CQelString& name, CTraceController* skin);
    // The cached skeleton's group; an unprecached one is loaded with a
    // warning. Null (with a line) for a name the cache cannot hold.
    CGroup* getSkelet(const CQelString& name);
    SClip findAnimation(const CQelString& skeletonFile, const CQelString& clipName) override;
    // The (sub)model group; null for a missing sub-model.
    CGroup* getModelGroup(const CQelString& name);
    // The model's first child that holds vertices.
    CGroup* getModelMesh(const CQelString& name);
    // A pooled group that draws the (sub)model; its scene instances take the
    // mesh description (the level the lights and the sun's maps go by).
    CGroup* createModelInstance(const CQelString& name, const TMeshDescription& mesh = TMeshDescription());
    void releaseModelInstance(const CQelString& name, CGroup* instance);
    void destroySkeletInstance(const CQelString& name, CJointInstance* instance);
    // A visible advanced model of the description, not yet in a group; the
    // control of its mesh goes to control when asked for.
    CAdvancedModelInstance* createAdvInstance(CAdvancedMeshController* description,
                                              qel_refptr<CAdvMeshControl>* control);
    // Out of its group, hidden, and the reference taken at creation dropped.
    void destroyAdvInstance(CAdvancedModelInstance* instance);
    Model* getModel(const CQelString& name) { return findOrLoadModel(name); }
    Model* loadModel(const CQelString& name) { return findOrLoadModel(name); }

    // A new group read from the file (not registered).
    CGroup* loadGroupFile(const CQelString& name);
    // The name under which the group can be asked for again ("" when no
    // group on its parent chain was made here).
    CQelString getGroupModelName(CGroup* group) const;
    void registerGroupName(CGroup* group, const CQelString& name);
    void forgetGroupName(CGroup* group) { m_groupNames.erase(group); }

    CWorld* getWorld() const { return m_world; }
    CGroup* getSceneRoot() const { return m_sceneRoot; }
    int getModelCount() const { return static_cast<int>(m_models.size()); }
    int getSkeletCount() const { return static_cast<int>(m_skelets.size()); }
    // The model of that file name when cached, else null.
    Model* findCachedModel(const CQelString& fileName) const;
    SkeletCache* getSkeletCache(const CQelString& name);

private:
    Model* findOrLoadModel(const CQelString& name);

    CWorld* m_world;
    CGroup* m_sceneRoot;
    std::map<CGroup*, CQelString> m_groupNames;
    std::map<CQelString, std::unique_ptr<Model>> m_models;
    std::map<CQelString, qel_refptr<SkeletCache>> m_skelets;
    // Instances that were handed out when their model went.
    std::set<CGroup*> m_orphans;
};

} // namespace QelGame
