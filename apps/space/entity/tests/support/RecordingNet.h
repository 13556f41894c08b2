// Recording doubles of the client-side interfaces.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/RefPtr.h"

#include "server/NetInterfaces.h"
#include "text/QelString.h"

namespace entitytest {

// A world object at a fixed offset: toWorld adds it.
class RecordingNetEntity : public QelGame::NetEntity {
public:
    explicit RecordingNetEntity(const CVector3& position) : position(position) {}
    CVector3 getPosition() override { return position; }
    void setPosition(const CVector3& p) override { position = p; }
    QelGame::NetRotation getRotation() override { return rotation; }
    void setRotation(const QelGame::NetRotation& r) override { rotation = r; }
    CVector3 toWorld(const CVector3& local) override
    {
        ++toWorldCalls;
        return CVector3(local.x + position.x, local.y + position.y, local.z + position.z);
    }
    CBox getBoundingBox() override { return box; }
    QelGame::NetPositionData getPositionData() override { return data; }
    void setPositionData(const QelGame::NetPositionData& d) override
    {
        data = d;
        ++positionDataSets;
    }
    void Destroy() override { ++destroys; }
    void setSelfMove(const CVector3& v) override { selfMoves.push_back(v); }
    CVector3 getSelfMove() override { return selfMoves.empty() ? CVector3(0, 0, 0) : selfMoves.back(); }
    void setFlyMode(bool fly) override { flyModes.push_back(fly); }
    void setSelfMoveInfo(const QelGame::TSelfMoveInfo& info) override { selfMoveInfos.push_back(info); }
    std::vector<QelGame::TSelfMoveInfo> selfMoveInfos;
    std::vector<bool> flyModes;
    void addLinearImpulse(const CVector3& v) override { impulses.push_back(v); }
    void setModel(int index, const CQelString& file) override { models.push_back({index, file}); }
    void setBoundingBox(const CVector3& minimum, const CVector3& maximum) override { box = CBox(minimum, maximum); }
    CVector3 toWorldNormal(const CVector3& local) override { return turn ? turn(local) : local; }
    // The view's points: viewPoint when set, else the body frame moved up
    // by eyeHeight.
    CVector3 toWorldFromView(const CVector3& local) override
    {
        return viewPoint ? viewPoint(local) : toWorld(CVector3(local.x, local.y + eyeHeight, local.z));
    }
    float eyeHeight = 0;
    std::function<CVector3(const CVector3&)> viewPoint;
    struct Model {
        int index;
        CQelString file;
    };
    CVector3 getVelocity() override { return velocity; }
    float getMass() override { return mass; }
    QelGame::NetWaterLevel getWaterLevel() override { return water; }
    SQelPHGroundInfo getGround() override { return ground; }
    CVector3 toWorldFromViewNormal(const CVector3& local) override { return viewTurn ? viewTurn(local) : local; }
    bool isCrouchFree(int stance, int) override
    {
        crouchAsks.push_back(stance);
        return crouchFree;
    }
    void setCrouchIndex(int stance) override { crouchIndexes.push_back(stance); }
    // Scripted answers.
    CVector3 velocity;
    float mass = 1;
    QelGame::NetWaterLevel water;
    SQelPHGroundInfo ground;
    bool crouchFree = true;
    std::function<CVector3(const CVector3&)> viewTurn;
    std::vector<int> crouchAsks;
    std::vector<int> crouchIndexes;
    std::vector<CVector3> selfMoves;
    std::vector<CVector3> impulses;
    std::vector<Model> models;
    // The body's orientation for directions; none: unturned.
    std::function<CVector3(const CVector3&)> turn;
    struct MoveType {
        int type;
        bool flag;
        CQelOB* data;
    };
    void setMoveType(int type, bool flag, CQelOB* moveData) override
    {
        sensor = nullptr;
        moveTypes.push_back({type, flag, moveData});
        if (auto* monster = dynamic_cast<QelGame::NetMonsterData*>(moveData))
            monsterData.push_back({monster->alignToGround, monster->maxGroundAngle});
    }
    struct MonsterData {
        bool alignToGround;
        float maxGroundAngle;
    };
    // Copied during the call, as the client copies them.
    std::vector<MonsterData> monsterData;
    // A sensor volume: every callback set, in call order, and the current
    // one (a later move type ends it).
    void setSensorMoveType(QelGame::NetSensorModul* s) override
    {
        sensors.push_back(s);
        sensor = s;
    }
    // What the client does when the object starts, respectively stops,
    // touching the volume: it asks first and reports only a wanted object;
    // true when reported.
    bool touch(QelGame::NetEntity* object)
    {
        if (!sensor || !sensor->wantEntity(object))
            return false;
        sensor->enterObject(object);
        return true;
    }
    bool untouch(QelGame::NetEntity* object)
    {
        if (!sensor || !sensor->wantEntity(object))
            return false;
        sensor->exitObject(object);
        return true;
    }
    std::vector<QelGame::NetSensorModul*> sensors;
    QelGame::NetSensorModul* sensor = nullptr;
    CVector3 position;
    QelGame::NetRotation rotation;
    std::vector<MoveType> moveTypes;
    CBox box = CBox(-16, -16, -16, 16, 16, 16);
    QelGame::NetPositionData data;
    // One-axis joints as set, in call order.
    struct OneAxis {
        bool returning;
        CVector3 position;
        QelGame::NetRotation rotation;
        CVector3 pivot;
        CVector3 axis;
        float minimum;
        float maximum;
        float force;
        bool flag;
    };
    void setSolidOneAxis(const CVector3& position, const QelGame::NetRotation& rotation, const CVector3& pivot,
                         const CVector3& axis, float minimum, float maximum, float force, bool flag) override
    {
        oneAxes.push_back({false, position, rotation, pivot, axis, minimum, maximum, force, flag});
    }
    void setSolidOneAxisReturn(const CVector3& position, const QelGame::NetRotation& rotation, const CVector3& pivot,
                               const CVector3& axis, float minimum, float maximum, float force, bool flag) override
    {
        oneAxes.push_back({true, position, rotation, pivot, axis, minimum, maximum, force, flag});
    }
    CVector3 getAngularPosition() override { return CVector3(angle, 0, 0); }
    CVector3 getOriginalPosition() override { return originalPosition; }
    QelGame::NetRotation getOriginalRotation() override { return originalRotation; }
    std::vector<OneAxis> oneAxes;
    // The group frame sits at groupOrigin, turned half round about y.
    CVector3 toGroupNormal(const CVector3& local) override { return CVector3(-local.x, local.y, -local.z); }
    CVector3 toGroup(const CVector3& local) override { return groupOrigin + toGroupNormal(local); }
    CVector3 groupOrigin;
    // The model's groups by name, in model order.
    void enumGroupsByName(const CQelString& name, QelGame::NetGroupEnumerator* enumerator) override
    {
        for (const auto& [groupName, group] : groups)
            if (groupName == name && !enumerator->onGroup(group))
                return;
    }
    std::vector<std::pair<CQelString, CQelOB*>> groups;
    // Solid paths as set, in call order.
    struct SolidPath {
        CVector3 source;
        CVector3 destination;
        float force;
        QelGame::NetRotation rotation;
        bool flag;
    };
    void setSolidPathMoveType(const CVector3& source, const CVector3& destination, float force,
                              const QelGame::NetRotation& rotation, bool flag) override
    {
        solidPaths.push_back({source, destination, force, rotation, flag});
    }
    std::vector<SolidPath> solidPaths;
    float angle = 0; // the joint's current angle
    CVector3 originalPosition;
    QelGame::NetRotation originalRotation;
    int toWorldCalls = 0;
    int positionDataSets = 0;
    int destroys = 0;
};

// Records every setting as "<operation> <values>" in call order.
class RecordingNetJoint : public QelGame::NetJoint {
public:
    void setJointType(int type) override { record("type", type); }
    void setEntity1(QelGame::NetEntity* net) override
    {
        entity1 = net;
        calls.push_back("entity1");
    }
    void setEntity1Position(const CVector3& p) override { record("entity1position", p); }
    void setAnchor(const CVector3& p) override { record("anchor", p); }
    void setAxis1(const CVector3& p) override { record("axis1", p); }
    void setLowStop(int axis, float v) override { record("lowstop", axis, v); }
    void setHighStop(int axis, float v) override { record("highstop", axis, v); }
    void setForce(int axis, float v) override { record("force", axis, v); }
    void setVelocity(int axis, float v) override
    {
        record("velocity", axis, v);
        velocity = v;
    }
    void Destroy() override { ++destroys; }

    std::vector<std::string> calls;
    QelGame::NetEntity* entity1 = nullptr;
    float velocity = 0;
    int destroys = 0;

private:
    static std::string number(float v)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
        return text;
    }
    void record(const char* what, int v) { calls.push_back(std::string(what) + " " + std::to_string(v)); }
    void record(const char* what, int axis, float v)
    {
        calls.push_back(std::string(what) + " " + std::to_string(axis) + " " + number(v));
    }
    void record(const char* what, const CVector3& p)
    {
        calls.push_back(std::string(what) + " " + number(p.x) + " " + number(p.y) + " " + number(p.z));
    }
};

class RecordingNetPlayer : public QelGame::NetPlayer {
public:
    struct Message {
        int value;
        int kind;
        CQelString text;
    };
    void sendMessageString(int value, int kind, const CQelString& text) override
    {
        messages.push_back({value, kind, text});
    }
    // The model points: the node's offset added to the position, the
    // direction as given; the asks are recorded with their mode (1 skeleton,
    // 2 hang-in).
    struct PointAsk {
        int mode;
        CQelString node;
    };
    void getSkeletPosition(const CQelString& node, const CVector3& position, const CVector3& direction,
                           CVector3& worldPosition, CVector3& worldDirection) override
    {
        modelPoint(1, node, position, direction, worldPosition, worldDirection);
    }
    void getHangInPosition(const CQelString& node, const CVector3& position, const CVector3& direction,
                           CVector3& worldPosition, CVector3& worldDirection) override
    {
        modelPoint(2, node, position, direction, worldPosition, worldDirection);
    }
    void setEyePos(const CVector3& offset) override { eyes.push_back(offset); }
    void setBobbingPosition(const CVector3& offset) override { bobbings.push_back(offset); }
    std::vector<CVector3> eyes;
    std::vector<CVector3> bobbings;
    void setEntity(QelGame::NetEntity* net) override { views.push_back({0, net, nullptr}); }
    void setPlayerObject(QelGame::Entity* entity) override { views.push_back({1, nullptr, entity}); }
    // The bindings in call order: kind 0 setEntity, 1 setPlayerObject.
    struct View {
        int kind;
        QelGame::NetEntity* net;
        QelGame::Entity* entity;
    };
    QelGame::NetEntity* boundNet() const
    {
        for (auto it = views.rbegin(); it != views.rend(); ++it)
            if (it->kind == 0)
                return it->net;
        return nullptr;
    }
    QelGame::Entity* boundEntity() const
    {
        for (auto it = views.rbegin(); it != views.rend(); ++it)
            if (it->kind == 1)
                return it->entity;
        return nullptr;
    }
    // The shakes in call order: an add with its values, a remove (false).
    struct Shake {
        bool add;
        QelGraph::Trigger* key;
        float strength;
        float frequency;
    };
    void addShake(QelGraph::Trigger* key, float strength, float frequency) override
    {
        shakes.push_back({true, key, strength, frequency});
    }
    void removeShake(QelGraph::Trigger* key) override { shakes.push_back({false, key, 0.0f, 0.0f}); }
    std::vector<Shake> shakes;
    std::vector<View> views;
    std::vector<Message> messages;
    std::vector<PointAsk> pointAsks;
    CVector3 nodeOffset{100, 0, 0};

private:
    void modelPoint(int mode, const CQelString& node, const CVector3& position, const CVector3& direction,
                    CVector3& worldPosition, CVector3& worldDirection)
    {
        pointAsks.push_back({mode, node});
        worldPosition = CVector3(position.x + nodeOffset.x, position.y + nodeOffset.y, position.z + nodeOffset.z);
        worldDirection = direction;
    }
};

// A map group with its properties (name -> text).
class RecordingNetGroup : public CQelOB {
public:
    std::map<CQelString, CQelString> properties;
    CVector3 position;
    QelGame::NetRotation rotation;
};

// Makes recording world objects; rays hit what hitRay says; the properties
// of RecordingNetGroups are found in them, and every group property read is
// recorded with the form it was read in.
class RecordingNetSystem : public QelGame::NetSystem {
public:
    enum GroupReadKind { readText, readInt, readFloat };
    struct GroupRead {
        CQelOB* group;
        CQelString name;
        GroupReadKind kind;
    };
    bool findNetGroupProperty(CQelOB* group, const CQelString& name, CQelString& text) override
    {
        auto* recording = dynamic_cast<RecordingNetGroup*>(group);
        if (!recording)
            return false;
        auto it = recording->properties.find(name);
        if (it == recording->properties.end())
            return false;
        text = it->second;
        return true;
    }
    CQelString getNetGroupProperty(CQelOB* group, const CQelString& name, const CQelString& defaultText) override
    {
        groupReads.push_back({group, name, readText});
        return NetSystem::getNetGroupProperty(group, name, defaultText);
    }
    int getNetGroupPropertyInt(CQelOB* group, const CQelString& name, int defaultValue) override
    {
        groupReads.push_back({group, name, readInt});
        return NetSystem::getNetGroupPropertyInt(group, name, defaultValue);
    }
    float getNetGroupPropertyFloat(CQelOB* group, const CQelString& name, float defaultValue) override
    {
        groupReads.push_back({group, name, readFloat});
        return NetSystem::getNetGroupPropertyFloat(group, name, defaultValue);
    }
    std::vector<GroupRead> groupReads;
    CVector3 getNetGroupPosition(CQelOB* group) override
    {
        auto* recording = dynamic_cast<RecordingNetGroup*>(group);
        return recording ? recording->position : CVector3(0, 0, 0);
    }
    QelGame::NetRotation getNetGroupRotation(CQelOB* group) override
    {
        auto* recording = dynamic_cast<RecordingNetGroup*>(group);
        return recording ? recording->rotation : QelGame::NetRotation();
    }
    double getDayTime() override { return dayTime; }
    double dayTime = 12.0;

    QelGame::NetEntity* createEntity(const CVector3& position) override
    {
        made.emplace_back(new RecordingNetEntity(position));
        return made.back().get();
    }
    COstrelController* getVoxelController() override { return voxels; }
    // The voxels in memory that getVoxelArray copies from (none while
    // null), and the boxes it was asked for.
    void getVoxelArray(const CIntBox& box, const CIVector3& offset, Array3DYContainer<TOstrelData>& container) override
    {
        voxelReads.push_back(box);
        if (!voxelWorld)
            return;
        const CIntBox target = container.getBox();
        for (int z = box.m_min.z; z < box.m_max.z; ++z)
            for (int x = box.m_min.x; x < box.m_max.x; ++x)
                for (int y = box.m_min.y; y < box.m_max.y; ++y) {
                    const CIVector3 p(x, y, z), q = p.add(offset);
                    if (voxelWorld->getBox().contains(p) && target.contains(q))
                        container.setData(q, voxelWorld->getData(p));
                }
    }
    qel_refptr<Array3DYContainer<TOstrelData>> voxelWorld;
    std::vector<CIntBox> voxelReads;
    CEngineData* getEngineSettings() override { return engineSettings; }
    void precacheSkelet(const CQelString& file) override { precached.push_back(u"skelet:" + file); }
    void precacheModelData(const CQelString& file) override { precached.push_back(u"model:" + file); }
    void precacheSound(const CQelString& file) override { precached.push_back(u"sound:" + file); }
    void precacheMaterial(const CQelString& file) override { precached.push_back(u"material:" + file); }
    std::vector<CQelString> precached;
    CVector3 getGravity() override { return gravity; }
    QelGame::NetJoint* createJoint() override
    {
        joints.emplace_back(new RecordingNetJoint());
        return joints.back().get();
    }
    std::vector<qel_refptr<RecordingNetJoint>> joints;
    CVector3 gravity{0, -9.81f, 0};
    // Voxel areas asked for, in call order.
    struct VoxelArea {
        CBox box;
        int flag;
    };
    void loadVoxelArea(const CBox& box, int flag) override { voxelAreas.push_back({box, flag}); }
    std::vector<VoxelArea> voxelAreas;
    void throwRay(QelGame::NetEntity* from, const CVector3& origin, const CVector3& direction, float length,
                  const QelGame::NetRayControl& control, QelGame::NetRayResult& result) override
    {
        rays.push_back({from, origin, direction, length, control});
        if (hitRay)
            hitRay(origin, direction, length, result);
    }
    struct Ray {
        QelGame::NetEntity* from;
        CVector3 origin;
        CVector3 direction;
        float length;
        QelGame::NetRayControl control;
    };
    std::vector<qel_refptr<RecordingNetEntity>> made;
    std::vector<Ray> rays;
    std::function<void(const CVector3&, const CVector3&, float, QelGame::NetRayResult&)> hitRay;
    COstrelController* voxels = nullptr;
    CEngineData* engineSettings = nullptr;
};

} // namespace entitytest
