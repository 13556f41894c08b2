/*
 * Turns a sensor's contact events into forces on the bodies inside it. The trigger keeps the
 * shared set of bodies up to date, and the ticker calls apply, which pushes each of them with a
 * constant force or, for water, runs the swimming force. That force works from a water plane or
 * from a depth calculator and treats player controllers and propelled bodies differently.
 */
#include "control/ForceField.h"

#include <cmath>
#include <vector>

#include "body/Body.h"
#include "core/Log.h"
#include "world/World.h"

void CQelPHWaterDepthCalculator::getWaterVolume(const CVector3& point, const CBox& box, SQelPHWaterInfo* out)
{
    getWaterDepth(point, (box.m_max.y - box.m_min.y) * 0.5f, out);
}

void CMyWaterCalc::getWaterDepth(const CVector3& point, float, SQelPHWaterInfo* out)
{
    // Negative below the surface: level 10 and point y 7 give -3. Only depth and drag are written,
    // so the other fields keep what the caller put there.
    out->depth = point.y - m_water->getWaterLevel();
    out->drag = m_water->getDamping();
}

bool CMyWaterCalc::isUnderWater(const CVector3& point) { return m_water->getWaterLevel() > point.y; }

// ---------------------------------------------------------------------------
void CQelPHForceFieldTrigger::contactBegin(CQelPHBody* sensor, int code, CQelPHBody* other)
{
    // The enter hook runs before the insertion and the leave hook after the removal, so in both
    // hooks the set does not yet, or no longer, count this body.
    m_field->onBodyEnter(sensor, code, other);
    m_field->m_inside.insert(other);
}

void CQelPHForceFieldTrigger::contactEnd(CQelPHBody* sensor, int code, CQelPHBody* other)
{
    m_field->m_inside.erase(other);
    m_field->onBodyLeave(sensor, code, other);
}

void CQelPHForceFieldTicker::tick(CQelPHBody*) { m_field->apply(); }

CQelPHBaseForceField::CQelPHBaseForceField(CQelPHBody* sensor) : m_sensor(sensor), m_trigger(this), m_ticker(this)
{
    if (!sensor) {
        qelLogLine("Physics force field: no sensor body; the field stays empty");
        return;
    }
    sensor->setTicker(&m_ticker);
    sensor->addContactListener(&m_trigger);
}

CQelPHBaseForceField::~CQelPHBaseForceField()
{
    // The sensor was given the addresses of two members of this field, so both must be withdrawn
    // before they die.
    if (m_sensor) {
        m_sensor->removeContactListener(&m_trigger);
        // Another ticker may have taken the place since; that one must stay.
        if (m_sensor->getTicker() == &m_ticker)
            m_sensor->setTicker(nullptr);
    }
    m_inside.clear();
}

CQelPHBody* CQelPHBaseForceField::getSensorBody() const { return m_sensor.get(); }

// ---------------------------------------------------------------------------
CMatrix CQelPHForceField::zeroMatrix()
{
    CMatrix m;
    m.LoadZero();
    return m;
}

void CQelPHForceField::apply()
{
    // A body may leave the field while it is pushed.
    std::vector<CQelPHBody*> bodies(m_inside.begin(), m_inside.end());
    for (CQelPHBody* body : bodies) {
        const CVector3 p = body->getPosition();
        const CVector3 v = body->getLinearVelocity();
        const CVector3 localPosition = body->worldToLocalPoint(p) + m_offset;
        const CVector3 localVelocity = body->worldToLocalVector(v);
        (void)localPosition;
        (void)localVelocity;
        // The local force of this field is zero: only the constant force acts.
        CVector3 force = body->localToWorldVector2(CVector3()) + m_constantForce;
        // Mode 1 makes the vector an acceleration: (0, 5, 0) on a body of own mass 3 becomes a
        // force of 15.
        if (m_mode == 1)
            force *= body->getOwnMass();
        body->applyCentralForce(force);
    }
}

// ---------------------------------------------------------------------------
void CQelPHWater::apply()
{
    if (!m_sensor)
        return;
    CVector3 up;
    // Up keeps the full strength of gravity and is not a unit vector. Without a world it stays
    // zero, and so does buoyancy.
    if (CQelPHWorld* world = m_sensor->getWorld())
        up = -world->getGravity();
    std::vector<CQelPHBody*> bodies(m_inside.begin(), m_inside.end());
    CMyWaterCalc calculator(this);
    for (CQelPHBody* body : bodies)
        applySwimmingForce(body, up, &calculator, this);
}

void CQelPHWater::onBodyLeave(CQelPHBody*, int, CQelPHBody* other) { other->setWaterState(0, 0.0f, 0.0f); }

// ---------------------------------------------------------------------------
namespace {
// Tests for NaN only; an infinite component passes.
bool finite3(const CVector3& v) { return !std::isnan(v.x) && !std::isnan(v.y) && !std::isnan(v.z); }

void swimPlayer(CQelPHBody* body, const CVector3& up, CQelPHWaterDepthCalculator* calculator, CQelPHWater* water)
{
    const float m = body->getMass();
    const CVector3 w = body->getWalkVelocity();
    const CVector3 e = body->getCollisionExtent();
    const CVector3 p = body->getPosition();
    float u;
    float drag;
    float value;
    if (water) {
        u = p.y - water->getWaterLevel();
        drag = water->getDamping();
        value = 0.0f;
    } else {
        // The box reaches a full e.y up and down, so the base getWaterVolume passes e.y as the
        // half height. If the calculator leaves the record untouched, its default depth of 1000
        // puts the body out of the water.
        const CVector3 reach(e.x * 0.25f, e.y, e.z * 0.25f);
        SQelPHWaterInfo info;
        calculator->getWaterVolume(p, CBox(p - reach, p + reach), &info);
        u = info.depth;
        drag = info.drag;
        value = info.value;
    }
    const float hh = e.y * 0.5f;
    int state;
    float b;
    if (u >= hh) {
        body->setWaterState(QELPH_WATER_OUT, u, value);
        return;
    }
    if (u <= -hh) {
        state = QELPH_WATER_SUBMERGED;
        b = 1.0f;
    } else {
        state = u >= 0.0f ? QELPH_WATER_WADING : QELPH_WATER_SWIMMING;
        // Share of buoyancy, from 0 at u = hh to 1 near full depth. The divisor comes to 1.125 *
        // e.y. With e.y = 2, hh is 1 and the divisor 2.25: u = 0 gives 0.44, raised to 0.53, and u
        // = -0.5 gives 0.67, raised to 0.8. The cap is reached at u = -0.875, so there is no jump
        // at the submerged case.
        b = (hh - u) / (e.y - (hh - e.y * 2.5f * 0.25f));
        b = b < 0.0f ? 0.0f : std::min(1.2f * b, 1.0f);
    }
    body->setWaterState(state, u, value);
    // The first term draws the velocity towards the walk velocity. When up is reversed gravity,
    // full buoyancy is 1.1 times the weight, so a submerged body slowly rises.
    const CVector3 v = body->getLinearVelocity();
    const float s = v.length();
    // The drag is s² / s × V written as s × V, so that buoyancy also acts on
    // a body at rest.
    const CVector3 force =
        ((w - v) * 3.3333333f + up * (1.1f * b)) * m - v * (s * 0.75f * drag * b * (e.x * e.z));
    if (finite3(force))
        body->applyCentralForce(force);
}

CVector3 unitOrAsIs(CVector3 v)
{
    v.normalize();
    return v;
}

void swimPropelled(CQelPHBody* body, CQelPHWaterDepthCalculator* calculator, CQelPHWater* water)
{
    const SQelPHMassInfo* record = body->getMassInfo();
    if (!record || record->kind != 1)
        return;
    const float m = body->getMass();
    const CVector3 pw = body->localToWorldPoint(record->point);
    // The record's point, not the body's centre, decides whether propulsion acts; above the
    // surface neither torque nor force is applied.
    const bool inWater = water ? pw.y < water->getWaterLevel() : calculator->isUnderWater(pw);
    const CVector3 forward = unitOrAsIs(body->localToWorldVector(CVector3(0.0f, 0.0f, -1.0f)));
    const CVector3 right = unitOrAsIs(body->localToWorldVector(CVector3(1.0f, 0.0f, 0.0f)));
    // Steering beyond 0.1 either way adds a sideways speed of half the forward speed, to the side
    // opposite its sign: speed 10 and steering 30 give -5 along the right axis.
    float sideways = 0.0f;
    if (record->steering > 0.1f)
        sideways = -0.5f * record->speed;
    else if (record->steering < -0.1f)
        sideways = 0.5f * record->speed;
    const CVector3 a = body->getAngularVelocity();
    // The factor is pi / 180, so steering 90 asks for a yaw rate of about 1.57. Spin about the
    // other two axes is driven to zero.
    const CVector3 torque =
        CVector3(0.0f - a.x, record->steering * 0.017453292519943295f - a.y, 0.0f - a.z) * (m * 4.0f);
    if (finite3(torque) && inWater)
        body->applyTorque(torque);
    const CVector3 v = body->getLinearVelocity();
    const CVector3 force = (forward * record->speed + right * sideways - v) * m;
    if (finite3(force) && inWater)
        body->applyCentralForce(force);
}
} // namespace

void applySwimmingForce(CQelPHBody* body, const CVector3& up, CQelPHWaterDepthCalculator* calculator,
                        CQelPHWater* water)
{
    // Either source of water is enough; when both are given, the water object wins.
    if (!body || (!calculator && !water))
        return;
    if (body->isPlayerController())
        swimPlayer(body, up, calculator, water);
    else
        swimPropelled(body, calculator, water);
}
