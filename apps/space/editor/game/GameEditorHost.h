// What the game editor needs of the program that hosts it: the game's speed
// (the pause flag, the single-step request and the speed factor, which take
// effect whenever the game layer steps the session), the engine settings, the
// sound engine and the local player. The program's editor layer implements
// it; tests install a double.
#pragma once

#include "math/Vector.h"

class CEngineData;
class CSoundEngineInterface;

namespace QelEditor {

class CGameEditorHost {
public:
    virtual ~CGameEditorHost() = default;

    virtual void setPaused(bool paused) = 0;
    virtual bool isPaused() const = 0;
    // The next step of a paused game advances it by one 1/24 s frame.
    virtual void requestSingleStep() = 0;
    virtual void setTimescale(float factor) = 0;
    virtual float getTimescale() const = 0;
    // Null when the program has none.
    virtual CEngineData* getEngineData() = 0;
    virtual CSoundEngineInterface* getSoundEngine() = 0;
    // The local player's view origin and view direction (unit length) in
    // world space; false when no player is in a running game.
    virtual bool getViewPoint(CVector3& /*origin*/, CVector3& /*direction*/) { return false; }
};

} // namespace QelEditor
