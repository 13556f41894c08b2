// The work of the uninstaller without its window system: the folders of the
// game, the two confirmations and the delete walk. The wxWidgets program
// (UnInstallOrbendalApp.cpp) only supplies the Yes/No box and the message
// box handler.
//
// Lines (the folder log, errors of the walk) go to the log sink (core/Log.h);
// the "Error deleting files." box goes through the message box handler
// (core/Report.h); the Yes/No question is the caller's UninstallConfirm.
#pragma once

#include <functional>
#include <vector>

#include "text/QelString.h"

// The folders the uninstaller works with. Paths ending in "/" are folders
// that are only logged; the two bases are the folders it deletes.
struct UninstallPaths {
    CQelString gamePath;           // base + "ombry/"
    CQelString subPath;            // "ombry/"
    CQelString configPath;         // configPathBase + "/ombry/config/"
    CQelString userDataPath;       // userDataPathBase + "/ombry/"
    CQelString userMapPath;        // userDataPath + "maps"
    CQelString userSavePath;       // userDataPath + "saves"
    CQelString userScreenshotPath; // userDataPath + "screenshots"
    CQelString configPathBase;     // <configuration base>/orbendal
    CQelString userDataPathBase;   // <data base>/orbendal
    // The base folders the two above lie in (sysGetGameFolders).
    CQelString configBase;
    CQelString dataBase;
};

// The folders for a program started in workingFolder: the game base is the
// working folder when it holds "fileaccess.txt", else the program's folder +
// "/orbendal/". The user folders come from sysGetGameFolders and do not
// depend on that file.
UninstallPaths computeUninstallPaths(const CQelString& workingFolder);

// The nine lines "m_gamepath = '...'" to "m_userdatapathbase = '...'".
void logUninstallPaths(const UninstallPaths& paths);

// Deletes the folder with everything in it (hidden entries too) and reports
// whether the folder itself is gone. Symbolic links are removed, never
// followed; folders on another file system are not entered (and so stay).
// Refused: paths of at most three characters, relative paths, and a folder
// that is itself a symbolic link. Every failure is logged.
bool RemDirRF(const CQelString& path);

// Why a folder may not be deleted as the game's folder in base; empty when
// it may. The folder must be base + "/orbendal" (after resolving links in
// base), must not be a link itself, and base must be absolute, not "/", not
// the home folder, and the home folder must not lie inside the folder.
// shown receives the path to show the user (the canonical one when the folder
// exists).
CQelString uninstallRefusal(const CQelString& folder, const CQelString& base, CQelString& shown);

// Answers true for Yes.
using UninstallConfirm = std::function<bool(const CQelString& caption, const CQelString& text)>;

enum class UninstallResult {
    declined, // a box was answered No; nothing deleted
    deleted,  // both folders are gone; a box said what was deleted
    failed,   // refused or not (wholly) deleted; "Error deleting files." was
              // shown, for a refusal with its reason
};

// The folders in order, each once: a folder that an earlier one names again
// (also through links) and a folder inside another one are left out.
std::vector<CQelString> distinctUninstallFolders(const std::vector<CQelString>& folders);

// Asks twice (caption "Orbendal: Delete User Game Data", the folders in both
// texts, each once), then deletes the user-data and the configuration folder
// (a folder named twice once) and ends with a box of that caption listing
// what was deleted.
UninstallResult runUninstall(const UninstallPaths& paths, const UninstallConfirm& confirm);

// The process exit status for a result: 0 when deleted or declined.
int uninstallExitStatus(UninstallResult result);
