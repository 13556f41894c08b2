// The operating-system services of the program: clock, sleep, opening a
// document with the desktop, memory figures, dynamic libraries, folder
// listings, file size, deletion and renaming, the working folder, the user's
// folders, the program folder and the narrow-text conversions.
//
// Linux layer: clock_gettime(CLOCK_MONOTONIC), nanosleep, xdg-open started
// without a shell, procfs, dlopen, opendir, /proc/self/exe and the XDG base
// folders. Narrow text is UTF-8. Nothing here throws; failures come back as
// -1, false, null or the empty text.
#pragma once

#include <cstdint>
#include <string>

#include "text/QelString.h"

// --- clock, sleep, process

// Seconds of the monotonic clock; only differences are meaningful.
double sysGetTime();
// Sleeps the given milliseconds; 0 or less only yields the processor.
void sysSleep(int milliseconds);
// Opens a document or address with the desktop's handler (xdg-open, started
// directly with the text as its one argument). Texts starting with "-",
// texts holding a 0 and existing executable files are refused. On failure
// logs "Loading Error: " with the system's error code and returns false.
bool sysShellOpen(const CQelString& document);
// Nothing to do on Linux; kept for the start-up sequence.
void sysSetProcessDPIAware();

// Memory figures in bytes.
struct SysMemoryStatus {
    uint64_t commitTotal = 0;       // physical memory plus swap
    uint64_t commitUsed = 0;        // commitTotal minus what is available
    uint64_t physicalTotal = 0;     // installed physical memory
    uint64_t physicalUsed = 0;      // physicalTotal minus available memory
    uint64_t processPrivate = 0;    // the process's anonymous (private) memory
    uint64_t processWorkingSet = 0; // the process's resident set
    uint64_t commitUsedAgain = 0;   // the same as commitUsed
    uint64_t processResident = 0;   // the same as processWorkingSet
    uint64_t memoryBudget = 0;      // see sysMemoryBudget
};
// Fills the figures from /proc/meminfo and /proc/self/status; figures that
// cannot be read stay 0.
void sysGetMemoryStatus(SysMemoryStatus& status);
// The memory the game allows itself: physical memory minus 700 MiB, kept
// within 1200 MiB .. 1300 MiB.
uint64_t sysMemoryBudget(uint64_t physicalTotal);
// The process's resident set in bytes from /proc/self/statm (one short read,
// cheap enough for every frame); 0 when it cannot be read.
uint64_t sysProcessResidentBytes();
// Hands the whole free pages inside the heap back to the system, keeping
// keepTop bytes of free top for the next frames (the C library's
// malloc_trim; in the address sanitizer's build its allocator's purge, which
// also empties the quarantine of freed blocks; nothing where neither is). For a call now and then (the
// game's steps, and a frame that finds the resident set grown), not every
// frame: the pages fault in again when used.
void sysReleaseFreeHeapPages(uint64_t keepTop);
// What the resident set is made of, for the memory report: anonymous pages
// (the heaps, stacks, the driver's own allocations), pages of mapped files
// (the program's and the libraries' code and data, the driver's), shared
// memory (the window's images), and of the C library's heaps the bytes
// handed out and the free bytes they keep. Figures that cannot be had stay
// 0 (the heap figures under the sanitizers, whose allocator is another).
struct SysProcessMemoryParts {
    uint64_t residentAnonymous = 0;
    uint64_t residentFiles = 0;
    uint64_t residentShared = 0;
    uint64_t heapInUse = 0;
    uint64_t heapFree = 0;
};
void sysGetProcessMemoryParts(SysProcessMemoryParts& parts);

// --- dynamic libraries

// Loads a library by absolute path or by a plain file name (searched in the
// system's library folders). Relative paths with a folder part and names
// with ".." components are refused. Null on failure.
void* sysLoadLibrary(const CQelString& name);
void* sysGetProcAddress(void* library, const char* symbol);
bool sysFreeLibrary(void* library);

// --- files and folders

// True when the path names an existing file or folder on disk.
bool sysFileExists(const CQelString& path);
// True when the path names a folder on disk in which this process may make
// files (it may write and enter it, and its file system is not read-only).
bool sysCanWriteFolder(const CQelString& path);
// Size in bytes (64-bit); 0 for a folder; -1 when nothing is found.
int64_t sysGetFileSize(const CQelString& path);
int64_t sysGetFileSize64(const CQelString& path);

// State of one folder listing, owned by the caller.
struct SysFindData {
    void* handle = nullptr; // the open listing; null when none is open
    int32_t reserved = 0;
    CQelString name;        // the current entry's name, without folder
    uint64_t size = 0;      // its size in bytes
    bool isFolder = false;  // true for a folder
    std::string folder;     // the listed folder (UTF-8)
};
// Opens the listing of a folder and reads its first entry; "." and ".." are
// listed like any entry. Names that are not valid UTF-8 come back with
// U+FFFD in place of the bad bytes. False (handle null, reserved 0) when the
// folder cannot be listed.
bool sysFindFirst(CQelString folder, SysFindData& data);
// The next entry; false at the end.
bool sysFindNext(SysFindData& data);
void sysFindClose(SysFindData& data);
void sysFindClose(void* handle);
void sysFindClose(void** handle);

// Removes a file (or an empty folder); true on success.
bool sysDeleteFile(const CQelString& path);
// Renames (and moves within one file system); true on success.
bool sysRenameFile(const CQelString& from, const CQelString& to);
// True on success.
bool sysSetCurrentDirectory(const CQelString& folder);
// The working folder; empty when it cannot be read.
CQelString sysGetCurrentDirectory();

// --- user and program folders (no trailing separator)

// Folder identifiers of the original platform that the program asks for.
enum : int { CSIDL_PERSONAL = 5, CSIDL_APPDATA = 26, CSIDL_LOCAL_APPDATA = 28 };
// CSIDL_APPDATA: the configuration base ($XDG_CONFIG_HOME, default
// ~/.config); CSIDL_PERSONAL and CSIDL_LOCAL_APPDATA: the data base
// ($XDG_DATA_HOME, default ~/.local/share). Other identifiers and a missing
// home give the empty text. Relative XDG values are ignored, as the XDG rules
// demand.
CQelString sysGetSpecialFolder(int folderId);
CQelString sysGetAppDataFolder();
CQelString sysGetDocumentsFolder();
// The XDG base folders by name.
CQelString sysGetConfigHome();
CQelString sysGetDataHome();
// The game's own folders of the user: the configuration folder
// <configuration base>/orbendal and the user-data folder <data base>/orbendal
// (CSIDL_APPDATA and CSIDL_PERSONAL above). A folder whose base is unknown is
// empty, never "/orbendal". The game's start-up and the uninstaller both
// take their folders from here.
struct SysGameFolders {
    CQelString configBase; // sysGetSpecialFolder(CSIDL_APPDATA)
    CQelString dataBase;   // sysGetSpecialFolder(CSIDL_PERSONAL)
    CQelString config;     // configBase + "/orbendal"
    CQelString data;       // dataBase + "/orbendal"
};
SysGameFolders sysGetGameFolders();
// The folders of one game (sub path, e.g. "ombry/") in the user's folders:
// configPath = <configuration base>/orbendal/<sub>config/, userDataPath =
// <data base>/orbendal/<sub>, and its "maps", "saves" and "screenshots"
// (without trailing "/"). A base that is given (not empty) replaces the one
// of sysGetSpecialFolder. A folder whose base is unknown is empty.
struct SysUserFolders {
    SysGameFolders game; // the bases used and their "orbendal" folders
    CQelString configPath;
    CQelString userDataPath;
    CQelString userMapPath;
    CQelString userSavePath;
    CQelString userScreenshotPath;
};
SysUserFolders sysGetUserFolders(const CQelString& subPath, const CQelString& configBase = CQelString(),
                                 const CQelString& dataBase = CQelString());
// The folder of the running executable (from /proc/self/exe); empty on failure.
CQelString sysGetProgramFolder();
void sysGetProgramFolder(CQelString& folder);

// --- narrow texts (UTF-8)

std::string toStdString(const char16_t* text);
std::string toStdString(const CQelString& text);
// UTF-8 to text; invalid bytes become U+FFFD; null or empty gives empty.
CQelString multiByteToString(const char* text);
// UTF-8 sequence by sequence; a byte that does not start a valid sequence is
// taken as the character of the same value. Stops at the first 0.
CQelString localeMultiByteToString(const char* text);
// An owned copy of a zero-terminated text; null gives the empty string.
CQelString stringFromWide(const char16_t* text);
// The decimal text of a number.
std::string intToStdString(int value);
// Skips the characters before the first decimal digit, cuts the last three
// characters of the whole text off in place and returns the number that
// remains from the first digit ("Total: 1234 kB" gives 1234). A text shorter
// than three characters becomes empty and gives 0. Null gives 0.
int parseLeadingNumber(char* text);
