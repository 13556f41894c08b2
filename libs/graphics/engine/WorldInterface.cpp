/*
 * Probes the search folders one by one, stopping at the first existing file.
 */
#include "engine/WorldInterface.h"

#include "io/FileSystem.h"

CQelString findInFolderList(const std::vector<CQelString>& folders, const CQelString& path, CFileSystem* fileSystem)
{
    if (path.isEmpty())
        return CQelString();
    CFileSystem* fs = fileSystem ? fileSystem : CFileSystem::getInstance();
    for (const CQelString& folder : folders) {
        CQelString candidate = folder;
        candidate.detach();
        // A short folder is joined directly: "ab" and "x.png" give "abx.png".
        if (folder.length() > 2)
            candidate.append(u"/");
        candidate.append(path);
        // Runs after joining, so backslashes in the folder are turned too.
        candidate.replaceChar(u'\\', u'/');
        // The file system refuses names that leave their folder.
        if (fs->fileExists(candidate))
            return candidate;
    }
    return CQelString();
}
