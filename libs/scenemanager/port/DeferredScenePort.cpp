/*
 * Passes the deferred mode's camera, view and filter requests on to the SystemPort it was given.
 * beginSurfaceView and endSurfaceView form a bracket around one surface's painting: the first
 * pushes a matrix on the view stack and sets the projection, the second pops the matrix alone. The
 * projection therefore stays until saved view settings are applied again. Both leave the model
 * stack selected.
 */
#include "port/DeferredScenePort.h"

#include "shader/surface/DrawAbleSurface.h"

namespace scenemanager {

CVector3 CSystemPortDeferredAccess::getCameraPosition() const
{
    m_port->computeCameraFrame();
    return m_port->getCameraPosition();
}

CVector3 CSystemPortDeferredAccess::getCameraDirection() const
{
    m_port->computeCameraFrame();
    return m_port->getCameraDirection();
}

void CSystemPortDeferredAccess::beginSurfaceView(const SDrawAbleViewInfo& view)
{
    m_port->selectMatrixStack(SystemPort::kViewStack);
    m_port->pushMatrix();
    m_port->loadIdentity();
    m_port->multMatrix(view.m_modelview);
    if (view.m_orthogonal) {
        const CRect& r = view.m_orthogonalrect;
        const float rectangle[4] = {r.m_min.x, r.m_min.y, r.m_max.x, r.m_max.y};
        m_port->setOrthographic(rectangle, view.m_near, view.m_far);
    } else {
        m_port->setPerspective(view.m_openangle, view.m_aspect, view.m_near, view.m_far);
    }
    m_port->selectMatrixStack(SystemPort::kModelStack);
}

void CSystemPortDeferredAccess::endSurfaceView()
{
    m_port->selectMatrixStack(SystemPort::kViewStack);
    m_port->popMatrix();
    m_port->selectMatrixStack(SystemPort::kModelStack);
}

void CSystemPortDeferredAccess::setShadowFilter(SceneView* /*view*/)
{
    m_port->resetVisibilityFilter();
}

} // namespace scenemanager
