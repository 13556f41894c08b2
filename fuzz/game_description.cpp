// Fuzz target: the game description file "gamedesc.xml" and trigger class
// files (".xmltriggerclass"). The bytes arrive as both files of a game
// folder on disk, mounted behind a user data folder in a file system of its
// own, and are read as the game reads them: scanned, then loaded through
// the content route. A description that fails to load changes neither ID
// nor Name; a trigger class file that loads is found by its name. The game
// is then saved into the user data folder, read back (the user folder is
// mounted first) and saved again: the second and third saves give the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "FuzzSupport.h"
#include "core/RefPtr.h"
#include "gamedir/GameFile.h"
#include "gamedir/GameInstance.h"
#include "gamedir/TriggerClassFile.h"
#include "io/FileSystem.h"
#include "sense/TriggerClass.h"
#include "text/TextConvert.h"

namespace {

// A game over the folder, saving into the user folder.
struct FuzzGame {
    FuzzGame(const std::string& user, const std::string& game)
    {
        files.addArchive(fromUtf8(user + "/"), CQelString(u"filesystem"));
        files.addArchive(fromUtf8(game + "/"), CQelString(u"filesystem"));
        instance = new QelGame::GameInstance();
        instance->setFileSystem(&files);
        instance->setSaveFolder(fromUtf8(user));
        instance->scan();
    }
    ~FuzzGame() { instance = nullptr; }
    CFileSystem files;
    qel_refptr<QelGame::GameInstance> instance;
};

// Saves the game and gives the bytes of both files; traps when the save
// fails (the user folder takes any file).
std::string savedBytes(QelGame::GameInstance* game, const std::string& user)
{
    if (game->save() != 0)
        __builtin_trap();
    return fuzzFileBytes(user + "/gamedesc.xml") + '\0' + fuzzFileBytes(user + "/classes/t.xmltriggerclass");
}

void checkTrigger(QelGame::GameInstance* game)
{
    QelGame::TriggerClassFile* trigger = game->findTriggerClass(u"t");
    auto* file = dynamic_cast<QelGame::GameTriggerClassFile*>(game->findFile(u"t.xmltriggerclass"));
    if (!file || file->getObject() != trigger)
        __builtin_trap();
    if (trigger) {
        const QelGraph::TriggerClassValues values = trigger->getValues();
        (void)values;
        (void)game->findTriggerClass(trigger->getName());
        (void)game->findTriggerClass(trigger->getParent());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QelGame;
    fuzzQuiet();
    const std::string game = fuzzScratchFolder() + "game";
    const std::string user = fuzzScratchFolder() + "user";
    std::error_code ignored;
    std::filesystem::remove_all(game, ignored);
    std::filesystem::remove_all(user, ignored);
    std::filesystem::create_directories(game + "/classes", ignored);
    std::filesystem::create_directories(user, ignored);
    if (!fuzzWriteFile(game + "/gamedesc.xml", data, size) ||
        !fuzzWriteFile(game + "/classes/t.xmltriggerclass", data, size))
        __builtin_trap();

    {
        // The description alone (no tree): a failed load changes nothing.
        CFileSystem files;
        files.addArchive(fromUtf8(game + "/"), CQelString(u"filesystem"));
        qel_refptr<GameInstance> probe(new GameInstance());
        probe->setFileSystem(&files);
        probe->setName(u"before");
        const SCode id = probe->getID();
        const int code = probe->load();
        if (code != 0 && code != 1001 && code != 1003 && code != 1008)
            __builtin_trap();
        if (code != 0 && (!(probe->getID() == id) || probe->getName() != CQelString(u"before")))
            __builtin_trap();
    }

    SCode id;
    bool loaded = false;
    {
        FuzzGame first(user, game);
        first.instance->load();
        checkTrigger(first.instance.get());
        id = first.instance->getID();
        loaded = first.instance->findTriggerClass(u"t") != nullptr;
        (void)savedBytes(first.instance.get(), user);
    }
    // What was saved reads back: the same ID, the trigger class loaded
    // again exactly when it was loaded before.
    std::string second;
    {
        FuzzGame again(user, game);
        again.instance->load();
        checkTrigger(again.instance.get());
        if (!(again.instance->getID() == id) || (again.instance->findTriggerClass(u"t") != nullptr) != loaded)
            __builtin_trap();
        second = savedBytes(again.instance.get(), user);
    }
    FuzzGame third(user, game);
    third.instance->load();
    if (savedBytes(third.instance.get(), user) != second)
        __builtin_trap(); // ... to the same bytes
    return 0;
}
