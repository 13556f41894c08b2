// The temporary folder goes with all it holds, also folders a test left
// without rights, and never reaches through a link out of it. Rights bind
// only a user other than root, so the check runs in a child process, as
// "nobody" under root.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "system/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// 0 when the locked folder went and what a link in it points to stayed;
// the folders are made in home.
int removeLockedFolder(const std::string& home)
{
    setenv("TMPDIR", home.c_str(), 1);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        return 10;
    testsupport::TempFolder outside;
    testsupport::writeFile(outside.file("keep.txt"), "keep");
    fs::permissions(outside.path(), fs::perms::owner_read | fs::perms::owner_exec);
    std::string removed;
    {
        testsupport::TempFolder folder;
        if (folder.path().empty())
            return 11;
        removed = folder.path();
        fs::create_directories(folder.file("a/b/c"));
        testsupport::writeFile(folder.file("a/b/c/f.txt"), "x");
        fs::create_directory_symlink(outside.path(), folder.file("a/b/out"));
        fs::permissions(folder.file("a/b/c"), fs::perms::none);
        fs::permissions(folder.file("a/b"), fs::perms::owner_read | fs::perms::owner_exec);
        fs::permissions(folder.file("a"), fs::perms::none);
    }
    const bool gone = !fs::exists(removed);
    const bool kept = testsupport::readFile(outside.file("keep.txt")) == "keep" &&
                      (fs::status(outside.path()).permissions() & fs::perms::all) ==
                          (fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(outside.path(), fs::perms::owner_all);
    return gone ? (kept ? 0 : 2) : 1;
}

} // namespace

TEST(TempFolder, GoesWithLockedFoldersAndLeavesWhatALinkPointsTo)
{
    // What the child leaves when it fails goes with this folder.
    testsupport::TempFolder home;
    ASSERT_FALSE(home.path().empty());
    if (geteuid() == 0) {
        ASSERT_EQ(chown(home.path().c_str(), 65534, 65534), 0);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(removeLockedFolder(home.path()));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: the folder stayed, 2: the link's target was touched, 10/11: no folder as nobody";
}
