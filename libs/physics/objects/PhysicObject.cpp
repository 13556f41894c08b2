/*
 * Builds objects lazily; the flag clears before rebuild, so a nested ensureBuilt does not build
 * again.
 */
#include "objects/PhysicObject.h"

void CQelPHPhysicObject::forceRebuild()
{
    m_needsBuild = false;
    rebuild();
}

void ensureBuilt(CQelPHPhysicObject* object)
{
    if (object && !object->isBuilt())
        object->forceRebuild();
}
