// What a mod registers and the parts it creates: the entry object
// CModInterface and the server, client, GUI and engine parts. Every hook is
// empty and every factory answers none here; a mod overrides what it needs.
// The argument types belong to the game and are handed on as they are.
#pragma once

#include <cstdint>

#include "core/QelOB.h"

class CXNode;
// The world population's distributions (libs/scenemanager), global like
// the rest of the voxel world; only pointers pass here.
struct SOstrelDistributionInfo;

namespace QelGame {
class EntityInterface;
class NetPlayer;
struct NetMouseEvent;
} // namespace QelGame

namespace Orbendal {

using QelGame::EntityInterface;
using QelGame::NetPlayer;
// The session's mouse record (apps/space/game/server/NetClient.h).
using QelGame::NetMouseEvent;

class CServerAccess;
class CClientAccess;
class CGUIAccess;
class CEngineAccess;

// The part of a mod that lives in the game server. The server calls every
// attached part in the order of attaching, always with no context.
class CModServer : public ReferenceADR {
public:
    virtual void loadOzeEntities(ReferenceADR* /*context*/) {}
    virtual void loadNormalEntities(ReferenceADR* /*context*/) {}
    virtual void loadGlobalMaterials(ReferenceADR* /*context*/) {}
    virtual void loadGenerateEntities(SOstrelDistributionInfo* /*info*/, ReferenceADR* /*context*/) {}
    virtual void think(double /*elapsed*/, ReferenceADR* /*context*/) {}
    virtual void beforeDestroy(ReferenceADR* /*context*/) {}
    virtual void afterDestroy(ReferenceADR* /*context*/) {}
    virtual void init(ReferenceADR* /*context*/) {}
    virtual void savePlayer(EntityInterface* /*player*/, CXNode* /*node*/, ReferenceADR* /*context*/) {}
    virtual void loadPlayer(EntityInterface* /*player*/, CXNode* /*node*/, ReferenceADR* /*context*/) {}
    virtual void insertPlayer(NetPlayer* /*player*/, EntityInterface* /*entity*/, ReferenceADR* /*context*/) {}
    virtual void disconnectPlayer(NetPlayer* /*player*/, EntityInterface* /*entity*/, ReferenceADR* /*context*/) {}
    CQelString getClassName() override;
};

// The part of a mod that lives in the game client.
class CModClient : public ReferenceADR {
public:
    virtual void think(double /*elapsed*/, ReferenceADR* /*context*/) {}
    virtual void draw3D(double /*elapsed*/, ReferenceADR* /*context*/) {}
    virtual void draw(double /*elapsed*/, ReferenceADR* /*context*/) {}
    virtual void predraw(double /*elapsed*/, ReferenceADR* /*context*/) {}
    virtual void beforeDestroy(ReferenceADR* /*context*/) {}
    virtual void afterDestroy(ReferenceADR* /*context*/) {}
    virtual void init(ReferenceADR* /*context*/) {}
    virtual void mouseWheel(NetMouseEvent* /*event*/) {}
    virtual void mousePosition(NetMouseEvent* /*event*/) {}
    virtual void mouseDown(NetMouseEvent* /*event*/) {}
    virtual void mouseUp(NetMouseEvent* /*event*/) {}
    virtual void keyDown(int32_t /*key*/, void* /*context*/) {}
    virtual void keyUp(int32_t /*key*/, void* /*context*/) {}
    // One UTF-16 code unit.
    virtual void keyPress(char16_t /*character*/, void* /*context*/) {}
    // The client's NETKEY_ bits.
    virtual void sendKeys(uint64_t /*keys*/) {}
    CQelString getClassName() override;
};

class CModGUI : public ReferenceADR {
public:
    virtual void think(double /*elapsed*/, ReferenceADR* /*context*/) {}
    CQelString getClassName() override;
};

class CModEngine : public ReferenceADR {
public:
    CQelString getClassName() override;
};

// The entry object of a mod. The factories hand back a new part (the caller
// takes the first reference) or none.
class CModInterface : public ReferenceADR {
public:
    virtual CModServer* createServer(CServerAccess* /*access*/, ReferenceADR* /*context*/) { return nullptr; }
    virtual CModClient* createClient(CClientAccess* /*access*/, ReferenceADR* /*context*/) { return nullptr; }
    virtual CModGUI* createGUI(CGUIAccess* /*access*/, ReferenceADR* /*context*/) { return nullptr; }
    virtual CModEngine* createEngine(CEngineAccess* /*access*/, ReferenceADR* /*context*/) { return nullptr; }
    CQelString getClassName() override;
};

} // namespace Orbendal
