// The game program's command line and folders: the options it accepts, how
// they are parsed, and the folders of the game and of the user that follow
// from them. Both steps answer an outcome (go on, or end with a code and a
// message) so that the caller decides how the process ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/QelString.h"

// What a start-up step tells its caller.
struct SStartOutcome {
    bool goOn = true;
    int exitCode = 0;
    std::string message;      // written before the end (without line end)
    bool toErrorStream = false; // standard error, else standard output

    static SStartOutcome proceed() { return SStartOutcome(); }
    static SStartOutcome end(int code, std::string text, bool errorStream)
    {
        return SStartOutcome{false, code, std::move(text), errorStream};
    }
};

// The parsed command line. Folder values are the first value given, decoded
// from UTF-8; empty when the option is absent.
struct SGameOptions {
    bool help = false;
    bool dev = false;
    bool debug = false;
    bool nojava = false;
    bool debugdraw = false;
    bool nobootscreen = false;
    bool noborder = false;
    bool notranslation = false;
    CQelString gamedir;
    CQelString configdir;
    CQelString userdatadir;
    // Options of tests and scripts, accepted but not shown by "help".
    int frames = 0;          // end after this many frames (0: never)
    bool renderCheck = false; // report the render mode of the 3D view and end
    CQelString test;          // the automated test that drives the game (empty: none)
    CQelString exportWiki;    // write the content's wiki pages into this folder and end (empty: no)
    CQelString recordDemo;    // record keyboard 0 and mouse 0 into this demo file (empty: no)
    CQelString playDemo;      // play this demo file instead of the input, 0.04 s a frame (empty: no)
    bool hasSeed = false;     // the random generator starts from seed, not from the clock
    uint32_t seed = 0;        // 0..4294967295, used at start-up and at the start screen
    bool fixedStep = false;   // every frame steps 0.04 s, whatever the clock says
    bool logControls = false; // the start screen, its dialogs and the editor log "control <name> l,t,r,b" lines (desktop pixels)
    bool waitIdle = false;    // after every frame, wait until the voxel world's jobs are done
    uint32_t memoryLimitMiB = 0; // the game's memory watch limit (0: the system's budget)
    bool logKeys = false;     // log every key mask the game's server is handed
    // Game seconds to the random teleport test's first teleport (0: the
    // test's own 60; taken above 0 and up to 86400, with a teleport test only).
    double teleportDelay = 0;
    // Voxel objects the random teleport test's removal leaves (-1: the test's
    // own 20; taken in 0..100000, with a teleport test only).
    int teleportKeep = -1;
};

// The two banner lines of the help output.
inline constexpr const char* kGameVersionText = "Quorvanta's Orbendal Beta 1.2.5";
inline constexpr const char* kEngineBuildText = "QelEngine Build 1066";
// The game id: the game folder's name and the user folders' sub folder.
inline constexpr const char16_t* kGameId = u"ombry";

// Parses argv[1..argc-1]. "help" ends with code 1 and the help text on
// standard output; an unknown option, a missing or empty value, a value that
// is not UTF-8 or an argument that is no option ends with code 1 and
// "Error: " and the reason on standard error.
SStartOutcome parseGameOptions(int argc, char** argv, SGameOptions& options);
// The banner lines and the option description as "help" writes them.
std::string gameOptionsHelp();

// The folders of one run. Folders end with "/" except the three user
// folders below the user data folder.
struct SGameFolders {
    CQelString baseFolder;         // the working directory at start, or "gamedir"; ends with "/"
    CQelString gamePath;           // baseFolder + "ombry/"
    CQelString subPath;            // "ombry/"
    CQelString configPath;         // <config base>/orbendal/ombry/config/
    CQelString userDataPath;       // <data base>/orbendal/ombry/
    CQelString userMapPath;        // userDataPath + "maps"
    CQelString userSavePath;       // userDataPath + "saves"
    CQelString userScreenshotPath; // userDataPath + "screenshots"
};

// A folder value of the command line as an absolute folder without trailing
// "/": relative values are taken against the working directory at start.
CQelString absoluteFolder(const CQelString& value, const CQelString& startFolder);
// The base folder and the game folder from the working directory at start
// and "gamedir".
void findGameFolder(const CQelString& startFolder, const SGameOptions& options, SGameFolders& folders);
// The configuration and user data folders (sysGetUserFolders with the
// "configdir" and "userdatadir" values). Ends with code 1 when a folder has
// no base: no option, and neither the XDG variable nor HOME names an
// absolute folder. Creates nothing.
SStartOutcome findUserFolders(const CQelString& startFolder, const SGameOptions& options, SGameFolders& folders);
// The second half of findUserFolders: takes the user folders, or ends with
// code 1 naming the folder that has no base.
struct SysUserFolders;
SStartOutcome takeUserFolders(const SysUserFolders& user, SGameFolders& folders);
// Creates the configuration folder, the map, save and screenshot folders
// (with their parents). A folder that cannot be made, or not written, is
// logged and returned, in that order.
std::vector<CQelString> createUserFolders(const SGameFolders& folders);
// The message of the one box that tells a user whose folders cannot be
// written what is lost: each folder with what the game keeps in it.
std::string unwritableFoldersMessage(const SGameFolders& folders, const std::vector<CQelString>& unwritable);
// The seven lines "m_gamepath = '...'" to "m_userscreenshotpath = '...'".
void logGameFolders(const SGameFolders& folders);

// The game data the program cannot start without, looked for on disk in
// the game folder: empty when all is there, else the message that names
// the missing folder or file and the game folder looked at.
std::string findMissingGameData(const CQelString& gameFolder);
