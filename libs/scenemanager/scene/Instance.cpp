#include "scene/Instance.h"

#include "scene/SceneCore.h"
#include "shader/forward/SceneShader.h"

namespace scenemanager {

SceneInstance::SceneInstance(const TMeshDescription& description) : m_description(description)
{
    settings.meshMode = description.m_meshmode;
    settings.meshFlags = description.m_meshflags;
    settings.maxDistance = description.m_maxdistance;
}

SceneInstance::~SceneInstance() = default;

void SceneInstance::paint(int32_t /*kind*/) {}
void SceneInstance::paintDirect() {}
bool SceneInstance::intersectsPlanes(const CCullPlane* /*planes*/, int /*count*/) const { return true; }

void SceneInstance::setMesh(BaseMesh* mesh)
{
    m_mesh = mesh;
    m_notifyViews = getLevel() != 4 && getLevel() != 5;
}

CVector3 SceneInstance::getWorldCenter() const
{
    return m_mesh ? matrix.TransformP(m_mesh->getBoundingBox().center()) : BaseInstance::getWorldCenter();
}

void SceneInstance::addReplacement(PixelMaterial* /*partMaterial*/, PixelMaterial* /*replacement*/) {}
void SceneInstance::removeReplacement(PixelMaterial* /*partMaterial*/) {}
PixelMaterial* SceneInstance::materialFor(PixelMaterial* partMaterial) const { return partMaterial; }

} // namespace scenemanager
