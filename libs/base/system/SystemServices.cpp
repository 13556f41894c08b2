/*
 * Thin wrappers over POSIX, procfs and the dynamic linker give the program its clock, memory
 * figures, libraries, file access, user folders and text conversion. Paths arrive as CQelString
 * and are turned into UTF-8 before a system call sees them; the file functions share diskPath for
 * this, which rejects texts that cannot name a file. Failures come back as false, null, -1, zero
 * or an empty string rather than as exceptions of their own. Almost no state is kept between
 * calls: a folder listing lives in the caller's SysFindData from sysFindFirst until sysFindClose.
 * The folder functions build on each other, from environment variable to base folder to game
 * folder to user paths, and an empty base stays empty all the way through.
 */
#include "system/SystemServices.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime (sanitizer/allocator_interface.h, which
// the compiler's own headers do not carry here).
extern "C" void __sanitizer_purge_allocator(void);
#endif
#endif
#include <pwd.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/Log.h"
#include "text/TextConvert.h"

// Handed to posix_spawnp so that the started program inherits this process's environment.
extern char** environ;

// ---------------------------------------------------------------------------
// Clock, sleep, process

double sysGetTime()
{
    timespec ts{};
    // The monotonic clock does not jump when the wall clock is set, so differences between two
    // readings are usable as durations; a single reading is no date. 12 s and 500000000 ns give
    // 12.5.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void sysSleep(int milliseconds)
{
    // Zero and negative times give up the processor once instead of sleeping.
    if (milliseconds <= 0) {
        sched_yield();
        return;
    }
    // tv_nsec has to stay below one second, hence the split: 2500 ms becomes 2 s and 500000000 ns.
    timespec wanted{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    timespec left{};
    // A signal handler can end the sleep early; nanosleep then stores the remaining time, and the
    // loop sleeps just that rest.
    while (nanosleep(&wanted, &left) != 0 && errno == EINTR)
        wanted = left;
}

namespace {

void logLoadingError(int code)
{
    qelLogLine(std::string("Loading Error: ") + std::to_string(code));
}

// stat follows symbolic links, so a link to a program counts as the program. A text that names no
// existing file, such as a web address, fails stat and is treated as not executable. One execute
// bit of owner, group or others is enough.
bool isExecutableFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

} // namespace

bool sysShellOpen(const CQelString& document)
{
    std::string text = toUtf8(document);
    // The text reaches xdg-open as its only argument, never through a shell.
    // An option-like text would be taken as an option, and opening an
    // executable file would run it.
    if (text.empty() || text[0] == '-' || text.find('\0') != std::string::npos) {
        logLoadingError(EINVAL);
        return false;
    }
    if (isExecutableFile(text)) {
        logLoadingError(EACCES);
        return false;
    }
    std::string program = "xdg-open";
    // The argument list needs writable strings and a closing null pointer. It points into program
    // and text, which therefore have to live until the spawn call returns.
    std::vector<char*> argv{program.data(), text.data(), nullptr};
    pid_t pid = -1;
    // posix_spawnp returns the error number itself instead of setting errno, so rc is what gets
    // logged. A zero only says that the handler was started, not that it could open the document.
    int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        logLoadingError(rc);
        return false;
    }
    // Reap the handler when it ends, so it leaves no zombie behind.
    try {
        // The pid is captured by value because the detached thread outlives this call. Waiting for
        // that one pid leaves the exit status of other children to whoever started them.
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // Without a thread the child is reaped by nobody; it still ran.
    }
    return true;
}

void sysSetProcessDPIAware() {}

// ---------------------------------------------------------------------------
// Memory figures

namespace {

// The value of a "Key:   123 kB" line of a procfs file, in bytes; false when
// the key is missing.
bool readProcKb(const char* file, const char* key, uint64_t& bytes)
{
    // The e flag closes the file on exec, so a program spawned meanwhile does not inherit it.
    std::FILE* f = std::fopen(file, "re");
    if (!f)
        return false;
    char line[256];
    size_t keyLength = std::strlen(key);
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
        // The colon check stops a key from matching a longer name that begins with it: Swap does
        // not match SwapTotal.
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            unsigned long long kb = 0;
            if (std::sscanf(line + keyLength + 1, "%llu", &kb) == 1) {
                // 16384 kB becomes 16777216 bytes. On failure bytes is left untouched, so callers
                // set their default beforehand.
                bytes = static_cast<uint64_t>(kb) * 1024u;
                found = true;
            }
            break;
        }
    }
    std::fclose(f);
    return found;
}

} // namespace

// The total less the reserve, held between 1200 and 1300 MiB: a total of 1024 MiB gives 1200, 1950
// gives 1250 and 4096 gives 1300. An unknown total of 0 gives 1200.
uint64_t sysMemoryBudget(uint64_t physicalTotal)
{
    constexpr int64_t kReserve = 734003200;   // 700 MiB
    constexpr int64_t kLow = 1258291200;      // 1200 MiB
    constexpr int64_t kHigh = 1363148800;     // 1300 MiB
    int64_t total = physicalTotal > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(physicalTotal);
    // Signed on purpose: a total below the reserve goes negative and is raised to kLow, where an
    // unsigned difference would wrap to a huge value and end at kHigh.
    int64_t budget = total - kReserve;
    if (budget > kHigh)
        budget = kHigh;
    if (budget < kLow)
        budget = kLow;
    return static_cast<uint64_t>(budget);
}

uint64_t sysProcessResidentBytes()
{
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128];
    // One byte is held back for the terminator that sscanf needs, since read adds none.
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    text[n] = '\0';
    unsigned long long size = 0, resident = 0;
    // The second field of statm is the resident size in pages: 1200 pages of 4096 bytes are
    // 4915200 bytes.
    if (std::sscanf(text, "%llu %llu", &size, &resident) != 2)
        return 0;
    const long page = ::sysconf(_SC_PAGESIZE);
    return static_cast<uint64_t>(resident) * static_cast<uint64_t>(page > 0 ? page : 4096);
}

void sysReleaseFreeHeapPages(uint64_t keepTop)
{
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's allocator serves every block: its quarantine
    // of freed blocks is emptied and its free pages go back.
    (void)keepTop;
    __sanitizer_purge_allocator();
#elif defined(__GLIBC__)
    // Returns free heap memory to the system while leaving about keepTop bytes of slack at the top
    // of the heap, which spares later allocations from growing it again.
    malloc_trim(static_cast<size_t>(keepTop));
#else
    (void)keepTop;
#endif
}

void sysGetProcessMemoryParts(SysProcessMemoryParts& parts)
{
    // Reset first, because readProcKb does not write its target when a key is missing; such a part
    // keeps its default.
    parts = SysProcessMemoryParts();
    readProcKb("/proc/self/status", "RssAnon", parts.residentAnonymous);
    readProcKb("/proc/self/status", "RssFile", parts.residentFiles);
    readProcKb("/proc/self/status", "RssShmem", parts.residentShared);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    // Large blocks that malloc maps directly are counted in hblkhd and not in uordblks, so both
    // are needed for the bytes in use.
    parts.heapInUse = uint64_t(info.uordblks) + uint64_t(info.hblkhd);
    parts.heapFree = uint64_t(info.fordblks);
#endif
}

void sysGetMemoryStatus(SysMemoryStatus& status)
{
    status = SysMemoryStatus();
    uint64_t memTotal = 0, memAvailable = 0, swapTotal = 0, swapFree = 0;
    readProcKb("/proc/meminfo", "MemTotal", memTotal);
    // Kernels without MemAvailable fall back to MemFree, which leaves out reclaimable caches and
    // so makes the used figure larger.
    if (!readProcKb("/proc/meminfo", "MemAvailable", memAvailable))
        readProcKb("/proc/meminfo", "MemFree", memAvailable);
    readProcKb("/proc/meminfo", "SwapTotal", swapTotal);
    readProcKb("/proc/meminfo", "SwapFree", swapFree);
    status.physicalTotal = memTotal;
    // The figures are unsigned, so the comparison avoids a wrap when the free part exceeds the
    // total. With 16 GiB of memory, 10 available, and 4 GiB of swap, 3 free, physicalUsed is 6,
    // commitTotal 20 and commitUsed 7.
    status.physicalUsed = memTotal > memAvailable ? memTotal - memAvailable : 0;
    status.commitTotal = memTotal + swapTotal;
    uint64_t commitFree = memAvailable + swapFree;
    status.commitUsed = status.commitTotal > commitFree ? status.commitTotal - commitFree : 0;
    status.commitUsedAgain = status.commitUsed;

    uint64_t rss = 0, anon = 0, swapped = 0;
    readProcKb("/proc/self/status", "VmRSS", rss);
    readProcKb("/proc/self/status", "RssAnon", anon);
    readProcKb("/proc/self/status", "VmSwap", swapped);
    status.processWorkingSet = rss;
    status.processResident = rss;
    // Anonymous pages that were swapped out still belong to the process, so they are added to the
    // resident ones.
    status.processPrivate = anon + swapped;
    status.memoryBudget = sysMemoryBudget(memTotal);
}

// ---------------------------------------------------------------------------
// Dynamic libraries

void* sysLoadLibrary(const CQelString& name)
{
    std::string path = toUtf8(name);
    if (path.empty() || path.find('\0') != std::string::npos)
        return nullptr;
    // Two forms are accepted: an absolute path, or a bare file name that the dynamic linker looks
    // up in its search path.
    bool absolute = path[0] == '/';
    bool plain = path.find('/') == std::string::npos;
    if (!absolute && !plain)
        return nullptr; // a relative path would depend on the working folder
    if (plain && (path == "." || path == ".."))
        return nullptr;
    if (absolute) {
        // No ".." components: the path names what it says.
        size_t start = 0;
        while (start <= path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string::npos)
                end = path.size();
            // Whole components are compared: /opt/../x.so is refused, /opt/..a/x.so passes. The
            // loop's <= also lets it look at the empty piece after a trailing slash.
            if (path.compare(start, end - start, "..") == 0 && end - start == 2)
                return nullptr;
            start = end + 1;
        }
    }
    // RTLD_NOW resolves undefined functions at once, so a library with a missing one fails here
    // and not at its first call; RTLD_LOCAL keeps its symbols from serving libraries loaded later.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* sysGetProcAddress(void* library, const char* symbol)
{
    if (!library || !symbol)
        return nullptr;
    return dlsym(library, symbol);
}

// dlclose drops one reference, so a library opened twice stays loaded until the second call.
// Pointers from sysGetProcAddress must not be used after it is unloaded.
bool sysFreeLibrary(void* library) { return library && dlclose(library) == 0; }

// ---------------------------------------------------------------------------
// Files and folders

namespace {

// The path as UTF-8; false when it cannot name a file (empty or holding a 0).
bool diskPath(const CQelString& path, std::string& out)
{
    out = toUtf8(path);
    return !out.empty() && out.find('\0') == std::string::npos;
}

} // namespace

bool sysFileExists(const CQelString& path)
{
    std::string p;
    struct stat st {};
    // Folders count as existing too; a symbolic link whose target is gone does not.
    return diskPath(path, p) && ::stat(p.c_str(), &st) == 0;
}

bool sysCanWriteFolder(const CQelString& path)
{
    std::string p;
    struct stat st {};
    // Creating an entry in a folder takes search permission as well as write permission, hence
    // both flags.
    return diskPath(path, p) && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(p.c_str(), W_OK | X_OK) == 0;
}

int64_t sysGetFileSize(const CQelString& path)
{
    std::string p;
    struct stat st {};
    if (!diskPath(path, p) || ::stat(p.c_str(), &st) != 0)
        return -1;
    // A folder yields 0 like an empty file, while -1 is kept for a path that cannot be examined.
    if (S_ISDIR(st.st_mode))
        return 0;
    return static_cast<int64_t>(st.st_size);
}

int64_t sysGetFileSize64(const CQelString& path) { return sysGetFileSize(path); }

namespace {

// Reads the next entry of the listing into data; false at the end.
bool readEntry(SysFindData& data)
{
    DIR* dir = static_cast<DIR*>(data.handle);
    errno = 0;
    dirent* entry = readdir(dir);
    if (!entry)
        return false;
    data.name = fromUtf8(entry->d_name);
    data.size = 0;
    data.isFolder = false;
    struct stat st {};
    int fd = dirfd(dir);
    // The first call follows a symbolic link and describes its target; for a dangling link the
    // second describes the link itself. If both fail, the entry is still listed, with size 0 and
    // not as a folder.
    if (fstatat(fd, entry->d_name, &st, 0) == 0 || fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        data.isFolder = S_ISDIR(st.st_mode);
        data.size = data.isFolder ? 0 : static_cast<uint64_t>(st.st_size);
    }
    return true;
}

} // namespace

// On success data holds the first entry and an open handle that the caller must close with
// sysFindClose; on failure the handle is null. The entries . and .. are not filtered out.
bool sysFindFirst(CQelString folder, SysFindData& data)
{
    data.handle = nullptr;
    data.reserved = 0;
    std::string p;
    if (!diskPath(folder, p))
        return false;
    DIR* dir = opendir(p.c_str());
    if (!dir)
        return false;
    data.handle = dir;
    data.folder = p;
    if (!readEntry(data)) {
        closedir(dir);
        data.handle = nullptr;
        return false;
    }
    return true;
}

bool sysFindNext(SysFindData& data)
{
    // At the end of the listing the handle stays open and data keeps the last entry, so
    // sysFindClose is still due.
    if (!data.handle)
        return false;
    return readEntry(data);
}

// This form cannot clear the caller's copy of the handle, which must not be closed again; the
// other two overloads null it, so repeating them does nothing.
void sysFindClose(void* handle)
{
    if (handle)
        closedir(static_cast<DIR*>(handle));
}

void sysFindClose(void** handle)
{
    if (handle) {
        sysFindClose(*handle);
        *handle = nullptr;
    }
}

void sysFindClose(SysFindData& data) { sysFindClose(&data.handle); }

bool sysDeleteFile(const CQelString& path)
{
    std::string p;
    // std::remove also deletes an empty folder, not just files.
    return diskPath(path, p) && std::remove(p.c_str()) == 0;
}

bool sysRenameFile(const CQelString& from, const CQelString& to)
{
    std::string a, b;
    // On POSIX an existing target file is replaced, and a move to another file system fails.
    return diskPath(from, a) && diskPath(to, b) && std::rename(a.c_str(), b.c_str()) == 0;
}

bool sysSetCurrentDirectory(const CQelString& folder)
{
    std::string p;
    // The working folder belongs to the whole process, so relative paths in all threads are
    // affected.
    return diskPath(folder, p) && chdir(p.c_str()) == 0;
}

CQelString sysGetCurrentDirectory()
{
    // With a null buffer getcwd allocates the result to fit, which is why it is released with
    // free.
    char* cwd = getcwd(nullptr, 0);
    if (!cwd)
        return CQelString();
    CQelString result = fromUtf8(cwd);
    std::free(cwd);
    return result;
}

// ---------------------------------------------------------------------------
// User and program folders

namespace {

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    passwd pw{};
    passwd* found = nullptr;
    // getpwuid_r stores the strings in this buffer, and pw_dir points into it, so the path is
    // copied into the result before the buffer goes.
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return std::string();
}

std::string withoutTrailingSlash(std::string path)
{
    // The size check keeps the root: /home/u// becomes /home/u, but / stays /.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The XDG rule: an absolute value of the variable, else home + fallback.
CQelString xdgFolder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return fromUtf8(withoutTrailingSlash(value));
    std::string home = homeFolder();
    if (home.empty())
        return CQelString();
    return fromUtf8(withoutTrailingSlash(home) + fallback);
}

} // namespace

CQelString sysGetConfigHome() { return xdgFolder("XDG_CONFIG_HOME", "/.config"); }
CQelString sysGetDataHome() { return xdgFolder("XDG_DATA_HOME", "/.local/share"); }

// Both the documents id and the local data id lead to the data home; an id not listed here gives
// an empty string.
CQelString sysGetSpecialFolder(int folderId)
{
    switch (folderId) {
    case CSIDL_APPDATA: return sysGetConfigHome();
    case CSIDL_PERSONAL:
    case CSIDL_LOCAL_APPDATA: return sysGetDataHome();
    default: return CQelString();
    }
}

CQelString sysGetAppDataFolder() { return sysGetSpecialFolder(CSIDL_APPDATA); }
CQelString sysGetDocumentsFolder() { return sysGetSpecialFolder(CSIDL_PERSONAL); }

namespace {

CQelString gameFolderIn(const CQelString& base)
{
    // Without this check an unknown base would turn into /orbendal at the root, and back() on an
    // empty string is undefined.
    if (base.isEmpty())
        return CQelString();
    std::string folder = toUtf8(base);
    if (folder.back() != '/')
        folder += '/';
    return fromUtf8(folder + "orbendal");
}

} // namespace

SysGameFolders sysGetGameFolders()
{
    SysGameFolders folders;
    folders.configBase = sysGetSpecialFolder(CSIDL_APPDATA);
    folders.dataBase = sysGetSpecialFolder(CSIDL_PERSONAL);
    folders.config = gameFolderIn(folders.configBase);
    folders.data = gameFolderIn(folders.dataBase);
    return folders;
}

// A base that is given wins over the system's. subPath is joined as it is, so it must be empty or
// end with a slash: base /d and p1/ give /d/orbendal/p1/maps. configPath ends with a slash, while
// the map, save and screenshot paths do not. Nothing is created on disk.
SysUserFolders sysGetUserFolders(const CQelString& subPath, const CQelString& configBase,
                                 const CQelString& dataBase)
{
    SysUserFolders user;
    SysGameFolders& game = user.game;
    game.configBase = configBase.isEmpty() ? sysGetSpecialFolder(CSIDL_APPDATA) : configBase;
    game.dataBase = dataBase.isEmpty() ? sysGetSpecialFolder(CSIDL_PERSONAL) : dataBase;
    game.config = gameFolderIn(game.configBase);
    game.data = gameFolderIn(game.dataBase);
    if (!game.config.isEmpty())
        user.configPath = game.config + u"/" + subPath + u"config/";
    if (!game.data.isEmpty()) {
        user.userDataPath = game.data + u"/" + subPath;
        user.userMapPath = user.userDataPath + u"maps";
        user.userSavePath = user.userDataPath + u"saves";
        user.userScreenshotPath = user.userDataPath + u"screenshots";
    }
    return user;
}

CQelString sysGetProgramFolder()
{
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return CQelString();
        // readlink adds no terminator and cuts silently, so a completely filled buffer may hold a
        // truncated path; it is doubled and read again, up to 1 MiB.
        if (static_cast<size_t>(n) < buffer.size()) {
            std::string path(buffer.data(), static_cast<size_t>(n));
            size_t slash = path.find_last_of('/');
            if (slash == std::string::npos)
                return CQelString();
            // /app/bin/game gives /app/bin, and /game gives / instead of an empty text.
            return fromUtf8(path.substr(0, slash == 0 ? 1 : slash));
        }
        if (buffer.size() >= (1u << 20))
            return CQelString();
        buffer.resize(buffer.size() * 2);
    }
}

void sysGetProgramFolder(CQelString& folder) { folder = sysGetProgramFolder(); }

// ---------------------------------------------------------------------------
// Narrow texts

std::string toStdString(const char16_t* text)
{
    if (!text)
        return std::string();
    return utf16ToUtf8(std::u16string_view(text));
}

std::string toStdString(const CQelString& text) { return toUtf8(text); }

CQelString multiByteToString(const char* text)
{
    if (!text || !*text)
        return CQelString();
    return fromUtf8(text);
}

CQelString localeMultiByteToString(const char* text)
{
    CQelString result;
    if (!text)
        return result;
    std::string_view rest(text);
    std::u16string units;
    size_t i = 0;
    while (i < rest.size()) {
        unsigned char lead = static_cast<unsigned char>(rest[i]);
        // The lead byte tells the sequence length; 0 marks a byte that cannot start one, such as a
        // stray continuation byte.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // Valid sequences are decoded as UTF-8, and other bytes are taken one by one as the code
        // unit of equal value. After caf, the bytes C3 A9 decode to é; a lone E9 announces three
        // bytes, finds too few and becomes U+00E9, é as well.
        if (length > 1 && i + length <= rest.size() && isValidUtf8(rest.substr(i, length))) {
            units += utf8ToUtf16(rest.substr(i, length));
            i += length;
        } else {
            units += static_cast<char16_t>(lead);
            ++i;
        }
    }
    result.assign(units.data(), static_cast<int>(units.size()));
    return result;
}

CQelString stringFromWide(const char16_t* text)
{
    CQelString result;
    if (text)
        result.assign(text);
    return result;
}

std::string intToStdString(int value) { return std::to_string(value); }

// Changes the caller's text by cutting its last three characters. Size: 1234 kB has 13 characters,
// is cut at 10 and gives 1234; a plain 12345 is cut to 12.
int parseLeadingNumber(char* text)
{
    if (!text)
        return 0;
    size_t length = std::strlen(text);
    size_t first = 0;
    while (first < length && !(text[first] >= '0' && text[first] <= '9'))
        ++first;
    // The unit after the number ("kB") goes; a text too short for it becomes
    // empty instead of being cut before its start.
    size_t cut = length >= 3 ? length - 3 : 0;
    text[cut] = 0;
    int64_t value = 0;
    for (size_t i = first; i < cut && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The clamp keeps value at INT32_MAX or less after each digit, so the next multiplication
        // by ten fits easily in 64 bits.
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX)
            value = INT32_MAX; // clamp instead of overflowing
    }
    return static_cast<int>(value);
}
