// The game description: the game's ID and Name (the file "gamedesc.xml"
// in the game folder), the game folder as the file system names it, and
// the tree of its files with the entity classes and trigger classes they
// hold. The module type store keeps the current one. At start-up the editor
// layer sets the empty path (the top of the mounted file system), scans and
// loads; every server then has it register the loaded entity classes, and
// asks it for trigger class files by name.
//
// Saving goes into the user data folder on disk (the folder mounted first,
// so that what was saved is what is read next): the content name of each
// file is made of plain names, missing folders below the user data folder
// are made, and each file is replaced through the safe save, which keeps
// the previous file when writing fails.
#pragma once

#include <set>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "io/FileSystem.h"
#include "text/QelString.h"

namespace QelGraph {
struct TriggerClassValues;
}

namespace QelGame {

class GameDirectory;
class GameFile;
class ServerCore;
class TriggerClassFile;

class GameInstance : public ReferenceQelOB {
public:
    GameInstance();
    ~GameInstance() override;
    GameInstance(const GameInstance&) = delete;
    GameInstance& operator=(const GameInstance&) = delete;

    static SCode typeCode() { return SCode(16423); }
    SCode GetTypeCode() override { return typeCode(); }
    CQelString getClassName() override { return CQelString(u"GameInstance"); }
    // Keys "ID" and "Name".
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    // A new root folder scanned from Path; the previous tree goes.
    virtual void scan();
    // Every loaded file of the tree, then the game description file; 0 or
    // the first error code (every failure is logged).
    virtual int save();
    // The game description file into ID and Name (a missing or damaged file
    // changes neither), then every loadable file of the tree; 0, or the
    // code of the game description file's failure (1001 when it is
    // missing), else that of the first file that failed.
    virtual int load();
    // Builds, compiles, precaches and registers with the server one entity
    // class per loaded entity class file, depth-first with the files of a
    // folder before its sub-folders; the number of classes registered.
    virtual int registerEntityClasses(ServerCore* server);

    // The first file of that name in the tree (folders never match); null
    // without a tree.
    GameFile* findFile(const CQelString& name);
    // The loaded trigger class file named name + ".xmltriggerclass"; null
    // when there is none, it did not load, or the name is not plain.
    TriggerClassFile* findTriggerClass(const CQelString& name);
    // What a server makes its trigger class of that name from: the loaded
    // file's Parent and values; false (nothing written) without one.
    bool findTriggerClassValues(const CQelString& name, CQelString* parent, QelGraph::TriggerClassValues* values);

    // Lists folder into directory: files first, then sub-folders, each in
    // name order. Folders named with "ozemap_ozeterrain" are left out; a
    // folder met before (through a link) or deeper than maxScanDepth is not
    // entered. Nothing is loaded.
    void scanFolder(const CQelString& folder, GameDirectory* directory);
    static constexpr int maxScanDepth = 32;

    // Writes the object graph to the user data folder under the content
    // name: 0, or 1004 (logged) when the name is not made of plain names,
    // there is no user data folder, a folder cannot be made or the file
    // cannot be written; then the previous file stays as it was.
    int saveObjectFile(const CQelString& name, CQelOB* object);

    // "gamedesc.xml" appended to Path.
    CQelString getDescriptionFileName() const;

    const SCode& getID() const { return m_id; }
    void setID(const SCode& id) { m_id = id; }
    const CQelString& getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    const CQelString& getPath() const { return m_path; }
    void setPath(const CQelString& path) { m_path = path; }
    GameDirectory* getRootDirectory() const;
    void setRootDirectory(GameDirectory* root);

    // The disk folder saves go to; unset, the user data folder of the
    // user's game folders.
    void setSaveFolder(const CQelString& diskFolder) { m_saveFolder = diskFolder; }
    CQelString getSaveFolder() const;
    // The file system scans and loads go through; unset, the process's.
    void setFileSystem(CFileSystem* files) { m_files = files; }
    CFileSystem* getFileSystem() const;

private:
    void scanFolderAt(const CQelString& folder, GameDirectory* directory, int depth,
                      std::set<SFolderIdentity>& visited);
    int registerClassesIn(ServerCore* server, GameDirectory* directory);

    SCode m_id;
    CQelString m_name;
    CQelString m_path;
    qel_refptr<GameDirectory> m_root;
    CQelString m_saveFolder;
    CFileSystem* m_files = nullptr;
};

} // namespace QelGame
