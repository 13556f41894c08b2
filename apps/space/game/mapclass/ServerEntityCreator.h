// The fixed classes of the map editor: the four joints, the path point,
// rotation door and path mover, the water, the two info points, the bool
// and int properties, the property, case and swap relays and the rotating
// button. The server makes one creator while it builds its classes and
// keeps it as long as it lives; the creator builds each class once,
// compiles and precaches it, keeps a reference to it and registers it with
// the server's entity factory, so classic editor maps can place it by its
// class name. All rows use their name as class name, except the rotating
// button: "ButtonRotation" by name, "RotationButton" by class name.
#pragma once

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

namespace QelGame {

class EntityClass;
class GameEntity;
class Server;

class ServerEntityCreator : public CQelOB {
public:
    // The rows, in the order they are built and registered.
    enum Row {
        rowHingeJoint,
        rowSliderJoint,
        rowBallJoint,
        rowUprightJoint,
        rowPathPoint,
        rowRotationDoor,
        rowPathMover,
        rowWater,
        rowIntermission,
        rowButtonRotation,
        rowBoolProperty,
        rowIntProperty,
        rowRelayProperty,
        rowCaseRelay,
        rowSwapRelay,
        rowPointInfo,
        rowCount,
    };

    // Builds and registers every row with the server's entity factory.
    explicit ServerEntityCreator(Server* server);
    ~ServerEntityCreator() override;
    ServerEntityCreator(const ServerEntityCreator&) = delete;
    ServerEntityCreator& operator=(const ServerEntityCreator&) = delete;
    CQelString getClassName() override { return CQelString(u"ServerEntityCreator"); }

    // The class of the row; null outside the rows.
    EntityClass* getEntityClass(int row) const;

    // The builders of the creator's own rows: each makes a new class of the
    // name, neither compiled nor registered.
    // Joints: group "Info", not saved, standing still, no world object; one
    // joint module fed by the map's values, the joined entities and their
    // anchor frames, switched and broken by remote events.
    GameEntity* createHingeJoint(const CQelString& name);
    GameEntity* createSliderJoint(const CQelString& name);
    GameEntity* createBallJoint(const CQelString& name);
    GameEntity* createUprightJoint(const CQelString& name);
    // Group "SolidEntity": a static model (the map group's own geometry,
    // no model file) that moves as water.
    GameEntity* createWater(const CQelString& name);
    // An info class, as the server's createInfoEntity makes one.
    GameEntity* createIntermission(const CQelString& name);
    // An info class with a remote receiver of no events of its own, so the
    // point can be named and found by remote events.
    GameEntity* createPointInfo(const CQelString& name);

private:
    // A joint class of the kind (TJointType).
    GameEntity* createJoint(const CQelString& name, int jointType);
    // Compiles and precaches the class, keeps it in the row's slot and
    // registers it under its entity name and the class name.
    void addRow(Row row, GameEntity* cls, const CQelString& className);

    Server* m_server; // not held
    qel_refptr<EntityClass> m_classes[rowCount];
};

} // namespace QelGame
