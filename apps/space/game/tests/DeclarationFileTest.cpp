// The declaration text of the server's game entity classes, and its file in
// the user data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/LogCapture.h"
#include "entity/DeclarationFile.h"
#include "entity/GameEntity.h"
#include "entity/GameEntityEditor.h"
#include "support/GameFixture.h"
#include "system/EnvironmentScope.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

using namespace QelGame;
namespace fs = std::filesystem;

namespace {

struct DeclarationFileTest : ::testing::Test, gametest::GameFixture {
    testsupport::TempFolder temp;
};

TEST_F(DeclarationFileTest, EveryGameClassWithANameIsDeclaredInServerOrder)
{
    GameEntity* door = makeGameClass(u"Door");
    door->getEditor()->declare(u"Locked", u"bool Locked=false;\n");
    makeClass(u"Plain"); // no game class: not declared
    GameEntity* sign = makeGameClass(u"Sign");
    sign->getEditor()->setPreamble(u"// signs\n");
    sign->getEditor()->declare(u"Text", u"string Text=\"Grüße \\\"ihr\\\"\";\n");
    testsupport::LogCapture log;
    makeGameClass(u"Bad Name")->getEditor()->declare(u"X", u"int X=1;\n");

    EXPECT_EQ(toUtf8(serverDeclarationText(server.get())),
              "//Editordeklaration\n\n"
              "class Door\n{\npublic:\nstring name;\nbool Locked=false;\n};\n"
              "// signs\nclass Sign\n{\npublic:\nstring name;\nstring Text=\"Grüße \\\"ihr\\\"\";\n};\n");
    EXPECT_TRUE(log.contains("\"Bad Name\" is no identifier"));
    EXPECT_EQ(toUtf8(serverDeclarationText(nullptr)), "//Editordeklaration\n\n");
}

TEST_F(DeclarationFileTest, TheTextGoesToTheUserDataFolderAsUTF8)
{
    makeGameClass(u"Sign")->getEditor()->declare(u"Text", u"string Text=\"Grüße\";\n");
    testsupport::EnvironmentScope data("XDG_DATA_HOME", temp.file("share").c_str());
    const fs::path file = temp.file("share/orbendal/game.h");
    EXPECT_FALSE(fs::exists(file)); // a server without its classes writes none

    ASSERT_TRUE(writeServerDeclarationFile(server.get()));
    const std::string expected = "//Editordeklaration\n\nclass Sign\n{\npublic:\nstring name;\nstring Text=\"Gr\xC3\xBC\xC3\x9F"
                                 "e\";\n};\n";
    EXPECT_EQ(testsupport::readFile(file), expected);

    // Asked again, the file is replaced, not appended to.
    ASSERT_TRUE(writeServerDeclarationFile(server.get()));
    EXPECT_EQ(testsupport::readFile(file), expected);
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(entry.path().filename(), "game.h"); // no temporary file left
}

TEST_F(DeclarationFileTest, AFailedWriteIsLoggedAndKeepsThePreviousFile)
{
    const CQelString text(u"//Editordeklaration\n\n");
    testsupport::LogCapture log;

    // No user data folder.
    EXPECT_FALSE(writeDeclarationFile(text, CQelString()));
    EXPECT_TRUE(log.contains("no user data folder"));

    // The folder's place is taken by a file.
    testsupport::writeFile(temp.file("taken"), "x");
    EXPECT_FALSE(writeDeclarationFile(text, temp.wide("taken")));
    EXPECT_TRUE(log.contains("cannot be made"));
    EXPECT_EQ(testsupport::readFile(temp.file("taken")), "x");

    // The file's place is taken by a folder with content: the rename fails
    // and what was there stays.
    fs::create_directories(temp.file("busy/game.h/inside"));
    EXPECT_FALSE(writeDeclarationFile(text, temp.wide("busy")));
    EXPECT_TRUE(log.contains("Could not save the file"));
    EXPECT_TRUE(fs::is_directory(temp.file("busy/game.h/inside")));
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(temp.file("busy")))
        entries += entry.path().filename() != "game.h";
    EXPECT_EQ(entries, 0);
}

} // namespace
