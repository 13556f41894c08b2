// The access objects a mod's parts receive from the game in place of
// globals. The game implements the server and client kinds; the GUI and
// engine kinds have no operations.
//
// The game's implementations point into a running game. When the game ends
// it calls detach(): from then on every getter answers none or zero, so a mod
// that kept the object past the game reads nothing stale.
#pragma once

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"

class CQelCanvas;

namespace QelGame {
class NetSystem;
class Server;
} // namespace QelGame

namespace Orbendal {

using QelGame::NetSystem;
using QelGame::Server;

class CBaseAccess : public ReferenceADR {
public:
    // Takes a reference to the owner when one is given.
    explicit CBaseAccess(ReferenceADR* owner = nullptr) : m_owner(owner) {}
    ~CBaseAccess() override = default;
    CBaseAccess(const CBaseAccess&) = delete;
    CBaseAccess& operator=(const CBaseAccess&) = delete;

    ReferenceADR* getOwner() const { return m_owner.get(); }
    // Releases the owner and lets the implementation drop its pointers into
    // the game. Calling it again does nothing.
    void detach();
    bool isDetached() const { return m_detached; }

protected:
    // Implementations forget the game here.
    virtual void onDetach() {}

private:
    qel_refptr<ReferenceADR> m_owner;
    bool m_detached = false;
};

class CServerAccess : public CBaseAccess {
public:
    using CBaseAccess::CBaseAccess;
    virtual NetSystem* getNetSystem() = 0;
    virtual Server* getServer() = 0;
    CQelString getClassName() override;
};

class CClientAccess : public CBaseAccess {
public:
    using CBaseAccess::CBaseAccess;
    virtual CQelCanvas* getCanvas() { return nullptr; }
    virtual CVector3 getCameraPosition() { return CVector3(0, 0, 0); }
    virtual CVector3 getCameraRotation() { return CVector3(0, 0, 0); }
    virtual double getGameTime() { return 0.0; }
    CQelString getClassName() override;
};

class CGUIAccess : public CBaseAccess {
public:
    using CBaseAccess::CBaseAccess;
    CQelString getClassName() override;
};

class CEngineAccess : public CBaseAccess {
public:
    using CBaseAccess::CBaseAccess;
    CQelString getClassName() override;
};

} // namespace Orbendal
