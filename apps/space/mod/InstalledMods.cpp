/*
 * Builds the list of installed mods and starts their code. read() goes over the folders below
 * "mods", has a CModControl read each modinfo.xml, wraps the result in a CJavaRuntimeMod and hands
 * that to the runtime. The runtime is started once, after the whole loop, and only then are faults
 * collected from the code objects. Folders that fail leave a text in the problem list, and
 * findInstalledMod() later looks up the entries by description path.
 */
#include "InstalledMods.h"

#include <filesystem>
#include <system_error>

#include "ModControl.h"
#include "ModRuntime.h"
#include "core/Log.h"
#include "io/FileSystem.h"
#include "text/TextConvert.h"
#include "text/Translation.h"

namespace Orbendal {

namespace {

// The disk folder of a description found by the file system: a path below
// the game folder's own mount ("./") is taken below the game folder as the
// start-up named it, any other made absolute; "/" separators, a closing "/".
CQelString diskFolderOf(const std::string& descriptionPath, const CQelString& gameFolder)
{
    namespace fs = std::filesystem;
    // With the game folder "C:\Game", "./mods/a/modinfo.xml" first becomes "./mods/a", then
    // "C:/Game/mods/a", and is returned as "C:/Game/mods/a/".
    std::string folder = fs::path(descriptionPath).parent_path().string();
    std::string game = toUtf8(gameFolder);
    for (char& c : game)
        if (c == '\\')
            c = '/';
    if (!game.empty() && game.back() != '/')
        game += '/';
    // A "./" path with an empty game folder falls to the next branch and is made absolute from the
    // current directory.
    if (folder.rfind("./", 0) == 0 && !game.empty()) {
        folder = game + folder.substr(2);
    } else if (fs::path(folder).is_relative()) {
        // The error_code form does not throw for a failed lookup; the folder then stays relative.
        std::error_code error;
        const fs::path absolute = fs::absolute(folder, error);
        if (!error)
            folder = absolute.lexically_normal().string();
    }
    // Callers append file names directly to the result, so it must end in "/".
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return fromUtf8(folder);
}

} // namespace

CInstalledMods* CInstalledMods::getInstance()
{
    static CInstalledMods mods;
    return &mods;
}

void CInstalledMods::clear()
{
    m_mods.clear();
    m_problems.clear();
}

void CInstalledMods::problem(const CQelString& text)
{
    // For texts not logged yet; a text that is already in the log goes straight into m_problems.
    qelLogLine(text);
    m_problems.push_back(text);
}

void CInstalledMods::read(CFileSystem* files, CModRuntime* runtime, const CQelString& gameFolder)
{
    // Comes before the null check, so a call without a file system still empties the list.
    clear();
    if (!files)
        return;
    CFileInfoMap folders;
    files->findFiles(CQelString(u"mods"), CQelString(), folders, true, true);
    for (const auto& [folder, info] : folders) {
        // The listing names the folder itself and its parent too.
        if (folder == u"." || folder == u"..")
            continue;
        const CQelString modFolder = u"mods/" + folder;
        const CQelString path = modFolder + u"/modinfo.xml";
        if (!files->fileExists(path)) {
            problem(translated(u"The mod folder '") + modFolder + translated(u"' has no modinfo.xml; it is not loaded."));
            continue;
        }
        qelLogLine(u"Load Mod '" + path + u"'");
        std::string diskPath;
        if (!files->findDiskPath(path, diskPath)) {
            problem(translated(u"The mod '") + modFolder +
                    translated(u"' is not loaded: its folder lies inside a package, and mod code runs only from a "
                               u"folder on disk."));
            continue;
        }
        SInstalledMod mod;
        mod.folder = folder;
        mod.descriptionFile = path;
        mod.diskFolder = diskFolderOf(diskPath, gameFolder);
        mod.control = new CModControl();
        // Reads from the disk folder, not the mounted path, because the description's library
        // paths are checked against the real folder, links included.
        if (mod.control->readDescription(mod.diskFolder + u"modinfo.xml") != MOD_DESCRIPTION_OK) {
            // A description whose file is missing gives no refusal text, so a general reason
            // stands in.
            const CQelString reason = mod.control->getRefusal().length()
                                          ? mod.control->getRefusal()
                                          : translated(u"its modinfo.xml cannot be read");
            problem(translated(u"The mod '") + modFolder + translated(u"' is not loaded: ") + reason + u".");
            continue;
        }
        // The description's reader has logged these already; problem() would log them twice.
        for (const CQelString& warning : mod.control->getWarnings())
            m_problems.push_back(warning);
        mod.name = mod.control->getModName();
        mod.version = mod.control->getModVersion();
        mod.ignore = mod.control->getIgnore();

        qel_refptr<CJavaRuntimeMod> runtimeMod = new CJavaRuntimeMod();
        // diskFolder ends in "/", so "C:/Game/mods/a/" and "lib/a.jar" join without a separator.
        runtimeMod->setJarPath(mod.diskFolder + mod.control->getLibrary());
        for (const CQelString& library : mod.control->getRelativeLibraries())
            if (!library.isEmpty())
                runtimeMod->addLibrary(mod.diskFolder + library);
        runtimeMod->setInitClass(mod.control->getInitClass());
        runtimeMod->setName(mod.name);
        // The description's permissions decide which natives answer the mod.
        runtimeMod->grantPermissionsOf(*mod.control);
        // The link is needed after the start, when the fault is read back through the control.
        mod.control->setRuntimeMod(runtimeMod.get());
        m_mods.push_back(mod);
        // An ignored mod stays listed, but none of its code is loaded.
        if (mod.ignore) {
            qelLogLine(u"Mod '" + mod.name + u"' is ignored: its code is not loaded.");
            continue;
        }
        if (!runtime)
            continue;
        runtime->addMod(runtimeMod.get());
    }
    if (!runtime)
        qelLogLine(std::string_view("Mods are off: this build has no Java runtime."));
    // Started even when no mod was added. On failure the entries go, but m_problems keeps what the
    // loop found.
    if (!runtime || !runtime->start()) {
        if (runtime)
            qelLogLine(std::string_view("The Java runtime did not start; no mod runs."));
        m_mods.clear();
        return;
    }
    // A mod the runtime refused or whose init failed is told on the start
    // screen and runs nowhere; new worlds leave it out.
    for (SInstalledMod& mod : m_mods) {
        CJavaRuntimeMod* code = mod.control->getRuntimeMod();
        // Ignored mods were never handed to the runtime, so they have no start result to look at.
        if (mod.ignore || !code || code->getFault().isEmpty())
            continue;
        mod.fault = code->getFault();
        problem(mod.fault);
    }
}

CModControl* CInstalledMods::find(const CQelString& descriptionPath) const
{
    // Compares with the path as read() built it, such as "mods/a/modinfo.xml"; a disk path finds
    // nothing.
    for (const SInstalledMod& mod : m_mods)
        if (mod.descriptionFile == descriptionPath)
            return mod.control.get();
    return nullptr;
}

CModControl* findInstalledMod(const CQelString& descriptionPath)
{
    return CInstalledMods::getInstance()->find(descriptionPath);
}

} // namespace Orbendal
