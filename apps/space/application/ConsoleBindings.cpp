/*
 * Connects compiled console scripts to the running game through one replaceable target pointer.
 * registerConsoleBindings declares the constants, the record type and the routine headings into a
 * script unit, and gives each routine a native closure that carries its name. When a script calls
 * one, callNative picks the branch by that name, decodes the parameter bytes and forwards to the
 * target, choosing between the player and game layer methods by the parameter number. The target
 * is looked up again on each call, so it may be installed or changed after registration.
 */
#include "ConsoleBindings.h"

#include <string_view>

#include "compiler/Routines.h"
#include "core/Endian.h"
#include "text/TextConvert.h"
#include "vm/ForeignFunctions.h"
#include "vm/VirtualPC.h"

namespace {

CConsoleGameTarget*& targetSlot()
{
    // A function-local static exists from the first use, whichever source asks first. The
    // reference returned lets the setter assign through it.
    static CConsoleGameTarget* target = nullptr;
    return target;
}

// The declarations are passed to the compiler one by one in this order. Of these numbers only
// 10030 reaches kFirstGameLayerParameter, so the others are served by the player methods.
constexpr const char* kConstants[] = {
    "PARAM_GOD = 1;", "PARAM_NOTARGET = 2;", "PARAM_TELEPORT = 3;", "PARAM_ADDITEM = 4;",
    "PARAM_IWANTTOGOTOTHESURFACE = 5;", "PARAM_FLY = 6;", "PARAM_ALLWEAPONS = 7;",
    "PARAM_SHOWOBJECTPROPERTIES = 8;", "PARAM_SHOWMESHPROPERTIES = 15;", "PARAM_SHOWTEXTURENAME = 16;",
    "PARAM_KILL = 9;", "PARAM_ADDABILITY = 10;", "PARAM_LOADMAP = 11;", "PARAM_LOADOZEMAP = 12;",
    "PARAM_GRAVITY = 13;", "PARAM_SUICIDE = 17;", "PARAM_DISCONNECT = 18;", "PARAM_QUIT = 19;",
    "PARAM_BUILD_MODE = 20;", "PARAM_LOADCURVE = 21;", "PARAM_PRINTCURRENTPOSITION = 22;",
    "PARAM_STARTVIDEO = 23;", "PARAM_DISABLEVIDEO = 24;", "PARAM_STARTCURVE = 25;",
    "PARAM_ADDPOINTTOCURVE = 26;", "PARAM_SAVECURVE = 27;", "PARAM_GENERATEVIDEOFROMDESCRIPTION = 28;",
    "PARAM_ENDCURVE = 25;", "PARAM_PLAYVIDEODESCRIPTION = 29;", "PARAM_NEWDAY = 30;",
    "PARAM_LOADVOXELS = 31;", "PARAM_SAVEVOXELS = 32;", "PARAM_BUILDPATTERN = 34;", "PARAM_FRAMERATE = 35;",
    "PARAM_DEBUGMODE = 10030;"};

// The name in the first column must match both the heading beside it and a branch in callNative: a
// name without a branch would still be registered, but calling it would do nothing.
constexpr SConsoleRoutine kRoutines[] = {
    {"executeConsoleCommand",
     "procedure executeConsoleCommand(param: integer; str: string; value: TVector; amount: integer);"},
    {"console_setBoolParameter", "procedure console_setBoolParameter(param: integer; value: boolean);"},
    {"console_getBoolParameter", "function console_getBoolParameter(param: integer): boolean;"},
    {"console_setIntParameter", "procedure console_setIntParameter(param: integer; value: integer);"},
    {"console_getIntParameter", "function console_getIntParameter(param: integer): integer;"},
    {"console_setFloatParameter", "procedure console_setFloatParameter(param: integer; value: single);"},
    {"console_getFloatParameter", "function console_getFloatParameter(param: integer): single;"},
    {"console_setStringParameter", "procedure console_setStringParameter(param: integer; value: string);"},
    {"console_getStringParameter", "function console_getStringParameter(param: integer): string;"},
    {"console_setVectorParameter", "procedure console_setVectorParameter(param: integer; value: TVector);"},
    {"console_getVectorParameter", "procedure console_getVectorParameter(param: integer; var value: TVector);"},
};

int32_t i32(const uint8_t* p) { return qel_le::get<int32_t>(p); }
float f32(const uint8_t* p) { return qel_le::get<float>(p); }
// Three consecutive singles, x first, in the same layout that putVector writes and the script's
// TVector declares.
CVector3 vectorAt(const uint8_t* p) { return CVector3(f32(p), f32(p + 4), f32(p + 8)); }
void putVector(uint8_t* p, const CVector3& v)
{
    qel_le::put<float>(p, v.x);
    qel_le::put<float>(p + 4, v.y);
    qel_le::put<float>(p + 8, v.z);
}

// The target while a game runs, else null.
CConsoleGameTarget* runningGame()
{
    // A target may be installed while no game runs; callers get null in both cases and need only
    // one test.
    CConsoleGameTarget* target = targetSlot();
    return target && target->isGameRunning() ? target : nullptr;
}

bool forLayer(int32_t param) { return param >= kFirstGameLayerParameter; }

// The natives by routine name. Parameters come in declaration order, 4
// bytes each; records by value lie inline, "var" records as an address.
bool callNative(std::string_view name, VirtualPC* machine, uint8_t* result, uint8_t* p)
{
    // All the routines declare param first, so it can be read before the name is known.
    const int32_t param = i32(p);
    CConsoleGameTarget* game = runningGame();
    const bool layer = forLayer(param);
    if (name == "executeConsoleCommand") {
        if (game) {
            // The offsets follow the heading: param at 0, the string reference at 4, the vector
            // inline in bytes 8 to 19 and amount at 20. A changed heading needs changed offsets
            // here.
            const CQelString text = machine->readText(i32(p + 4));
            const CVector3 value = vectorAt(p + 8);
            const int32_t amount = i32(p + 20);
            // This command ignores the split by number: the player side runs first, then the game
            // layer, with the same decoded values.
            game->executePlayerCommand(param, text, value, amount);
            game->executeConsoleCommand(param, text, value, amount);
        }
    } else if (name == "console_setBoolParameter") {
        if (game)
            layer ? game->setBoolParameter(param, p[4] != 0) : game->setPlayerBool(param, p[4] != 0);
    } else if (name == "console_getBoolParameter") {
        // The getters write a result even without a game, so the script reads a defined false, 0
        // or empty text. A boolean goes out as a full 32-bit 0 or 1, although the setter reads
        // just one byte.
        const bool value = game && (layer ? game->getBoolParameter(param) : game->getPlayerBool(param));
        qel_le::put<int32_t>(result, value ? 1 : 0);
    } else if (name == "console_setIntParameter") {
        if (game)
            layer ? game->setIntParameter(param, i32(p + 4)) : game->setPlayerInt(param, i32(p + 4));
    } else if (name == "console_getIntParameter") {
        qel_le::put<int32_t>(result, !game ? 0 : layer ? game->getIntParameter(param) : game->getPlayerInt(param));
    } else if (name == "console_setFloatParameter") {
        if (game)
            layer ? game->setFloatParameter(param, f32(p + 4)) : game->setPlayerFloat(param, f32(p + 4));
    } else if (name == "console_getFloatParameter") {
        qel_le::put<float>(result,
                           !game ? 0.0f : layer ? game->getFloatParameter(param) : game->getPlayerFloat(param));
    } else if (name == "console_setStringParameter") {
        if (game) {
            const CQelString text = machine->readText(i32(p + 4));
            layer ? game->setStringParameter(param, text) : game->setPlayerString(param, text);
        }
    } else if (name == "console_getStringParameter") {
        const CQelString text =
            !game ? CQelString() : layer ? game->getStringParameter(param) : game->getPlayerString(param);
        // A string result is a reference allocated in the machine, not the characters themselves;
        // this happens for the empty text too.
        qel_le::put<int32_t>(result, machine->allocString(text));
    } else if (name == "console_setVectorParameter") {
        if (game)
            layer ? game->setVectorParameter(param, vectorAt(p + 4)) : game->setPlayerVector(param, vectorAt(p + 4));
    } else if (name == "console_getVectorParameter") {
        // The caller's record, only where the machine says it lies.
        if (uint8_t* record = machine->toPointer(i32(p + 4), 12))
            putVector(record, !game ? CVector3() : layer ? game->getVectorParameter(param)
                                                          : game->getPlayerVector(param));
    }
    return true;
}

} // namespace

void setConsoleGameTarget(CConsoleGameTarget* target) { targetSlot() = target; }

CConsoleGameTarget* getConsoleGameTarget() { return targetSlot(); }

std::span<const char* const> consoleConstantDeclarations() { return kConstants; }

const char* consoleTypeDeclaration() { return "TVector = record x: single;y: single;z: single; end;"; }

std::span<const SConsoleRoutine> consoleRoutines() { return kRoutines; }

int32_t registerConsoleBindings(CDeklaration* unit, ForeignFuncDescTable* table)
{
    // Stops at the first nonzero error. Declarations made before it are not taken back here, so a
    // unit that failed is only partly filled.
    for (const char* text : kConstants)
        if (const int32_t error = declareConstant(unit, fromUtf8(text)))
            return error;
    // The type has to come before the routines, because several of their headings use TVector.
    if (const int32_t error = declareType(unit, fromUtf8(consoleTypeDeclaration())))
        return error;
    for (const SConsoleRoutine& routine : kRoutines) {
        const std::string_view name = routine.name;
        // The native is added to the table first, since the number it gets is what ties the
        // script's heading to it.
        const int32_t number = table->addFunction(
            fromUtf8(routine.name),
            [name](VirtualPC* machine, uint8_t* result, uint8_t* parameters) {
                return callNative(name, machine, result, parameters);
            });
        if (const int32_t error = declareForeignRoutine(unit, number, fromUtf8(routine.heading)))
            return error;
    }
    return 0;
}
