// The client side as the entity framework sees it: the world interface of a
// server, the network entity behind a game entity, its callback and the
// network player. The client implements them; only what entities call is
// declared here.
#pragma once

#include "core/QelOB.h"
#include "math/Vector.h"

namespace QelGame {

class NetEntityCallback : public ReferenceADR {
public:
    ~NetEntityCallback() override = default;
};

class NetEntity : public ReferenceADR {
public:
    ~NetEntity() override = default;
    virtual CVector3 getPosition() = 0;
    virtual void setPosition(const CVector3& position) = 0;
    // A point in the entity's own frame in world coordinates.
    virtual CVector3 toWorld(const CVector3& local) = 0;
};

class NetPlayer : public ReferenceADR {
public:
    ~NetPlayer() override = default;
    // Hands a message text to the player's screen.
    virtual void sendMessageString(const CQelString& text) = 0;
};

class NetSystem : public ReferenceADR {
public:
    ~NetSystem() override = default;
};

} // namespace QelGame
