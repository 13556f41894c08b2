// Stand-ins for the client's model cache and entity factory that the
// description builds use.
// FakeMeshManager: clips by (skeleton file, clip name), each file a counted
// CachedSkeleton that owns a group with a joint and the clip entries; the
// cache holds the files until drop(). FakeEntityManager: builds and registers
// trace controllers, records the collision descriptions it was given.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "animation/AnimationManager.h"
#include "animation/TraceController.h"
#include "collision/CollisionObject.h"
#include "description/AnimationDescription.h"
#include "description/ClientManagers.h"
#include "scenegraph/Group.h"
#include "scenegraph/Joint.h"

namespace scenetest {

// One cached skeleton file: a group holding a root joint and named clips.
class CachedSkeleton : public ReferenceQelOB {
public:
    CachedSkeleton(CWorld* world, std::shared_ptr<bool> disposed)
        : group(new CGroup(nullptr, world)), m_disposed(std::move(disposed))
    {
        auto* joint = new CJoint(nullptr, world);
        joint->setName(u"hip");
        joint->setGroup(group.get());
    }
    ~CachedSkeleton() override
    {
        if (m_disposed)
            *m_disposed = true;
    }
    qel_refptr<CGroup> group;

private:
    std::shared_ptr<bool> m_disposed; // may outlive the cache
};

class FakeMeshManager : public BaseMeshManager {
public:
    explicit FakeMeshManager(CWorld* world) : m_world(world) {}

    // A clip of that length in the file (the file is made on first use).
    CAnimationManager* addClip(const std::u16string& file, const char16_t* clip, double length)
    {
        qel_refptr<CachedSkeleton>& cached = m_files[file];
        if (!cached) {
            disposed[file] = std::make_shared<bool>(false);
            cached = new CachedSkeleton(m_world, disposed[file]);
        }
        return cached->group->addAnimationManager(clip, length);
    }
    CachedSkeleton* file(const std::u16string& name) { return m_files[name].get(); }
    // The cache forgets every file.
    void drop() { m_files.clear(); }

    SClip findAnimation(const CQelString& skeletonFile, const CQelString& clipName) override
    {
        ++lookups;
        SClip out;
        auto it = m_files.find(std::u16string(skeletonFile.c_str(), static_cast<size_t>(skeletonFile.length())));
        if (it == m_files.end() || !it->second)
            return out;
        out.clip = it->second->group->findAnimationEntry(clipName);
        if (out.clip)
            out.keeper = it->second.get();
        return out;
    }

    int lookups = 0;
    std::map<std::u16string, std::shared_ptr<bool>> disposed;

private:
    CWorld* m_world;
    std::map<std::u16string, qel_refptr<CachedSkeleton>> m_files;
};

class FakeEntityManager : public CDescriptionObjectFactory {
public:
    explicit FakeEntityManager(BaseMeshManager* meshes) : m_meshes(meshes) {}

    CTraceController* createTraceController(CTraceControllerDesc* description) override
    {
        auto* controller = new CTraceController();
        controller->buildFromDescription(description, m_meshes);
        controller->registerIn(nullptr);
        controllers.emplace_back(controller);
        return controller;
    }
    CCollisionSystem* createCollisionSystem(CCollisionDesc* description) override
    {
        collisionDescriptions.emplace_back(description);
        auto* system = new CCollisionSystem(nullptr);
        systems.emplace_back(system);
        return system;
    }

    std::vector<qel_refptr<CTraceController>> controllers;
    std::vector<qel_refptr<CCollisionDesc>> collisionDescriptions;
    std::vector<qel_refptr<CCollisionSystem>> systems;

private:
    BaseMeshManager* m_meshes;
};

} // namespace scenetest
