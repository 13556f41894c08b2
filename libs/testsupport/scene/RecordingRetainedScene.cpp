/*
 * Plays a retained scene in memory: scene calls leave a note in the journal and their effect in
 * plain records that a test can read back. Meshes and instances take their position in the scene's
 * lists as id, and those lists hold them until the scene goes, so ids and raw pointers stay good
 * after a removal. The matrix on top of the stack is what an instance copies when it is added or
 * updated. Geometry lands in the mesh that is open between beginTriMesh and endTriMesh.
 */
#include "scene/RecordingRetainedScene.h"

#include "text/QelString.h"
#include "text/TextConvert.h"

namespace testsupport {

RecordingRetainedScene::~RecordingRetainedScene() = default;

void RecordingRetainedScene::note(const std::string& text) { (m_journal ? m_journal : &m_own)->note(text); }

// Counts records of kind Note, so calls that share the journal are left out. The match is on the
// leading text: "scene.addInstance(1" counts "scene.addInstance(1)" and also
// "scene.addInstance(12)", so close the bracket to ask for one id. An empty prefix counts all
// notes.
int RecordingRetainedScene::notes(const std::string& prefix) const
{
    const Journal& j = m_journal ? *m_journal : m_own;
    int n = 0;
    for (const Record& r : j.records)
        if (r.kind == Record::Note && r.text.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

void RecordingRetainedScene::pushMatrix()
{
    note("scene.pushMatrix()");
    m_stack.push_back(m_stack.back());
}

void RecordingRetainedScene::popMatrix()
{
    note("scene.popMatrix()");
    // The bottom entry stays, because the other matrix methods read back() without a check. A
    // surplus pop leaves its note and changes nothing.
    if (m_stack.size() > 1)
        m_stack.pop_back();
}

void RecordingRetainedScene::multMatrix(const CMatrix& m)
{
    note("scene.multMatrix()");
    // The current matrix goes in first and m second; matrix products depend on order, so swapping
    // them would generally place instances elsewhere.
    m_stack.back() = CMatrix(m_stack.back(), m);
}

CRetainedMesh* RecordingRetainedScene::beginTriMesh(const CQelString& name)
{
    auto* mesh = new RecordingMesh;
    mesh->id = static_cast<int>(m_meshes.size());
    mesh->name = toUtf8(name);
    m_meshes.emplace_back(mesh);
    // A second begin before endTriMesh moves m_current on; the earlier mesh stays in the list with
    // ended still false.
    m_current = mesh;
    note("scene.beginTriMesh(" + mesh->name + ")");
    return mesh;
}

void RecordingRetainedScene::endTriMesh()
{
    note("scene.endTriMesh()");
    if (m_current)
        m_current->ended = true;
    m_current = nullptr;
}

void RecordingRetainedScene::emit(const std::string& item, bool visible)
{
    if (!m_current)
        return;
    // Invisible items are listed too; they are left out of the count that hasVisiblePart reads.
    m_current->items.push_back(item);
    if (visible)
        ++m_current->visibleItems;
}

CRetainedInstance* RecordingRetainedScene::addInstance(CRetainedMesh* mesh, const SInstanceSettings& settings,
                                                       scenemanager::InstancePaintListener* listener,
                                                       ReferenceQelOB* userObject)
{
    auto* instance = new RecordingInstance;
    instance->id = static_cast<int>(m_instances.size());
    // The cast is unchecked, so mesh has to be a RecordingMesh or null; null is noted as -1.
    instance->mesh = static_cast<RecordingMesh*>(mesh);
    instance->settings = settings;
    instance->listener = listener;
    instance->userObject = userObject;
    // A copy: later pushes, pops and products leave the instance where it is until
    // updateInstanceTransform.
    instance->matrix = m_stack.back();
    m_instances.emplace_back(instance);
    note("scene.addInstance(" + std::to_string(instance->mesh ? instance->mesh->id : -1) + ")");
    return instance;
}

void RecordingRetainedScene::updateInstanceTransform(CRetainedInstance* handle)
{
    auto* instance = static_cast<RecordingInstance*>(handle);
    note("scene.updateInstanceTransform(" + std::to_string(instance ? instance->id : -1) + ")");
    if (instance) {
        instance->matrix = m_stack.back();
        ++instance->transformUpdates;
    }
}

void RecordingRetainedScene::removeInstance(CRetainedInstance* handle)
{
    auto* instance = static_cast<RecordingInstance*>(handle);
    note("scene.removeInstance(" + std::to_string(instance ? instance->id : -1) + ")");
    // Marked, not erased: erasing would shift the list, and the next id, taken from its size,
    // could repeat one still in use.
    if (instance)
        instance->removed = true;
}

int RecordingRetainedScene::liveInstances() const
{
    int n = 0;
    for (const auto& i : m_instances)
        if (!i->removed)
            ++n;
    return n;
}

std::vector<RecordingInstance*> RecordingRetainedScene::instances() const
{
    std::vector<RecordingInstance*> out;
    // Positions in the result are not ids: with instances 0, 1 and 2 and 1 removed, element 1 is
    // the instance with id 2.
    for (const auto& i : m_instances)
        if (!i->removed)
            out.push_back(i.get());
    return out;
}

CStructureNode* RecordingRetainedScene::newNode(int kind, const char* call)
{
    note(call);
    // Allocated one by one, so the address handed out as a handle survives the vector's growth.
    m_nodes.push_back(std::make_unique<RecordingStructureNode>());
    m_nodes.back()->kind = kind;
    // The handle is the record's own address under another type, and node() casts it back; a
    // handle made elsewhere must not be passed in.
    return reinterpret_cast<CStructureNode*>(m_nodes.back().get());
}

CStructureNode* RecordingRetainedScene::createTree() { return newNode(0, "scene.createTree()"); }
CStructureNode* RecordingRetainedScene::createInnerNode() { return newNode(1, "scene.createInnerNode()"); }
CStructureNode* RecordingRetainedScene::createLeaf() { return newNode(2, "scene.createLeaf()"); }

void RecordingRetainedScene::setSplit(CStructureNode* handle, float position, int axis)
{
    note("scene.setSplit()");
    if (auto* n = node(handle)) {
        n->split = position;
        n->axis = axis;
    }
}

void RecordingRetainedScene::setChild(CStructureNode* handle, int which, CStructureNode* child)
{
    note("scene.setChild(" + std::to_string(which) + ")");
    // A null child empties the slot; a slot outside 0 to 2 leaves the note and nothing else.
    if (auto* n = node(handle); n && which >= 0 && which < 3)
        n->children[which] = node(child);
}

void RecordingRetainedScene::setLeafContent(CStructureNode* handle, int count, const int32_t* data)
{
    note("scene.setLeafContent(" + std::to_string(count) + ")");
    // Replaces earlier content with a copy, so the caller's array may go afterwards. Null data or
    // a count of zero or less keeps what the leaf had.
    if (auto* n = node(handle); n && data && count > 0)
        n->content.assign(data, data + count);
}

void RecordingRetainedScene::setBounds(CStructureNode* handle, const CVector3& minimum, const CVector3& maximum)
{
    note("scene.setBounds()");
    if (auto* n = node(handle)) {
        n->minimum = minimum;
        n->maximum = maximum;
    }
}

void RecordingRetainedScene::finishTree(CStructureNode* handle)
{
    note("scene.finishTree()");
    if (auto* n = node(handle))
        n->finished = true;
}

} // namespace testsupport

// ---------------------------------------------------------------------------
// Material replacements.
namespace testsupport {

RecordingMeshPart* RecordingMesh::addPart(CMaterial* material)
{
    auto* part = new RecordingMeshPart;
    part->material = material;
    part->index = static_cast<int>(parts.size());
    parts.emplace_back(part);
    return part;
}

ReferenceQelOB* RecordingInstance::partMaterial(const CRetainedMeshPart* part) const
{
    // Uses find because operator[] would insert an entry and cannot be called on a const map.
    auto it = partMaterials.find(part);
    return it == partMaterials.end() ? nullptr : it->second.get();
}

RecordingMesh* RecordingRetainedScene::makeMesh(const std::string& name)
{
    auto* mesh = new RecordingMesh;
    mesh->id = static_cast<int>(m_meshes.size());
    mesh->name = name;
    // Ended with one visible item, so hasVisiblePart() is true although items is empty. Neither
    // m_current nor the journal is touched, so this may be called while another mesh is being
    // built.
    mesh->ended = true;
    mesh->visibleItems = 1;
    m_meshes.emplace_back(mesh);
    return mesh;
}

CRetainedMeshPart* RecordingRetainedScene::findMeshPart(CRetainedMesh* mesh, CMaterial* material)
{
    auto* recording = dynamic_cast<RecordingMesh*>(mesh);
    // A null material is refused because a part's material is null by default and would match. If
    // two parts share a material, the one added first is found.
    if (!recording || !material)
        return nullptr;
    for (const auto& part : recording->parts)
        if (part->material == material)
            return part.get();
    return nullptr;
}

void RecordingRetainedScene::setPartMaterial(CRetainedInstance* instance, CRetainedMeshPart* part,
                                             ReferenceQelOB* sceneMaterial)
{
    auto* recording = static_cast<RecordingInstance*>(instance);
    auto* recordingPart = static_cast<RecordingMeshPart*>(part);
    // Both ids are read without a null check, so instance and part must exist.
    note("scene.setPartMaterial(" + std::to_string(recording->id) + "," + std::to_string(recordingPart->index) + ")");
    recording->partMaterials[part] = sceneMaterial;
}

void RecordingRetainedScene::clearPartMaterial(CRetainedInstance* instance, CRetainedMeshPart* part)
{
    auto* recording = static_cast<RecordingInstance*>(instance);
    auto* recordingPart = static_cast<RecordingMeshPart*>(part);
    note("scene.clearPartMaterial(" + std::to_string(recording->id) + "," + std::to_string(recordingPart->index) +
         ")");
    // Erasing a part that has no replacement changes nothing, but the note is still written.
    recording->partMaterials.erase(part);
}

ReferenceQelOB* RecordingRetainedScene::bindReplacementMaterial(CMaterial* material)
{
    note("scene.bindReplacementMaterial()");
    if (!material)
        return nullptr;
    // Made anew on each call, even for the same engine material. The scene keeps no reference, so
    // the caller has to take one.
    auto* made = new RecordingSceneMaterial;
    made->engineMaterial = material;
    return made;
}

} // namespace testsupport
