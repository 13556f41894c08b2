// The events of the model module vocabulary: visibility, the figure's
// hang-ins, skins and animation, and the player's first-person model. Every
// kind of model module accepts them; a kind without use for one ignores it.
// Then the events of the item and skeletal model modules' own methods.
#pragma once

#include "event/EventCompanions.h"
#include "math/Vector.h"
#include "model/ItemModel.h"
#include "model/ModelModul.h"
#include "model/SkeletModelModul.h"
#include "text/QelString.h"

namespace QelGame {

// ---- the figure's own model

class Event_ModelModul_setItemHangIn : public ModulEvent<Event_ModelModul_setItemHangIn, 300, ModelModul> {
public:
    // Both texts start empty, and call passes them on unchecked.
    CQelString name;
    CQelString filename;
    // Links each parameter's name to the field that stores it, in the order in which setItemHangIn
    // takes them. A field added to the event needs an entry here as well, because nothing else
    // connects it to a name.
    static auto params()
    {
        return std::make_tuple(eventParam(u"name", &Event_ModelModul_setItemHangIn::name),
                               eventParam(u"filename", &Event_ModelModul_setItemHangIn::filename));
    }
    // The method is virtual, so the module's real class decides what happens. A SkeletModelModul
    // passes both texts to the entity's world object together with its item hang-in mesh
    // description, while an ItemModel ends in the empty body of the base.
    void call(ModelModul& m, EntityInterface* entity, Entity* /*sender*/) { m.setItemHangIn(entity, name, filename); }
};
using Event_ModelModul_setItemHangInCreator = EventCreatorOf<Event_ModelModul_setItemHangIn>;

// Needs only the hang-in point, not the file. The name must be the one used when the model was
// hung in: what was set under "hand" is removed by sending "hand".
class Event_ModelModul_resetItemHangIn : public ModulEvent<Event_ModelModul_resetItemHangIn, 301, ModelModul> {
public:
    CQelString name;
    static auto params() { return std::make_tuple(eventParam(u"name", &Event_ModelModul_resetItemHangIn::name)); }
    void call(ModelModul& m, EntityInterface* entity, Entity* /*sender*/) { m.resetItemHangIn(entity, name); }
};
using Event_ModelModul_resetItemHangInCreator = EventCreatorOf<Event_ModelModul_resetItemHangIn>;

// There is no speed to choose here; the skeletal module plays the animation at 1.0, under index 0.
class Event_ModelModul_playItemAnimation : public ModulEvent<Event_ModelModul_playItemAnimation, 302, ModelModul> {
public:
    CQelString animation;
    static auto params()
    {
        return std::make_tuple(eventParam(u"animation", &Event_ModelModul_playItemAnimation::animation));
    }
    void call(ModelModul& m, EntityInterface* entity, Entity* /*sender*/) { m.playItemAnimation(entity, animation); }
};
using Event_ModelModul_playItemAnimationCreator = EventCreatorOf<Event_ModelModul_playItemAnimation>;

// Ends what playItemAnimation started, as the skeletal module uses index 0 for both. With nothing
// to pass, the class declares no params().
class Event_ModelModul_resetItemAnimation : public ModulEvent<Event_ModelModul_resetItemAnimation, 303, ModelModul> {
public:
    void call(ModelModul& m, EntityInterface* entity, Entity* /*sender*/) { m.resetItemAnimation(entity); }
};
using Event_ModelModul_resetItemAnimationCreator = EventCreatorOf<Event_ModelModul_resetItemAnimation>;

class Event_ModelModul_setItemModel : public ModulEvent<Event_ModelModul_setItemModel, 304, ModelModul> {
public:
    // Slot 0 is also where the skeletal module puts its Skin property when an entity is created,
    // so an event that sets only the skin replaces that one.
    int id = 0;
    CQelString skin;
    static auto params()
    {
        return std::make_tuple(eventParam(u"id", &Event_ModelModul_setItemModel::id),
                               eventParam(u"skin", &Event_ModelModul_setItemModel::skin));
    }
    void call(ModelModul& m, EntityInterface* entity, Entity* /*sender*/) { m.setItemModel(entity, id, skin); }
};
using Event_ModelModul_setItemModelCreator = EventCreatorOf<Event_ModelModul_setItemModel>;

// Takes the slot number alone. Left at its default of 0 it resets the slot that holds the class's
// own skin, so a sender that means another slot has to fill in id.
class Event_ModelModul_resetItemModel : public ModulEvent<Event_ModelModul_resetItemModel, 305, ModelModul> {
public:
    int id = 0;
    static auto params() { return std::make_tuple(eventParam(u"id", &Event_ModelModul_resetItemModel::id)); }
    void call(ModelModul& m, EntityInterface* entity, Entity* /*sender*/) { m.resetItemModel(entity, id); }
};
using Event_ModelModul_resetItemModelCreator = EventCreatorOf<Event_ModelModul_resetItemModel>;

// ---- the first-person model

class Event_ModelModul_setFirstPersonHangIn
    : public ModulEvent<Event_ModelModul_setFirstPersonHangIn, 306, ModelModul> {
public:
    CQelString name;
    CQelString filename;
    static auto params()
    {
        return std::make_tuple(eventParam(u"name", &Event_ModelModul_setFirstPersonHangIn::name),
                               eventParam(u"filename", &Event_ModelModul_setFirstPersonHangIn::filename));
    }
    // From here on the skeletal module addresses the entity's player object instead of its world
    // object. An entity that has no player object is passed over, and the figure itself does not
    // change.
    void call(ModelModul& m, EntityInterface* entity, Entity* /*sender*/)
    {
        m.setFirstPersonHangIn(entity, name, filename);
    }
};
using Event_ModelModul_setFirstPersonHangInCreator = EventCreatorOf<Event_ModelModul_setFirstPersonHangIn>;

// Counterpart of the event above, again matched by the hang-in point's name. Hang-ins of the
// figure are not touched, even under an equal name, because they are set on a different object.
class Event_ModelModul_resetFirstPersonHangIn
    : public ModulEvent<Event_ModelModul_resetFirstPersonHangIn, 307, ModelModul> {
public:
    CQelString name;
    static auto params()
    {
        return std::make_tuple(eventParam(u"name", &Event_ModelModul_resetFirstPersonHangIn::name));
    }
    void call(ModelModul& m, EntityInterface* entity, Entity* /*sender*/) { m.resetFirstPersonHangIn(entity, name); }
};
using Event_ModelModul_resetFirstPersonHangInCreator = EventCreatorOf<Event_ModelModul_resetFirstPersonHangIn>;

// Plays at normal speed: the skeletal module forwards this to playFirstPersonAnimationSpeed with
// 1.0, so a change made there affects both events.
class Event_ModelModul_playFirstPersonAnimation
    : public ModulEvent<Event_ModelModul_playFirstPersonAnimation, 308, ModelModul> {
public:
    CQelString animation;
    static auto params()
    {
        return std::make_tuple(eventParam(u"animation", &Event_ModelModul_playFirstPersonAnimation::animation));
    }
    void call(ModelModul& m, EntityInterface* entity, Entity* /*sender*/)
    {
        m.playFirstPersonAnimation(entity, animation);
    }
};
using Event_ModelModul_playFirstPersonAnimationCreator = EventCreatorOf<Event_ModelModul_playFirstPersonAnimation>;

// Stops the animation of either first-person play event, since both end up under index 0 of the
// player object.
class Event_ModelModul_resetFirstPersonAnimation
    : public ModulEvent<Event_ModelModul_resetFirstPersonAnimation, 309, ModelModul> {
public:
    void call(ModelModul& m, EntityInterface* entity, Entity* /*sender*/) { m.resetFirstPersonAnimation(entity); }
};
using Event_ModelModul_resetFirstPersonAnimationCreator = EventCreatorOf<Event_ModelModul_resetFirstPersonAnimation>;

class Event_ModelModul_resetFirstPersonModel
    : public ModulEvent<Event_ModelModul_resetFirstPersonModel, 310, ModelModul> {
public:
    // Slots are counted separately from the figure's: id 0 here is slot 0 of the player object,
    // and the Skin property is not what fills it.
    int id = 0;
    static auto params() { return std::make_tuple(eventParam(u"id", &Event_ModelModul_resetFirstPersonModel::id)); }
    void call(ModelModul& m, EntityInterface* entity, Entity* /*sender*/) { m.resetFirstPersonModel(entity, id); }
};
using Event_ModelModul_resetFirstPersonModelCreator = EventCreatorOf<Event_ModelModul_resetFirstPersonModel>;

// The name is a skeleton file, not a hang-in point as in the events above. The skeletal module
// combines it with the trace controller of its main animation, so the first-person view and the
// figure share one controller.
class Event_ModelModul_setFirstPersonSkelet
    : public ModulEvent<Event_ModelModul_setFirstPersonSkelet, 311, ModelModul> {
public:
    CQelString name;
    static auto params() { return std::make_tuple(eventParam(u"name", &Event_ModelModul_setFirstPersonSkelet::name)); }
    void call(ModelModul& m, EntityInterface* entity, Entity* /*sender*/) { m.setFirstPersonSkelet(entity, name); }
};
using Event_ModelModul_setFirstPersonSkeletCreator = EventCreatorOf<Event_ModelModul_setFirstPersonSkelet>;

// Fills a slot of the first-person model. Use the same id with resetFirstPersonModel to undo it.
class Event_ModelModul_setFirstPersonModel
    : public ModulEvent<Event_ModelModul_setFirstPersonModel, 312, ModelModul> {
public:
    int id = 0;
    CQelString skin;
    static auto params()
    {
        return std::make_tuple(eventParam(u"id", &Event_ModelModul_setFirstPersonModel::id),
                               eventParam(u"skin", &Event_ModelModul_setFirstPersonModel::skin));
    }
    void call(ModelModul& m, EntityInterface* entity, Entity* /*sender*/) { m.setFirstPersonModel(entity, id, skin); }
};
using Event_ModelModul_setFirstPersonModelCreator = EventCreatorOf<Event_ModelModul_setFirstPersonModel>;

// Affects the first-person model as a whole, so it takes neither a slot nor a hang-in point. The
// skeletal module turns it into a single setNone on the player object.
class Event_ModelModul_setFirstPersonNone : public ModulEvent<Event_ModelModul_setFirstPersonNone, 313, ModelModul> {
public:
    void call(ModelModul& m, EntityInterface* entity, Entity* /*sender*/) { m.setFirstPersonNone(entity); }
};
using Event_ModelModul_setFirstPersonNoneCreator = EventCreatorOf<Event_ModelModul_setFirstPersonNone>;

// A model hung in with a placement relative to the hang-in point.
template <class Self, int Id>
class HangInCoordinatesEvent : public ModulEvent<Self, Id, ModelModul> {
public:
    CQelString name;
    CQelString filename;
    // With position and rotation left at zero and scal at one, the model sits exactly on the
    // hang-in point, unturned and in its own size. A default of zero for scal would shrink it to
    // nothing.
    CVector3 position{0.0f, 0.0f, 0.0f};
    CVector3 rotation{0.0f, 0.0f, 0.0f};
    CVector3 scal{1.0f, 1.0f, 1.0f};
    // The fields are named through Self, which is still incomplete while this base is being
    // instantiated. That works because the body of a template's member function is compiled only
    // when it is used, and by then Self is complete.
    static auto params()
    {
        return std::make_tuple(eventParam(u"name", &Self::name), eventParam(u"filename", &Self::filename),
                               eventParam(u"position", &Self::position), eventParam(u"rotation", &Self::rotation),
                               eventParam(u"scal", &Self::scal));
    }
};

// Inherits its fields and params() from the template and adds only the target method, so both
// placement events keep the same parameters in the same order.
class Event_ModelModul_setItemHangInCoordinates
    : public HangInCoordinatesEvent<Event_ModelModul_setItemHangInCoordinates, 314> {
public:
    void call(ModelModul& m, EntityInterface* entity, Entity* /*sender*/)
    {
        m.setItemHangInCoordinates(entity, name, filename, position, rotation, scal);
    }
};
using Event_ModelModul_setItemHangInCoordinatesCreator = EventCreatorOf<Event_ModelModul_setItemHangInCoordinates>;

// The same parameters for the player object. The skeletal module uses its first-person hang-in
// mesh description here, not the one for items.
class Event_ModelModul_setFirstPersonHangInCoordinates
    : public HangInCoordinatesEvent<Event_ModelModul_setFirstPersonHangInCoordinates, 315> {
public:
    void call(ModelModul& m, EntityInterface* entity, Entity* /*sender*/)
    {
        m.setFirstPersonHangInCoordinates(entity, name, filename, position, rotation, scal);
    }
};
using Event_ModelModul_setFirstPersonHangInCoordinatesCreator =
    EventCreatorOf<Event_ModelModul_setFirstPersonHangInCoordinates>;

class Event_ModelModul_playFirstPersonAnimationSpeed
    : public ModulEvent<Event_ModelModul_playFirstPersonAnimationSpeed, 360, ModelModul> {
public:
    CQelString animation;
    // A factor of 1.0 makes this event equal to playFirstPersonAnimation; the value is passed on
    // without a range check.
    float speed = 1.0f;
    static auto params()
    {
        return std::make_tuple(eventParam(u"animation", &Event_ModelModul_playFirstPersonAnimationSpeed::animation),
                               eventParam(u"speed", &Event_ModelModul_playFirstPersonAnimationSpeed::speed));
    }
    void call(ModelModul& m, EntityInterface* entity, Entity* /*sender*/)
    {
        m.playFirstPersonAnimationSpeed(entity, animation, speed);
    }
};
using Event_ModelModul_playFirstPersonAnimationSpeedCreator =
    EventCreatorOf<Event_ModelModul_playFirstPersonAnimationSpeed>;

// ---- visibility

class Event_ModelModul_swapVisible : public ModulEvent<Event_ModelModul_swapVisible, 2522, ModelModul> {
public:
    // The result depends on the stored flag, so two of these events in a row cancel out. An
    // ItemModel without UseVisible does nothing.
    void call(ModelModul& m, EntityInterface* entity, Entity* /*sender*/) { m.swapVisible(entity); }
};
using Event_ModelModul_swapVisibleCreator = EventCreatorOf<Event_ModelModul_swapVisible>;

// Names the wanted state outright, so sending it twice has the same effect as sending it once.
// Prefer it over swapVisible when the current state is not known.
class Event_ModelModul_setVisible : public ModulEvent<Event_ModelModul_setVisible, 2523, ModelModul> {
public:
    bool vis = true;
    static auto params() { return std::make_tuple(eventParam(u"vis", &Event_ModelModul_setVisible::vis)); }
    void call(ModelModul& m, EntityInterface* entity, Entity* /*sender*/) { m.setVisible(entity, vis); }
};
using Event_ModelModul_setVisibleCreator = EventCreatorOf<Event_ModelModul_setVisible>;

// ---- the model kinds' own methods

class Event_ItemModel_updateModel : public ModulEvent<Event_ItemModel_updateModel, 3560, ItemModel> {
public:
    // Typed to ItemModel because updateModel is not part of the base's vocabulary; ItemModel
    // offers it as its "updateModel" method. Each call reads the inputs anew, so this event brings
    // a changed Model or replacement material to an entity that already exists.
    void call(ItemModel& m, EntityInterface* entity, Entity* /*sender*/) { m.updateModel(entity); }
};
using Event_ItemModel_updateModelCreator = EventCreatorOf<Event_ItemModel_updateModel>;

// Makes the skeletal module read its FirstPersonView and ThirdPersonViewDistance inputs again. A
// change of those inputs reaches the player through this call or when the entity is created.
class Event_SkeletModelModul_updateViewMode
    : public ModulEvent<Event_SkeletModelModul_updateViewMode, 2753, SkeletModelModul> {
public:
    void call(SkeletModelModul& m, EntityInterface* entity, Entity* /*sender*/) { m.updateViewMode(entity); }
};
using Event_SkeletModelModul_updateViewModeCreator = EventCreatorOf<Event_SkeletModelModul_updateViewMode>;

} // namespace QelGame
