// The joint classes a map places to join two of its entities: hinge,
// slider, ball and upright. The joint module does the work; the class gives
// it the map's values, the joined entities and their anchor frames, the
// axis point, the remote events that switch or break the joint and the
// sender that reports a break. The map editor's class creator builds them.
#include "entity/GameEntity.h"
#include "event/FrameworkEvents.h"
#include "joint/JointEvents.h"
#include "joint/JointModul.h"
#include "mapclass/MapClassKit.h"
#include "mapclass/MapWiring.h"
#include "mapclass/ServerEntityCreator.h"
#include "movement/NoneMovementModul.h"
#include "position/PositionModuls.h"
#include "property/EntitySource.h"
#include "server/Server.h"

namespace QelGame {

using namespace mapwiring;

namespace {

// The fallback axis point lies this far outside the joint entity's box.
constexpr float kAxisPointDistance = 64.0f;
// The side of the box ("-x"; the position vector puts it on the +x side).
constexpr int kDefaultAxisDirection = 11;

// An entity reference's rotation in the form the joint keeps: a quaternion
// when the rotation is flagged as one, else Euler angles.
class RotationInfoOf : public EntityModul, public IValue<NetRotationInfo> {
public:
    RotationInfoOf(EntityClass* owner, IValue<NetRotation>* source) : EntityModul(owner), m_source(source) {}
    NetRotationInfo getValue(Entity* context) override
    {
        NetRotationInfo info;
        if (!m_source)
            return info;
        const NetRotation rotation = m_source->getValue(context);
        info.rotationType = rotation.flag ? 1 : 0;
        info.setValues(CVector4(rotation.angles.x, rotation.angles.y, rotation.angles.z, rotation.number));
        return info;
    }

private:
    IValue<NetRotation>* m_source; // not held
};

// The anchor frame of one side: the orientation entity's position and
// rotation, or those of the joined entity when the map names none.
EntitySource* anchorReference(GameEntity* cls, const char16_t* name, EntitySource* joined)
{
    EntitySource* orientation = entityReference(cls, name, name);
    orientation->setPositionFallback(joined->getPositionSource());
    orientation->setRotationFallback(joined->getRotationSource());
    return orientation;
}

} // namespace

GameEntity* ServerEntityCreator::createJoint(const CQelString& name, int jointType)
{
    GameEntity* cls = newMapClass(m_server, name, Server::groupInfo);
    cls->setSerialize(false);
    cls->setEntityName(name);
    cls->setMovement(new NoneMovementModul(cls));
    cls->setNeedEntity(false);

    const bool motor = jointType == jtHinge || jointType == jtSlider;
    auto* joint = add<JointModul>(cls, u"joint");
    joint->setJointType(jointType);
    joint->setInitialEnabled(boolProperty(cls, u"initialEnabled", u"initialEnabled", true));
    joint->setForceToBreak(valueProperty<float>(cls, u"forceToBreak", u"forceToBreak", 0.0f));
    joint->setTorqueToBreak(valueProperty<float>(cls, u"torqueToBreak", u"torqueToBreak", 0.0f));
    if (motor) {
        joint->setVelocity(0, valueProperty<float>(cls, u"velocity", u"velocity", 0.0f));
        joint->setForce(0, valueProperty<float>(cls, u"force", u"force", 0.0f));
    }
    joint->setParameter(0, valueProperty<CQelString>(cls, u"jointparameter", u"jointparameter", CQelString()));
    if (jointType == jtHinge) {
        joint->setLowStop(0, valueProperty<float>(cls, u"lowStop", u"lowStop", -400.0f));
        joint->setHighStop(0, valueProperty<float>(cls, u"highStop", u"highStop", 400.0f));
    }
    if (motor) {
        EntitySource* axisEntity =
            entityReference(cls, u"axisEntity", jointType == jtHinge ? u"axisEntity" : u"otherEntity");
        joint->setAxisPoint1(axisEntity->getPositionSource());
        if (jointType == jtHinge) {
            EnumProperty* direction = enumProperty(cls, u"direction_property", u"axisdirection",
                                                   kDefaultAxisDirection,
                                                   {{u"+z", 6}, {u"-z", 7}, {u"+y", 8}, {u"-y", 9}, {u"+x", 10},
                                                    {u"-x", 11}});
            auto* target = add<PositionVectorModul>(cls, u"target");
            target->setOffsetSource(fixed<float>(cls, kAxisPointDistance));
            target->setModeSource(direction);
            target->setMode(kDefaultAxisDirection);
            axisEntity->setPositionFallback(target);
        }
    }
    EntitySource* entity1 = entityReference(cls, u"entity1", u"entity1");
    EntitySource* entity2 = entityReference(cls, u"entity2", u"entity2");
    joint->setEntity1(entity1);
    joint->setEntity2(entity2);
    EntitySource* orientation1 = anchorReference(cls, u"entity1Orientation", entity1);
    EntitySource* orientation2 = anchorReference(cls, u"entity2Orientation", entity2);
    joint->setEntity1Position(orientation1->getPositionSource());
    joint->setEntity1Rotation(new RotationInfoOf(cls, orientation1->getRotationSource()));
    joint->setEntity2Position(orientation2->getPositionSource());
    joint->setEntity2Rotation(new RotationInfoOf(cls, orientation2->getRotationSource()));

    // The pairing is the maps' own: "disable" switches the joint on and
    // "enable" switches it off.
    RemoteEventReceiver* receiver = addReceiver(cls);
    connect<Event_JointModul_setEnabled>(remoteEvent(receiver, u"disable"), joint);
    connect<Event_JointModul_setDisabled>(remoteEvent(receiver, u"enable"), joint);
    connect<Event_JointModul_swapState>(remoteEvent(receiver, u"swap"), joint);
    connect<Event_JointModul_doBreak>(remoteEvent(receiver, u"break"), joint);
    connect<Event_RemoteEventSender_sendEvent>(joint->getBreakEvent(), sender(cls, u"breakEvent"));
    return cls;
}

} // namespace QelGame
