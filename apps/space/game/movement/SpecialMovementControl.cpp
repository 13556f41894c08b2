/*
 * Forwards what happens to a user of a special movement to the movement module found for that
 * user, so the control itself keeps no per-user state. Each call looks the module up again and
 * does nothing, or reads null, when there is none. Only entering uses the vehicle, which is handed
 * on with the user.
 */
#include "movement/SpecialMovementControl.h"

#include "class/ModulTable.h"
#include "entity/Entity.h"
#include "entity/GameEntity.h"
#include "movement/MovementModul.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(SpecialMovementControl, SCode(SpecialMovementControl::classNumber),
                         rowSpecialMovementControl);

void SpecialMovementControl::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
}

MovementModul* SpecialMovementControl::movementOf(Entity* user)
{
    // The qualifier is needed: a plain movementOf would find this class's own function and recurse
    // without end.
    return MovementModul::movementOf(user);
}

void SpecialMovementControl::setUserData(Entity* /*vehicle*/, Entity* user, void* value)
{
    if (MovementModul* movement = movementOf(user))
        movement->setSpecialMovementData(user, value);
}

void* SpecialMovementControl::getUserData(Entity* /*vehicle*/, Entity* user)
{
    MovementModul* movement = movementOf(user);
    return movement ? movement->getSpecialMovementData(user) : nullptr;
}

void SpecialMovementControl::enterUser(Entity* vehicle, Entity* user)
{
    if (MovementModul* movement = movementOf(user))
        movement->enterSpecialMovement(dynamic_cast<EntityInterface*>(user), vehicle);
}

void SpecialMovementControl::leaveUser(Entity* /*vehicle*/, Entity* user)
{
    if (MovementModul* movement = movementOf(user))
        movement->leaveSpecialMovement(dynamic_cast<EntityInterface*>(user));
}

} // namespace QelGame
