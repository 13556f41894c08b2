// Moves another entity to a place and has the client load the voxel world
// around it there: the teleporter's sensor sends the teleport event with the
// entering entity, the position input names the destination.
#pragma once

#include "event/EventCompanions.h"
#include "modul/EntityModulContainer.h"
#include "movement/ModulInputs.h"

namespace QelGame {

class TeleportModul : public EntityModulContainer {
public:
    // The flag of the voxel area load: at once.
    static constexpr int loadAtOnce = 1;

    explicit TeleportModul(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"TeleportModul"); }

    // Only entity instances are moved, and only those whose class has a
    // movement module: such an entity goes to the position input's value
    // for the teleporter (the origin without an input), and the net system
    // loads the voxel world in its box there.
    virtual void teleport(EntityInterface* entity, Entity* moved);

    ORB_MODUL_INPUT(CVector3, PositionInput, CVector3(0, 0, 0))
};

// "dest": the entity to move, kept by entity code while the event waits in
// the queue.
class Event_TeleportModul_teleport : public ModulEvent<Event_TeleportModul_teleport, 2028, TeleportModul> {
public:
    EventEntityParam dest;
    static auto params() { return std::make_tuple(eventParam(u"dest", &Event_TeleportModul_teleport::dest)); }
    void call(TeleportModul& m, EntityInterface* entity, Entity* /*sender*/) { m.teleport(entity, dest.get()); }
};
using Event_TeleportModul_teleportCreator = EventCreatorOf<Event_TeleportModul_teleport>;

} // namespace QelGame
