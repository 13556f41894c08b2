// The events of the joint module: switching the joint, breaking it and
// applying an axis's motor force or velocity again. None has parameters.
#pragma once

#include "event/EventCompanions.h"
#include "joint/JointModul.h"

namespace QelGame {

// Event_JointModul_<Method> with id Id calls JointModul::<Method>(entity).
#define QEL_JOINT_EVENT(Method, Id)                                                                      \
    class Event_JointModul_##Method : public ModulEvent<Event_JointModul_##Method, Id, JointModul> {     \
    public:                                                                                              \
        void call(JointModul& m, EntityInterface* entity, Entity* /*sender*/) { m.Method(entity); }      \
    };                                                                                                   \
    using Event_JointModul_##Method##Creator = EventCreatorOf<Event_JointModul_##Method>

QEL_JOINT_EVENT(setEnabled, 9700);
QEL_JOINT_EVENT(setDisabled, 9701);
QEL_JOINT_EVENT(swapState, 9702);
QEL_JOINT_EVENT(doBreak, 9703);
QEL_JOINT_EVENT(updateForce0, 9704);
QEL_JOINT_EVENT(updateVelocity0, 9705);
QEL_JOINT_EVENT(updateForce1, 9706);
QEL_JOINT_EVENT(updateVelocity1, 9707);
QEL_JOINT_EVENT(updateForce2, 9708);
QEL_JOINT_EVENT(updateVelocity2, 9709);

#undef QEL_JOINT_EVENT

} // namespace QelGame
