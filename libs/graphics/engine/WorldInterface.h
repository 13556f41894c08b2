// The part of the scene-graph world that the engine needs: resolving texture
// file names through the world's search folders. The world of the scene
// manager implements it; the engine keeps a plain pointer to it.
#pragma once

#include <vector>

#include "text/QelString.h"

class CFileSystem;

class CEngineWorld {
public:
    virtual ~CEngineWorld() = default;
    // The first path made of a search folder and the relative path that exists
    // in the mounted file system, else the empty text.
    virtual CQelString findInSearchFolders(const CQelString& path) = 0;
};

// Search folders in order. For each folder: folder + "/" (only when the
// folder is longer than two characters) + path, backslashes turned into
// slashes; the first candidate that the file system has wins. Names the
// file system refuses (leaving their folder) resolve to nothing.
CQelString findInFolderList(const std::vector<CQelString>& folders, const CQelString& path,
                            CFileSystem* fileSystem = nullptr);

// A world that is only a list of search folders (tools, tests, viewers).
class CSearchFolderWorld : public CEngineWorld {
public:
    std::vector<CQelString> folders;
    CFileSystem* fileSystem = nullptr; // null: the process's file system

    CQelString findInSearchFolders(const CQelString& path) override
    {
        return findInFolderList(folders, path, fileSystem);
    }
};
