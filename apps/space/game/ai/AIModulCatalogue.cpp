// The one registration unit of the AI, animation-state and steering modules.
// Static objects of one source file are made in the order they are defined,
// so this file fixes the order of registration: the event classes first
// (each its factory and its class creator), then the classes in catalogue
// order (a module class its registrar, then its creator; a record class its
// creator alone). The class registry keeps the first creator of a code, so
// this order is what makes the code 768594 answer BaseStateMachine, never a
// state class derived from it. A class is entered here by the change that
// builds it, at its place in the catalogue.
#include "ai/AIEventSenderEvents.h"
#include "ai/ChangeActions.h"
#include "ai/EnemyReceiver.h"
#include "ai/LowLevelMotionControl.h"
#include "ai/StateMachine.h"
#include "ai/StateMachineEvents.h"
#include "class/ModulTable.h"
#include "event/EventRegistration.h"
#include "io/ClassRegistry.h"
#include "store/GeneralStore.h"

// The creator of a module class, entered after its registrar.
#define QEL_REGISTER_AI_MODUL(Class, row) \
    QEL_REGISTER_MODUL(Class, row);       \
    static ::QelGame::CCreateModulOf<Class> CCreateModul_##Class(u## #Class, SCode(Class::classNumber))

namespace QelGame {

// ---- event classes: 4685, 4686, 4687, 16542, 13000, 13001, 13002
QEL_REGISTER_EVENT(Event_RelaySensor_triggerNotifyEvent);
QEL_REGISTER_EVENT(Event_BaseStateMachine_changeToNewParentState);
QEL_REGISTER_EVENT(Event_BaseStateMachine_trigger_notifyEvent);

// ---- classes, in catalogue order
QEL_REGISTER_AI_MODUL(EnemyReceiver, rowEnemyReceiver);
QEL_REGISTER_CLASS(ActionCondition, SCode(ActionCondition::classNumber));
QEL_REGISTER_CLASS(ActionBoolCondition, SCode(ActionBoolCondition::classNumber));
QEL_REGISTER_CLASS(ActionTriggerCondition, SCode(ActionTriggerCondition::classNumber));
QEL_REGISTER_CLASS(ActionFloatCondition, SCode(ActionFloatCondition::classNumber));
QEL_REGISTER_CLASS(ActionIntCondition, SCode(ActionIntCondition::classNumber));
QEL_REGISTER_CLASS(ConditionsChangeAction, SCode(ConditionsChangeAction::classNumber));
QEL_REGISTER_AI_MODUL(BaseStateMachine, rowBaseStateMachine);
QEL_REGISTER_AI_MODUL(StateMachineModul, rowStateMachineModul);
QEL_REGISTER_AI_MODUL(ParallelStateModul, rowParallelStateModul);
QEL_REGISTER_AI_MODUL(LowLevelMotionControl, rowLowLevelMotionControl);

} // namespace QelGame
