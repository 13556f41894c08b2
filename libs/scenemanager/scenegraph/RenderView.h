// The world's small frame records: CRenderView (a view of a camera with its
// size), CViewInfo (a camera's view record: position and rotation from which
// the world paints), the paint control through which a frame calls back into
// the world (sky, effects, the session's overlay), the session's paint
// callback, and the weather record CWetterInfo.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "engine/RenderMode.h"
#include "math/Vector.h"

class CCamera;
class CWorld;

class CRenderView : public CQelOB {
public:
    explicit CRenderView(CWorld* world) : world(world) {}

    int32_t width = 640;
    int32_t height = 480;
    int32_t valueA = 0;
    int32_t valueB = 0;
    bool flagA = true;
    bool flagB = true;
    CCamera* camera = nullptr;
    CWorld* world = nullptr;
    int32_t valueC = 0;
};

class CViewInfo : public CQelOB {
public:
    explicit CViewInfo(CWorld* world) : world(world) {}

    // Copies the camera's position and rotation in and clears the first word.
    void updateFromCamera(CCamera* camera);

    CWorld* world = nullptr;
    int32_t value = 0;
    // Euler degrees.
    CVector3 rotation;
    CVector3 position;
    int32_t trailing = 0;
};

// The session's callback into the 3D view; paint(world, 0) draws its overlay.
class CWorldPaintCallback : public ReferenceQelOB {
public:
    virtual void paint(CWorld* world, int32_t value) = 0;
};

// The paint control a frame of the world is painted with.
//   paintBackground:    paintSkyView with the active camera's view rotation,
//                       field of view, the canvas's aspect, near and far
//   paintBackgroundBehindDrawn: the same behind what is drawn (CWorld::paintSky
//                       at the far depth)
//   paintSkyView:       CWorld::paintSky when the sky group's meshes are
//                       built, a sky paint group exists and the world has a sky
//   paintWorldObjects:  CWorld::paintEffects from the camera's view
//   paintWorldCallback: the world's paint callback (world, 0) when set
class World_AdvancedPaintControl : public RenderMode_AdvancedPaintControl {
public:
    explicit World_AdvancedPaintControl(CWorld* world) : m_world(world) {}

    void paintBackground() override;
    bool paintsBackgroundBehindDrawn() const override { return true; }
    void paintBackgroundBehindDrawn() override;
    void paintSkyView(const CVector3& rotation, float fieldOfView, float aspect, float nearPlane,
                      float farPlane) override;
    void paintWorldObjects() override;
    void paintWorldCallback() override;

    CWorld* getWorld() const { return m_world; }

private:
    void paintCameraSky(bool behindDrawn);
    void paintSkyAt(const CVector3& rotation, float fieldOfView, float aspect, float nearPlane, float farPlane,
                    bool behindDrawn);

    CWorld* m_world;
};

// The weather: a state 0..4 changing at random times and seven channels and
// a colour that drift toward the state's targets. Nothing in the world frame
// calls it; the session's weather effects do.
class CWetterInfo : public CQelOB {
public:
    // Past the next change time: a new random state and change time.
    void update();
    // Moves the channels and the colour by the step.
    void think(float dt);
    // Each colour component x += t (target - x); alpha 1.
    void blendColour(float r, float g, float b, float t);

    float time = 0.0f;
    int32_t state = 0;
    int32_t previousState = 0;
    float nextChange = 6.0f;
    float lastChange = 0.0f;
    float c[7] = {0, 0, 0, 0, 0, 0, 0};
    float colour[3] = {1.0f, 1.0f, 1.0f};
    float alpha = 1.0f;
};
