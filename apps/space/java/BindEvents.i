// The events of the module graph: an event creator made by the event
// class's registered name (EventCreator.create, null for a name without
// one) describes the event's parameters and binds each to a value source
// (a value module such as FixedModul_int); createEvent makes an event with
// the bound values for an entity, and the event is sent to an entity or to
// one of its modules, now or after a delay. A creator made here is the
// mod's own; its proxy keeps the sources it was given. Sending is
// permission_entities: the target's modules run.
//
// Left out: an event's isDirectCaller, directCall and receive (the
// delivery's own steps: directCall skips the nesting guard that sending
// keeps) and Destroy (a queued event's discard, the queue's to call).
%{
#include "event/Event.h"
#include "event/EventCreatorCatalogue.h"
#include "modul/Value.h"
%}

namespace QelGame {

class Event;
ORB_COUNTED(Event)
ORB_COUNTED(EventCreator)

%typemap(javacode) EventCreator %{
  // The value sources bound to the parameters: the creator holds none.
  private final java.util.ArrayList<Object> swigSources = new java.util.ArrayList<>();
%}
%typemap(javain, post="      swigSources.add($javainput);") CQelOB* access "CQelOB.getCPtr($javainput)"

ORB_CHECKED(EventCreator::createEvent, !arg2, SWIG_JavaNullPointerException, "null entity")
%nodefaultctor EventCreator;
class EventCreator : public ReferenceADR {
public:
    // A new event whose bound parameters take their sources' values for
    // the entity; the others keep their defaults.
    virtual Event* createEvent(EntityInterface* entity);
    virtual int getParamCount();
    // Empty for an index out of range.
    virtual CQelString getParamName(int index);
    // A value-type number; 0 for an index out of range.
    virtual int getParamType(int index);
    // Binds the parameter to the value source; an index out of range or a
    // source of another value type leaves it unbound.
    virtual void setParamSource(int index, CQelOB* access);
};
%extend EventCreator {
    // A new creator of the event class of the registered name; null for a
    // name without one.
    static QelGame::EventCreator* create(const CQelString& eventName)
    {
        return QelGame::EventCreatorCatalogue::getInstance()->createCreator(toUtf8(eventName));
    }
}

// A module target must be a module of the target's class (its members are
// at the class's places in the target's block).
%define ORB_EVENT_TO_MODULE(Member)
ORB_NEEDS_CHECKED(MOD_PERMISSION_ENTITIES, Event::Member,
                  !arg3 || !arg4 || arg4->getEntityClass() != arg3->getEntityClass(),
                  SWIG_JavaIllegalArgumentException, "null target or a module of another class")
%enddef
ORB_NEEDS_CHECKED(MOD_PERMISSION_ENTITIES, Event::sendToEntity, !arg3, SWIG_JavaNullPointerException,
                  "null target")
ORB_NEEDS_CHECKED(MOD_PERMISSION_ENTITIES, Event::sendToEntityDelayed, !arg2 || !arg3,
                  SWIG_JavaNullPointerException, "a delayed event needs its sender and its target")
ORB_EVENT_TO_MODULE(sendToModul)
ORB_EVENT_TO_MODULE(sendToModulDelayed)
%nodefaultctor Event;
class Event : public ReferenceADR {
public:
    virtual int getEventID();
    virtual bool isRecursive();
    // Delivers now to the target's modules.
    virtual void sendToEntity(Entity* sender, Entity* target);
    // Delivers after the delay (game seconds) through the sender's server.
    virtual void sendToEntityDelayed(Entity* sender, Entity* target, double delay);
    // Delivers now to one module of the target.
    virtual void sendToModul(Entity* sender, Entity* target, EntityModul* module);
    virtual void sendToModulDelayed(Entity* sender, Entity* target, EntityModul* module, double delay);
};

// One parameter slot of an event source. Loading a request into a slot
// changes what the source fires with: permission_entities.
ORB_ENTITIES(BaseParam::initParam)
ORB_ENTITIES(BaseParam::loadParam)
%nodefaultctor BaseParam;
%nodefaultdtor BaseParam;
class BaseParam : public CQelOB {
public:
    virtual void initParam();
    virtual void loadParam(BaseDeliverParam* param);
};

} // namespace QelGame

// The description of an editable class of the viewer model (particle
// descriptions, value generators and the other viewers), found by its
// registered name and read only: its name, its parent and owner class and
// where its properties stand. The game's descriptions live as long as the
// process. Left out: making one (it would enter the registry of every
// editor and document of the process under its name) and the members that
// hand out or take property descriptions, properties, containers and
// viewers, whose classes a mod cannot name.
%{
#include "viewer/ClassDescription.h"
%}
ORB_COUNTED(ClassDescription)
%nodefaultctor ClassDescription;
class ClassDescription : public ReferenceQelOB {
public:
    int getPropertyCount() const;
    ClassDescription* getParent() const;
    ClassDescription* getOwnerClass() const;
    const CQelString& getName() const;
    // The index of the first property of the name, or -1.
    int findPropertyIndex(const CQelString& name) const;
};
%extend ClassDescription {
    // The registered description of the name; null when there is none.
    static ClassDescription* find(const CQelString& name)
    {
        return ClassDescriptionRegistry::getInstance()->findClass(name);
    }
}
