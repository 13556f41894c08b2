#include "scene/SceneCore.h"

namespace scenemanager {

SceneCore::SceneCore(CQelCanvas* canvas, SceneManagerStructure* structure) : SceneManager(canvas)
{
    if (!structure)
        structure = new SimpleSceneManagerStructure();
    setStructure(structure);
}

SceneCore::~SceneCore() = default;

void SceneCore::setStructure(SceneManagerStructure* structure)
{
    if (!structure)
        return;
    m_structure = structure;
    m_structure->setOwner(this);
}

void SceneCore::adoptInstance(SceneInstance* /*instance*/) {}
void SceneCore::releaseInstance(SceneInstance* /*instance*/) {}
bool SceneCore::moveInstance(SceneInstance* /*instance*/, const CMatrix& /*matrix*/, const CMatrix& /*inverse*/)
{
    return false;
}
void SceneCore::registerInstanceInCells(SceneInstance* /*instance*/) {}
void SceneCore::unregisterInstanceFromCells(SceneInstance* /*instance*/) {}
bool SceneCore::hasChangedInstances(SceneInstance* const* /*instances*/, int /*count*/) const { return false; }
BaseView* SceneCore::createView(int32_t /*kind*/) { return nullptr; }
void SceneCore::withdrawView(BaseView* /*view*/) {}
void SceneCore::removeView(SceneView* /*view*/) {}
void SceneCore::clearViews() {}
void SceneCore::updateViewFrustum(BaseView* /*view*/, float, float, float, float) {}
void SceneCore::updateViewBox(BaseView* /*view*/, float, float, float, float, float, float) {}
void SceneCore::updateViewBox(SceneView* /*view*/, const CVector3& /*minimum*/, const CVector3& /*maximum*/) {}
void SceneCore::registerDirtyViews() {}
void SceneCore::notifyViews(const CVector3&, bool, bool, const CBox&, const CMatrix*, int32_t, int32_t) {}
void SceneCore::notifyViewsInBox(const CMatrix&, const CBox&, int32_t, int32_t) {}
int SceneCore::collectLightViews(const CVector3&, BaseView**, int) { return 0; }
int SceneCore::collectKindOneViews(const CVector3&, BaseView**, int) { return 0; }
void SceneCore::collectInstances(const CVector3& /*point*/, IntLight** /*out*/, int* count)
{
    if (count)
        *count = 0;
}
uint32_t SceneCore::nextNotificationStamp() { return ++m_notifyStamp; }
int SceneCore::collectViews(const CVector3&, int32_t, bool, BaseView**, int) { return 0; }
void SceneCore::withdrawFromCells(BaseView* /*view*/) {}
void SceneCore::markDirty(BaseView* /*view*/) {}

} // namespace scenemanager
