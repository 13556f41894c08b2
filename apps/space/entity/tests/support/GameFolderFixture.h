// A game folder on disk for game description tests: dir/user (the user
// data folder, mounted first and the target of saves) and dir/game (the
// game's own folder), mounted in that order in a private file system, with
// a game description that scans, loads and saves through them.
//
//   class Scanning : public entitytest::GameFolderTest {};
//   TEST_F(Scanning, ...) { putFile("game/a.xmlentity", ...); mount(); game->scan(); }
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "gamedir/GameFile.h"
#include "gamedir/GameInstance.h"
#include "io/FileSystem.h"
#include "system/TempFolderTest.h"
#include "text/TextConvert.h"

namespace entitytest {

class GameFolderTest : public testsupport::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::filesystem::create_directories(dir / "user");
        std::filesystem::create_directories(dir / "game");
        game = makeGame();
    }

    // Mounts the user folder, then the game folder.
    void mount()
    {
        files.addArchive(diskFolder("user"), CQelString(u"filesystem"));
        files.addArchive(diskFolder("game"), CQelString(u"filesystem"));
    }
    CQelString diskFolder(const std::string& name) const { return fromUtf8((dir / name).string() + "/"); }

    // A game description over the fixture's file system and user folder.
    qel_refptr<QelGame::GameInstance> makeGame()
    {
        qel_refptr<QelGame::GameInstance> made(new QelGame::GameInstance());
        made->setFileSystem(&files);
        made->setSaveFolder(fromUtf8((dir / "user").string()));
        return made;
    }

    // One line per file object, depth-first: its path, a blank and its
    // class name.
    static std::vector<std::string> listing(QelGame::GameDirectory* directory)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < directory->getFileCount(); ++i) {
            QelGame::GameFile* file = directory->getFile(i);
            lines.push_back(toUtf8(file->getPath()) + " " + toUtf8(file->getClassName()));
            if (auto* sub = dynamic_cast<QelGame::GameDirectory*>(file)) {
                const std::vector<std::string> below = listing(sub);
                lines.insert(lines.end(), below.begin(), below.end());
            }
        }
        return lines;
    }

    CFileSystem files;
    qel_refptr<QelGame::GameInstance> game;
};

} // namespace entitytest
