// Mounts a disk folder (the game folder of the build tree, say) as a folder
// archive of the process's file system for a test, so content names such as
// "generator/med.jpg" resolve there, and unmounts it at the end.
//
//   testsupport::FolderMountScope game(ORB_GAME_DIR);
//   ASSERT_TRUE(game.mounted());
#pragma once

#include <string>

#include "io/FileSystem.h"
#include "text/QelString.h"
#include "text/TextConvert.h"

namespace testsupport {

class FolderMountScope {
public:
    explicit FolderMountScope(const std::string& folder)
        : m_folder(fromUtf8(folder))
    {
        m_mounted = CFileSystem::getInstance()->addArchive(m_folder, CQelString(u"filesystem")) != nullptr;
    }
    ~FolderMountScope()
    {
        if (m_mounted)
            CFileSystem::getInstance()->removeArchive(m_folder);
    }
    FolderMountScope(const FolderMountScope&) = delete;
    FolderMountScope& operator=(const FolderMountScope&) = delete;

    bool mounted() const { return m_mounted; }

private:
    CQelString m_folder;
    bool m_mounted = false;
};

} // namespace testsupport
