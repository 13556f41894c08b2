// The seam to the runtime that runs mod code. The game's start-up hands it
// every mod it found and the further class-path entries, then starts it;
// the runtime that hosts the mods installs itself here. This build installs
// none, and the start-up then treats the mods as not running.
#pragma once

#include <cstdint>
#include <functional>

#include "text/QelString.h"

namespace Orbendal {

class CJavaRuntimeMod;

class CModRuntime {
public:
    virtual ~CModRuntime() = default;
    // The game folder (ends with a separator); the runtime's own archive
    // lies below it.
    virtual void setGameFolder(const CQelString& /*folder*/) {}
    // A mod to load at the start (a counted reference is kept).
    virtual void addMod(CJavaRuntimeMod* mod) = 0;
    // A further archive on the class path (a disk path with "/").
    virtual void addClassPath(const CQelString& path) = 0;
    // Starts the runtime with the mods added so far; false when it failed.
    virtual bool start() = 0;
    // Forgets the runtime's machine at the end (the machine is not destroyed).
    virtual void clearVM() = 0;
    // The bytes the running machine holds by its own count (its heap and
    // the other pools it has taken from the system; for the memory report;
    // main thread); -1 while nothing runs.
    virtual int64_t heldBytes() { return -1; }
};

// The installed runtime (not owned); null when none is installed.
void installModRuntime(CModRuntime* runtime);
CModRuntime* getModRuntime();

// Tells the player of a fault in a mod's code (translated text). The
// program installs its teller (in a game the HUD's player message); with
// none installed the text goes to the message box.
using ModFaultTeller = std::function<void(const CQelString&)>;
void installModFaultTeller(ModFaultTeller teller);
void tellModFault(const CQelString& text);

} // namespace Orbendal
