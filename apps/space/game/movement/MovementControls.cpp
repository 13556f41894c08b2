#include "movement/MovementControls.h"

#include "class/ModulTable.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(NoneMovementControl, SCode(NoneMovementControl::classNumber), rowNoneMovementControl);

void NoneMovementControl::describeProperties(CEntityModulDescOperator* op, int flags)
{
    SpecialMovementControl::describeProperties(op, flags);
    op->setParent(u"SpecialMovementControl");
}

} // namespace QelGame
