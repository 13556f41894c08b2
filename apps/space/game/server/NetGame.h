// The game factory the session is handed: it makes the game's server and
// client at each game start and destroys them at the end, so the session
// never names the game's classes; it talks to them through NetServer and
// NetClient alone.
#pragma once

#include "core/QelOB.h"
#include "text/QelString.h"

namespace QelGame {

class NetClient;
class NetClientSystem;
class NetServer;
class NetServerSystem;
class NetSystem;

class NetGame : public ReferenceQelOB {
public:
    ~NetGame() override = default;
    // A new server of the entity system; the caller owns it.
    virtual NetServer* createServer(NetSystem* entitySystem, NetServerSystem* serverSystem) = 0;
    // A new client of the entity system; the caller owns it. Null when the
    // game has no client.
    virtual NetClient* createClient(NetSystem* entitySystem, NetClientSystem* clientSystem) = 0;
    // Delete what they are given; null is ignored.
    virtual void destroyClient(NetClient* client) = 0;
    virtual void destroyServer(NetServer* server) = 0;
};

class NewGame : public NetGame {
public:
    CQelString getClassName() override { return CQelString(u"NewGame"); }
    NetServer* createServer(NetSystem* entitySystem, NetServerSystem* serverSystem) override;
    // The game client (client/Client.h) on the session's world and client
    // system.
    NetClient* createClient(NetSystem* entitySystem, NetClientSystem* clientSystem) override;
    void destroyClient(NetClient* client) override;
    void destroyServer(NetServer* server) override;
};

} // namespace QelGame
