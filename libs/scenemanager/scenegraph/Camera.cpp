/*
 * Stores a camera as a coordinate system plus three animated projection values, and projects world
 * points to canvas pixels. Reading and writing go through the same sequence of parts, so a change
 * to one needs the same change in the other. The projection builds its matrices on local stacks
 * from the current values, so it touches no engine state.
 */
#include "scenegraph/Camera.h"

#include "canvas/Canvas.h"
#include "core/Log.h"
#include "io/Stream.h"
#include "math/MatrixStack.h"
#include "scenegraph/Animated.h"
#include "scenegraph/World.h"

CCamera::CCamera(CGroup* parent, CWorld* world) : C3DObject(parent, world), m_view(world)
{
    // The camera holds one reference of its own, which the destructor gives back.
    m_system = new CCSystem(this);
    m_system->incRef();
}

CCamera::~CCamera() { m_system->decRef(); }

CVector3 CCamera::getPosition() const { return m_system->getPosition(); }

CVector3 CCamera::getRotation() const { return m_system->getRotation(); }

void CCamera::setPosition(const CVector3& position) { m_system->setPosition(position); }

void CCamera::setRotation(const CVector3& degrees) { m_system->setEulerRotation(degrees); }

int CCamera::write(CStream* stream, int flags, int version)
{
    C3DObject::write(stream, flags, version);
    writeStringVersioned(stream, m_name, version);
    m_system->write(stream, flags, version);
    m_fov.write(stream, flags, version);
    m_near.write(stream, flags, version);
    m_far.write(stream, flags, version);
    return 0;
}

int CCamera::read(CStream* stream, int flags, int version)
{
    int rc = C3DObject::read(stream, flags, version);
    if (rc != kSceneReadOk)
        return rc;
    readStringVersioned(stream, m_name, version);
    rc = m_system->read(stream, flags, version);
    if (rc != kSceneReadOk)
        return rc;
    // Same order as in write: field of view, near, far. The first failure ends the record, with
    // the earlier values already replaced.
    for (CAnimationValueClass_float* v : {&m_fov, &m_near, &m_far})
        if (v->read(stream, flags, version) != 0) {
            qelLogLine("Camera record is cut short");
            return kSceneReadShort;
        }
    return kSceneReadOk;
}

void CCamera::projectToScreen(const CVector3& point, CVector3& out)
{
    CQelCanvas* canvas = m_world ? m_world->getCanvas() : nullptr;
    const float width = canvas ? static_cast<float>(canvas->getWidth()) : 960.0f;
    const float height = canvas ? static_cast<float>(canvas->getHeight()) : 720.0f;
    const float aspect = m_world ? m_world->viewAspect() : width / height;
    const CVector3 position = getPosition();
    const CVector3 rotation = getRotation();

    MatrixStack view(2);
    // The view is the inverse of the camera's pose: the inverse rotation is applied after moving
    // the point by the negated position. The camera's scale is not used.
    view.loadIdentity();
    view.rotateInv(rotation.x, rotation.y, rotation.z);
    view.translate(-position.x, -position.y, -position.z);
    MatrixStack full(2);
    full.loadIdentity();
    full.perspective(m_fov.getValue(), aspect, m_near.getValue(), m_far.getValue());
    full.multMatrix(view.top().matrix);
    const CMatrix& m = full.top().matrix;

    const CVector4 p(point.x, point.y, point.z, 1.0f);
    float w = m.getRow(3).dotProduct(p);
    // Keeps the division finite for points in the plane of the camera; a tiny negative w also
    // becomes +0.0001.
    if (w > -0.0001f && w < 0.0001f)
        w = 0.0001f;
    const float x = m.getRow(0).dotProduct(p) / w;
    const float y = m.getRow(1).dotProduct(p) / w;
    // The x axis is mirrored: on a canvas 960 wide, x = 0.5 gives 240 and x = -1 gives 960. For y,
    // -1 is the top row and +1 the height.
    out.x = (1.0f - x) * 0.5f * width;
    out.y = (y + 1.0f) * 0.5f * height;
    // Depth comes from the view matrix alone and is not divided by w.
    out.z = view.top().matrix.getRow(2).dotProduct(p);
}
