/*
 * Keeps a process-wide pointer to the current engine, without taking a reference, which the
 * constructor and setPhysicEngine overwrite, and supplies default factories for the shared
 * material, water and force fields.
 */
#include "objects/PhysicEngine.h"

#include "body/Body.h"
#include "control/ForceField.h"

namespace {
CQelPHPhysicEngine*& currentEngine()
{
    static CQelPHPhysicEngine* engine = nullptr;
    return engine;
}
} // namespace

CQelPHPhysicEngine* getPhysicEngine() { return currentEngine(); }
void setPhysicEngine(CQelPHPhysicEngine* engine) { currentEngine() = engine; }

CQelPHPhysicEngine::CQelPHPhysicEngine() { currentEngine() = this; }

CQelPHPhysicEngine::~CQelPHPhysicEngine()
{
    // A later engine may already have taken over, and destroying the older one must leave that
    // entry in place.
    if (currentEngine() == this)
        currentEngine() = nullptr;
}

CQelPHPhysicEngine* CQelPHPhysicEngine::getCurrentEngine() { return currentEngine(); }

CQelPHMaterial* CQelPHPhysicEngine::getDefaultMaterial()
{
    if (!m_defaultMaterial)
        m_defaultMaterial = new CQelPHMaterial;
    return m_defaultMaterial.get();
}

CQelPHWater* CQelPHPhysicEngine::createWater(CQelPHWorld*, CQelPHBody* sensor) { return new CQelPHWater(sensor); }

CQelPHForceField* CQelPHPhysicEngine::createForceField(CQelPHWorld*, CQelPHBody* sensor)
{
    return new CQelPHForceField(sensor);
}
