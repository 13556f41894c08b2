// Scripts are read where the mounted file system finds them: a folder on
// disk or an archive (here a memory tree standing in for the package).
#include <gtest/gtest.h>

#include "CompilerTestSupport.h"
#include "io/FileSystem.h"
#include "system/TempFolder.h"

using namespace pascaltest;

// Each test mounts an archive into the shared CFileSystem, opens a script by its path inside that
// archive and removes the archive again. The mount outlives a test unless it is removed, so every
// test must undo its own. Once the archive is known to exist, only EXPECT checks follow, so a
// failed one still reaches the removal.
TEST(PascalSource, ScriptInsideAnArchiveIsLoaded)
{
    const std::string text = "program t;\tbegin writeln('packed') end.";
    // The tree is made of locals linked by address, so they must live until the archive is
    // removed.
    CMemoryBlockSource bytes(CQelString(u"script.pas"), std::vector<uint8_t>(text.begin(), text.end()));
    CMemoryDataFile file(&bytes);
    CMemoryDirectory logic(CQelString(u"logic"));
    logic.addChild(&file);
    CMemoryDirectory root(CQelString(u""));
    root.addChild(&logic);
    CFileSystem* fs = CFileSystem::getInstance();
    const int before = fs->getArchiveCount();
    CBaseArchiv* archive = fs->mountMemoryArchive(&root);
    ASSERT_TRUE(archive);

    CBaseParse source(CQelString(u"logic\\script.pas"));
    EXPECT_EQ(toUtf8(source.m_text), "program t; begin writeln('packed') end.");
    EXPECT_EQ(source.m_length, static_cast<int32_t>(text.size()));

    // A script that cannot be found gives an empty source, as does a path that climbs out with
    // "..".
    CBaseParse missing(CQelString(u"logic/none.pas"));
    EXPECT_EQ(missing.m_length, 0);
    CBaseParse escaping(CQelString(u"../logic/script.pas"));
    EXPECT_EQ(escaping.m_length, 0);

    fs->removeArchive(archive->getPath());
    EXPECT_EQ(fs->getArchiveCount(), before);
}

TEST(PascalSource, FolderScriptDecodedAsATextFile)
{
    testsupport::TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    // Windows-1252: e with acute accent in a string constant.
    testsupport::writeFile(folder.file("w.pas"), "program t; begin writeln('caf\xE9') end.");
    CFileSystem* fs = CFileSystem::getInstance();
    CBaseArchiv* archive = fs->addArchive(fromUtf8(folder.path()), CQelString(u"filesystem"));
    ASSERT_TRUE(archive);
    {
        // This scope ends the compilation before its archive is removed.
        MachineLog log(false);
        CPascalCompilation compilation;
        compilation.loadSource(CQelString(u"w.pas"));
        // Each byte becomes one character: 37 in all, with the accented letter at index 29.
        EXPECT_EQ(compilation.getWorld()->m_length, 37);
        EXPECT_EQ(*compilation.getWorld()->m_sourceText.at(29), u'\u00e9');
        EXPECT_EQ(compilation.compile(), 0);
    }
    fs->removeArchive(archive->getPath());
}
