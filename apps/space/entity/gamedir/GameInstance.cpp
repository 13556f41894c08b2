/*
 * Builds a tree of file objects from the folders of a mounted file system, loads and saves it
 * together with the game's own ID and Name, and answers look-ups in it. The calls build on each
 * other: scan only creates the tree from names, load fills its files, and registering entity
 * classes or finding trigger classes works on what was loaded. Reading goes through getFileSystem,
 * while saving writes straight to disk below getSaveFolder. Without a root directory the tree part
 * of each operation does nothing and counts as success or as not found.
 */
#include "gamedir/GameInstance.h"

#include <filesystem>
#include <system_error>

#include "core/Log.h"
#include "entity/EntityClass.h"
#include "gamedir/GameFile.h"
#include "gamedir/TriggerClassFile.h"
#include "io/ClassRegistry.h"
#include "io/ObjectFile.h"
#include "io/TypedArchive.h"
#include "io/ValueText.h"
#include "io/XNode.h"
#include "sense/TriggerClass.h"
#include "server/ServerCore.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"

namespace QelGame {

QEL_REGISTER_CLASS(GameInstance, GameInstance::typeCode());

namespace {

// folder "/" name, or just name at the top.
CQelString joinContentName(const CQelString& folder, const CQelString& name)
{
    // At the top the bare name is kept, since adding the separator would turn "a.xml" into
    // "/a.xml".
    return folder.isEmpty() ? name : folder + u"/" + name;
}

// Whether a content name is made of plain names only (after the file
// system's own normalisation); the normalised name in normal.
bool isPlainContentName(const CQelString& name, CQelString& normal)
{
    // The parts tested below are those of the normalised name, so a caller has to build its path
    // from normal and not from name.
    if (!normaliseContentName(name, normal))
        return false;
    for (const CQelString& part : splitContentName(normal))
        if (!isPlainGameFileName(part))
            return false;
    return true;
}

void logSaveFailure(const CQelString& name, const char16_t* why)
{
    qelLogLine(u"Game file '" + name + u"' not saved: " + CQelString(why, false));
}

} // namespace

// A new game has a fresh ID until setID, xread or load replaces it.
GameInstance::GameInstance() : m_id(createCode()) {}

GameInstance::~GameInstance() = default;

void GameInstance::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xread(node, info);
    // The current ID is its own default, so a node without the key leaves it as it is; a missing
    // Name becomes empty.
    xreadCode(m_id, node, info, CQelString(u"ID"), m_id);
    xreadString(m_name, node, info, CQelString(u"Name"), CQelString());
}

void GameInstance::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xwrite(node, info);
    xwriteCode(m_id, node, info, CQelString(u"ID"));
    xwriteString(m_name, node, info, CQelString(u"Name"));
}

GameDirectory* GameInstance::getRootDirectory() const
{
    return m_root.get();
}

void GameInstance::setRootDirectory(GameDirectory* root)
{
    // The counted pointer lets go of the former tree here, so plain pointers got from findFile
    // should not be kept across a scan.
    m_root = root;
}

CQelString GameInstance::getSaveFolder() const
{
    return m_saveFolder.isEmpty() ? sysGetGameFolders().data : m_saveFolder;
}

CFileSystem* GameInstance::getFileSystem() const
{
    // The file system is held by a plain pointer: whoever sets one keeps it alive as long as this
    // object may use it.
    return m_files ? m_files : CFileSystem::getInstance();
}

CQelString GameInstance::getDescriptionFileName() const
{
    // No separator is put in: the empty path gives "gamedesc.xml" and "a/" gives "a/gamedesc.xml".
    return m_path + u"gamedesc.xml";
}

// ---------------------------------------------------------------- scanning

void GameInstance::scan()
{
    qel_refptr<GameDirectory> root(new GameDirectory());
    root->setGameInstance(this);
    // The new root is in place before it is filled, and the local reference holds it throughout
    // the scan.
    setRootDirectory(root.get());
    scanFolder(m_path, root.get());
}

void GameInstance::scanFolder(const CQelString& folder, GameDirectory* directory)
{
    std::set<SFolderIdentity> visited;
    // The starting folder counts as visited too, otherwise a link further down that leads back to
    // it would be scanned once more.
    for (const SFolderIdentity& identity : getFileSystem()->getFolderIdentities(folder))
        visited.insert(identity);
    scanFolderAt(folder, directory, 0, visited);
}

void GameInstance::scanFolderAt(const CQelString& folder, GameDirectory* directory, int depth,
                                std::set<SFolderIdentity>& visited)
{
    CFileSystem* files = getFileSystem();
    CFileInfoMap folders;
    CFileInfoMap names;
    // Two listings are taken, the last argument choosing folders or files, so that all files of a
    // folder enter the directory before its first sub-folder.
    files->findFiles(folder, CQelString(), folders, true, true);
    files->findFiles(folder, CQelString(), names, true, false);

    for (const auto& entry : names) {
        // The name alone decides which kind of file object is made; the content is not opened
        // here.
        qel_refptr<GameFile> file(createGameFile(gameFileKindOf(entry.first)));
        file->setDirectory(directory);
        file->setGameInstance(this);
        file->setName(entry.first);
        directory->addFile(file.get());
    }

    for (const auto& entry : folders) {
        const CQelString& name = entry.first;
        // The text is looked for anywhere in the name, so "old_ozemap_ozeterrain_2" is left out as
        // well. Such folders get no entry in the tree and no log line.
        if (name == CQelString(u".") || name == CQelString(u"..") || name.indexOf(CQelString(u"ozemap_ozeterrain")) >= 0)
            continue;
        const CQelString path = joinContentName(folder, name);
        // The starting folder has depth 0. With the limit at 32, a folder at depth 32 is still
        // entered, and its sub-folders, which would be at depth 33, are logged and skipped.
        if (depth + 1 > maxScanDepth) {
            qelLogLine(u"Game folder '" + path + u"' not scanned: nested too deeply");
            continue;
        }
        // A folder that any mount reached before (through a link) is not
        // entered again, so the scan ends on any tree.
        const std::vector<SFolderIdentity> identities = files->getFolderIdentities(path);
        bool seen = false;
        // One shared identity is enough to skip the folder. A folder without any identity is not
        // recognised as visited, and there the depth limit ends the recursion.
        for (const SFolderIdentity& identity : identities)
            seen = seen || visited.count(identity) != 0;
        if (seen) {
            qelLogLine(u"Game folder '" + path + u"' not scanned: the folder was scanned before");
            continue;
        }
        // Identities stay in the set after the recursion returns, so of two sibling links to one
        // folder only the first in name order is scanned.
        visited.insert(identities.begin(), identities.end());

        qel_refptr<GameDirectory> sub(new GameDirectory());
        sub->setDirectory(directory);
        sub->setGameInstance(this);
        sub->setName(name);
        directory->addFile(sub.get());
        scanFolderAt(path, sub.get(), depth + 1, visited);
    }
}

// ------------------------------------------------------------ loading, saving

int GameInstance::saveObjectFile(const CQelString& name, CQelOB* object)
{
    if (!object) {
        logSaveFailure(name, u"there is no object to write");
        return XDOC_CANNOT_WRITE;
    }
    CQelString normal;
    if (!isPlainContentName(name, normal)) {
        logSaveFailure(name, u"not a plain name inside the game folder");
        return XDOC_CANNOT_WRITE;
    }
    const CQelString folder = getSaveFolder();
    if (folder.isEmpty()) {
        logSaveFailure(name, u"there is no user data folder");
        return XDOC_CANNOT_WRITE;
    }
    // Joining paths drops the left side when the right one is absolute, so the name check has to
    // come before this line. The normalised name is used here, the given one only in messages.
    const std::filesystem::path target = std::filesystem::path(toUtf8(folder)) / toUtf8(normal);
    std::error_code error;
    // With the error_code form a failure is reported rather than thrown, and folders that already
    // exist are no error.
    std::filesystem::create_directories(target.parent_path(), error);
    if (error) {
        logSaveFailure(name, u"its folder cannot be made");
        return XDOC_CANNOT_WRITE;
    }
    const int code = saveObjectToXMLFile(fromUtf8(target.string()), object);
    if (code != 0)
        qelLogLine(u"Game file '" + name + u"' could not be saved (error " + intToString(code) + u")");
    return code;
}

int GameInstance::save()
{
    const int files = m_root ? m_root->save() : 0;
    // The description is written even when a file of the tree failed; the file's error code then
    // takes precedence in the result.
    const int description = saveObjectFile(getDescriptionFileName(), this);
    return files != 0 ? files : description;
}

int GameInstance::load()
{
    // Read into a separate object first: a file that fails half-way changes
    // neither ID nor Name.
    qel_refptr<GameInstance> read(new GameInstance());
    // xread falls back to the ID the object already has, so the current one is handed over first
    // and survives a description without that key.
    read->setID(m_id);
    read->setName(m_name);
    const CQelString name = getDescriptionFileName();
    const int code = loadContentFileIntoObject(name, read.get(), getFileSystem());
    if (code == 0) {
        m_id = read->getID();
        m_name = read->getName();
    } else if (getFileSystem()->fileExists(name)) {
        // Only a description that exists and still fails is logged; a missing one shows in the
        // returned code alone.
        qelLogLine(u"Game description '" + name + u"' could not be loaded (error " + intToString(code) + u")" +
                   contentFailureReason(name, getFileSystem()));
    }
    // The tree is loaded whatever became of the description. With a missing description and sound
    // files the result is 1001, yet the files are loaded.
    const int files = m_root ? m_root->load() : 0;
    return code != 0 ? code : files;
}

// ------------------------------------------------------------ entity classes

int GameInstance::registerEntityClasses(ServerCore* server)
{
    return server && m_root ? registerClassesIn(server, m_root.get()) : 0;
}

int GameInstance::registerClassesIn(ServerCore* server, GameDirectory* directory)
{
    int count = 0;
    for (int i = 0; i < directory->getFileCount(); ++i) {
        GameFile* file = directory->getFile(i);
        // A directory is itself a GameFile, so it is sorted out first and handled by recursion.
        if (auto* sub = dynamic_cast<GameDirectory*>(file)) {
            count += registerClassesIn(server, sub);
            continue;
        }
        auto* classFile = dynamic_cast<GameEntityFile*>(file);
        GameEntityInstance* stored = classFile ? classFile->getObject() : nullptr;
        // Other kinds of file and entity files without a loaded object end here, which is why load
        // has to run before registration.
        if (!stored)
            continue;
        // A built-in class (or an earlier file) keeps its name.
        if (server->getEntityClassByName(stored->getName())) {
            qelLogLine(u"Entity class '" + stored->getName() +
                       u"' of the game description is not built: the name is taken");
            continue;
        }
        qel_refptr<EntityClass> entityClass =
            EntityGeneralStore::getInstance()->createEntityClass(server, stored, stored->getName());
        if (!entityClass)
            continue;
        // The server is given the class only after it is compiled and precached. From then on a
        // later file with the same name is turned away by the check above.
        entityClass->compile();
        entityClass->precache();
        server->addEntityClass(entityClass.get(), CQelString());
        ++count;
    }
    return count;
}

// ------------------------------------------------------------------ look-ups

GameFile* GameInstance::findFile(const CQelString& name)
{
    return m_root ? m_root->findFile(name) : nullptr;
}

TriggerClassFile* GameInstance::findTriggerClass(const CQelString& name)
{
    CQelString fileName;
    // A name such as "noise" becomes "noise.xmltriggerclass"; a name that is not plain fails
    // before the tree is searched.
    if (!makeGameFileName(name, GameTriggerClassFile::getExtension(), fileName))
        return nullptr;
    // The cast gives null both when no file was found and when the file is of another kind.
    auto* file = dynamic_cast<GameTriggerClassFile*>(findFile(fileName));
    return file ? file->getObject() : nullptr;
}

bool GameInstance::findTriggerClassValues(const CQelString& name, CQelString* parent,
                                          QelGraph::TriggerClassValues* values)
{
    TriggerClassFile* file = findTriggerClass(name);
    if (!file)
        return false;
    // Either target may be null, so a caller can ask for one part or just whether the class
    // exists.
    if (parent)
        *parent = file->getParent();
    if (values)
        *values = file->getValues();
    return true;
}

} // namespace QelGame
