// The game folder as a tree of file objects: one GameDirectory per folder
// and one file object per file, its kind chosen by the file name's extension
// (gameFileKindOf). Entity class files and trigger class files load their
// root object into the file object and save it back; images, sounds and
// models carry a few values for the editor, every other file only its name.
//
// The tree is built by GameInstance::scan and never archived. A directory
// holds its files (a reference each); a file points back at its directory
// and its game description without holding them.
//
// Files are read through the content route (any mount, the package
// included) and written through the safe save into the user data folder of
// their game description (GameInstance::saveObjectFile). load and save
// return 0 or the first error code, and a directory goes on with its other
// files after a failure.
#pragma once

#include <cstdint>

#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

class CFileSystem;

namespace QelGame {

// What a content file that did not load says of its XML, for the log line
// after its error code: ": line 3, column 7: <why>" when it is no XML, empty
// when it is (then the archive's own line named the value and its element).
CQelString contentFailureReason(const CQelString& path, CFileSystem* files);

class GameDirectory;
class GameEntityInstance;
class GameInstance;
class TriggerClassFile;

// True for a name that may stand as one file or folder name inside the game
// folder: not empty, not "." or "..", no separator ("/" or "\"), no colon,
// no disk-path mark and no control character.
bool isPlainGameFileName(const CQelString& name);
// The file name the editor gives a class of that name: name + "." +
// extension; false (out empty) when the name is not plain.
bool makeGameFileName(const CQelString& name, const CQelString& extension, CQelString& out);

// The kinds of file objects, by extension.
enum class GameFileKind { Plain, Directory, EntityClass, TriggerClass, Sound, Model, Image };
// The kind of a file name: the text after the last "." compared
// case-sensitively with the extension table; Plain for a name without a dot
// or with another extension.
GameFileKind gameFileKindOf(const CQelString& fileName);
// A new file object of that kind (reference count 0).
class GameFile;
GameFile* createGameFile(GameFileKind kind);

class GameFile : public ReferenceQelOB {
public:
    GameFile() = default;
    ~GameFile() override = default;
    GameFile(const GameFile&) = delete;
    GameFile& operator=(const GameFile&) = delete;

    CQelString getClassName() override { return CQelString(u"GameFile"); }
    virtual GameFileKind getKind() const { return GameFileKind::Plain; }

    // The content name: the directory's path, "/" and Name (just Name when
    // that path is empty); the root folder answers its game's Path.
    virtual CQelString getPath();
    // This file when its Name equals name exactly; a directory asks its
    // files in order (depth-first, files before sub-folders) and never
    // matches itself.
    virtual GameFile* findFile(const CQelString& name);
    // 0, or the error code of the first failure (logged).
    virtual int save() { return 0; }
    virtual int load() { return 0; }

    // Whether every name from this file up to the root folder is plain.
    bool hasPlainPath() const;

    void setDirectory(GameDirectory* directory) { m_directory = directory; }
    GameDirectory* getDirectory() const { return m_directory; }
    void setGameInstance(GameInstance* instance) { m_instance = instance; }
    GameInstance* getGameInstance() const { return m_instance; }
    void setName(const CQelString& name) { m_name = name; }
    const CQelString& getName() const { return m_name; }

private:
    GameDirectory* m_directory = nullptr;
    GameInstance* m_instance = nullptr;
    CQelString m_name;
};

class GameDirectory : public GameFile {
public:
    CQelString getClassName() override { return CQelString(u"GameDirectory"); }
    GameFileKind getKind() const override { return GameFileKind::Directory; }
    GameFile* findFile(const CQelString& name) override;
    // Every file in order; the first failure's code.
    int save() override;
    int load() override;

    // Appends the file and takes a reference to it.
    void addFile(GameFile* file) { m_files.pushBack(file); }
    GameFile* getFile(int index) const { return m_files.get(index); }
    int getFileCount() const { return m_files.getCount(); }

private:
    CReferenceGrowList<GameFile> m_files;
};

// A file whose root object is loaded into the file object.
class GameFileLoaded : public GameFile {
public:
    CQelString getClassName() override { return CQelString(u"GameFileLoaded"); }

protected:
    // Writes the object to the file (nothing without an object or a game
    // description); 0 or the first error code.
    int saveObject(CQelOB* object);
    // The file's root object, created with the game description as creation
    // context; null (with a logged code in *code) when the file does not
    // load or its root is of another class than the caller asks for.
    CQelOB* loadObject(int* code);
};

// A loaded file whose root object is a T.
template <class T>
class GameObjectFile : public GameFileLoaded {
public:
    GameObjectFile();
    ~GameObjectFile() override;

    // Without an object nothing is written and the file stays as it was.
    int save() override;
    // A file that does not load, or whose root is of another class, leaves
    // the object as it was.
    int load() override;

    T* getObject() const { return m_object.get(); }
    // Releases the previous object and holds the new one.
    void setObject(T* object);

protected:
    // What the file holds, for the log.
    virtual const char16_t* objectKind() const = 0;

private:
    qel_refptr<T> m_object;
};

extern template class GameObjectFile<GameEntityInstance>;
extern template class GameObjectFile<TriggerClassFile>;

class GameEntityFile : public GameObjectFile<GameEntityInstance> {
public:
    CQelString getClassName() override { return CQelString(u"GameEntityFile"); }
    GameFileKind getKind() const override { return GameFileKind::EntityClass; }
    // The rows of the object (none without one).
    void createGUI(CGUICreator* creator, int a, int b) override;
    static CQelString getExtension() { return CQelString(u"xmlentity"); }

protected:
    const char16_t* objectKind() const override { return u"entity class"; }
};

class GameTriggerClassFile : public GameObjectFile<TriggerClassFile> {
public:
    CQelString getClassName() override { return CQelString(u"GameTriggerClassFile"); }
    GameFileKind getKind() const override { return GameFileKind::TriggerClass; }
    // The rows of the object (none without one).
    void createGUI(CGUICreator* creator, int a, int b) override;
    static CQelString getExtension() { return CQelString(u"xmltriggerclass"); }

protected:
    const char16_t* objectKind() const override { return u"trigger class"; }
};

// Image values are set by the editor's image viewer when it opens the file.
class GameImage : public GameFile {
public:
    CQelString getClassName() override { return CQelString(u"GameImage"); }
    GameFileKind getKind() const override { return GameFileKind::Image; }
    void createGUI(CGUICreator* creator, int a, int b) override;

    int32_t& bitmapWidth() { return m_bitmapWidth; }
    int32_t& bitmapHeight() { return m_bitmapHeight; }
    bool& alphaChannel() { return m_alphaChannel; }
    int32_t getBitmapWidth() const { return m_bitmapWidth; }
    int32_t getBitmapHeight() const { return m_bitmapHeight; }
    bool getAlphaChannel() const { return m_alphaChannel; }
    void setBitmapWidth(int32_t value) { m_bitmapWidth = value; }
    void setBitmapHeight(int32_t value) { m_bitmapHeight = value; }
    void setAlphaChannel(bool value) { m_alphaChannel = value; }

private:
    int32_t m_bitmapWidth = 256;
    int32_t m_bitmapHeight = 256;
    bool m_alphaChannel = false;
};

class GameSound : public GameFile {
public:
    CQelString getClassName() override { return CQelString(u"GameSound"); }
    GameFileKind getKind() const override { return GameFileKind::Sound; }
    void createGUI(CGUICreator* creator, int a, int b) override;

    float& length() { return m_length; }
    bool& stereo() { return m_stereo; }
    float getLength() const { return m_length; }
    bool getStereo() const { return m_stereo; }
    void setLength(float value) { m_length = value; }
    void setStereo(bool value) { m_stereo = value; }

private:
    float m_length = 4.0f;
    bool m_stereo = false;
};

class GameModel : public GameFile {
public:
    CQelString getClassName() override { return CQelString(u"GameModel"); }
    GameFileKind getKind() const override { return GameFileKind::Model; }
};

} // namespace QelGame
