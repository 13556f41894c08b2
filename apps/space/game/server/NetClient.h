// The game client as the session sees it, and the two small interfaces
// through which the session's adapters let the client and the server reach
// the other side: the client sends its key mask through NetClientSystem and
// draws on its canvas; the server may hand data to the client through
// NetServerSystem. The operations are in this order (it is part of the
// interface).
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CQelCanvas;
class CSoundEngineInterface;
class CWorld;

namespace Orbendal {
class CModClient;
}

namespace QelGame {

class Entity;
class HelpTextUsage;
class NetPlayer;
class NetSystem;

// A mouse event as the session, the client and the mods share it: the
// position, the relative movement and the button.
struct NetMouseEvent {
    int32_t x = 0;
    int32_t y = 0;
    float fx = 0;
    float fy = 0;
    int32_t button = 0;
};

class NetClient : public CQelOB {
public:
    virtual void think(double seconds) = 0;
    // The 2D frame (the HUD), and the 3D frame (nothing in the game client).
    virtual void draw() = 0;
    virtual void draw3D() = 0;
    virtual void reservedA(void* unused) = 0;
    virtual CVector3 getReservedVectorA() = 0;
    virtual CVector3 getReservedVectorB() = 0;
    virtual double getFieldOfView() = 0;
    virtual void mousePosition(const NetMouseEvent& event) = 0;
    virtual void mouseWheel(const NetMouseEvent& event) = 0;
    virtual void mouseDown(const NetMouseEvent& event) = 0;
    virtual void mouseUp(const NetMouseEvent& event) = 0;
    virtual void keyDown(int32_t key, int32_t modifiers) = 0;
    virtual void keyUp(int32_t key, int32_t modifiers) = 0;
    virtual void keyPress(char16_t character, int32_t modifiers) = 0;
    // The game key mask of this frame, which the client filters and sends
    // to the server through its client system.
    virtual void sendKeys(uint64_t keys) = 0;
    virtual void removePlayer(Entity* player) = 0;
    virtual void setPlayer(Entity* player) = 0;
    virtual void updateHelpText() = 0;
    virtual void showHelpText(int32_t index, int32_t kind, const CQelString& text) = 0;
    virtual void reservedB(int32_t a, int32_t b) = 0;
    virtual void reservedC(int32_t a, int32_t b) = 0;
    virtual void reservedD(int32_t a, int32_t b) = 0;
    virtual void reservedE(int32_t a, int32_t b, int32_t c) = 0;
    virtual void addModClient(Orbendal::CModClient* modClient) = 0;
    virtual double getGameTime() = 0;
    // Data the server sent through its server system; the game client
    // ignores it.
    virtual void receiveData(const void* data, int32_t byteCount) = 0;
};

// What the client may ask of its surroundings.
class NetClientSystem : public CQelOB {
public:
    // The data go to the server: the key channel takes exactly the 8 bytes
    // of a key mask (little-endian). The two flags are not used.
    virtual void sendToServer(const void* data, int32_t byteCount, bool reliable, bool ordered) = 0;
    virtual int getScreenWidth() = 0;
    virtual int getScreenHeight() = 0;
    virtual CQelCanvas* getCanvas() = 0;
    // What the client reaches of the session and the application; each
    // answers none until its side installs it.
    // The session's player object and its client-side world.
    virtual NetPlayer* getNetPlayer() { return nullptr; }
    virtual NetSystem* getNetSystem() { return nullptr; }
    // The application's sound interface, from which the HUD's UI sounds are
    // made.
    virtual CSoundEngineInterface* getSoundInterface() { return nullptr; }
    // The usage counts of the help texts of the current user
    // (client/HelpTextUsage.h).
    virtual HelpTextUsage* getHelpTextUsage() { return nullptr; }
    // The scene world of the running game; none while no game runs.
    virtual CWorld* getWorld() { return nullptr; }
};

// What the server may ask of its surroundings; the server keeps it and
// calls neither operation.
class NetServerSystem : public CQelOB {
public:
    virtual void reservedOperation(void* unused) = 0;
    // The data go to the client (which ignores them). The flags are not used.
    virtual void sendToClient(NetPlayer* player, const void* data, int32_t byteCount, bool reliable,
                              bool ordered) = 0;
};

} // namespace QelGame
