/*
 * Lets a retained scene be built and changed through a SystemPort. A mesh is opened and closed in
 * the port's builder, wrapped, and then placed any number of times; each placed instance gets a
 * wrapper registered in m_live. Later transform, removal and material calls look the handle up
 * there first, so an unregistered one does nothing. Matrix calls go to the port's model stack,
 * while structure nodes are only recorded here.
 */
#include "port/RetainedScenePort.h"

#include "engine/Material.h"
#include "port/SystemPort.h"
#include "scene/Instance.h"
#include "scene/Mesh.h"

namespace scenemanager {

// ---------------------------------------------------------------------------
CSystemPortRetainedMesh::CSystemPortRetainedMesh(TriMesh* mesh) : m_mesh(mesh) {}

CSystemPortRetainedMesh::~CSystemPortRetainedMesh() = default;

bool CSystemPortRetainedMesh::hasVisiblePart() const { return m_mesh && m_mesh->hasDrawCommands(); }

// Looks among the parts already made first, so asking twice for one material gives the same
// pointer. A new part is made only if some part of the mesh draws with that material. The mesh
// owns the result, which must not be used after the mesh is gone.
CSystemPortMeshPart* CSystemPortRetainedMesh::partFor(PixelMaterial* material)
{
    if (!material || !m_mesh)
        return nullptr;
    for (const auto& part : m_parts)
        if (part->getPartMaterial() == material)
            return part.get();
    for (int i = 0; i < m_mesh->getPartCount(); ++i)
        if (m_mesh->getPart(i)->material.get() == material) {
            m_parts.push_back(std::make_unique<CSystemPortMeshPart>(material));
            return m_parts.back().get();
        }
    return nullptr;
}

// The reference to the mesh keeps its part objects alive as long as the instance wrapper exists,
// even if the caller lets the mesh go.
CSystemPortRetainedInstance::CSystemPortRetainedInstance(CSystemPortRetainedMesh* mesh, SceneInstance* instance)
    : m_mesh(mesh), m_instance(instance)
{
}

CSystemPortRetainedInstance::~CSystemPortRetainedInstance() = default;

// ---------------------------------------------------------------------------
CSystemPortRetainedScene::CSystemPortRetainedScene(SystemPort* port) : m_port(port) {}

CSystemPortRetainedScene::~CSystemPortRetainedScene()
{
    // Others may still hold these wrappers. Each is emptied after the port has removed its
    // instance, so getSceneInstance then answers null.
    for (const auto& [key, instance] : m_live) {
        if (m_port)
            m_port->removeInstance(instance->m_instance.get());
        instance->m_instance = nullptr;
    }
}

// Runs f on the model stack and restores the view stack if that was selected, so callers see no
// change of selection. Without a port f does not run.
template <class F>
void CSystemPortRetainedScene::onModelStack(F&& f)
{
    if (!m_port)
        return;
    const bool viewSelected = m_port->isViewStackSelected();
    if (viewSelected)
        m_port->selectMatrixStack(SystemPort::kModelStack);
    f(m_port->currentStack());
    if (viewSelected)
        m_port->selectMatrixStack(SystemPort::kViewStack);
}

void CSystemPortRetainedScene::pushMatrix()
{
    onModelStack([this](MatrixStack& stack) {
        // A full stack shows only in a depth that did not change. If the depth is the same before
        // and after, false is recorded, and the matching popMatrix drops that entry without
        // touching the stack. Popping there would take off the matrix of an outer push.
        const int depth = stack.getDepth();
        stack.push();
        m_pushes.push_back(stack.getDepth() != depth);
    });
}

void CSystemPortRetainedScene::popMatrix()
{
    // A pop without a recorded push is ignored, so the scene cannot take off matrices that others
    // pushed.
    if (m_pushes.empty())
        return;
    const bool pushed = m_pushes.back();
    m_pushes.pop_back();
    if (pushed)
        onModelStack([](MatrixStack& stack) { stack.pop(); });
}

void CSystemPortRetainedScene::multMatrix(const CMatrix& m)
{
    onModelStack([&m](MatrixStack& stack) { stack.multMatrix(m); });
}

CRetainedMesh* CSystemPortRetainedScene::beginTriMesh(const CQelString& name)
{
    if (!m_port || m_building)
        return nullptr;
    TriMesh* mesh = m_port->beginTriMesh(name);
    if (!mesh)
        return nullptr;
    // m_building is a bare pointer that this class only tests and compares; the returned mesh has
    // to be held by the caller.
    m_building = new CSystemPortRetainedMesh(mesh);
    return m_building;
}

void CSystemPortRetainedScene::endTriMesh()
{
    // An end without an open mesh does not reach the port. m_port needs no check, since m_building
    // is set only when there is a port.
    if (!m_building)
        return;
    m_building = nullptr;
    m_port->endTriMesh();
}

// The handle is compared by address and not dereferenced, so null or an unregistered one gives
// null. A registered wrapper always has its scene instance, and its presence means there is a
// port.
CSystemPortRetainedInstance* CSystemPortRetainedScene::liveInstance(CRetainedInstance* instance) const
{
    auto it = m_live.find(instance);
    return it == m_live.end() ? nullptr : it->second.get();
}

CRetainedInstance* CSystemPortRetainedScene::addInstance(CRetainedMesh* mesh, const SInstanceSettings& settings,
                                                         InstancePaintListener* listener, ReferenceQelOB* userObject)
{
    auto* portMesh = dynamic_cast<CSystemPortRetainedMesh*>(mesh);
    // The mesh still open in the builder is refused; it can be placed once endTriMesh has been
    // called.
    if (!m_port || !portMesh || !portMesh->getTriMesh() || portMesh == m_building)
        return nullptr;
    SceneInstance* instance = m_port->addInstance(portMesh->getTriMesh(), settings, listener, userObject);
    if (!instance)
        return nullptr;
    qel_refptr<CSystemPortRetainedInstance> live = new CSystemPortRetainedInstance(portMesh, instance);
    // The map's reference keeps the wrapper alive after this returns. A caller that wants it
    // beyond removeInstance must hold its own.
    m_live.emplace(live.get(), live);
    return live.get();
}

void CSystemPortRetainedScene::updateInstanceTransform(CRetainedInstance* instance)
{
    if (CSystemPortRetainedInstance* live = liveInstance(instance))
        m_port->updateInstanceTransform(live->getSceneInstance());
}

void CSystemPortRetainedScene::removeInstance(CRetainedInstance* instance)
{
    auto it = m_live.find(instance);
    if (it == m_live.end())
        return;
    qel_refptr<CSystemPortRetainedInstance> live = it->second; // until the port let go
    // Taken out of the map before the port is called, so a lookup during the removal no longer
    // finds it. The local reference is needed because erasing may drop the last other one.
    m_live.erase(it);
    m_port->removeInstance(live->m_instance.get());
    live->m_instance = nullptr;
}

// ---------------------------------------------------------------------------
CStructureNode* CSystemPortRetainedScene::newNode(int kind)
{
    // Each node is allocated on its own, so handles stay valid when the vector grows. Nodes stay
    // until the scene is destroyed.
    m_nodes.push_back(std::make_unique<SNode>());
    m_nodes.back()->kind = kind;
    return reinterpret_cast<CStructureNode*>(m_nodes.back().get());
}

// Walks the list to check that the handle is a node of this scene before it is used. Each call
// costs time in proportion to the number of nodes.
CSystemPortRetainedScene::SNode* CSystemPortRetainedScene::nodeOf(CStructureNode* handle) const
{
    for (const auto& node : m_nodes)
        if (reinterpret_cast<CStructureNode*>(node.get()) == handle)
            return node.get();
    return nullptr;
}

CStructureNode* CSystemPortRetainedScene::createTree() { return newNode(0); }
CStructureNode* CSystemPortRetainedScene::createInnerNode() { return newNode(1); }
CStructureNode* CSystemPortRetainedScene::createLeaf() { return newNode(2); }

void CSystemPortRetainedScene::setSplit(CStructureNode* node, float position, int axis)
{
    if (SNode* n = nodeOf(node)) {
        n->split = position;
        n->axis = axis;
    }
}

void CSystemPortRetainedScene::setChild(CStructureNode* node, int which, CStructureNode* child)
{
    SNode* n = nodeOf(node);
    // Slots 0 to 2 exist; which = 3 or -1 changes nothing. A null or unknown child empties the
    // slot.
    if (n && which >= 0 && which < 3)
        n->children[which] = nodeOf(child);
}

void CSystemPortRetainedScene::setLeafContent(CStructureNode* leaf, int count, const int32_t* data)
{
    SNode* n = nodeOf(leaf);
    // The data is copied and replaces earlier content. A count of 0 does not clear the leaf but
    // leaves it as it was.
    if (n && data && count > 0)
        n->content.assign(data, data + count);
}

void CSystemPortRetainedScene::setBounds(CStructureNode* root, const CVector3& minimum, const CVector3& maximum)
{
    if (SNode* n = nodeOf(root)) {
        n->minimum = minimum;
        n->maximum = maximum;
    }
}

void CSystemPortRetainedScene::finishTree(CStructureNode* root)
{
    if (SNode* n = nodeOf(root))
        n->finished = true;
}

// ---------------------------------------------------------------------------
CRetainedMeshPart* CSystemPortRetainedScene::findMeshPart(CRetainedMesh* mesh, CMaterial* material)
{
    auto* portMesh = dynamic_cast<CSystemPortRetainedMesh*>(mesh);
    if (!portMesh || !portMesh->getTriMesh() || !material)
        return nullptr;
    // The mesh's own lookup goes first, and its answer is final: if partFor finds no part with
    // that material, the result is null without the search below.
    if (PixelMaterial* made = portMesh->getTriMesh()->findPartFor(material))
        return portMesh->partFor(made);
    // Builder parts carry the material the render mode's binding left
    // current: the one it keeps on the engine material.
    auto bound = [material](PixelMaterial* partMaterial) {
        for (const auto& r : material->renderReference)
            if (r.get() == partMaterial)
                return true;
        for (const auto& r : material->renderSlots)
            if (r.get() == partMaterial)
                return true;
        return false;
    };
    TriMesh* tri = portMesh->getTriMesh();
    // The first part in mesh order whose material is among those kept on the engine material wins.
    for (int i = 0; i < tri->getPartCount(); ++i) {
        PixelMaterial* partMaterial = tri->getPart(i)->material.get();
        if (partMaterial && bound(partMaterial))
            return portMesh->partFor(partMaterial);
    }
    return nullptr;
}

void CSystemPortRetainedScene::setPartMaterial(CRetainedInstance* instance, CRetainedMeshPart* part,
                                               ReferenceQelOB* sceneMaterial)
{
    CSystemPortRetainedInstance* live = liveInstance(instance);
    auto* portPart = dynamic_cast<CSystemPortMeshPart*>(part);
    auto* replacement = dynamic_cast<PixelMaterial*>(sceneMaterial);
    // The replacement is filed under the part's material, not the part object, and
    // clearPartMaterial uses the same key. A null scene material fails the cast and leaves an
    // earlier replacement in place.
    if (live && portPart && replacement)
        m_port->addMaterialReplacement(live->getSceneInstance(), portPart->getPartMaterial(), replacement);
}

void CSystemPortRetainedScene::clearPartMaterial(CRetainedInstance* instance, CRetainedMeshPart* part)
{
    CSystemPortRetainedInstance* live = liveInstance(instance);
    auto* portPart = dynamic_cast<CSystemPortMeshPart*>(part);
    if (live && portPart)
        m_port->removeMaterialReplacement(live->getSceneInstance(), portPart->getPartMaterial());
}

ReferenceQelOB* CSystemPortRetainedScene::bindReplacementMaterial(CMaterial* material)
{
    if (!m_port || !material || !m_port->bindRenderModeMaterial(material, 0, 0))
        return nullptr;
    // Read right after the bind, because the answer is whatever material the builder has current.
    // The bind is not undone here, so this call also changes the builder's state.
    return m_port->getBuilderMaterial();
}

} // namespace scenemanager
