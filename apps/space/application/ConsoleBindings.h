// The console script's view of the game: the parameter numbers, the record
// TVector and the eleven natives that the application declares into
// "logic/consolelogic.pas" before compiling it. The natives forward to the
// installed game target: numbers up to 9999 to the server for the local
// player, numbers from 10000 on to the game layer, and only while a game
// runs. Without a target, or while no game runs, setters do nothing and
// getters answer false, 0, 0.0, "" or (0, 0, 0).
#pragma once

#include <cstdint>
#include <span>

#include "math/Vector.h"
#include "text/QelString.h"

class CDeklaration;
class ForeignFuncDescTable;

// What the console reaches of a running game. The game layer installs
// itself as the target; tests install recording targets.
class CConsoleGameTarget {
public:
    virtual ~CConsoleGameTarget() = default;

    virtual bool isGameRunning() = 0;

    // The server, for the local player (numbers up to 9999).
    virtual void setPlayerBool(int32_t param, bool value) = 0;
    virtual bool getPlayerBool(int32_t param) = 0;
    virtual void setPlayerInt(int32_t param, int32_t value) = 0;
    virtual int32_t getPlayerInt(int32_t param) = 0;
    virtual void setPlayerFloat(int32_t param, float value) = 0;
    virtual float getPlayerFloat(int32_t param) = 0;
    virtual void setPlayerString(int32_t param, const CQelString& value) = 0;
    virtual CQelString getPlayerString(int32_t param) = 0;
    virtual void setPlayerVector(int32_t param, const CVector3& value) = 0;
    virtual CVector3 getPlayerVector(int32_t param) = 0;

    // The game layer (numbers from 10000 on).
    virtual void setBoolParameter(int32_t param, bool value) = 0;
    virtual bool getBoolParameter(int32_t param) = 0;
    virtual void setIntParameter(int32_t param, int32_t value) = 0;
    virtual int32_t getIntParameter(int32_t param) = 0;
    virtual void setFloatParameter(int32_t param, float value) = 0;
    virtual float getFloatParameter(int32_t param) = 0;
    virtual void setStringParameter(int32_t param, const CQelString& value) = 0;
    virtual CQelString getStringParameter(int32_t param) = 0;
    virtual void setVectorParameter(int32_t param, const CVector3& value) = 0;
    virtual CVector3 getVectorParameter(int32_t param) = 0;

    // executeConsoleCommand: first the server for the local player, then the
    // game layer; both get every command.
    virtual void executePlayerCommand(int32_t param, const CQelString& text, const CVector3& value,
                                      int32_t amount) = 0;
    virtual void executeConsoleCommand(int32_t param, const CQelString& text, const CVector3& value,
                                       int32_t amount) = 0;
};

// The target the natives ask (not owned); null: no game.
void setConsoleGameTarget(CConsoleGameTarget* target);
CConsoleGameTarget* getConsoleGameTarget();

// The first parameter number that belongs to the game layer.
inline constexpr int32_t kFirstGameLayerParameter = 10000;

// The declaration texts, in the order they are declared. "PARAM_STARTCURVE"
// and "PARAM_ENDCURVE" are both 25 and no constant is 14: scripts rely on
// the texts as they are.
std::span<const char* const> consoleConstantDeclarations();
const char* consoleTypeDeclaration();
struct SConsoleRoutine {
    const char* name;
    const char* heading;
};
std::span<const SConsoleRoutine> consoleRoutines();

// Declares the constants, TVector and the routines into the script's unit
// and native table: 0, or the compiler's error of the first declaration
// that failed.
int32_t registerConsoleBindings(CDeklaration* unit, ForeignFuncDescTable* table);
