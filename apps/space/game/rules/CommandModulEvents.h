// The events of the sleep, destroy and player window modules: each calls
// the operation of its name on the module it is delivered to, for the
// entity it reaches. The sleep events carry the sleeper ("bringtosleep");
// the one with a free time also the time of day ("timeinseconds", seconds,
// noon when none is given).
#pragma once

#include "entity/Entity.h"
#include "event/EventCompanions.h"
#include "rules/PlayerCommandMenuControl.h"
#include "rules/SleepDestroyModuls.h"

namespace QelGame {

// The time is a second parameter here, so this event is written out instead of using
// SleepTillEvent. Its number, like that of each event below, occurs once in this header; a new
// event needs one of its own.
class Event_SleepModul_sleepTillTime : public ModulEvent<Event_SleepModul_sleepTillTime, 34532, SleepModul> {
public:
    EventEntityParam bringtosleep;
    double timeinseconds = SleepModul::kNoon;
    // Ties each parameter name to the member that holds its value. A member added to the class but
    // left out here is not among the listed parameters.
    static auto params()
    {
        return std::make_tuple(eventParam(u"bringtosleep", &Event_SleepModul_sleepTillTime::bringtosleep),
                               eventParam(u"timeinseconds", &Event_SleepModul_sleepTillTime::timeinseconds));
    }
    // The target is the entity the event reaches, while the sleeper comes as a parameter, so the
    // two may differ. The sender plays no part.
    void call(SleepModul& m, EntityInterface* target, Entity* /*sender*/)
    {
        m.sleepTillTime(target, bringtosleep.get(), timeinseconds);
    }
};
using Event_SleepModul_sleepTillTimeCreator = EventCreatorOf<Event_SleepModul_sleepTillTime>;

// A sleep event with its fixed time: the sleeper only.
template <class Self, int Id, void (SleepModul::*Operation)(EntityInterface*, Entity*)>
class SleepTillEvent : public ModulEvent<Self, Id, SleepModul> {
public:
    // Declared once for the fixed-time sleeps; Self inherits it, which is what makes
    // &Self::bringtosleep valid below.
    EventEntityParam bringtosleep;
    // Self is still incomplete where it names this template as its base. That works because the
    // body of a template's member function is compiled only when it is used, and by then Self is
    // complete.
    static auto params() { return std::make_tuple(eventParam(u"bringtosleep", &Self::bringtosleep)); }
    // Operation is a member function pointer fixed at compile time, so an operation with a
    // different parameter list does not compile.
    void call(SleepModul& m, EntityInterface* target, Entity* /*sender*/)
    {
        (m.*Operation)(target, bringtosleep.get());
    }
};

// The class passes itself as Self, which gives each sleep a base type of its own. The body can
// stay empty because the number and the operation are all that set these events apart.
class Event_SleepModul_sleepTillDawn
    : public SleepTillEvent<Event_SleepModul_sleepTillDawn, 34533, &SleepModul::sleepTillDawn> {};
using Event_SleepModul_sleepTillDawnCreator = EventCreatorOf<Event_SleepModul_sleepTillDawn>;
class Event_SleepModul_sleepTillDusk
    : public SleepTillEvent<Event_SleepModul_sleepTillDusk, 34534, &SleepModul::sleepTillDusk> {};
using Event_SleepModul_sleepTillDuskCreator = EventCreatorOf<Event_SleepModul_sleepTillDusk>;
class Event_SleepModul_sleepTillMidnight
    : public SleepTillEvent<Event_SleepModul_sleepTillMidnight, 34535, &SleepModul::sleepTillMidnight> {};
using Event_SleepModul_sleepTillMidnightCreator = EventCreatorOf<Event_SleepModul_sleepTillMidnight>;
class Event_SleepModul_sleepTillNoon
    : public SleepTillEvent<Event_SleepModul_sleepTillNoon, 34536, &SleepModul::sleepTillNoon> {};
using Event_SleepModul_sleepTillNoonCreator = EventCreatorOf<Event_SleepModul_sleepTillNoon>;

// Takes no parameter, since what is destroyed follows from the target alone.
class Event_DestroyModul_selfDestroy : public ModulEvent<Event_DestroyModul_selfDestroy, 34537, DestroyModul> {
public:
    void call(DestroyModul& m, EntityInterface* target, Entity* /*sender*/) { m.selfDestroy(target); }
};
using Event_DestroyModul_selfDestroyCreator = EventCreatorOf<Event_DestroyModul_selfDestroy>;

// A window event without parameters.
template <class Self, int Id, void (PlayerCommandMenuControl::*Operation)(EntityInterface*)>
class WindowEvent : public ModulEvent<Self, Id, PlayerCommandMenuControl> {
public:
    // The operation gets the target and nothing else, so an event sent by one entity to another
    // acts for the receiver, not for the sender.
    void call(PlayerCommandMenuControl& m, EntityInterface* target, Entity* /*sender*/) { (m.*Operation)(target); }
};

// Class name, number and operation have to be kept in step by hand: the window operations share
// one signature, so a mixed-up pair would still compile.
class Event_PlayerCommandMenuControl_escape
    : public WindowEvent<Event_PlayerCommandMenuControl_escape, 34538, &PlayerCommandMenuControl::escape> {};
using Event_PlayerCommandMenuControl_escapeCreator = EventCreatorOf<Event_PlayerCommandMenuControl_escape>;
class Event_PlayerCommandMenuControl_tab
    : public WindowEvent<Event_PlayerCommandMenuControl_tab, 34539, &PlayerCommandMenuControl::tab> {};
using Event_PlayerCommandMenuControl_tabCreator = EventCreatorOf<Event_PlayerCommandMenuControl_tab>;
class Event_PlayerCommandMenuControl_openCommand
    : public WindowEvent<Event_PlayerCommandMenuControl_openCommand, 34540, &PlayerCommandMenuControl::openCommand> {
};
using Event_PlayerCommandMenuControl_openCommandCreator = EventCreatorOf<Event_PlayerCommandMenuControl_openCommand>;
class Event_PlayerCommandMenuControl_openInventory
    : public WindowEvent<Event_PlayerCommandMenuControl_openInventory, 34541,
                         &PlayerCommandMenuControl::openInventory> {};
using Event_PlayerCommandMenuControl_openInventoryCreator =
    EventCreatorOf<Event_PlayerCommandMenuControl_openInventory>;
class Event_PlayerCommandMenuControl_openTrade
    : public WindowEvent<Event_PlayerCommandMenuControl_openTrade, 34542, &PlayerCommandMenuControl::openTrade> {};
using Event_PlayerCommandMenuControl_openTradeCreator = EventCreatorOf<Event_PlayerCommandMenuControl_openTrade>;
class Event_PlayerCommandMenuControl_hideAll
    : public WindowEvent<Event_PlayerCommandMenuControl_hideAll, 34543, &PlayerCommandMenuControl::hideAll> {};
using Event_PlayerCommandMenuControl_hideAllCreator = EventCreatorOf<Event_PlayerCommandMenuControl_hideAll>;
class Event_PlayerCommandMenuControl_openProperty
    : public WindowEvent<Event_PlayerCommandMenuControl_openProperty, 34544,
                         &PlayerCommandMenuControl::openProperty> {};
using Event_PlayerCommandMenuControl_openPropertyCreator = EventCreatorOf<Event_PlayerCommandMenuControl_openProperty>;

} // namespace QelGame
