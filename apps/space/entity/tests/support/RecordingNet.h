// Recording doubles of the client-side interfaces.
#pragma once

#include <vector>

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
    CVector3 position;
    int toWorldCalls = 0;
};

class RecordingNetPlayer : public QelGame::NetPlayer {
public:
    void sendMessageString(const CQelString& text) override { messages.push_back(text); }
    std::vector<CQelString> messages;
};

class RecordingNetSystem : public QelGame::NetSystem {};

} // namespace entitytest
