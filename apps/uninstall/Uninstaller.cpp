/*
 * Works out the game's folders, checks that the data and configuration folders may go, asks the
 * caller's confirmation twice and deletes them. runUninstall drives it: uninstallRefusal must
 * accept both folders before the first question, distinctUninstallFolders reduces them to the list
 * that is shown, and RemDirRF deletes that same list. The deletion works on open folder
 * descriptors with names relative to them, so a path is not looked up again on the way down.
 * Checks compare canonical paths, so links and ".." do not disguise a folder.
 */
#include "Uninstaller.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/MessageBox.h"
#include "core/Report.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"

namespace {

// Title of both questions and of the closing box. The end-to-end test finds the boxes by this
// exact text, so the two must change together.
const char16_t* const kCaption = u"Orbendal: Delete User Game Data";
const char* const kGameId = "ombry";

void logError(const std::string& text) { qelLogLine(text); }

// HOME counts only when it is an absolute path; unset, empty or relative, it gives way to the
// user's entry in the password database. An empty result means that neither source gave a folder.
std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    passwd pw{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // A return of 0 with found still null means that the user has no entry, so both are tested.
    // The strings of pw lie in buffer; the returned std::string copies the folder before buffer
    // goes away.
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return std::string();
}

// The path with every link and "." or ".." resolved; empty when it does not
// exist.
std::string canonical(const std::string& path)
{
    if (path.empty())
        return std::string();
    // With a null second argument realpath allocates the result itself, hence the free below.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// True when inner is outer or lies inside it (both canonical).
bool isWithin(const std::string& inner, const std::string& outer)
{
    // The root needs its own case: the test below looks for a '/' just after outer, and for "/"
    // that place already holds the first letter of a name.
    if (outer == "/")
        return true;
    // The '/' after the common part keeps siblings apart: "/a/data2" starts with "/a/data" but has
    // '2' at that place, so it is not within; "/a/data/x" is.
    return inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                              inner[outer.size()] == '/');
}

// Removes what the open folder holds; path is its name with a closing "/",
// device the file system the walk stays on. Links and other non-folders are
// unlinked; folders are entered only without following a link.
void removeEntries(int folderFd, const std::string& path, dev_t device)
{
    // fdopendir takes over the descriptor it gets and closedir closes it. The walk lists through a
    // duplicate so that folderFd stays open for the calls relative to it further down.
    int listFd = dup(folderFd);
    DIR* listing = listFd < 0 ? nullptr : fdopendir(listFd);
    if (!listing) {
        if (listFd >= 0)
            close(listFd);
        logError("Could not allocate new memory on the heap!");
        return;
    }
    // Names first, then removal: a folder listing need not survive changes.
    std::vector<std::string> names;
    while (dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    closedir(listing);

    for (const std::string& name : names) {
        const std::string full = path + name;
        struct stat st {};
        if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        if (!S_ISDIR(st.st_mode)) {
            if (unlinkat(folderFd, name.c_str(), 0) != 0)
                logError("Could not remove file \"" + full + "\"");
            continue;
        }
        // A mounted file system shows another device number than the folder the walk began in. Its
        // mount point is left alone, so the folders above it are not empty and their removal fails
        // as well, which is how RemDirRF comes to return false.
        if (st.st_dev != device) {
            logError("Could not remove directory " + full + " (it lies on another file system)");
            continue;
        }
        // If the entry has become a link since fstatat looked at it, O_NOFOLLOW makes the open
        // fail instead of leading the walk out of the tree.
        int childFd = openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (childFd < 0) {
            logError("Could not remove directory " + full + "/");
            continue;
        }
        // Depth first, because a folder can be removed only once it is empty. Each level keeps one
        // descriptor open until its subtree is done. Nothing is returned: whatever could not be
        // removed makes the removal of its parent fail in turn.
        removeEntries(childFd, full + "/", device);
        close(childFd);
        if (unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) != 0)
            logError("Could not remove directory " + full + "/");
    }
}

std::string withoutTrailingSlashes(std::string path)
{
    // A lone "/" is kept, so the root stays recognisable and does not turn into an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

UninstallPaths computeUninstallPaths(const CQelString& workingFolder)
{
    UninstallPaths p;
    const std::string working = toUtf8(workingFolder);
    // An empty working folder is ruled out first, since the test would otherwise look for
    // "/fileaccess.txt" in the root. Both choices end in "/", so sub can be appended directly:
    // "/w" with the file gives the game path "/w/ombry/".
    const std::string base = !working.empty() && sysFileExists(fromUtf8(working + "/fileaccess.txt"))
                                 ? working + "/"
                                 : toUtf8(sysGetProgramFolder()) + "/orbendal/";
    const std::string sub = std::string(kGameId) + "/";
    const SysUserFolders user = sysGetUserFolders(fromUtf8(sub));
    const SysGameFolders& game = user.game;

    p.gamePath = fromUtf8(base + sub);
    p.subPath = fromUtf8(sub);
    p.configPath = user.configPath;
    p.userDataPath = user.userDataPath;
    p.userMapPath = user.userMapPath;
    p.userSavePath = user.userSavePath;
    p.userScreenshotPath = user.userScreenshotPath;
    p.configPathBase = game.config;
    p.userDataPathBase = game.data;
    p.configBase = game.configBase;
    p.dataBase = game.dataBase;
    return p;
}

void logUninstallPaths(const UninstallPaths& p)
{
    const std::pair<const char16_t*, const CQelString*> lines[] = {
        {u"m_gamepath = '", &p.gamePath},
        {u"m_subpath = '", &p.subPath},
        {u"m_configpath = '", &p.configPath},
        {u"m_userdatapath = '", &p.userDataPath},
        {u"m_usermappath = '", &p.userMapPath},
        {u"m_usersavepath = '", &p.userSavePath},
        {u"m_userscreenshotpath = '", &p.userScreenshotPath},
        {u"m_configpathbase = '", &p.configPathBase},
        {u"m_userdatapathbase = '", &p.userDataPathBase},
    };
    for (const auto& [label, value] : lines)
        qelLogLine(CQelString(label) + *value + u"'");
}

// Its own checks hold for every caller, whether or not uninstallRefusal ran before. The result
// hangs on the last rmdir, which succeeds only if the walk left nothing behind.
bool RemDirRF(const CQelString& folder)
{
    std::string path = toUtf8(folder);
    // The length test stops short paths such as "/ab"; the canonical one stops longer spellings of
    // the root, such as "/usr/..".
    if (path.size() <= 3 || path[0] != '/' || canonical(path) == "/") {
        logError("You asked RemDirRF() to delete a possible root directory.This is disabled by default.  If you really "
                 "need to delete \"" +
                 path + "\" please alter the RemDirRF() definition.");
        return false;
    }
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))) {
        logError(path + " does not exist.  Could not remove directory.");
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        logError("Refusing to delete \"" + path + "\": it is a symbolic link.");
        return false;
    }
    // The folder is opened without following a link, so what is walked is
    // the folder that was checked.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // fstat fills st again from the opened folder, so the device handed to the walk belongs to
    // what is really being walked.
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0)
            close(fd);
        logError("Could not remove directory " + path);
        return false;
    }
    if (path.back() != '/')
        path += '/';
    removeEntries(fd, path, st.st_dev);
    close(fd);
    if (rmdir(path.c_str()) != 0) {
        logError("Could not remove directory " + path);
        return false;
    }
    return true;
}

// The checks build on each other: empty texts go first because the next test reads the first
// characters, then the base is judged, then the folder by its text, and last the folder as it is
// on disk. shown is set before any return, so it holds the given text even after a refusal.
CQelString uninstallRefusal(const CQelString& folderText, const CQelString& baseText, CQelString& shown)
{
    const std::string folder = toUtf8(folderText);
    const std::string base = withoutTrailingSlashes(toUtf8(baseText));
    shown = folderText;
    if (base.empty() || folder.empty())
        return u"its base folder is unknown";
    if (base[0] != '/' || folder[0] != '/')
        return u"it is not an absolute path";
    const std::string realBase = canonical(base);
    if (base == "/" || realBase == "/")
        return u"its base folder is the root folder";
    const std::string home = canonical(homeFolder());
    // This must come before the comparison with realBase. A base that does not exist has an empty
    // realBase, which would equal an empty home.
    if (home.empty())
        return u"the home folder is unknown";
    // Compared both resolved and as written, so a base that reaches the home folder through a link
    // is caught too.
    if (realBase == home || base == withoutTrailingSlashes(homeFolder()))
        return u"its base folder is the home folder";
    if (withoutTrailingSlashes(folder) != base + "/orbendal")
        return u"it is not the game's folder in its base folder";

    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0)
        return CQelString(); // nothing there: the walk reports it
    if (S_ISLNK(st.st_mode))
        return u"it is a symbolic link";
    // The same rule as above, now with links resolved: if the base "/d" is a link to "/mnt/d", the
    // folder must resolve to "/mnt/d/orbendal".
    const std::string real = canonical(folder);
    if (real.empty() || realBase.empty() || real != realBase + "/orbendal")
        return u"it is not the game's folder in its base folder";
    if (isWithin(home, real))
        return u"the home folder lies inside it";
    shown = fromUtf8(real);
    return CQelString();
}

UninstallResult runUninstall(const UninstallPaths& p, const UninstallConfirm& confirm)
{
    struct Target {
        const CQelString* folder;
        const CQelString* base;
        CQelString shown;
    };
    // Data before configuration; the boxes list the folders and the loop deletes them in this
    // order.
    Target targets[] = {{&p.userDataPathBase, &p.dataBase, {}}, {&p.configPathBase, &p.configBase, {}}};

    // Every check before the first question: a refused folder stops all.
    for (Target& t : targets) {
        CQelString reason = uninstallRefusal(*t.folder, *t.base, t.shown);
        if (!reason.isEmpty()) {
            logError("Refusing to delete \"" + toUtf8(*t.folder) + "\": " + toUtf8(reason) + ".");
            showErrorBox(CQelString(u"Error deleting files.") + *t.folder + u"\n\nNot deleted: " + reason + u".");
            return UninstallResult::failed;
        }
    }

    // A folder named twice (both bases the same) is deleted once, and a
    // folder inside another one goes with it.
    const std::vector<CQelString> folders = distinctUninstallFolders({targets[0].shown, targets[1].shown});
    CQelString listed;
    for (const CQelString& folder : folders)
        listed = listed.isEmpty() ? folder : listed + u"\n" + folder;
    const CQelString caption(kCaption);
    if (!confirm(caption,
                 CQelString(u"Do you want to delete all user game data (Created Worlds, Settings, Save Games): \n\n") +
                     listed))
        return UninstallResult::declined;
    if (!confirm(caption, CQelString(u"I will now permanently delete the following directory (check it!): \n\n") +
                              listed))
        return UninstallResult::declined;

    // One failure does not stop the loop, so the other folder is still deleted, but the result
    // stays failed. A folder that does not exist passes uninstallRefusal and counts as a failure
    // here, because RemDirRF returns false for it.
    UninstallResult result = UninstallResult::deleted;
    for (const CQelString& folder : folders) {
        if (!RemDirRF(folder)) {
            showErrorBox(CQelString(u"Error deleting files.") + folder);
            result = UninstallResult::failed;
        }
    }
    if (result == UninstallResult::deleted)
        showMessageBox(CQelString(u"The user game data was deleted: \n\n") + listed, caption);
    return result;
}

std::vector<CQelString> distinctUninstallFolders(const std::vector<CQelString>& named)
{
    // Compared as they are on disk; a folder that is not there by its text.
    std::vector<std::pair<std::string, CQelString>> keyed;
    for (const CQelString& folder : named) {
        std::string key = canonical(toUtf8(folder));
        if (key.empty())
            key = withoutTrailingSlashes(toUtf8(folder));
        keyed.emplace_back(key, folder);
    }
    std::vector<CQelString> out;
    for (size_t i = 0; i < keyed.size(); ++i) {
        bool covered = false;
        // Looks at later folders as well as earlier ones, since an outer folder may be named after
        // the one inside it: {"/a/orbendal/x", "/a/orbendal"} gives only "/a/orbendal".
        for (size_t j = 0; j < keyed.size() && !covered; ++j) {
            if (i == j)
                continue;
            // For equal keys only the later one is covered. Without j < i two equal folders would
            // cover each other and both would drop out of the list.
            const bool same = keyed[i].first == keyed[j].first;
            // Inside another one, or the same as an earlier one.
            covered = same ? j < i : isWithin(keyed[i].first, keyed[j].first);
        }
        if (!covered)
            out.push_back(keyed[i].second);
    }
    return out;
}

int uninstallExitStatus(UninstallResult result) { return result == UninstallResult::failed ? 1 : 0; }
