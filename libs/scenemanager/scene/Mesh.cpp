#include "scene/Mesh.h"

#include "engine/VertexCollection.h"
#include "scene/Instance.h"
#include "scene/SceneCore.h"
#include "shader/forward/SceneShader.h"

namespace scenemanager {

CBox emptyMeshBox() { return CBox(1e7f, 1e7f, 1e7f, -1e7f, -1e7f, -1e7f); }

SceneInstance* BaseMesh::createInstance(const TMeshDescription& description) { return new SceneInstance(description); }

void TriMesh::setParts(std::vector<MeshPart> parts)
{
    m_parts = std::move(parts);
    recompute();
}

const MeshPart* TriMesh::getPart(int index) const
{
    if (index < 0 || index >= getPartCount())
        return nullptr;
    return &m_parts[static_cast<size_t>(index)];
}

bool TriMesh::hasDrawCommands() const { return false; }
void TriMesh::setUserValue(float margin)
{
    m_margin = margin;
    recompute();
}
void TriMesh::recompute() {}
void TriMesh::reportPaintState() {}
void TriMesh::paint(SceneInstance* /*instance*/, int32_t /*kind*/) {}
void TriMesh::paintNear(SceneInstance* /*instance*/, int32_t /*kind*/) {}
PixelMaterial* TriMesh::findPart(int32_t /*id*/) { return nullptr; }
PixelMaterial* TriMesh::findPartFor(const void* /*source*/) { return nullptr; }

void LODMesh::addLevel(const std::vector<BaseMesh*>& /*meshes*/, float /*switchDistance*/) {}
void LODMesh::addLevel(BaseMesh* /*mesh*/, float /*switchDistance*/) {}
int LODMesh::chooseLevel(float /*d*/) const { return -1; }
void LODMesh::reportPaintState() {}
void LODMesh::paint(SceneInstance* /*instance*/, int32_t /*kind*/) {}
PixelMaterial* LODMesh::findPart(int32_t /*id*/) { return nullptr; }
PixelMaterial* LODMesh::findPartFor(const void* /*source*/) { return nullptr; }
void LODMesh::recompute() {}
LODMeshUnit* LODMesh::firstFilledLevel() const { return nullptr; }

DummyMesh::DummyMesh(SceneCore* owner, const CBox& box, DummyMeshHandler* handler, ReferenceQelOB* user)
    : BaseMesh(owner), m_handler(handler), m_user(user)
{
    m_box = box;
}

void DummyMesh::paint(SceneInstance* /*instance*/, int32_t kind)
{
    if (m_handler)
        m_handler->paintDummy(m_user.get(), kind);
}

} // namespace scenemanager
