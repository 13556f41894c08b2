/*
 * Loads model and skeleton files through the world and keeps the results in maps keyed by file
 * name. A request for a model instance splits the name, finds or loads the model, moves a group
 * from its free set to its used set and points it at the wanted content; a release moves it back.
 * Clearing the cache detaches the groups still in use and remembers them as orphans, which a later
 * release destroys instead of pooling. Skeleton instances are not pooled but made and destroyed
 * one by one. A shared registry maps raw group pointers to file names, so a group has to be
 * forgotten there before it is destroyed.
 */
#include "manager/MeshManager.h"

#include "animation/AnimationManager.h"
#include "animation/TraceController.h"
#include "core/Log.h"
#include "scenegraph/AdvancedModel.h"
#include "scenegraph/Group.h"
#include "scenegraph/Joint.h"
#include "scenegraph/World.h"

namespace QelGame {

// ---------------------------------------------------------------------------
ModelPath::ModelPath(const CQelString& name) : fullName(name)
{
    // Part -1 is the file name and parts from 0 on are sub-models. "a.qel3d$B$C" gives the file
    // "a.qel3d", the sub-models B and C and a count of 2; an empty name gives an empty file name
    // and a count of 0.
    const char16_t* text = name.c_str();
    const int length = name.length();
    int start = 0;
    int index = -1;
    // Runs one step past the last character so that the end of the text closes the last part just
    // as a "$" does.
    for (int i = 0; i <= length; ++i) {
        if (i < length && text[i] != u'$')
            continue;
        CQelString part(name, start, i - start);
        if (index < 0)
            fileName = part;
        else if (index < kMaxSubModels)
            subModels[static_cast<size_t>(index)] = part;
        else
            tooDeep = true;
        ++index;
        start = i + 1;
    }
    // After the loop index equals the number of sub-model names seen. With nine names it is 9, so
    // count is held at 8, the size of the array, and tooDeep is already set.
    count = index < kMaxSubModels ? index : kMaxSubModels;
}

// ---------------------------------------------------------------------------
MeshManager::Model::Model(MeshManager* manager, const CQelString& fileName) : m_fileName(fileName), m_manager(manager)
{
    qelLogLine(CQelString(u"Loading Model: ") + fileName);
    CWorld* world = manager->getWorld();
    m_root = new CGroup(nullptr, world);
    // A file that cannot be opened (one line from the reader) or a refused
    // one leaves the root group empty: its instances draw nothing.
    world->loadModelFile(fileName, m_root.get(), kModelChunkFlags, kModelDocumentFlags);
    m_root->updateBoundingBox();
    m_root->setMeshName(fileName);
    // A plain pointer into the tree below m_root, valid only as long as that tree is; it is null
    // when no child holds vertices.
    m_meshChild = m_root->findChildGroupWithVertices();
    if (m_meshChild)
        m_meshChild->setMeshName(fileName);
    m_root->updateSceneInstancesRecursive();
    // The mesh child is registered under the bare file name as well. getGroupModelName climbs
    // until it meets a registered group, so for the mesh child it returns the file name without a
    // "$" part.
    manager->registerGroupName(m_root.get(), fileName);
    if (m_meshChild) {
        manager->registerGroupName(m_meshChild, fileName);
        m_meshChild->updateSceneInstancesRecursive();
    }
}

MeshManager::Model::~Model()
{
    // The name goes before the group does. The registry is keyed by address and does not
    // overwrite, so a stale entry would give its old name to a new group at the same address.
    for (CGroup* group : m_free) {
        m_manager->forgetGroupName(group);
        group->destroy();
    }
    m_free.clear();
    m_used.clear();
    m_manager->forgetGroupName(m_root.get());
    if (m_meshChild)
        m_manager->forgetGroupName(m_meshChild);
    m_root = nullptr;
}

void MeshManager::Model::addPooledGroup()
{
    // Idle groups are hidden and registered from the start. The registration lasts through reuse
    // and holds the file name alone, even while the group draws a sub-model.
    auto* group = new CGroup(nullptr, m_manager->getWorld());
    group->setVisible(false);
    m_free.insert(group);
    m_manager->registerGroupName(group, m_fileName);
}

void MeshManager::Model::addPooledGroups(int count)
{
    for (int i = 0; i < count; ++i)
        addPooledGroup();
}

CGroup* MeshManager::Model::findGroup(const ModelPath& path) const
{
    // A path that is too deep must not fall back to its first eight names, which could match the
    // wrong group.
    if (path.tooDeep)
        return nullptr;
    // With no sub-model names the loop does not run and the root group is the answer. A name that
    // is not found ends the walk with null.
    CGroup* group = m_root.get();
    for (int i = 0; i < path.count && group; ++i)
        group = group->findChild(path.subModels[static_cast<size_t>(i)].c_str(), false);
    return group;
}

CGroup* MeshManager::Model::createInstance(const ModelPath& path, const TMeshDescription& mesh)
{
    // The pool is refilled only when it is empty: the first request makes ten groups, hands out
    // one and leaves nine idle.
    if (m_free.empty())
        addPooledGroups(kPoolRefill);
    CGroup* instance = *m_free.begin();
    m_free.erase(m_free.begin());
    m_used.insert(instance);
    CGroup* source = findGroup(path);
    if (!source)
        qelLogLine(CQelString(u"Submodel not found: ") + path.fullName);
    // A pooled group keeps the description of its last user until here.
    instance->setInstanceSettingsRecursive(mesh);
    // A missing sub-model leaves the instance empty (also when the group
    // drew another sub-model before).
    instance->setContentGroup(source);
    instance->setMeshName(source ? source->getMeshName() : CQelString());
    instance->setName(m_fileName);
    instance->setVisible(true);
    return instance;
}

void MeshManager::Model::releaseInstance(CGroup* instance)
{
    // Neither the content nor the description is cleared here, since createInstance replaces both
    // before it shows the group again. The group must have come from this model, because it goes
    // into the free set without a test.
    instance->setGroup(nullptr);
    instance->setVisible(false);
    m_used.erase(instance);
    m_free.insert(instance);
}

void MeshManager::Model::detachUsed(std::set<CGroup*>& orphans)
{
    // Has to run before the model is destroyed, while the groups still draw its content.
    // Forgetting the names here means that a later release of an orphan has no registry entry left
    // to remove.
    for (CGroup* group : m_used) {
        group->setContentGroup(nullptr);
        m_manager->forgetGroupName(group);
        orphans.insert(group);
    }
    m_used.clear();
}

// ---------------------------------------------------------------------------
MeshManager::SkeletCache::SkeletCache(MeshManager* manager, const CQelString& name)
    : m_manager(manager), m_name(name), m_group(manager->loadGroupFile(name))
{
    // A file without a joint is still kept as a cache entry, so it is neither read nor reported
    // again on later requests. The root joint is a plain pointer into m_group, which keeps it
    // alive.
    CGroup* first = m_group->findFirstJoint();
    m_rootJoint = dynamic_cast<CJoint*>(first);
    if (!m_rootJoint) {
        qelLogLine(CQelString(u"The skelet '") + name + CQelString(u"' has no joint"));
        return;
    }
    m_rootJoint->setMeshName(name);
    if (m_rootJoint->getJointCount() == 0)
        m_rootJoint->buildJointList();
    m_rootJoint->setAnimationSource(m_group.get());
}

// Does not touch m_manager. A clip's keeper can hold this object beyond clearCache and even beyond
// the manager, so cleanup that needs the manager does not belong here.
MeshManager::SkeletCache::~SkeletCache() = default;

CJointInstance* MeshManager::SkeletCache::createInstance(CTraceController* skin)
{
    auto* instance = new CJointInstance(nullptr, m_manager->getWorld(), skin);
    // Without a root joint the instance stays unbound.
    if (m_rootJoint)
        instance->setSkeleton(m_rootJoint);
    instance->setPosition(m_group->getPosition());
    m_manager->registerGroupName(instance, m_name);
    return instance;
}

void MeshManager::SkeletCache::destroyInstance(CJointInstance* instance)
{
    // The layers are cleared and the name is forgotten while the instance still exists; destroy
    // comes last. Nothing here uses the cached skeleton itself, only the manager.
    if (CTraceController* controller = instance->getTraceController())
        controller->clearLayers();
    instance->setGroup(nullptr);
    m_manager->forgetGroupName(instance);
    instance->destroy();
}

// ---------------------------------------------------------------------------
MeshManager::MeshManager(CWorld* world, CGroup* root) : m_world(world), m_sceneRoot(root) {}

// Goes through clearCache because destroying the maps alone would skip detaching the instances
// that are still handed out.
MeshManager::~MeshManager() { clearCache(); }

void MeshManager::clearCache()
{
    // All models are detached first and destroyed afterwards. Skeleton caches only lose the map's
    // reference, so one that a clip still keeps lives on.
    for (auto& [name, model] : m_models)
        model->detachUsed(m_orphans);
    m_models.clear();
    m_skelets.clear();
}

MeshManager::Model* MeshManager::findCachedModel(const CQelString& fileName) const
{
    // Compares the plain file name without splitting it, so a name with a "$" part finds nothing
    // here.
    auto it = m_models.find(fileName);
    return it == m_models.end() ? nullptr : it->second.get();
}

MeshManager::Model* MeshManager::findOrLoadModel(const CQelString& name)
{
    // Only the file part is the key, so "a.qel3d$B" and "a.qel3d$C" share one model and one pool.
    // The result is never null: a file that fails to load is cached as an empty model and not
    // tried again until clearCache, which also ends the life of the returned pointer.
    const ModelPath path(name);
    auto it = m_models.find(path.fileName);
    if (it != m_models.end())
        return it->second.get();
    auto model = std::make_unique<Model>(this, path.fileName);
    Model* out = model.get();
    m_models.emplace(path.fileName, std::move(model));
    return out;
}

// Reads the file but makes no pooled groups; those come with the first instance.
void MeshManager::precacheModel(const CQelString& name) { findOrLoadModel(name); }

CGroup* MeshManager::getModelGroup(const CQelString& name)
{
    return findOrLoadModel(name)->findGroup(ModelPath(name));
}

// Sub-model names play no part here: "a.qel3d$B" gives the same group as "a.qel3d".
CGroup* MeshManager::getModelMesh(const CQelString& name) { return findOrLoadModel(name)->getMeshChild(); }

CGroup* MeshManager::createModelInstance(const CQelString& name, const TMeshDescription& mesh)
{
    return findOrLoadModel(name)->createInstance(ModelPath(name), mesh);
}

void MeshManager::releaseModelInstance(const CQelString& name, CGroup* instance)
{
    if (!instance)
        return;
    // The orphans come first. Otherwise the lookup below would load the file again and put a group
    // of the old model into the new model's pool.
    auto orphan = m_orphans.find(instance);
    if (orphan != m_orphans.end()) {
        // Its model went while it was out: nobody else keeps it.
        m_orphans.erase(orphan);
        instance->setGroup(nullptr);
        instance->destroy();
        return;
    }
    // The file part of the name must be the one used at creation, since it selects the pool the
    // group returns to; the sub-model part makes no difference.
    findOrLoadModel(name)->releaseInstance(instance);
}

MeshManager::SkeletCache* MeshManager::getSkeletCache(const CQelString& name)
{
    const ModelPath path(name);
    auto it = m_skelets.find(path.fileName);
    if (it != m_skelets.end())
        return it->second.get();
    qel_refptr<SkeletCache> cache(new SkeletCache(this, name));
    m_skelets.emplace(path.fileName, cache);
    return cache.get();
}

void MeshManager::precacheSkelet(const CQelString& name) { getSkeletCache(name); }

CGroup* MeshManager::getSkelet(const CQelString& name)
{
    auto it = m_skelets.find(name);
    if (it == m_skelets.end()) {
        precacheSkelet(name);
        // Logged after the load, and once per cached skeleton, because later calls find the entry.
        qelLogLine(CQelString(u"The skelet '") + name + CQelString(u"' should be precached!"));
        it = m_skelets.find(name);
    }
    if (it == m_skelets.end()) {
        qelLogLine(CQelString(u"The skelet '") + name + CQelString(u"' was not found!"));
        return nullptr;
    }
    return it->second->getGroup();
}

BaseMeshManager::SClip MeshManager::findAnimation(const CQelString& skeletonFile, const CQelString& clipName)
{
    SClip out;
    CGroup* group = getSkelet(skeletonFile);
    if (!group)
        return out;
    out.clip = group->findAnimationEntry(clipName);
    // This lookup needs no test: getSkelet has just found an entry under the same name. The keeper
    // is set only together with a clip, and holding it keeps the skeleton's group alive after
    // clearCache.
    if (out.clip)
        out.keeper = m_skelets.find(skeletonFile)->second.get();
    return out;
}

CJointInstance* MeshManager::createSkeletInstance(const CQelString& name, CTraceController* skin)
{
    return getSkeletCache(name)->createInstance(skin);
}

void MeshManager::destroySkeletInstance(const CQelString& name, CJointInstance* instance)
{
    // If the cache was cleared in the meantime, the next line reads the skeleton file again just
    // to reach destroyInstance.
    if (!instance)
        return;
    getSkeletCache(name)->destroyInstance(instance);
}

CAdvancedModelInstance* MeshManager::createAdvInstance(CAdvancedMeshController* description,
                                                      qel_refptr<CAdvMeshControl>* control)
{
    // The local reference keeps the mesh alive while the instance and the control are made from
    // it.
    qel_refptr<CAdvInstancedMesh> mesh(new CAdvInstancedMesh(nullptr, m_world, description));
    auto* instance = new CAdvancedModelInstance(nullptr, m_world, mesh.get());
    // This reference belongs to the caller and is given back through destroyAdvInstance.
    instance->incRef();
    instance->setVisible(true);
    if (control)
        *control = mesh->createMeshControl();
    return instance;
}

void MeshManager::destroyAdvInstance(CAdvancedModelInstance* instance)
{
    if (!instance)
        return;
    instance->setGroup(nullptr);
    instance->setVisible(false);
    // Comes last because it may free the instance.
    instance->decRef();
}

// Makes a new, uncached group on each call and takes no reference to it, so the caller has to hold
// it in a counted pointer. A failed load still returns a group, which is then empty.
CGroup* MeshManager::loadGroupFile(const CQelString& name)
{
    auto* group = new CGroup(nullptr, m_world);
    m_world->loadModelFile(name, group, kGroupChunkFlags, kGroupDocumentFlags);
    group->updateBoundingBox();
    group->setMeshName(name);
    return group;
}

// Does not replace an existing entry: the first name stays until forgetGroupName removes it.
void MeshManager::registerGroupName(CGroup* group, const CQelString& name) { m_groupNames.emplace(group, name); }

CQelString MeshManager::getGroupModelName(CGroup* group) const
{
    // Climbs from the group to the nearest registered one. If "a.qel3d" is registered for the
    // root, B is its child and C is a child of B, then starting at C the tail is first "$C", then
    // "$B", and the result is "a.qel3d$B". A group that is registered itself gets its name without
    // a tail.
    CQelString tail;
    for (CGroup* at = group; at; at = at->getParentGroup()) {
        auto it = m_groupNames.find(at);
        if (it != m_groupNames.end())
            return it->second + tail;
        // Only the group next to the registered one names a part.
        tail = CQelString(u"$") + at->getName();
    }
    return CQelString();
}

} // namespace QelGame
