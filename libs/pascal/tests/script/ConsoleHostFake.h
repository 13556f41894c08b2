// A test host that declares the console's vocabulary (34 constants, TVector
// and eleven natives, in the game's order) into a script system, with
// natives that record what they receive and answer fixed values.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "compiler/Routines.h"
#include "core/Endian.h"
#include "text/TextConvert.h"
#include "script/CommandLineSystem.h"
#include "vm/ForeignFunctions.h"
#include "vm/VirtualPC.h"

namespace pascaltest {

// One recorded call. Fields that the native does not receive stay empty, so a test can compare the
// whole record; a TVector argument appears as three entries in floats.
struct ConsoleCall {
    std::string name;
    int32_t param = 0;
    std::vector<float> floats;
    std::vector<int32_t> ints;
    std::string text;
};

class ConsoleHostFake {
public:
    // Each entry is a complete declaration that declare hands to the compiler in this order. The
    // array size has to match the number of entries: a larger one would leave null pointers at the
    // end, which the loop would pass on as text.
    static constexpr const char* Constants[35] = {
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

    // 0, or the error of the first declaration that failed.
    int32_t declare(CCommandLineSystem& system)
    {
        // Stops at the first error and keeps what was declared before it, so a system whose
        // declaration failed is only partly set up.
        CDeklaration* unit = system.getUnit();
        for (const char* text : Constants)
            if (int32_t error = declareConstant(unit, fromUtf8(text)))
                return error;
        // Has to come before the natives, because three of their headings use TVector as a
        // parameter type.
        if (int32_t error = declareType(unit, CQelString(u"TVector = record x: single;y: single;z: single; end;")))
            return error;
        ForeignFuncDescTable* table = system.getForeignTable();
        struct Native {
            const char* name;
            const char* heading;
        };
        // Each heading fixes the parameter layout that call() reads by byte offset. Changing a
        // parameter here means changing the offsets there too.
        static const Native natives[] = {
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
            {"console_getVectorParameter",
             "procedure console_getVectorParameter(param: integer; var value: TVector);"},
        };
        for (const Native& n : natives) {
            const std::string name = n.name;
            // The number returned by the table ties the script's heading to this function. The
            // lambda keeps its own copy of the name but just a pointer to this object, so the fake
            // must outlive any script run that calls the natives.
            const int32_t number = table->addFunction(fromUtf8(n.name),
                                                      [this, name](VirtualPC* m, uint8_t* r, uint8_t* p) {
                                                          return call(name, m, r, p);
                                                      });
            if (int32_t error = declareForeignRoutine(unit, number, fromUtf8(n.heading)))
                return error;
        }
        return 0;
    }

    // In the order of the calls, getters included; tests read it after the script has run.
    std::vector<ConsoleCall> calls;
    // The answers of the getters. They are read at the time of the call, so a test can change them
    // between runs.
    bool boolValue = true;
    int32_t intValue = 42;
    float floatValue = 2.5f;
    // UTF-8 with a character outside ASCII: five bytes for four characters, so a missing
    // conversion on the way through the script shows up.
    std::string stringValue = "caf\xc3\xa9";
    float vector[3] = {1.5f, -2.0f, 3.25f};

private:
    static int32_t i32(const uint8_t* p) { return qel_le::get<int32_t>(p); }
    static float f32(const uint8_t* p) { return qel_le::get<float>(p); }

    // Serves all natives and picks the layout by name. p points to the parameters, which start
    // with the 4-byte param, and r to the result. Values are read and written as little-endian
    // regardless of the host.
    bool call(const std::string& name, VirtualPC* m, uint8_t* r, uint8_t* p)
    {
        ConsoleCall c;
        c.name = name;
        c.param = i32(p);
        if (name == "executeConsoleCommand") {
            // The string arrives as a 4-byte reference that the machine resolves. The vector is
            // passed by value, so its three singles lie directly in the parameters at 8, 12 and
            // 16, and amount follows at 20.
            c.text = m->readString(i32(p + 4));
            c.floats = {f32(p + 8), f32(p + 12), f32(p + 16)};
            c.ints = {i32(p + 20)};
        } else if (name == "console_setBoolParameter") {
            // A boolean parameter is read as a single byte, while the boolean result below is
            // written as a full 4-byte 0 or 1.
            c.ints = {p[4]};
        } else if (name == "console_setIntParameter") {
            c.ints = {i32(p + 4)};
        } else if (name == "console_setFloatParameter") {
            c.floats = {f32(p + 4)};
        } else if (name == "console_setStringParameter") {
            c.text = m->readString(i32(p + 4));
        } else if (name == "console_setVectorParameter") {
            c.floats = {f32(p + 4), f32(p + 8), f32(p + 12)};
        } else if (name == "console_getVectorParameter") {
            // A var parameter holds an address in the machine's memory, not the vector itself. The
            // 12 bytes asked for cover three singles; if the machine gives no pointer, nothing is
            // written and the call is still recorded.
            uint8_t* v = m->toPointer(i32(p + 4), 12);
            if (v)
                for (int k = 0; k < 3; ++k)
                    qel_le::put<float>(v + 4 * k, vector[k]);
        } else if (name == "console_getBoolParameter") {
            qel_le::put<int32_t>(r, boolValue ? 1 : 0);
        } else if (name == "console_getIntParameter") {
            qel_le::put<int32_t>(r, intValue);
        } else if (name == "console_getFloatParameter") {
            qel_le::put<float>(r, floatValue);
        } else if (name == "console_getStringParameter") {
            // The string is created in the machine's memory and the script gets its reference as
            // the result.
            qel_le::put<int32_t>(r, m->allocString(fromUtf8(stringValue.c_str())));
        }
        // Recorded after the answer is written. Getters add a record with just the name and param,
        // and true is returned in each case.
        calls.push_back(c);
        return true;
    }
};

} // namespace pascaltest
