// Two small modules driven by events. A sleep module (a bed carries one)
// lets a sleeper sleep until a time of day: the sleeper wakes at its full
// calculated health and the world's clock jumps to that time, into the
// next day when the time is not later than now. A destroy module takes its
// own entity out of the world when its event arrives.
//
// Both are made in code by the classes that carry them and are no module
// types of their own: they report the class name "EntityModul".
#pragma once

#include "modul/EntityModulContainer.h"

namespace QelGame {

class Entity;

class SleepModul : public EntityModulContainer {
public:
    // Times of day in seconds since midnight.
    static constexpr double kDawn = 28800;
    static constexpr double kDusk = 72000;
    static constexpr double kMidnight = 0;
    static constexpr double kNoon = 43200;

    explicit SleepModul(EntityClass* owner) : EntityModulContainer(owner) {}

    // A sleeper without game entity class or without game rules changes
    // nothing. A living sleeper with first-person rules is set to its
    // calculated maximum health (a dead one stays as it is); then the clock
    // of the server of the module's entity jumps to the time
    // (advanceDayTimeTo). A time that is no finite number changes nothing
    // (logged).
    virtual void sleepTillTime(EntityInterface* entity, Entity* sleeper, double time);
    virtual void sleepTillDawn(EntityInterface* entity, Entity* sleeper) { sleepTillTime(entity, sleeper, kDawn); }
    virtual void sleepTillDusk(EntityInterface* entity, Entity* sleeper) { sleepTillTime(entity, sleeper, kDusk); }
    virtual void sleepTillMidnight(EntityInterface* entity, Entity* sleeper)
    {
        sleepTillTime(entity, sleeper, kMidnight);
    }
    virtual void sleepTillNoon(EntityInterface* entity, Entity* sleeper) { sleepTillTime(entity, sleeper, kNoon); }
};

class DestroyModul : public EntityModulContainer {
public:
    explicit DestroyModul(EntityClass* owner) : EntityModulContainer(owner) {}

    // The entity leaves the world (its state becomes esNone) at once.
    virtual void selfDestroy(EntityInterface* entity);
};

} // namespace QelGame
