/*
 * Routes the paint steps of a world to its sky, effects and callback, and runs a small weather
 * simulation. The paint steps take their view from the world's camera and do nothing without one,
 * except the explicit sky view, which brings its own, and the callback. In the weather part, think
 * advances the clock and eases the channels and colour towards the current state, while update
 * picks a new state once that clock passes the next change. The two share time, state,
 * previousState and lastChange.
 */
#include "scenegraph/RenderView.h"

#include <algorithm>

#include "math/Numeric.h"
#include "scenegraph/Camera.h"
#include "scenegraph/Group.h"
#include "scenegraph/World.h"

void CViewInfo::updateFromCamera(CCamera* camera)
{
    if (!camera)
        return;
    position = camera->getPosition();
    rotation = camera->getRotation();
    value = 0;
}

// --- paint control

void World_AdvancedPaintControl::paintBackground() { paintCameraSky(false); }

void World_AdvancedPaintControl::paintBackgroundBehindDrawn() { paintCameraSky(true); }

void World_AdvancedPaintControl::paintCameraSky(bool behindDrawn)
{
    CCamera* camera = m_world ? m_world->getCamera() : nullptr;
    if (!camera)
        return;
    paintSkyAt(camera->getViewInfo().rotation, camera->getFieldOfView(), m_world->viewAspect(),
               camera->getNearPlane(), camera->getFarPlane(), behindDrawn);
}

void World_AdvancedPaintControl::paintSkyView(const CVector3& rotation, float fieldOfView, float aspect,
                                              float nearPlane, float farPlane)
{
    paintSkyAt(rotation, fieldOfView, aspect, nearPlane, farPlane, false);
}

void World_AdvancedPaintControl::paintSkyAt(const CVector3& rotation, float fieldOfView, float aspect,
                                            float nearPlane, float farPlane, bool behindDrawn)
{
    if (!m_world)
        return;
    // The world's sky object paints the sky once the main group's meshes
    // are built; a world without a sky object paints none here.
    CGroup* main = m_world->getMainGroup();
    // Both the sky group and the sky object must exist.
    if (m_world->getSkyGroup() && m_world->getSky() && main && main->meshesBuilt())
        m_world->paintSky(rotation, fieldOfView, aspect, nearPlane, farPlane, behindDrawn);
}

void World_AdvancedPaintControl::paintWorldObjects()
{
    CCamera* camera = m_world ? m_world->getCamera() : nullptr;
    if (!camera)
        return;
    m_world->paintEffects(camera->getViewInfo().position, camera->getViewInfo().rotation);
}

void World_AdvancedPaintControl::paintWorldCallback()
{
    if (m_world && m_world->getPaintCallback())
        m_world->getPaintCallback()->paint(m_world, 0);
}

// --- weather

void CWetterInfo::update()
{
    if (!(time > nextChange))
        return;
    // Saved before state is overwritten below, since think compares against it.
    previousState = state;
    // The interval is added to the old due time, not to the current time, so a late call does not
    // shift the schedule.
    nextChange += randomUnit() * 24.0f + 2.0f;
    lastChange = time;
    state = randomInt(5);
}

namespace {

void rise(float& x, float b) { x = std::min(x + b, 1.0f); }
void fall(float& x, float b) { x = std::max(x - b, 0.0f); }

} // namespace

void CWetterInfo::blendColour(float r, float g, float b, float t)
{
    const float target[3] = {r, g, b};
    // Covers a fraction t of the remaining distance, so the change slows as it nears the target:
    // from 0 towards 1 with t = 0.01 it goes to 0.01, then 0.0199.
    for (int i = 0; i < 3; ++i)
        colour[i] += t * (target[i] - colour[i]);
    alpha = 1.0f;
}

void CWetterInfo::think(float dt)
{
    time += dt;
    // A full sweep from 0 to 1 takes 2 units of time at rate b and half a unit at the fast rate.
    // For dt = 0.02, b is 0.01 and fast 0.04.
    const float b = dt * 0.5f;
    const float fast = 4.0f * b;
    float& c1 = c[0];
    float& c2 = c[1];
    float& c3 = c[2];
    float& c4 = c[3];
    float& c5 = c[4];
    float& c6 = c[5];
    float& c7 = c[6];
    switch (state) {
    case 0:
        fall(c1, b);
        fall(c2, b);
        fall(c4, b);
        fall(c5, fast);
        fall(c6, fast);
        fall(c7, fast);
        // The third channel swells only during the first 20 time units after coming from another
        // state, then fades.
        if (previousState != 0 && time - lastChange < 20.0f)
            rise(c3, b);
        else
            fall(c3, b);
        blendColour(1.0f, 1.0f, 1.0f, b);
        break;
    case 1:
        fall(c1, b);
        fall(c2, b);
        fall(c3, b);
        fall(c6, fast);
        rise(c4, b);
        rise(c7, b);
        blendColour(1.0f, 1.0f, 1.0f, fast);
        break;
    case 2:
        fall(c1, b);
        fall(c4, b);
        fall(c3, b);
        rise(c2, b);
        fall(c5, fast);
        fall(c6, fast);
        fall(c7, fast);
        blendColour(1.0f, 1.0f, 1.0f, b);
        break;
    case 3:
        fall(c1, b);
        fall(c2, b);
        fall(c3, b);
        rise(c4, b);
        rise(c5, b);
        rise(c6, b);
        // Settles around 0.25 from either side; the cap of 0.3 limits the overshoot of a large
        // step.
        if (c7 < 0.25f)
            c7 = std::min(c7 + b, 0.3f);
        else
            fall(c7, b);
        blendColour(0.0f, 0.7f, 0.7f, b);
        break;
    case 4:
        rise(c1, b);
        fall(c2, b);
        fall(c3, b);
        // The fourth channel is drawn to about 0.3 from above or below, and the seventh likewise
        // to 0.5.
        if (c4 > 0.3f)
            fall(c4, b);
        else
            rise(c4, b);
        rise(c5, b);
        fall(c6, fast);
        if (c7 > 0.5f)
            fall(c7, b);
        else
            rise(c7, b);
        blendColour(0.59607846f, 0.79607844f, 1.0f, b);
        break;
    default:
        break;
    }
    alpha = 1.0f;
}
