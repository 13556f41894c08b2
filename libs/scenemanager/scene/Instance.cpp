/*
 * Places a mesh in the scene and decides whether it is painted. Painting by kind applies the
 * filters, then hands the instance to its mesh, with the matrix pushed on the canvas around the
 * call when the mesh asks for it; direct painting takes the same route without the filters.
 * Neither does anything until a mesh with an owner is set.
 */
#include "scene/Instance.h"

#include "canvas/Canvas.h"
#include "scene/SceneCore.h"
#include "shader/forward/SceneShader.h"

namespace scenemanager {

SceneInstance::SceneInstance(const TMeshDescription& description) : m_description(description)
{
    // The level, mask and distance getters read m_description, not these copies, so a change to
    // one has to be made in the other.
    settings.meshMode = description.m_meshmode;
    settings.meshFlags = description.m_meshflags;
    settings.maxDistance = description.m_maxdistance;
}

SceneInstance::~SceneInstance() = default;

void SceneInstance::paint(int32_t kind)
{
    SceneCore* scene = m_mesh ? m_mesh->getOwner() : nullptr;
    if (!scene)
        return;
    // The level range includes both ends, and the left-out level is skipped even inside it: with
    // range 2 to 6 and 4 left out, 6 is painted and 4 is not.
    if ((getMask() & scene->getVisibilityMask()) == 0 || !isVisible() || getLevel() < scene->getMinLevel() ||
        getLevel() > scene->getMaxLevel() || getLevel() == scene->getLeftOutLevel())
        return;
    if (m_listener)
        m_listener->onInstancePaint(0, kind);
    scene->setPaintData(getPaintData());
    CQelCanvas* canvas = scene->getCanvas();
    if (m_mesh->usesInstanceMatrix() && canvas) {
        canvas->pushMatrix();
        canvas->multMatrix(matrix);
        m_mesh->paint(this, kind);
        canvas->popMatrix();
    } else {
        m_mesh->paint(this, kind);
    }
}

void SceneInstance::paintDirect()
{
    SceneCore* scene = m_mesh ? m_mesh->getOwner() : nullptr;
    if (!scene)
        return;
    scene->setPaintData(getPaintData());
    if (m_listener)
        m_listener->onInstancePaint(0, kPaintAll);
    CQelCanvas* canvas = scene->getCanvas();
    if (m_mesh->usesInstanceMatrix() && canvas) {
        canvas->pushMatrix();
        canvas->multMatrix(matrix);
        m_mesh->paintDirect(this);
        canvas->popMatrix();
    } else {
        m_mesh->paintDirect(this);
    }
}

bool SceneInstance::intersectsPlanes(const CCullPlane* planes, int count) const
{
    // With nothing to test the answer is true, so a missing box never culls an instance.
    if (!planes || count <= 0 || !m_mesh)
        return true;
    return classifyBoxAgainstPlanes(worldBox(), planes, count) != 2;
}

CBox SceneInstance::worldBox() const
{
    if (!m_mesh)
        return CBox();
    CVector3 corners[8];
    CBox::getCorners(m_mesh->getBoundingBox(), corners);
    // Seeded with a moved corner, because growing a zero box would pull the origin into the
    // result.
    CBox world(matrix.TransformP(corners[0]), matrix.TransformP(corners[0]));
    for (int i = 1; i < 8; ++i)
        world.expand(matrix.TransformP(corners[i]));
    return world;
}

void SceneInstance::setMesh(BaseMesh* mesh)
{
    m_mesh = mesh;
    m_notifyViews = getLevel() != 4 && getLevel() != 5;
}

CVector3 SceneInstance::getWorldCenter() const
{
    return m_mesh ? matrix.TransformP(m_mesh->getBoundingBox().center()) : BaseInstance::getWorldCenter();
}

void SceneInstance::addReplacement(PixelMaterial* partMaterial, PixelMaterial* replacement)
{
    if (!partMaterial || !replacement)
        return;
    // emplace leaves an existing entry alone, so changing a replacement takes a removal first. The
    // map holds a reference to the replacement but only the address of the part material.
    m_replacements.emplace(partMaterial, qel_refptr<PixelMaterial>(replacement));
}

void SceneInstance::removeReplacement(PixelMaterial* partMaterial) { m_replacements.erase(partMaterial); }

PixelMaterial* SceneInstance::materialFor(PixelMaterial* partMaterial) const
{
    if (m_replacements.empty())
        return partMaterial;
    auto it = m_replacements.find(partMaterial);
    return it != m_replacements.end() ? it->second.get() : partMaterial;
}

} // namespace scenemanager
