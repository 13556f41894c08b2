// The mods installed in the mounted file systems (the user data folder and
// the game folder alike): each folder "mods/<folder>" whose "modinfo.xml"
// reads is recorded with its description, its code is handed to the mod
// runtime, and the runtime is started. A world names its mods by their
// description path ("mods/<folder>/modinfo.xml"); a game's start looks them
// up here (findInstalledMod).
//
// A mod folder that cannot be used (no description, a description that does
// not read, a mod inside a package) is logged with its reason and kept as a
// problem for the player's screen; the other mods are read on.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "text/QelString.h"

class CFileSystem;

namespace Orbendal {

class CModControl;
class CModRuntime;

struct SInstalledMod {
    CQelString name;
    // The folder's name under "mods".
    CQelString folder;
    int32_t version = 0;
    bool ignore = false;
    // "mods/<folder>/modinfo.xml": the key worlds store.
    CQelString descriptionFile;
    // The folder on disk, absolute, with "/" and a closing "/".
    CQelString diskFolder;
    qel_refptr<CModControl> control;
    // Why the mod's code does not run (the player's text); empty for a mod
    // that runs or is ignored.
    CQelString fault;
};

class CInstalledMods {
public:
    // The program's one list, made on first use.
    static CInstalledMods* getInstance();

    // Forgets what an earlier read found, then reads every mod folder of the
    // file system in ascending name order, hands the code of each mod that
    // is not ignored to the runtime and starts it. Without a runtime, or
    // when it does not start, no mod is kept (the problems stay). A mod of
    // the game folder's own mount ("./") lies below gameFolder on disk.
    void read(CFileSystem* files, CModRuntime* runtime, const CQelString& gameFolder);
    void clear();

    // The mod of a description path; null when no mod runs with it.
    CModControl* find(const CQelString& descriptionPath) const;
    const std::vector<SInstalledMod>& getMods() const { return m_mods; }
    // One English text for each mod folder that could not be used, each
    // unknown permission element and each mod that did not start.
    const std::vector<CQelString>& getProblems() const { return m_problems; }

private:
    void problem(const CQelString& text);

    std::vector<SInstalledMod> m_mods;
    std::vector<CQelString> m_problems;
};

// CInstalledMods::getInstance()->find(descriptionPath).
CModControl* findInstalledMod(const CQelString& descriptionPath);

} // namespace Orbendal
