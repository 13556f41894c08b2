// Recording doubles of the client-side interfaces.
#pragma once

#include <functional>
#include <map>
#include <vector>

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
    void addLinearImpulse(const CVector3& v) override { impulses.push_back(v); }
    void setModel(int index, const CQelString& file) override { models.push_back({index, file}); }
    void setBoundingBox(const CVector3& minimum, const CVector3& maximum) override { box = CBox(minimum, maximum); }
    CVector3 toWorldNormal(const CVector3& local) override { return turn ? turn(local) : local; }
    struct Model {
        int index;
        CQelString file;
    };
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
    void setMoveType(int type, bool flag, CQelOB* moveData) override { moveTypes.push_back({type, flag, moveData}); }
    CVector3 position;
    QelGame::NetRotation rotation;
    std::vector<MoveType> moveTypes;
    CBox box = CBox(-16, -16, -16, 16, 16, 16);
    QelGame::NetPositionData data;
    int toWorldCalls = 0;
    int positionDataSets = 0;
    int destroys = 0;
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
    double getDayTime() override { return dayTime; }
    double dayTime = 12.0;

    QelGame::NetEntity* createEntity(const CVector3& position) override
    {
        made.emplace_back(new RecordingNetEntity(position));
        return made.back().get();
    }
    COstrelController* getVoxelController() override { return voxels; }
    CEngineData* getEngineSettings() override { return engineSettings; }
    void precacheSkelet(const CQelString& file) override { precached.push_back(u"skelet:" + file); }
    void precacheModelData(const CQelString& file) override { precached.push_back(u"model:" + file); }
    std::vector<CQelString> precached;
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
