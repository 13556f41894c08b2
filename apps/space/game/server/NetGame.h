// The game factory the session is handed: it makes the game's server (and,
// once it exists, its client) at each game start and destroys them at the
// end, so the session never names the game's classes.
#pragma once

#include "core/QelOB.h"
#include "text/QelString.h"

namespace QelGame {

class NetServerSystem;
class NetSystem;
class Server;

class NetGame : public ReferenceQelOB {
public:
    ~NetGame() override = default;
    // A new server of the entity system; the caller owns it.
    virtual Server* createServer(NetSystem* entitySystem, NetServerSystem* serverSystem) = 0;
    // Deletes the server; null is ignored.
    virtual void destroyServer(Server* server) = 0;
};

class NewGame : public NetGame {
public:
    CQelString getClassName() override { return CQelString(u"NewGame"); }
    Server* createServer(NetSystem* entitySystem, NetServerSystem* serverSystem) override;
    void destroyServer(Server* server) override;
};

} // namespace QelGame
