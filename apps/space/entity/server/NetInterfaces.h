// The client side as the entity framework sees it: the world interface of a
// server, the network entity behind a game entity, its callback and the
// network player. The client implements them; only what entities call is
// declared here, every operation with a neutral default.
#pragma once

#include "core/QelOB.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CEngineData;
class COstrelController;

namespace QelGame {

class Entity;

// A rotation: the flag, the angles and a number.
struct NetRotation {
    bool flag = false;
    CVector3 angles;
    float number = 0;
};

// The movement state of a world object.
struct NetPositionData {
    CVector3 position;
    NetRotation rotation;
    CVector3 velocity;
    CVector3 angularVelocity;
    CVector3 selfMove;
};

class NetEntity;

// What a ray ignores and tests.
struct NetRayControl {
    NetEntity* ignored[8] = {};
    int ignoredCount = 0;
    bool simpleTest = false;
    bool noJoints = false;
    int objectMask = -1;
    bool voxelMode = false;
};

// What a ray hit.
struct NetRayResult {
    float distance = 1e10f;
    NetEntity* entity = nullptr;
    int materialId = 0;
    CVector3 position;
    CVector3 normal;
    int voxelOrientation = 0;
    CIVector3 voxelPosition;
};

class NetEntityCallback : public ReferenceADR {
public:
    ~NetEntityCallback() override = default;
    // A message of the world object.
    virtual void receiveMessage(Entity* /*sender*/, const CQelString& /*text*/, int /*classModulIndex*/,
                                int /*value*/)
    {
    }
};

class NetEntity : public ReferenceADR {
public:
    ~NetEntity() override = default;
    virtual void setUserData(Entity* entity) { m_userData = entity; }
    virtual Entity* getUserData() { return m_userData; }
    virtual void setMessageCallback(NetEntityCallback* callback) { m_callback = callback; }
    virtual NetEntityCallback* getMessageCallback() { return m_callback; }
    virtual CVector3 getPosition() = 0;
    virtual void setPosition(const CVector3& position) = 0;
    virtual NetRotation getRotation() { return NetRotation(); }
    virtual void setRotation(const NetRotation& /*rotation*/) {}
    virtual CBox getBoundingBox() { return CBox(-16, -16, -16, 16, 16, 16); }
    // How the world object moves (7: as a rigid body), the movement's flag
    // and data of the move type (may be null).
    virtual void setMoveType(int /*type*/, bool /*flag*/, CQelOB* /*data*/) {}
    // A point in the entity's own frame in world coordinates.
    virtual CVector3 toWorld(const CVector3& local) = 0;
    // A direction in the entity's own frame in world coordinates.
    virtual CVector3 toWorldNormal(const CVector3& local) { return local; }
    virtual NetPositionData getPositionData() { return NetPositionData(); }
    virtual void setPositionData(const NetPositionData& /*data*/) {}
    // The world object goes; the entity no longer uses it.
    virtual void Destroy() {}
    // The velocity the world object drives itself with.
    virtual void setSelfMove(const CVector3& /*velocity*/) {}
    virtual void addLinearImpulse(const CVector3& /*impulse*/) {}
    // One of the visible models (index) from the model file.
    virtual void setModel(int /*index*/, const CQelString& /*file*/) {}
    virtual void setBoundingBox(const CVector3& /*minimum*/, const CVector3& /*maximum*/) {}

private:
    Entity* m_userData = nullptr;
    NetEntityCallback* m_callback = nullptr;
};

class NetPlayer : public ReferenceADR {
public:
    ~NetPlayer() override = default;
    // Hands a message to the player's screen (kinds 0 and 1: the message
    // display, 2: the help text with the value).
    virtual void sendMessageString(int value, int kind, const CQelString& text) = 0;
    // The world object the player's view follows (null: none).
    virtual void setEntity(NetEntity* /*net*/) {}
    // The server entity the player plays (null: none).
    virtual void setPlayerObject(Entity* /*entity*/) {}
    // The world position and direction of a point and direction given
    // relative to the named node of the first-person skeleton model,
    // respectively of the model hanging in; without such a node both stay as
    // they are.
    virtual void getSkeletPosition(const CQelString& /*node*/, const CVector3& /*position*/,
                                   const CVector3& /*direction*/, CVector3& /*worldPosition*/,
                                   CVector3& /*worldDirection*/)
    {
    }
    virtual void getHangInPosition(const CQelString& /*node*/, const CVector3& /*position*/,
                                   const CVector3& /*direction*/, CVector3& /*worldPosition*/,
                                   CVector3& /*worldDirection*/)
    {
    }
};

class NetSystem : public ReferenceADR {
public:
    ~NetSystem() override = default;
    // A new world object at the position; null when none can be made.
    virtual NetEntity* createEntity(const CVector3& /*position*/) { return nullptr; }
    virtual COstrelController* getVoxelController() { return nullptr; }
    // The engine settings of the client; null when it has none.
    virtual CEngineData* getEngineSettings() { return nullptr; }
    // Loads a skeleton, respectively a model file, ahead of its use.
    virtual void precacheSkelet(const CQelString& /*file*/) {}
    virtual void precacheModelData(const CQelString& /*file*/) {}
    // Casts a ray from the entity's world object; the result keeps its
    // initial values when nothing is hit.
    virtual void throwRay(NetEntity* /*from*/, const CVector3& /*origin*/, const CVector3& /*direction*/,
                          float /*length*/, const NetRayControl& /*control*/, NetRayResult& /*result*/)
    {
    }

    // The time of day of the world's sky in seconds since midnight; 12 when
    // the world has no sky.
    virtual double getDayTime() { return 12.0; }

    // Properties of the map groups entities are placed from
    // (Entity::getNetGroup). The one the client implements: the text of the
    // group's property of that name; false when the group has none.
    virtual bool findNetGroupProperty(CQelOB* /*group*/, const CQelString& /*name*/, CQelString& /*text*/)
    {
        return false;
    }
    // The text, or the default when the group has no such property.
    virtual CQelString getNetGroupProperty(CQelOB* group, const CQelString& name, const CQelString& defaultText);
    // The text read as a base-10 int (strtol-like: leading blanks, a sign,
    // trailing text ignored); the default when the group has no such
    // property or its text starts with no number.
    virtual int getNetGroupPropertyInt(CQelOB* group, const CQelString& name, int defaultValue);
    // The same for a float.
    virtual float getNetGroupPropertyFloat(CQelOB* group, const CQelString& name, float defaultValue);
};

} // namespace QelGame
