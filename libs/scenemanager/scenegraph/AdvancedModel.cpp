/*
 * Builds and runs trees of model nodes whose instances exist in a retained scene only while the
 * node is shown. Calls by model id go from a control handle to the mesh, which finds the node in
 * its name map and passes the change on. Placement and visibility changes are only stored; the
 * next update() walks the tree from the root and applies them, parents before children. Material
 * replacements reach existing instances at once. Each node remembers the scene handle its
 * instances were added under, so they are taken out of that scene even after the world has moved
 * to another.
 */
#include "scenegraph/AdvancedModel.h"

#include <algorithm>
#include <string>

#include "core/Log.h"
#include "engine/Engine3D.h"
#include "engine/SoftEngine.h"
#include "math/Matrix.h"
#include "scenegraph/Animated.h"
#include "scenegraph/World.h"

// ---------------------------------------------------------------------------
// CAdvInstancedModel
CAdvInstancedModel::CAdvInstancedModel(CAdvInstancedMesh* owner, CAdvInstancedModel* parent,
                                       CAdvBaseMesh* description, int depth)
    : m_owner(owner), m_parent(parent)
{
    if (!description)
        return;
    // Registered before the children are built, so among nodes with the same name the one met
    // first in a depth-first walk answers the id.
    if (owner)
        owner->registerModel(description->getName(), this);
    CAdvModelData* data = owner ? owner->getModelData() : nullptr;
    // Only a CAdvModel names a file; other kinds show no meshes.
    if (auto* model = dynamic_cast<CAdvModel*>(description); model && data && !model->getFileName().isEmpty())
        m_pickingGroup = data->loadModel(model->getFileName(), m_meshes);

    m_position = description->getPosition();
    m_rotation = description->getRotation();
    m_scale = description->getScal();
    m_settings = TMeshDescription{description->getMeshMode(), description->getMeshFlags(),
                                  description->getMeshMaxDistance()};
    m_shown = false;
    m_wantedVisible = description->getVisible();

    C3DEngine* engine = owner && owner->getWorld() ? owner->getWorld()->get3DEngine() : nullptr;
    CRetainedScene* s = scene();
    for (int i = 0; i < description->getMaterialReplaceCount(); ++i) {
        CAdvMaterialReplace* entry = description->getMaterialReplace(i);
        if (!entry)
            continue;
        // The record is kept even when a material or the scene is missing. applyOverrides skips
        // incomplete records, and enterScene can still bind a newMaterial once there is a scene.
        qel_refptr<CAdvInstancedModel_MaterialReplace> replacement(new CAdvInstancedModel_MaterialReplace);
        if (engine)
            replacement->oldMaterial = findMaterialByName(entry->getMaterial_Old_InternName(), engine);
        if (data)
            replacement->newMaterial = data->findPrecachedMaterial(entry->getMaterial_New_PrecacheName());
        if (s && replacement->newMaterial)
            replacement->sceneMaterial = s->bindReplacementMaterial(replacement->newMaterial.get());
        m_replacements.push_back(replacement);
    }

    // Must come after the replacements are filled, as showing applies them to each new instance,
    // and before the children are built, as they read this node's isShown().
    setInstancesVisible(m_wantedVisible && (!parent || parent->isShown()));

    for (int i = 0; i < description->getChildrenCount(); ++i) {
        CAdvBaseMesh* child = description->getChildren(i);
        if (!child)
            continue;
        // The root has depth 0, so nodes exist at depths 0 to 31. A node at depth 31 gets 31 + 1
        // >= 32 and builds no children, which also ends the recursion for a description that
        // contains itself.
        if (depth + 1 >= kMaxDepth) {
            if (owner && !owner->m_depthLogged)
                qelLogLine("Advanced model: descriptions nested deeper than " + std::to_string(kMaxDepth) +
                           " levels are left out");
            if (owner)
                owner->m_depthLogged = true;
            break;
        }
        // Reserves a place in the node count before the child is built. Once the cap is reached
        // the count stays there, so the loops of the ancestors stop at their next child too.
        if (owner && !owner->registerModel(child->getName(), nullptr))
            break;
        m_children.emplace_back(new CAdvInstancedModel(owner, this, child, depth + 1));
    }
}

CAdvInstancedModel::~CAdvInstancedModel()
{
    // Needs m_owner to be alive still, since setInstancesVisible asks it for the scene even when
    // hiding.
    setInstancesVisible(false);
    m_children.clear();
    m_replacements.clear();
    m_instances.clear();
    m_meshes.clear();
}

CRetainedScene* CAdvInstancedModel::scene() const { return m_owner ? m_owner->getScene() : nullptr; }

void CAdvInstancedModel::leaveScene()
{
    // Saved before hiding, which clears m_shown. m_wantedVisible stays as it was, so leaving a
    // scene does not count as a request to hide.
    m_reshow = m_shown;
    setInstancesVisible(false);
    for (const auto& child : m_children)
        child->leaveScene();
}

void CAdvInstancedModel::enterScene()
{
    // Scene materials belong to the scene that made them: the description's
    // replacements are made again; those set later keep their scene material.
    CRetainedScene* s = scene();
    // Bound before the instances are shown again, because setInstancesVisible applies
    // sceneMaterial to them as it adds them.
    for (const auto& replacement : m_replacements)
        if (replacement->newMaterial)
            replacement->sceneMaterial = s ? s->bindReplacementMaterial(replacement->newMaterial.get()) : nullptr;
    if (m_reshow)
        setInstancesVisible(true);
    m_reshow = false;
    for (const auto& child : m_children)
        child->enterScene();
}

void CAdvInstancedModel::dropInstances()
{
    // Clearing m_shown by hand, not through setInstancesVisible, means the destructor later finds
    // the node hidden already and makes no scene call either.
    m_instances.clear();
    m_shownIn = nullptr;
    m_shown = false;
    for (const auto& child : m_children)
        child->dropInstances();
}

CAdvInstancedModel* CAdvInstancedModel::getChild(int index) const
{
    return index >= 0 && index < getChildCount() ? m_children[static_cast<size_t>(index)].get() : nullptr;
}

CAdvInstancedModel_MaterialReplace* CAdvInstancedModel::getMaterialReplace(int index) const
{
    return index >= 0 && index < getMaterialReplaceCount() ? m_replacements[static_cast<size_t>(index)].get()
                                                           : nullptr;
}

void CAdvInstancedModel::applyOverrides(size_t meshIndex, CAdvInstancedModel_MaterialReplace* replacement)
{
    CRetainedScene* s = scene();
    // A hidden node has no instances, so the index test also turns this into a no-op while nothing
    // is shown.
    if (!s || !replacement->oldMaterial || !replacement->sceneMaterial || meshIndex >= m_instances.size())
        return;
    if (CRetainedMeshPart* part = s->findMeshPart(m_meshes[meshIndex].get(), replacement->oldMaterial.get()))
        s->setPartMaterial(m_instances[meshIndex].get(), part, replacement->sceneMaterial.get());
}

void CAdvInstancedModel::clearOverrides(CAdvInstancedModel_MaterialReplace* replacement)
{
    // Uses the scene that holds the instances, not the world's current one: the two differ between
    // a change of scene and the next update().
    CRetainedScene* s = m_shownIn ? m_shownIn->get() : nullptr;
    if (!s || !replacement->oldMaterial)
        return;
    for (size_t i = 0; i < m_instances.size(); ++i)
        if (CRetainedMeshPart* part = s->findMeshPart(m_meshes[i].get(), replacement->oldMaterial.get()))
            s->clearPartMaterial(m_instances[i].get(), part);
}

void CAdvInstancedModel::setInstancesVisible(bool show)
{
    // Acts on this node's instances alone. Children follow when their own update() runs with
    // m_changed set and reads the parent's state.
    if (m_shown == show)
        return;
    CRetainedScene* s = scene();
    if (!show) {
        // The instances leave the scene that holds them, if it is still there.
        if (CRetainedScene* holder = m_shownIn ? m_shownIn->get() : nullptr)
            for (const auto& instance : m_instances)
                holder->removeInstance(instance.get());
        m_instances.clear();
        m_shownIn = nullptr;
    } else if (s) {
        m_shownIn = m_owner->getSceneHandle();
        for (size_t i = 0; i < m_meshes.size(); ++i) {
            // One entry is pushed per mesh, in mesh order, so m_instances[i] belongs to
            // m_meshes[i]; applyOverrides and clearOverrides rely on the shared index.
            m_instances.emplace_back(s->addInstance(m_meshes[i].get(), m_settings, nullptr, nullptr));
            for (const auto& replacement : m_replacements)
                applyOverrides(i, replacement.get());
        }
    }
    // Set even when there was no scene to add to. The node then counts as shown with a null
    // m_shownIn, and update() makes the instances once the world has a scene handle.
    m_shown = show;
}

void CAdvInstancedModel::update()
{
    // Ends the walk for the whole subtree. Hiding through setPropertyb still reaches the children,
    // because it marks all of them and this node is itself marked in that pass.
    if (!m_shown && !m_changed)
        return;
    // Shown in another scene than the world's: made again in the world's.
    if (m_shown && m_owner && m_shownIn.get() != m_owner->getSceneHandle()) {
        setInstancesVisible(false);
        // Makes the visibility step below run, which adds the instances to the current scene if
        // the node is still wanted.
        m_changed = true;
    }
    CMatrix matrix;
    matrix.Translation(m_position);
    matrix.EulerRotation(m_rotation);
    matrix.Scal(m_scale);
    // Read once, so the push and the pop go to the same scene. The children update between them
    // and are thus placed relative to this node.
    CRetainedScene* s = scene();
    if (s) {
        s->pushMatrix();
        s->multMatrix(matrix);
    }
    if (m_changed) {
        // A child with m_wantedVisible true under a hidden parent gives true && false and is
        // hidden, yet keeps its wish and returns when the parent does. This runs before the
        // transform loop, so instances made here are placed in the same pass.
        setInstancesVisible(m_wantedVisible && (!m_parent || m_parent->isShown()));
        m_changed = false;
    }
    if (s)
        for (const auto& instance : m_instances)
            s->updateInstanceTransform(instance.get());
    for (const auto& child : m_children)
        child->update();
    if (s)
        s->popMatrix();
}

void CAdvInstancedModel::markChangedRecursive()
{
    // The children's visibility depends on this node's, and update() re-evaluates it only where
    // the flag is set.
    m_changed = true;
    for (const auto& child : m_children)
        child->markChangedRecursive();
}

void CAdvInstancedModel::setProperty3f(int property, const CVector3& value)
{
    // No changed flag is needed: update() rebuilds the matrix from these fields on every pass over
    // a shown node, and a hidden one uses them when it is next shown.
    switch (property) {
    case 0:
        m_position = value;
        break;
    case 1:
        m_rotation = value;
        break;
    case 2:
        m_scale = value;
        break;
    default:
        break;
    }
}

void CAdvInstancedModel::setPropertyb(int property, bool value)
{
    if (property != 0)
        return;
    // Takes effect at the next update(), not here.
    m_wantedVisible = value;
    markChangedRecursive();
}

void CAdvInstancedModel::setMaterialReplace(const CQelString& oldName, const CQelString& newName)
{
    C3DEngine* engine = m_owner && m_owner->getWorld() ? m_owner->getWorld()->get3DEngine() : nullptr;
    CMaterial* oldMaterial = engine ? findMaterialByName(oldName, engine) : nullptr;
    qel_refptr<ReferenceQelOB> sceneMaterial;
    // If the new name finds no material, or there is no scene, sceneMaterial stays null. The entry
    // is then still stored, but applyOverrides puts nothing on the parts.
    if (!newName.isEmpty()) {
        CAdvModelData* data = m_owner ? m_owner->getModelData() : nullptr;
        CMaterial* material = data ? data->findPrecachedMaterial(newName) : nullptr;
        if (CRetainedScene* s = scene(); s && material)
            sceneMaterial = s->bindReplacementMaterial(material);
    }

    // Entries are matched by material pointer, not by name, so two names that resolve to the same
    // material share one entry.
    auto found = std::find_if(m_replacements.begin(), m_replacements.end(),
                              [&](const auto& r) { return r->oldMaterial.get() == oldMaterial; });
    if (found != m_replacements.end()) {
        qel_refptr<CAdvInstancedModel_MaterialReplace> replacement = *found;
        // The old override goes first, so the parts fall back to their own material when the entry
        // is removed or the new scene material is null.
        if (m_shown)
            clearOverrides(replacement.get());
        if (newName.isEmpty()) {
            m_replacements.erase(found);
            return;
        }
        replacement->sceneMaterial = sceneMaterial;
        replacement->newMaterial = nullptr; // the replacement keeps only the scene material now
        if (m_shown)
            for (size_t i = 0; i < m_instances.size(); ++i)
                applyOverrides(i, replacement.get());
        return;
    }
    if (newName.isEmpty())
        return;
    qel_refptr<CAdvInstancedModel_MaterialReplace> replacement(new CAdvInstancedModel_MaterialReplace);
    replacement->oldMaterial = oldMaterial;
    replacement->sceneMaterial = sceneMaterial;
    m_replacements.push_back(replacement);
    // Needs no m_shown test: a hidden node has no instances, and setInstancesVisible applies the
    // stored entry when it is shown.
    for (size_t i = 0; i < m_instances.size(); ++i)
        applyOverrides(i, replacement.get());
}

// ---------------------------------------------------------------------------
// CAdvInstancedMesh
CAdvInstancedMesh::CAdvInstancedMesh(CGroup* parent, CWorld* world, CAdvancedMeshController* description)
    : C3DObject(parent, world)
{
    // Must be set before the root is built, as the node constructors load their model files
    // through it.
    m_data = world ? world->getModelData() : nullptr;
    if (world)
        world->addAdvancedMesh(this);
    CAdvBaseMesh* root = description ? description->getMesh() : nullptr;
    if (!root)
        return;
    // Counts the root, as the parent's loop does for every other node; the root's constructor then
    // files it under its name.
    registerModel(root->getName(), nullptr);
    m_root = new CAdvInstancedModel(this, nullptr, root);
}

CAdvInstancedMesh::~CAdvInstancedMesh()
{
    // Handles can outlive the mesh. With m_mesh null they forward nothing, and their destructor
    // does not touch m_controls.
    for (CAdvMeshControlImpl* control : m_controls)
        control->m_mesh = nullptr;
    m_controls.clear();
    // Released while the mesh still has its world, because the node destructors ask this object
    // for the scene.
    m_root = nullptr;
    m_models.clear();
    if (getWorld())
        getWorld()->removeAdvancedMesh(this);
}

CRetainedScene* CAdvInstancedMesh::getScene() const { return getWorld() ? getWorld()->getScene() : nullptr; }

CRetainedSceneHandle* CAdvInstancedMesh::getSceneHandle() const
{
    return getWorld() ? getWorld()->getSceneHandle() : nullptr;
}

void CAdvInstancedMesh::leaveScene()
{
    if (m_root)
        m_root->leaveScene();
}

void CAdvInstancedMesh::enterScene()
{
    if (m_root)
        m_root->enterScene();
}

void CAdvInstancedMesh::forgetWorld()
{
    // Dropped before the world is cleared. Afterwards getScene() answers null, so no new instances
    // are made, and the destructor skips removeAdvancedMesh.
    if (m_root)
        m_root->dropInstances();
    setWorld(nullptr);
}

bool CAdvInstancedMesh::registerModel(int name, CAdvInstancedModel* model)
{
    // Each node comes through here twice: first with a null model to claim a place, then from its
    // constructor with its pointer to be filed by name. At a count of 4095 the claim succeeds and
    // makes 4096; the next one is refused.
    if (!model) {
        // Asked before a node is built: is there room for one more?
        if (m_nodeCount >= CAdvInstancedModel::kMaxNodes) {
            if (!m_sizeLogged)
                qelLogLine("Advanced model: more than " + std::to_string(CAdvInstancedModel::kMaxNodes) +
                           " nodes; the rest are left out");
            m_sizeLogged = true;
            return false;
        }
        ++m_nodeCount;
        return true;
    }
    m_models.try_emplace(name, model); // the first node of a name answers it
    return true;
}

CAdvInstancedModel* CAdvInstancedMesh::findModel(int model) const
{
    auto it = m_models.find(model);
    return it == m_models.end() ? nullptr : it->second;
}

CAdvInstancedModel* CAdvInstancedMesh::modelOrLog(int model, const char* operation) const
{
    // Logs on every failed call, unlike the depth and node cap messages, which appear once per
    // mesh.
    CAdvInstancedModel* node = findModel(model);
    if (!node)
        qelLogLine(std::string("Advanced model: ") + operation + " for model " + std::to_string(model) +
                   ", which this mesh does not have");
    return node;
}

void CAdvInstancedMesh::setModelProperty3f(int model, int property, const CVector3& value)
{
    if (CAdvInstancedModel* node = modelOrLog(model, "setModelProperty3f"))
        node->setProperty3f(property, value);
}

void CAdvInstancedMesh::setModelPropertyb(int model, int property, bool value)
{
    if (CAdvInstancedModel* node = modelOrLog(model, "setModelPropertyb"))
        node->setPropertyb(property, value);
}

void CAdvInstancedMesh::setMaterialReplace(int model, const CQelString& oldName, const CQelString& newName)
{
    if (CAdvInstancedModel* node = modelOrLog(model, "setMaterialReplace"))
        node->setMaterialReplace(oldName, newName);
}

CAdvMeshControl* CAdvInstancedMesh::createMeshControl()
{
    auto* control = new CAdvMeshControlImpl(this);
    // The list holds plain pointers without owning them. The destructors of mesh and control each
    // undo the link, so either may go first.
    m_controls.push_back(control);
    return control;
}

void CAdvInstancedMesh::updateModels()
{
    // Leaves the root's visibility to its own wanted state, whereas
    // CAdvancedModelInstance::updateModel first sets it from the group.
    if (m_root)
        m_root->update();
}

// ---------------------------------------------------------------------------
// CAdvMeshControlImpl
CAdvMeshControlImpl::~CAdvMeshControlImpl()
{
    if (m_mesh)
        std::erase(m_mesh->m_controls, this);
}

void CAdvMeshControlImpl::setModelProperty3f(int model, int property, CVector3 value)
{
    if (m_mesh)
        m_mesh->setModelProperty3f(model, property, value);
}

void CAdvMeshControlImpl::setModelPropertyb(int model, int property, bool value)
{
    if (m_mesh)
        m_mesh->setModelPropertyb(model, property, value);
}

void CAdvMeshControlImpl::setMaterialReplace(int model, const CQelString& oldName, const CQelString& newName)
{
    if (m_mesh)
        m_mesh->setMaterialReplace(model, oldName, newName);
}

// ---------------------------------------------------------------------------
// CAdvancedModelInstance
CAdvancedModelInstance::CAdvancedModelInstance(CGroup* parent, CWorld* world, CAdvInstancedMesh* mesh)
    : CGroup(parent, world), m_mesh(mesh)
{
}

CAdvancedModelInstance::~CAdvancedModelInstance() = default;

void CAdvancedModelInstance::updateModel()
{
    if (!m_mesh || !m_mesh->getRootModel())
        return;
    // Comes before update(), so instances added here get their transform in the same paint.
    m_mesh->getRootModel()->setInstancesVisible(isVisible());
    m_mesh->getRootModel()->update();
}

void CAdvancedModelInstance::paint()
{
    // Returns before the dirty flag is cleared, so the bounds are still refreshed at the next
    // visible paint.
    if (getFlags() & kFlagInvisible)
        return;
    m_paintCounter += 2;
    // Stays in force until the function ends, so the node matrices pushed by updateModel() build
    // on the group's own.
    const CPaintMatrixScope matrixScope(getScene(), getWorld(), m_system->getMatrix());

    updateModel();
    // The box comes from the root node's model file alone; files of child nodes do not widen it.
    // The flag is cleared below even when there is no picking group.
    if (m_groupFlags & kGroupBoundsDirty) {
        CAdvInstancedModel* root = m_mesh ? m_mesh->getRootModel() : nullptr;
        if (CGroup* picking = root ? root->getPickingGroup() : nullptr)
            setGroupBox(picking->getGroupBox());
    }
    m_groupFlags &= ~kGroupBoundsDirty;
}

void CAdvancedModelInstance::intersectRayLocal(SRayRecord* ray)
{
    if (!ray || !isPickable())
        return;
    CAdvInstancedModel* root = m_mesh ? m_mesh->getRootModel() : nullptr;
    CGroup* picking = root ? root->getPickingGroup() : nullptr;
    if (!picking)
        return;
    // Remembered so that a hit found earlier by another object is not relabelled. If the picking
    // group finds nothing new, hitObject is unchanged and hitGroup is left alone.
    C3DObject* before = ray->hitObject;
    picking->intersectRayLocal(ray);
    if (ray->hitObject != before && ray->hitGroup == picking)
        ray->hitGroup = this;
}

// ---------------------------------------------------------------------------
// CBigDynamicMesh
CBigDynamicMesh::~CBigDynamicMesh() = default;

void CBigDynamicMesh::addMesh(CRetainedMesh* mesh)
{
    m_dynamicMeshes.emplace_back(mesh);
    updateSceneInstances();
    // The qualified call runs C3DObject's own version, passing over any override further down.
    C3DObject::markChanged();
    queueDynamicObjects();
}

void CBigDynamicMesh::updateSceneInstances()
{
    // The base class runs first and the added meshes go after its own. They are kept in
    // m_dynamicMeshes so that each call can append them again.
    CGroup::updateSceneInstances();
    for (const auto& mesh : m_dynamicMeshes)
        m_meshes.push_back(mesh);
}

void CBigDynamicMesh::paint()
{
    m_paintCounter += 2;
    const CPaintMatrixScope matrixScope(getScene(), getWorld(), m_system->getMatrix());

    if (getScene()) {
        // Instances are made at the first paint that has a scene; without one the flag stays false
        // and the next paint tries again. Later paints only refresh transforms.
        if (!m_instancesCreated) {
            // Copied: building the meshes may reach this group again.
            const std::vector<qel_refptr<CRetainedMesh>> meshes = getMeshes();
            for (const auto& mesh : meshes)
                if (CRetainedInstance* instance = getScene()->addInstance(mesh.get(), m_instanceSettings, nullptr, nullptr))
                    m_instances.emplace_back(instance);
            m_instancesCreated = true;
        } else {
            for (const auto& instance : m_instances)
                getScene()->updateInstanceTransform(instance.get());
        }
    }
    m_groupFlags &= ~kGroupBoundsDirty;
}
