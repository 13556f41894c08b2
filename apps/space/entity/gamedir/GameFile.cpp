/*
 * Turns names in a game folder into file objects and moves the root objects of class files between
 * storage and memory. The extension picks the kind, and the kind picks the class that is made.
 * Paths are not stored but built on demand by walking up the directories, so they follow a changed
 * name at once. Loading runs from the typed file object through loadObject to the content route;
 * saving checks the names up to the root and then hands path and object to the game description.
 * Directories pass both calls down to their files.
 */
#include "gamedir/GameFile.h"

#include "core/Log.h"
#include "gamedir/GameInstance.h"
#include "gamedir/TriggerClassFile.h"
#include "io/FileSystem.h"
#include "io/ObjectFile.h"
#include "io/ValueText.h"
#include "io/XmlDocument.h"
#include "io/XNode.h"
#include "store/Instances.h"
#include "text/TextConvert.h"

namespace QelGame {

bool isPlainGameFileName(const CQelString& name)
{
    // A name that normalising would change is refused, not corrected. The loop below is still
    // needed, because a content name may properly hold "/" between its folders while a single file
    // name may not.
    CQelString normal;
    if (!normaliseContentName(name, normal) || normal != name)
        return false;
    for (int i = 0; i < name.length(); ++i) {
        const char16_t c = *name.at(i);
        if (c < 0x20 || c == 0x7f || c == u'/' || c == u'\\' || c == kDiskPathMark)
            return false;
    }
    return true;
}

bool makeGameFileName(const CQelString& name, const CQelString& extension, CQelString& out)
{
    out = CQelString();
    if (!isPlainGameFileName(name))
        return false;
    out = name + u"." + extension;
    return true;
}

GameFileKind gameFileKindOf(const CQelString& fileName)
{
    // For "a.b.ogg" the last dot is at 3 and the extension is "ogg", so the kind is Sound; "a.OGG"
    // and "a." are Plain. Directory is never the answer here: a caller that has a folder must ask
    // createGameFile for that kind itself.
    const int dot = lastIndexOfChar(fileName.c_str(), fileName.length(), u'.');
    if (dot < 0)
        return GameFileKind::Plain;
    const CQelString extension(fileName, dot + 1, -1);
    if (extension == CQelString(u"xmlentity"))
        return GameFileKind::EntityClass;
    if (extension == CQelString(u"xmltriggerclass"))
        return GameFileKind::TriggerClass;
    if (extension == CQelString(u"ogg") || extension == CQelString(u"wav"))
        return GameFileKind::Sound;
    if (extension == CQelString(u"qel3d"))
        return GameFileKind::Model;
    for (const char16_t* image : {u"jpg", u"bmp", u"png", u"gif", u"pcx"})
        if (extension == CQelString(image))
            return GameFileKind::Image;
    return GameFileKind::Plain;
}

GameFile* createGameFile(GameFileKind kind)
{
    switch (kind) {
    case GameFileKind::Directory:
        return new GameDirectory();
    case GameFileKind::EntityClass:
        return new GameEntityFile();
    case GameFileKind::TriggerClass:
        return new GameTriggerClassFile();
    case GameFileKind::Sound:
        return new GameSound();
    case GameFileKind::Model:
        return new GameModel();
    case GameFileKind::Image:
        return new GameImage();
    case GameFileKind::Plain:
        break;
    }
    return new GameFile();
}

// ------------------------------------------------------------------ GameFile

CQelString GameFile::getPath()
{
    // An entry without a directory counts as the root, and its own name does not enter the path.
    // With a root path of "game", the file "a.ogg" in the folder "snd" answers "game/snd/a.ogg".
    if (!m_directory)
        return m_instance ? m_instance->getPath() : CQelString();
    const CQelString folder = m_directory->getPath();
    return folder.isEmpty() ? m_name : folder + u"/" + m_name;
}

GameFile* GameFile::findFile(const CQelString& name)
{
    return m_name == name ? this : nullptr;
}

bool GameFile::hasPlainPath() const
{
    // The walk ends at the entry without a directory and leaves that one's name unchecked,
    // matching getPath, which does not use it either.
    for (const GameFile* file = this; file->getDirectory(); file = file->getDirectory())
        if (!isPlainGameFileName(file->getName()))
            return false;
    return true;
}

// ------------------------------------------------------------- GameDirectory

GameFile* GameDirectory::findFile(const CQelString& name)
{
    // The first match in list order wins, so of two files with one name in different folders only
    // the earlier is found.
    for (GameFile* file : m_files)
        if (GameFile* found = file ? file->findFile(name) : nullptr)
            return found;
    return nullptr;
}

int GameDirectory::save()
{
    // Keeps the first code that is not 0 while the loop goes on: results 0, 5, 3 give 5, and the
    // third file was still saved.
    int first = 0;
    for (GameFile* file : m_files) {
        const int code = file ? file->save() : 0;
        if (first == 0)
            first = code;
    }
    return first;
}

int GameDirectory::load()
{
    int first = 0;
    for (GameFile* file : m_files) {
        const int code = file ? file->load() : 0;
        if (first == 0)
            first = code;
    }
    return first;
}

CQelString contentFailureReason(const CQelString& path, CFileSystem* files)
{
    CXMLDocument document;
    // Loads the document a second time, just to get the parser's message, so this is meant for the
    // path after a failed load.
    if (loadContentDocument(path, document, files) == 0 || document.getLoadError().empty())
        return CQelString();
    return u": " + fromUtf8(document.getLoadError());
}

// ------------------------------------------------------------ GameFileLoaded

int GameFileLoaded::saveObject(CQelOB* object)
{
    // Without a loaded object there is nothing to write, and the file keeps
    // what it holds.
    if (!object)
        return 0;
    // This is the file's own pointer, not one looked up through the directory, whereas getPath
    // asks the root for its game's path. A file that is to be saved therefore needs its game
    // description set as well as its directory.
    GameInstance* instance = getGameInstance();
    if (!instance || !hasPlainPath()) {
        qelLogLine(u"Game file '" + getPath() + u"' not saved: not a plain name inside the game folder");
        return XDOC_CANNOT_WRITE;
    }
    return instance->saveObjectFile(getPath(), object);
}

CQelOB* GameFileLoaded::loadObject(int* code)
{
    GameInstance* instance = getGameInstance();
    CQelOB* object = nullptr;
    const CQelString path = getPath();
    CFileSystem* files = instance ? instance->getFileSystem() : nullptr;
    *code = loadObjectFromContentFile(path, instance, &object, files);
    // The failure is logged here, so load can pass the code on without a line of its own.
    if (*code != 0)
        qelLogLine(u"Game file '" + path + u"' could not be loaded (error " + intToString(*code) + u")" +
                   contentFailureReason(path, files));
    return object;
}

// ------------------------------------------------------------ GameObjectFile

template <class T>
GameObjectFile<T>::GameObjectFile() = default;

// Constructor and destructor are defined here and not in the header, which only forward-declares
// the object classes: releasing the held reference needs the complete type.
template <class T>
GameObjectFile<T>::~GameObjectFile() = default;

template <class T>
void GameObjectFile<T>::setObject(T* object)
{
    m_object = object;
}

template <class T>
int GameObjectFile<T>::save()
{
    return saveObject(m_object.get());
}

template <class T>
int GameObjectFile<T>::load()
{
    int code = 0;
    CQelOB* loaded = loadObject(&code);
    if (!loaded)
        return code;
    qel_refptr<T> object = heldLoadedObject<T>(loaded);
    if (!object) {
        // objectKind is virtual, so this one body logs the wording of the derived file class, such
        // as "holds no entity class".
        qelLogLine(u"Game file '" + getPath() + u"' holds no " + CQelString(objectKind(), false));
        return OBJFILE_NO_ROOT_OBJECT;
    }
    m_object = object;
    return 0;
}

template class GameObjectFile<GameEntityInstance>;
template class GameObjectFile<TriggerClassFile>;

} // namespace QelGame
