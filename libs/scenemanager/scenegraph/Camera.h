// CCamera: a camera of the world object tree: its coordinate system
// (position, Euler rotation, scale), its view record, from which the world
// paints, and the projection values (field of view in degrees, near and far
// distance) as animated floats.
#pragma once

#include "animation/Animation.h"
#include "math/Vector.h"
#include "scenegraph/Object3D.h"
#include "scenegraph/RenderView.h"
#include "text/QelString.h"

class CCSystem;

class CCamera : public C3DObject {
public:
    CCamera(CGroup* parent, CWorld* world);
    ~CCamera() override;

    // Code, second code (version 10 on), flags, name, the coordinate system,
    // field of view, near and far. read returns kSceneReadOk or
    // kSceneReadShort / kSceneReadBadValue with a log line.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;

    CCSystem* getCoordinateSystem() const { return m_system; }
    CViewInfo& getViewInfo() { return m_view; }
    CVector3 getPosition() const;
    CVector3 getRotation() const;
    void setPosition(const CVector3& position);
    void setRotation(const CVector3& degrees);
    float getFieldOfView() const { return m_fov.getValue(); }
    void setFieldOfView(float degrees) { m_fov.setValue(degrees); }
    float getNearPlane() const { return m_near.getValue(); }
    void setNearPlane(float d) { m_near.setValue(d); }
    float getFarPlane() const { return m_far.getValue(); }
    void setFarPlane(float d) { m_far.setValue(d); }
    const CQelString& getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }

    // The point on the world's canvas (x to the right, y down from the top)
    // and its depth in view space (z). Without world or canvas: 960 x 720.
    void projectToScreen(const CVector3& point, CVector3& out);

private:
    int32_t m_value = 0;
    CCSystem* m_system = nullptr;
    CViewInfo m_view;
    CQelString m_name;
    CAnimationValueClass_float m_fov{60.0f};
    CAnimationValueClass_float m_near{0.015625f};
    CAnimationValueClass_float m_far{31.25f};
};
