// Recording doubles of the client-side interfaces.
#pragma once

#include <functional>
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
    QelGame::NetRotation getRotation() override { return rotation; }
    void setRotation(const QelGame::NetRotation& r) override { rotation = r; }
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
    std::vector<Message> messages;
};

// Makes recording world objects; rays hit what hitRay says.
class RecordingNetSystem : public QelGame::NetSystem {
public:
    QelGame::NetEntity* createEntity(const CVector3& position) override
    {
        made.emplace_back(new RecordingNetEntity(position));
        return made.back().get();
    }
    COstrelController* getVoxelController() override { return voxels; }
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
};

} // namespace entitytest
