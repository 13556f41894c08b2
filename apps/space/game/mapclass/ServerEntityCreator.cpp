/*
 * Builds a fixed table of entity classes in one pass, taking some from builders on the server and
 * some from its own, and puts each through the same last step: compile, precache, store, register.
 * The constructor does all of this, so the server must already have its entity factory and be
 * ready to build classes when the creator is made. The order of the rows matters, because the path
 * mover's builder uses a module that the path point's builder leaves on the server. After
 * construction the table is only read, by row number.
 */
#include "mapclass/ServerEntityCreator.h"

#include "entity/GameEntity.h"
#include "joint/JointModul.h"
#include "mapclass/MapClassKit.h"
#include "model/StaticModel.h"
#include "movement/WaterMovementModul.h"
#include "server/EntityFactory.h"
#include "server/Server.h"

namespace QelGame {

ServerEntityCreator::ServerEntityCreator(Server* server) : m_server(server)
{
    auto row = [this](Row slot, GameEntity* cls, const char16_t* className) {
        addRow(slot, cls, CQelString(className, false));
    };
    row(rowHingeJoint, createHingeJoint(CQelString(u"HingeJoint")), u"HingeJoint");
    row(rowSliderJoint, createSliderJoint(CQelString(u"SliderJoint")), u"SliderJoint");
    row(rowBallJoint, createBallJoint(CQelString(u"BallJoint")), u"BallJoint");
    row(rowUprightJoint, createUprightJoint(CQelString(u"UprightJoint")), u"UprightJoint");
    // Must stay ahead of the path mover, whose builder reads the node module stored by this call.
    row(rowPathPoint, server->createPathPointClass(CQelString(u"PathPoint")), u"PathPoint");
    row(rowRotationDoor, server->createRotationDoorClass(CQelString(u"RotationDoor")), u"RotationDoor");
    row(rowPathMover, server->createPathMoverClass(CQelString(u"PathMover")), u"PathMover");
    row(rowWater, createWater(CQelString(u"Water")), u"Water");
    row(rowIntermission, createIntermission(CQelString(u"Intermission")), u"Intermission");
    // Maps place the rotating button as "RotationButton"; by name it is
    // "ButtonRotation".
    GameEntity* button = server->createRotationButtonClass(CQelString(u"ButtonRotation"));
    button->setEntityName(CQelString(u"ButtonRotation"));
    row(rowButtonRotation, button, u"RotationButton");
    row(rowBoolProperty, server->createBoolPropertyClass(CQelString(u"BoolProperty")), u"BoolProperty");
    row(rowIntProperty, server->createIntPropertyClass(CQelString(u"IntProperty")), u"IntProperty");
    row(rowRelayProperty, server->createRelayPropertyClass(CQelString(u"RelayProperty")), u"RelayProperty");
    row(rowCaseRelay, server->createCaseRelayClass(CQelString(u"CaseRelay")), u"CaseRelay");
    row(rowSwapRelay, server->createSwapRelayClass(CQelString(u"SwapRelay")), u"SwapRelay");
    row(rowPointInfo, createPointInfo(CQelString(u"PointInfo")), u"PointInfo");
}

// Defined here, where GameEntity.h is included, because the header only declares EntityClass while
// the destructor releases the references to it.
ServerEntityCreator::~ServerEntityCreator() = default;

void ServerEntityCreator::addRow(Row row, GameEntity* cls, const CQelString& className)
{
    // The class must be fully wired by now: compiling comes after the last change by its builder
    // and before the factory can hand the class out.
    cls->compile();
    cls->precache();
    m_classes[row] = cls;
    // Two names go in: the entity name is read from the class, the class name comes from the row.
    // For the rotating button they differ.
    m_server->getEntityFactory()->addEntityClass(cls->getEntityName(), className, cls);
}

EntityClass* ServerEntityCreator::getEntityClass(int row) const
{
    // The range is tested before the array is touched, so -1 or rowCount (16) gives null instead
    // of reading outside the table.
    return row >= 0 && row < rowCount ? m_classes[row].get() : nullptr;
}

GameEntity* ServerEntityCreator::createHingeJoint(const CQelString& name)
{
    return createJoint(name, jtHinge);
}

GameEntity* ServerEntityCreator::createSliderJoint(const CQelString& name)
{
    return createJoint(name, jtSlider);
}

GameEntity* ServerEntityCreator::createBallJoint(const CQelString& name)
{
    return createJoint(name, jtBall);
}

GameEntity* ServerEntityCreator::createUprightJoint(const CQelString& name)
{
    return createJoint(name, jtUpright);
}

// Unlike the info classes here, water belongs to the solid group and gets a model and a movement,
// both created with the class as owner.
GameEntity* ServerEntityCreator::createWater(const CQelString& name)
{
    GameEntity* cls = newMapClass(m_server, name, Server::groupSolidEntity);
    cls->setModel(new StaticModel(cls));
    cls->setMovement(new WaterMovementModul(cls));
    return cls;
}

GameEntity* ServerEntityCreator::createIntermission(const CQelString& name)
{
    return newInfoClass(m_server, name);
}

GameEntity* ServerEntityCreator::createPointInfo(const CQelString& name)
{
    GameEntity* cls = newInfoClass(m_server, name);
    addReceiver(cls);
    return cls;
}

} // namespace QelGame
