/*
 * Holds the process-wide physics engine as a plain pointer, which takes no reference on it.
 */
#include "collision/Physics.h"

namespace {
CQelPHPhysicEngine*& installedEngine()
{
    static CQelPHPhysicEngine* engine = nullptr;
    return engine;
}
} // namespace

CQelPHPhysicEngine* getPhysicEngine() { return installedEngine(); }

void setPhysicEngine(CQelPHPhysicEngine* engine) { installedEngine() = engine; }
