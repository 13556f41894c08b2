/*
 * Checks what GameInstance does with a scanned game folder: loading and saving its description and
 * object files, finding trigger classes by name, and supplying a server with entity and trigger
 * classes. Most tests write files below "game", call mount, scan and load in that order, and then
 * read the objects or the files saved below "user". The user folder takes the saves and is read
 * before the game's own files, so a second GameInstance made by makeGame sees the saved state.
 * Error codes are compared as plain numbers, and LogCapture counts the log lines that go with
 * them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/MessageBoxCapture.h"
#include "entity/EntityClass.h"
#include "gamedir/GameFile.h"
#include "gamedir/GameInstance.h"
#include "gamedir/TriggerClassFile.h"
#include "io/ObjectFile.h"
#include "io/XmlDocument.h"
#include "server/ServerCore.h"
#include "sense/TriggerClass.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "support/ClassFactoryFixture.h"
#include "support/DescribedModuls.h"
#include "support/GameFolderFixture.h"
#include "system/FileSizeLimit.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"

using namespace QelGame;
using entitytest::GameFolderTest;
namespace fs = std::filesystem;

namespace {

// A code as XML object files write it.
std::string xmlCode(const SCode& code)
{
    uint8_t bytes[16];
    code.toBytes(bytes);
    char text[32] = {};
    // The return value of encode is taken as the length of the text, so the unused zeros of the
    // buffer stay out of the string.
    const int n = CQel64Coder::encode(bytes, 16, text);
    return std::string(text, static_cast<size_t>(n));
}

// An object file whose root is of the class code, as a person writes one.
std::string rootText(int code, const std::string& keys)
{
    // keys goes into the start tag as it is, without escaping, so it must be a run of well-formed
    // attributes.
    return "<?xml version=\"1.0\" ?>\n<root qelreserved_typecode=\"" + xmlCode(SCode(code)) + "\" " + keys + "/>\n";
}

// A trigger class file with some keys left out.
std::string triggerClassText(const std::string& name, const std::string& more)
{
    return rootText(74535312, "Name=\"" + name + "\" " + more);
}

using GameDescription = GameFolderTest;

TEST_F(GameDescription, SaveThenLoadKeepsIDAndNameInGamedescAtTheRoot)
{
    mount();
    EXPECT_EQ(toUtf8(game->getDescriptionFileName()), "gamedesc.xml");
    game->setName(u"Ombry");
    game->scan();
    ASSERT_EQ(game->save(), 0);
    const std::string saved = fileBytes("user/gamedesc.xml");
    // The leading blank ties the match to the start of an attribute name, so the end of a longer
    // name does not count.
    const size_t id = saved.find(" ID=\"");
    const size_t name = saved.find(" Name=\"Ombry\"");
    ASSERT_NE(id, std::string::npos);
    EXPECT_LT(id, name);
    EXPECT_FALSE(fs::exists(dir / "game/gamedesc.xml"));

    // A new instance has an ID of its own; the comparison below holds because load replaces it
    // with the saved one.
    qel_refptr<GameInstance> again = makeGame();
    again->scan();
    EXPECT_EQ(again->load(), 0);
    EXPECT_TRUE(again->getID() == game->getID());
    EXPECT_EQ(toUtf8(again->getName()), "Ombry");

    // A missing or damaged description changes neither.
    qel_refptr<GameInstance> other = makeGame();
    // The ID and the empty name this instance starts with must survive all three failed loads
    // below.
    const SCode before = other->getID();
    other->setPath(u"elsewhere/");
    EXPECT_EQ(other->load(), 1001);
    // Half of a good file breaks off inside the XML; it gives the same code as a file that does
    // not exist.
    putFile("user/broken/gamedesc.xml", saved.substr(0, saved.size() / 2));
    other->setPath(u"broken/");
    // Capturing starts after the load of the missing file, so the count of 2 below covers the
    // broken file and the one with the bad ID.
    testsupport::LogCapture log;
    EXPECT_EQ(other->load(), 1001);
    putFile("user/badid/gamedesc.xml", rootText(16423, "Name=\"Other\" ID=\"no code\""));
    other->setPath(u"badid/");
    // The XML is intact but the ID text is no code, which has its own error number. The Name in
    // the same file is readable and still not taken over, so a failed load leaves no half-read
    // description.
    EXPECT_EQ(other->load(), 1008);
    EXPECT_TRUE(other->getID() == before);
    EXPECT_TRUE(other->getName().isEmpty());
    EXPECT_EQ(log.countContaining("Game description"), 2);
    // The damaged one names where its XML breaks.
    EXPECT_EQ(log.countContaining("could not be loaded (error 1001): line "), 1);
}

TEST_F(GameDescription, TriggerClassesAreFoundByNameAnywhereInTheTree)
{
    putFile("game/a/b/c/Noise.xmltriggerclass",
            triggerClassText("Noise", "Parent=\"Sound\" DecreaseType=\"1\" TravelSpeed=\"340\" VisibleTest=\"1\""));
    putFile("game/Sound.xmltriggerclass", triggerClassText("Sound", ""));
    putFile("game/Door.xmlentity", "");
    // A folder, not a file, with a trigger class file name: the lookup for "Echo" has to pass over
    // it.
    fs::create_directories(dir / "game/Echo.xmltriggerclass");
    mount();
    game->scan();
    testsupport::LogCapture log;
    // The result is ignored because there is no gamedesc.xml here; the files of the tree are
    // loaded all the same.
    game->load();

    TriggerClassFile* noise = game->findTriggerClass(u"Noise");
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(toUtf8(noise->getName()), "Noise");
    EXPECT_EQ(toUtf8(noise->getParent()), "Sound");
    const QelGraph::TriggerClassValues values = noise->getValues();
    EXPECT_EQ(values.minimumSense, 0.1f); // absent keys read their defaults
    EXPECT_EQ(values.decreasePerUnit, 0.1f);
    EXPECT_EQ(values.decreaseType, QelGraph::dtQuadratic);
    EXPECT_EQ(values.travelSpeed, 340.0);
    EXPECT_TRUE(values.visibleTest);
    // The file has no ID key, yet the loaded object has an ID; Sound below gets a different one.
    EXPECT_FALSE(noise->getID().isNull());
    CQelString parent;
    QelGraph::TriggerClassValues forServer;
    // The same lookup in the form a server uses: parent and values are filled in through the
    // pointers, and the result tells whether the class was found.
    ASSERT_TRUE(game->findTriggerClassValues(u"Noise", &parent, &forServer));
    EXPECT_EQ(toUtf8(parent), "Sound");
    EXPECT_EQ(forServer.travelSpeed, 340.0);
    EXPECT_FALSE(game->findTriggerClassValues(u"Echo", &parent, &forServer));

    TriggerClassFile* sound = game->findTriggerClass(u"Sound");
    ASSERT_NE(sound, nullptr);
    EXPECT_FALSE(sound->getVisibleTest());
    EXPECT_FALSE(sound->getID() == noise->getID());
    // Only a folder of that name, a file of another kind, a name that is no
    // plain file name, nothing at all.
    for (const char16_t* none : {u"Echo", u"Door", u"a/b/c/Noise", u"../game/Sound", u"noise", u"Missing"})
        EXPECT_EQ(game->findTriggerClass(none), nullptr) << toUtf8(CQelString(none));
    // The empty entity class file failed to load and said so.
    EXPECT_EQ(log.countContaining("'Door.xmlentity' could not be loaded"), 1);
}

TEST_F(GameDescription, SavesGoIntoTheUserFolderAndAreReadFirst)
{
    putFile("game/a/b/c/Noise.xmltriggerclass", triggerClassText("Noise", "MinimumSense=\"0.5\""));
    const std::string original = fileBytes("game/a/b/c/Noise.xmltriggerclass");
    mount();
    game->scan();
    // The missing description decides the return value, but the trigger class is loaded
    // nevertheless, as the next lines rely on.
    ASSERT_EQ(game->load(), 1001); // no gamedesc.xml yet
    TriggerClassFile* noise = game->findTriggerClass(u"Noise");
    ASSERT_NE(noise, nullptr);
    // One value is changed, while MinimumSense 0.5 stays as read from the game's file; both must
    // be in the saved copy.
    noise->setDecreasePerUnit(0.25f);
    ASSERT_EQ(game->save(), 0);

    // The game's own file is left alone; the folders were made in the user
    // folder, and the keys stand in their order.
    EXPECT_EQ(fileBytes("game/a/b/c/Noise.xmltriggerclass"), original);
    const std::string saved = fileBytes("user/a/b/c/Noise.xmltriggerclass");
    std::vector<size_t> at;
    // The game's file had two of these keys; the saved file has all eight, even Parent, which is
    // empty.
    for (const char* key : {" ID=", " Name=", " Parent=", " MinimumSense=", " DecreasePerUnit=", " DecreaseType=",
                            " TravelSpeed=", " VisibleTest="})
        at.push_back(saved.find(key));
    for (size_t i = 0; i < at.size(); ++i) {
        // A missing key would give npos, the largest size_t, and could pass the order check, so
        // presence is asserted first.
        ASSERT_NE(at[i], std::string::npos) << i;
        if (i > 0) {
            EXPECT_LT(at[i - 1], at[i]);
        }
    }

    qel_refptr<GameInstance> again = makeGame();
    again->scan();
    ASSERT_EQ(again->load(), 0);
    TriggerClassFile* back = again->findTriggerClass(u"Noise");
    ASSERT_NE(back, nullptr);
    // The game's file holds no ID, so equal IDs prove that the second instance read the saved copy
    // in the user folder.
    EXPECT_TRUE(back->getID() == noise->getID());
    EXPECT_EQ(back->getMinimumSense(), 0.5f);
    EXPECT_EQ(back->getDecreasePerUnit(), 0.25f);
}

// Files grow to 16 bytes at most: every save fails, GameInstance::save
// reports the first code, and the files saved before stay byte for byte.
TEST_F(GameDescription, AFailedSaveReturns1004AndKeepsThePreviousFile)
{
    putFile("game/t/Noise.xmltriggerclass", triggerClassText("Noise", ""));
    mount();
    game->scan();
    game->load();
    // Puts complete files in place first, so the failing save below has something it could damage.
    ASSERT_EQ(game->save(), 0);
    const std::string trigger = fileBytes("user/t/Noise.xmltriggerclass");
    const std::string description = fileBytes("user/gamedesc.xml");

    // Both objects now differ from their files, so a save that got through would show in the byte
    // comparison.
    game->findTriggerClass(u"Noise")->setTravelSpeed(12.0f);
    game->setName(u"Changed");
    testsupport::LogCapture log;
    int code = 0;
    {
        // The limit lasts for this block; it ends before the log and the files are examined.
        testsupport::FileSizeLimit small(16);
        code = game->save();
    }
    EXPECT_EQ(code, 1004);
    EXPECT_EQ(fileBytes("user/t/Noise.xmltriggerclass"), trigger);
    EXPECT_EQ(fileBytes("user/gamedesc.xml"), description);
    EXPECT_EQ(log.countContaining("'t/Noise.xmltriggerclass' could not be saved (error 1004)"), 1);
    // One line for each file: the failure of the trigger class file did not keep the description
    // from being tried.
    EXPECT_EQ(log.countContaining("'gamedesc.xml' could not be saved (error 1004)"), 1);
}

// Unset, saves go to the user data folder of the user's game folders.
TEST_F(GameDescription, WithoutASaveFolderTheUsersDataFolderIsUsed)
{
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copies the text before setenv changes the variable, since the pointer from getenv need not
    // stay valid after that. Later old is just tested for null, to tell an unset variable from an
    // empty one.
    const std::string kept = old ? old : "";
    setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    game->setSaveFolder(u"");
    EXPECT_EQ(toUtf8(game->getSaveFolder()), (dir / "xdg/orbendal").string());
    // Nothing was mounted or scanned; the description is still saved, and the target folder is
    // created on the way.
    EXPECT_EQ(game->save(), 0);
    EXPECT_TRUE(fs::exists(dir / "xdg/orbendal/gamedesc.xml"));
    if (old)
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(GameDescription, AFileWithoutALoadedObjectWritesNothing)
{
    putFile("game/Broken.xmltriggerclass", "not xml at all");
    // Well-formed and loadable, but of another class than the extension promises, so it gets its
    // own log line.
    putFile("game/Other.xmltriggerclass", rootText(16423, "Name=\"a game, not a trigger class\""));
    putFile("game/Good.xmltriggerclass", triggerClassText("Good", ""));
    mount();
    game->scan();
    testsupport::LogCapture log;
    game->load();
    EXPECT_EQ(game->findTriggerClass(u"Broken"), nullptr);
    EXPECT_EQ(game->findTriggerClass(u"Other"), nullptr);
    EXPECT_EQ(log.countContaining("'Other.xmltriggerclass' holds no trigger class"), 1);
    // Files without an object are skipped and do not count as errors, so the result is 0. Writing
    // them would put an empty copy in the user folder that hides the game's own file.
    ASSERT_EQ(game->save(), 0);
    EXPECT_FALSE(fs::exists(dir / "user/Broken.xmltriggerclass"));
    EXPECT_FALSE(fs::exists(dir / "user/Other.xmltriggerclass"));
    EXPECT_TRUE(fs::exists(dir / "user/Good.xmltriggerclass"));
    EXPECT_EQ(fileBytes("game/Broken.xmltriggerclass"), "not xml at all");

    // A later load that fails keeps the object loaded before.
    TriggerClassFile* good = game->findTriggerClass(u"Good");
    ASSERT_NE(good, nullptr);
    // The user folder is read first, so this damaged copy now stands in front of the good file in
    // the game folder.
    putFile("user/Good.xmltriggerclass", "damaged");
    game->load();
    // The same pointer comes back: the failed load neither replaced nor dropped the object.
    EXPECT_EQ(game->findTriggerClass(u"Good"), good);
}

TEST_F(GameDescription, NamesOutsideTheGameFolderAreNotSaved)
{
    mount();
    game->scan();
    // Built by hand, because the name is meant to lead out of the folder and no scan of a folder
    // yields such a name. It needs directory, game instance and object, so that the name is the
    // reason for the refusal.
    qel_refptr<GameTriggerClassFile> evil(new GameTriggerClassFile());
    evil->setDirectory(game->getRootDirectory());
    evil->setGameInstance(game.get());
    evil->setName(u"../evil.xmltriggerclass");
    qel_refptr<TriggerClassFile> object(new TriggerClassFile());
    evil->setObject(object.get());
    game->getRootDirectory()->addFile(evil.get());
    testsupport::LogCapture log;
    EXPECT_EQ(game->save(), 1004);
    EXPECT_FALSE(fs::exists(dir / "evil.xmltriggerclass"));
    EXPECT_TRUE(fs::exists(dir / "user/gamedesc.xml")); // the others are still saved
    EXPECT_EQ(log.countContaining("not a plain name"), 1);

    // A step up, an absolute path, a drive letter and a control character: the game path is
    // checked just like the file names, and saveObjectFile returns the same code.
    for (const char16_t* path : {u"../", u"/", u"c:/", u"a\u0001/"}) {
        game->setPath(path);
        EXPECT_EQ(game->saveObjectFile(game->getDescriptionFileName(), game.get()), 1004) << toUtf8(CQelString(path));
    }
    EXPECT_FALSE(fs::exists(dir / "gamedesc.xml"));
}

// Every loaded entity class file becomes one class of the server, in the
// order of the depth-first walk, compiled, precached and held under its
// Name with the empty group.
TEST_F(GameDescription, RegisterEntityClassesBuildsOneClassPerLoadedFileInWalkOrder)
{
    entitytest::describedStore();
    entitytest::ScopedClassFactory factory;
    // Listed out of walk order on purpose of the check below: the order of registration must come
    // from the tree and not from the order in which the files were written.
    const std::pair<const char*, const char16_t*> classes[] = {
        {"game/c/Cz.xmlentity", u"Cz"}, {"game/Top.xmlentity", u"Top"},
        {"game/a/Ay.xmlentity", u"Ay"}, {"game/a/Ax.xmlentity", u"Ax"}};
    for (const auto& [file, name] : classes) {
        qel_refptr<GameEntityInstance> stored(new GameEntityInstance());
        stored->setName(name);
        stored->pushBackModul(entitytest::makeModulInstance(entitytest::kRelayCode, u"Relay").get());
        // The files are written directly to disk before mount, so their folders have to exist
        // first.
        fs::create_directories((dir / file).parent_path());
        ASSERT_EQ(saveObjectToXMLFile(fromUtf8((dir / file).string()), stored.get()), 0);
    }
    putFile("game/a/Broken.xmlentity", "<root");
    // A sound object file with the entity extension but a trigger class inside; it loads, yet no
    // entity class can be built from it.
    putFile("game/a/Trigger.xmlentity", triggerClassText("NotAClass", ""));
    mount();
    game->scan();
    testsupport::LogCapture log;
    game->load();

    ServerCore server;
    // The result counts the classes built: six entity files were found, and the two unusable ones
    // are passed over without stopping the rest.
    EXPECT_EQ(game->registerEntityClasses(&server), 4);
    ASSERT_EQ(server.getRegisteredClassCount(), 4);
    // Files come before folders and names are sorted, so Top leads, then a with Ax and Ay, then c
    // with Cz.
    const char* order[] = {"Top", "Ax", "Ay", "Cz"};
    for (int i = 0; i < 4; ++i) {
        EntityClass* cls = server.getRegisteredClass(i);
        EXPECT_EQ(toUtf8(cls->getEntityName()), order[i]);
        EXPECT_TRUE(server.getRegisteredGroup(i).isEmpty());
        EXPECT_TRUE(cls->isCompiled());
        EXPECT_TRUE(cls->isPrecached());
        EXPECT_EQ(server.getEntityClassByName(cls->getEntityName()), cls);
        EXPECT_NE(cls->getEntityModulByName(u"Relay"), nullptr);
        // The stored classes hold just the modul "Relay"; "default_movement" is added while the
        // class is built.
        EXPECT_NE(cls->getEntityModulByName(u"default_movement"), nullptr);
    }
    EXPECT_EQ(factory.factory.made, 4);
    EXPECT_EQ(log.countContaining("'a/Trigger.xmlentity' holds no entity class"), 1);
    EXPECT_EQ(log.countContaining("Broken.xmlentity' could not be loaded (error 1001): line 1, column "), 1);
    // A second pass finds every name taken: the first classes stay, with
    // one line each and no assertion report.
    testsupport::MessageBoxCapture shown;
    EXPECT_EQ(game->registerEntityClasses(&server), 0);
    EXPECT_EQ(server.getRegisteredClassCount(), 4);
    EXPECT_EQ(server.getEntityClassByName(u"Top"), server.getRegisteredClass(0));
    EXPECT_EQ(log.countContaining("is not built: the name is taken"), 4);
    EXPECT_FALSE(shown.contains("already"));
    EXPECT_EQ(game->registerEntityClasses(nullptr), 0);
}

// The server makes its trigger classes from the files of the store's game
// description on first use, the parent first.
TEST_F(GameDescription, ServerMakesTriggerClassesFromTheFiles)
{
    putFile("game/a/Noise.xmltriggerclass",
            triggerClassText("Noise", "Parent=\"Sound\" DecreaseType=\"1\" TravelSpeed=\"340\""));
    putFile("game/Sound.xmltriggerclass", triggerClassText("Sound", "MinimumSense=\"0.25\" VisibleTest=\"1\""));
    mount();
    game->scan();
    game->load();
    // The store's description is this one while the test runs.
    struct Current {
        // The initializer takes a reference to the old description before the body replaces it;
        // the other way round it could be lost.
        explicit Current(ReferenceQelOB* game) : previous(EntityGeneralStore::getInstance()->getGameInstance())
        {
            EntityGeneralStore::getInstance()->setGameInstance(game);
        }
        ~Current() { EntityGeneralStore::getInstance()->setGameInstance(previous.get()); }
        // Holds the replaced description until the destructor puts it back, even when an ASSERT
        // leaves the test early.
        qel_refptr<ReferenceQelOB> previous;
    } current(game.get());
    {
        // The inner block ends the server while the store still has this test's description;
        // current is destroyed after it.
        ServerCore server;
        // The child is asked for first, so its parent has to be created as part of this call;
        // Sound then returns that same object.
        QelGraph::TriggerClass* noise = server.getTriggerClassByName(u"Noise");
        ASSERT_NE(noise, nullptr);
        QelGraph::TriggerClass* sound = server.getTriggerClassByName(u"Sound");
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(noise->getParent(), sound);
        EXPECT_EQ(sound->getParent(), nullptr);
        EXPECT_FLOAT_EQ(sound->getMinimumSense(), 0.25f);
        EXPECT_TRUE(sound->getVisibleTest());
        // The file's own values, not the parent's.
        EXPECT_FLOAT_EQ(noise->getMinimumSense(), 0.1f);
        EXPECT_FALSE(noise->getVisibleTest());
        // DecreaseType 1 in the file is dtQuadratic.
        EXPECT_EQ(noise->getDecreaseType(), QelGraph::dtQuadratic);
        EXPECT_EQ(noise->getTravelSpeed(), 340.0);
        EXPECT_EQ(server.getTriggerClassByName(u"Missing"), nullptr);
    }
}

} // namespace
