/*
 * Exercises content file access on real temporary folders, packages and in-memory trees: checking
 * names, searching the mounts in order, listing, and saving with backups. The mount tests put
 * files in place, add archives to a CFileSystem and then ask by content name, so the order of
 * mounting decides which file answers. Messages raised by a call are caught by a ReportCapture,
 * which has to exist before that call. The save and copy tests work on disk paths without mounts
 * and compare the files left behind afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <vector>

#include "core/RefPtr.h"
#include "core/ReportCapture.h"
#include "io/BinaryDocument.h"
#include "io/FileSystem.h"
#include "io/MemoryStream.h"
#include "io/PackageArchive.h"
#include "io/StreamBytes.h"
#include "io/XmlDocument.h"
#include "system/TempFolderTest.h"
#include "text/TextConvert.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readAll;
using testsupport::ReportCapture;

// Gives each test two empty folders, user and program, to mount as competing sources. The base
// SetUp runs first because both are created below dir.
class FileSystemFixture : public testsupport::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        fs::create_directories(dir / "user");
        fs::create_directories(dir / "program");
    }
    // Ends the path with a slash. The tests hand the same text to addArchive and removeArchive,
    // which finds the mount by it.
    CQelString folder(const std::string& name) const { return fromUtf8((dir / name).string() + "/"); }
    static std::string readName(CFileSystem& files, const char16_t* name)
    {
        qel_refptr<CStream> s = files.openFile(name, otRead);
        return s ? readAll(s.get()) : std::string("<none>");
    }
};

using FileSystemMounts = FileSystemFixture;
using FileSystemSafeSave = FileSystemFixture;
using FileSystemCopy = FileSystemFixture;

} // namespace

TEST(FileSystemNames, ContentNamesAreRelativeAndNormalised)
{
    struct Case {
        const char16_t* in;
        const char16_t* out; // null: refused
    };
    // Backslashes count as separators, and empty or "." parts are dropped: "./maps//a.qel3dmap"
    // becomes "maps/a.qel3dmap". A ".." part refuses the name even where the path would stay
    // inside, as in "maps\\..\\x". A name with nothing left, such as "./", is refused as well.
    const Case cases[] = {
        {u"models/tree.xml", u"models/tree.xml"},
        {u"models\\trees\\oak.xml", u"models/trees/oak.xml"},
        {u"./maps//a.qel3dmap", u"maps/a.qel3dmap"},
        {u"a/./b/", u"a/b"},
        {u"..", nullptr},
        {u"../secret.txt", nullptr},
        {u"maps/../../etc/passwd", nullptr},
        {u"maps\\..\\x", nullptr},
        {u"/etc/passwd", nullptr},
        {u"\\server\\share", nullptr},
        {u"C:\\windows\\win.ini", nullptr},
        {u"c:x", nullptr},
        {u"\u00A7/etc/passwd", nullptr},
        {u"", nullptr},
        {u"./", nullptr},
        {u"..a/b..", u"..a/b.."}, // dots inside names are fine
    };
    for (const Case& c : cases) {
        CQelString out;
        bool ok = normaliseContentName(CQelString(c.in, false), out);
        EXPECT_EQ(ok, c.out != nullptr) << toUtf8(CQelString(c.in, false));
        if (c.out) {
            EXPECT_EQ(toUtf8(out), toUtf8(CQelString(c.out, false)));
        }
    }
    CQelString folderOut;
    // Unlike a file name, a folder name may be empty: it stands for the top of the mounts, and the
    // threads test at the end lists files that way.
    EXPECT_TRUE(normaliseContentFolder(u"", folderOut));
    EXPECT_TRUE(folderOut.isEmpty());
    EXPECT_FALSE(normaliseContentFolder(u"maps/..", folderOut));

    EXPECT_TRUE(matchesExtension(u"a.qel3dmap", u".qel3dmap"));
    EXPECT_TRUE(matchesExtension(u"x.tar.qel3dmap", u".qel3dmap"));
    EXPECT_FALSE(matchesExtension(u"a.qel3dmap.bak", u".qel3dmap"));
    // The extension is compared with its dot at the end of the name, so "qel3dmap" alone does not
    // match. An empty extension matches every name, which the listings below use to switch the
    // filter off.
    EXPECT_FALSE(matchesExtension(u"qel3dmap", u".qel3dmap"));
    EXPECT_TRUE(matchesExtension(u"anything", u""));
}

TEST(FileSystemFactory, CreatorsByName)
{
    CFileSystem files;
    EXPECT_TRUE(files.getFactory()->hasCreator(u"filesystem"));
    EXPECT_TRUE(files.getFactory()->hasCreator(u"pak"));
    EXPECT_FALSE(files.getFactory()->hasCreator(u"PAK")); // names are case-sensitive
    EXPECT_TRUE(CFileSystem::getInstance()->getFactory()->hasCreator(u"pak"));
    EXPECT_EQ(CFileSystem::getInstance(), CFileSystem::getInstance());

    EXPECT_EQ(files.addArchive(u"./", u"nosuchkind"), nullptr);
    EXPECT_EQ(files.getArchiveCount(), 0);

    // An object that is no archive mounts nothing.
    EXPECT_TRUE(files.registerArchiveCreator(u"plain", new CDefaultCreator<CQelOB>));
    EXPECT_EQ(files.addArchive(u"./", u"plain"), nullptr);
    EXPECT_EQ(files.getArchiveCount(), 0);

    // A second creator under a present name is refused; the first stays.
    CObjectFactory factory;
    EXPECT_TRUE(factory.addCreator(u"x", new CDefaultCreator<CMemorySystemArchiv>));
    EXPECT_FALSE(factory.addCreator(u"x", new CDefaultCreator<CFileSystemArchiv>));
    // The class of the created object shows which creator was kept. The test owns that object and
    // deletes it itself.
    CQelOB* made = factory.create(u"x");
    EXPECT_NE(dynamic_cast<CMemorySystemArchiv*>(made), nullptr);
    delete made;
    EXPECT_EQ(factory.create(u"y"), nullptr);
}

TEST_F(FileSystemMounts, SearchOrderCaseAndSeparators)
{
    putFile("user/models/tree.xml", "user tree");
    putFile("program/models/tree.xml", "program tree");
    putFile("program/models/Rock.XML", "program rock");
    putFile("program/textures/grass.png", "grass");

    // Entry names in the package are given apart from the disk names, so src/only.txt becomes
    // models/only.txt. builder still exists when the package is mounted below, so the entries must
    // be readable from the file once addFile has returned.
    CQelArchiv builder;
    builder.open(path("zoru.qpk"));
    putFile("src/tree.xml", "package tree");
    putFile("src/only.txt", "package only");
    CQelADirectory* models = builder.addDirectory(nullptr, u"models");
    ASSERT_NE(models, nullptr);
    ASSERT_NE(builder.addFile(path("src/tree.xml"), u"tree.xml", models), nullptr);
    ASSERT_NE(builder.addFile(path("src/only.txt"), u"only.txt", models), nullptr);

    CFileSystem files;
    ASSERT_NE(files.addArchive(folder("user"), u"filesystem"), nullptr);
    ASSERT_NE(files.addArchive(fromUtf8((dir / "program").string()), u"filesystem"), nullptr); // no trailing "/"
    ASSERT_NE(files.addArchive(path("zoru.qpk"), u"pak"), nullptr);
    ASSERT_EQ(files.getArchiveCount(), 3);

    // All three mounts hold models/tree.xml; the one added first answers. only.txt exists just in
    // the package, so that search passes both folders before it succeeds.
    EXPECT_EQ(readName(files, u"models/tree.xml"), "user tree");
    EXPECT_EQ(readName(files, u"models\\only.txt"), "package only");
    EXPECT_EQ(readName(files, u"textures/grass.png"), "grass");
    // Names written on a case-insensitive system still find their files.
    EXPECT_EQ(readName(files, u"MODELS\\rock.xml"), "program rock");
    EXPECT_EQ(readName(files, u"Models/ONLY.TXT"), "package only");
    // The sizes are the lengths of the texts written above: "user tree" has 9 bytes, "package
    // only" has 12. The first also shows that the size comes from the same mount that openFile
    // would use.
    EXPECT_EQ(files.getFileSize(u"models/tree.xml"), 9);
    EXPECT_EQ(files.getFileSize(u"models/only.txt"), 12);
    EXPECT_TRUE(files.fileExists(u"./models//tree.xml"));

    // Removing the user folder uncovers the program folder's file.
    files.removeArchive(folder("user"));
    EXPECT_EQ(files.getArchiveCount(), 2);
    EXPECT_EQ(readName(files, u"models/tree.xml"), "program tree");
    files.removeArchive(u"nothing mounted here");
    EXPECT_EQ(files.getArchiveCount(), 2);
}

TEST_F(FileSystemMounts, MissingNamesAreReportedOnlyWhereAFileIsNeeded)
{
    CFileSystem files;
    files.addArchive(folder("user"), u"filesystem");
    ReportCapture reports;
    // Asking whether a file exists is silent. openFile and getFileSize need the file, so each adds
    // one message box, which takes the count from 0 to 1 and then to 2.
    EXPECT_FALSE(files.fileExists(u"nothing.txt"));
    EXPECT_TRUE(reports.boxes.texts.empty());
    EXPECT_EQ(files.openFile(u"nothing.txt", otRead), nullptr);
    ASSERT_EQ(reports.boxes.texts.size(), 1u);
    EXPECT_TRUE(reports.boxes.contains("Could not find file 'nothing.txt'"));
    EXPECT_EQ(files.getFileSize(u"nothing.txt"), 0);
    EXPECT_EQ(reports.boxes.texts.size(), 2u);
    // Nothing was created by asking.
    EXPECT_TRUE(fs::is_empty(dir / "user"));
    // Even the truncating mode opens only a file that is already there; a missing name does not
    // create one in the first folder.
    EXPECT_EQ(files.openFile(u"nothing.txt", otTruncate), nullptr);
    EXPECT_TRUE(fs::is_empty(dir / "user"));
}

TEST_F(FileSystemMounts, ContentNamesCannotLeaveTheirFolder)
{
    putFile("secret.txt", "secret");
    putFile("user/inside/ok.txt", "fine");
    // link.txt and up lead straight out of the mounted folder, while alias stays in it. The link
    // inside/out leaves again when reached through alias, so judging the first link alone would
    // let alias/out/secret.txt pass.
    fs::create_symlink(dir / "secret.txt", dir / "user" / "link.txt");
    fs::create_symlink(dir, dir / "user" / "up");
    fs::create_symlink(dir / "user" / "inside", dir / "user" / "alias");
    fs::create_symlink(dir, dir / "user" / "inside" / "out");           // a link out behind a link in
    fs::create_symlink("ok.txt", dir / "user" / "inside" / "same.txt"); // a relative link to a file inside
    // A relative link is resolved from the folder it lies in: two steps up from user/inside is
    // dir, where secret.txt lies.
    fs::create_symlink("../../secret.txt", dir / "user" / "inside" / "rel.txt");
    fs::create_symlink(dir / "gone.txt", dir / "user" / "dangling.txt");

    CFileSystem files;
    files.addArchive(folder("user"), u"filesystem");
    ReportCapture reports;
    const std::u16string absolute = (dir / "secret.txt").u16string();
    // The upper-case variants matter because the lookup without case reaches files by another way
    // and has to apply the same limit. The last two names stay inside but are no files: one
    // continues below a file, the other is a folder.
    const std::vector<std::u16string> refused = {
        u"../secret.txt",     u"inside/../../secret.txt", u"link.txt",           u"up/secret.txt",
        absolute,             u"\u00A7../secret.txt",     u"C:secret.txt",       u"LINK.TXT",
        u"Up/Secret.txt",     u"alias/out/secret.txt",    u"ALIAS/OUT/secret.txt", u"inside/rel.txt",
        u"Inside/REL.txt",    u"dangling.txt",            u"inside/ok.txt/x",    u"inside",
    };
    for (const std::u16string& text : refused) {
        CQelString name(text.c_str(), false);
        SCOPED_TRACE(toUtf8(name));
        EXPECT_FALSE(files.fileExists(name));
        EXPECT_EQ(files.openFile(name, otRead), nullptr);
        // Opening for truncation is tried on every name because it would do lasting damage: a name
        // that got through would empty secret.txt or create gone.txt, which the checks after the
        // loop would show.
        EXPECT_EQ(files.openFile(name, otTruncate), nullptr);
    }
    EXPECT_EQ(fileBytes("secret.txt"), "secret");
    EXPECT_TRUE(fs::is_symlink(dir / "user" / "dangling.txt")); // nothing was created through it
    EXPECT_FALSE(fs::exists(dir / "gone.txt"));
    // Links that stay inside the folder are served.
    EXPECT_EQ(readName(files, u"alias/ok.txt"), "fine");
    EXPECT_EQ(readName(files, u"ALIAS\\OK.TXT"), "fine");
    EXPECT_EQ(readName(files, u"inside/same.txt"), "fine");
    EXPECT_EQ(readName(files, u"alias/SAME.TXT"), "fine");
    // The size is that of the link's target, the 4 bytes of "fine".
    EXPECT_EQ(files.getFileSize(u"alias/same.txt"), 4);
    CFileInfoMap listing;
    // findFiles adds to the map it is given, so one empty map after three calls proves that none
    // of them listed anything. The call on Alias then fills the same map, which shows that a link
    // staying inside is listed.
    files.findFiles(u"../", u"", listing, true, false);
    files.findFiles(u"up", u"", listing, true, false);
    files.findFiles(u"alias/out", u"", listing, true, false);
    EXPECT_TRUE(listing.empty());
    files.findFiles(u"Alias", u"", listing, true, false);
    EXPECT_EQ(listing.count(u"ok.txt"), 1u);
}

TEST_F(FileSystemMounts, DocumentsOfBothKindsLoadByContentNameAndRefusedNamesAreLogged)
{
    // One document of each kind, written by the disk route, read back as
    // content of a mounted folder from a name in another case.
    qel_refptr<CXMLDocument> xml(new CXMLDocument());
    xml->getRoot()->setPropInt(u"value", 3);
    ASSERT_EQ(xml->saveToFile(fromUtf8((dir / "user" / "layer.xml").string())), 0);
    qel_refptr<CXQelDocument> binary(new CXQelDocument());
    binary->getRoot()->addNode(u"Box")->setPropInt(u"value", 4);
    ASSERT_EQ(binary->saveToFile(fromUtf8((dir / "user" / "rooms.xqel").string())), 0);
    // The file outside is a valid document, a copy of layer.xml. A failed load below is thus due
    // to its name and not to its contents.
    putFile("secret.xml", fileBytes("user/layer.xml"));
    fs::create_symlink(dir / "secret.xml", dir / "user" / "link.xml");

    CFileSystem files;
    files.addArchive(folder("user"), u"filesystem");
    CXMLDocument readXml;
    ASSERT_EQ(loadContentDocument(u"Layer.XML", readXml, &files), 0);
    EXPECT_EQ(readXml.getRoot()->getPropInt(u"value", 0), 3);
    CXQelDocument readBinary;
    ASSERT_EQ(loadContentDocument(u".\\ROOMS.xqel", readBinary, &files), 0);
    ASSERT_NE(readBinary.getRoot()->getNodeByName(u"Box"), nullptr);
    EXPECT_EQ(readBinary.getRoot()->getNodeByName(u"Box")->getPropInt(u"value", 0), 4);

    const std::string absolute = (dir / "secret.xml").string();
    struct Case {
        CQelString name;
        bool logged; // refused by its form; else not found in the mounts
    };
    // A name refused by its form is logged. link.xml has a proper form but leads out of the
    // folder, so it counts as not found, just like missing.xml.
    const Case cases[] = {
        {u"../secret.xml", true},           {fromUtf8(absolute), true}, {u"/etc/passwd", true},
        {CQelString(u"\u00A7") + fromUtf8(absolute), true}, {u"", true}, {u"link.xml", false},
        {u"missing.xml", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.name));
        // A new capture in each pass starts the counts at zero. Each name is loaded once per
        // document kind, so a refusal is logged 2 times; a name that is merely not found is told
        // by the return value alone, without log line or box.
        ReportCapture reports;
        CXMLDocument doc;
        EXPECT_EQ(loadContentDocument(c.name, doc, &files), XDOC_CANNOT_LOAD);
        CXQelDocument bin;
        EXPECT_EQ(loadContentDocument(c.name, bin, &files), XDOC_CANNOT_LOAD);
        EXPECT_EQ(reports.log.countContaining("is refused: a content name is relative"), c.logged ? 2 : 0);
        EXPECT_EQ(reports.log.countContaining("Could not find file"), 0);
        EXPECT_EQ(reports.boxes.boxes, 0);
    }
}

TEST_F(FileSystemMounts, LookupWithoutCaseFollowsChangesOfTheFolder)
{
    putFile("user/Models/Tree.XML", "tree");
    putFile("user/Models/aA.txt", "lower first");
    putFile("user/Models/Aa.txt", "upper first");
    // Folders last changed an hour ago, as installed game data are.
    const auto settle = [&](const std::string& name) {
        // The two entries are the access and the modification time, both set 3600 seconds back.
        // With the folder's time so far in the past, a file added or removed later moves it by a
        // clear step, not one lost in the clock's resolution.
        struct timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        ASSERT_EQ(utimensat(AT_FDCWD, (dir / name).c_str(), times, 0), 0);
    };
    settle("user");
    settle("user/Models");

    CFileSystem files;
    files.addArchive(folder("user"), u"filesystem");
    EXPECT_EQ(readName(files, u"models/tree.xml"), "tree");
    EXPECT_EQ(readName(files, u"MODELS/TREE.xml"), "tree");
    // Both aA.txt and Aa.txt match without case. "Aa.txt" is the smaller name because 'A' (65)
    // sorts before 'a' (97), so the result does not depend on the order in which the disk lists
    // them.
    EXPECT_EQ(readName(files, u"models/AA.TXT"), "upper first"); // the smallest name that matches
    EXPECT_EQ(readName(files, u"models/aA.txt"), "lower first"); // an exact name wins
    // This miss comes before the file exists. If the answer were kept without regard to later
    // changes, the read after putFile would fail.
    EXPECT_FALSE(files.fileExists(u"models/Later.TXT"));
    EXPECT_FALSE(files.fileExists(u"Models/TREE.XML/x"));

    // A file added after the folder was listed is found; a removed one is not.
    putFile("user/Models/later.txt", "later");
    EXPECT_EQ(readName(files, u"models/Later.TXT"), "later");
    // Sets the time back again so that the removal that follows is a visible change too.
    settle("user/Models");
    EXPECT_TRUE(files.fileExists(u"models/Later.TXT"));
    fs::remove(dir / "user/Models/later.txt");
    EXPECT_FALSE(files.fileExists(u"models/Later.TXT"));

    // Another folder in the same place with the same time is listed anew.
    settle("user/Models");
    // This lookup makes the file system look through the folder while rock.xml is still absent, so
    // whatever it keeps from that is out of date after the swap below.
    EXPECT_FALSE(files.fileExists(u"MODELS/ROCK.XML"));
    struct stat before {};
    ASSERT_EQ(stat((dir / "user/Models").c_str(), &before), 0);
    // The old folder moves away and a new one takes its path, then gets the old modification time.
    // Path and time are now equal to before, so something else about the folder has to tell the
    // two apart.
    fs::rename(dir / "user/Models", dir / "user/Old");
    putFile("user/Models/rock.xml", "rock");
    struct timespec times[2] = {before.st_mtim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "user/Models").c_str(), times, 0), 0);
    EXPECT_EQ(readName(files, u"MODELS/ROCK.XML"), "rock");
    EXPECT_FALSE(files.fileExists(u"models/tree.xml"));
}

TEST_F(FileSystemMounts, DiskRouteIsASeparateTrustedCall)
{
    putFile("disk.bin", "abc");
    CFileSystem files;
    files.addArchive(folder("user"), u"filesystem");
    std::u16string disk = (dir / "disk.bin").u16string();
    CQelString marked = CQelString(u"\u00A7") + CQelString(disk.c_str(), false);
    CQelString plain(disk.c_str(), false);

    // The truncating mode has to come last, since it empties the file. Each stream is released at
    // the end of its pass, before the next mode opens the same file.
    for (int mode : {otRead, otWrite, otTruncate}) {
        qel_refptr<CStream> s = files.openDiskFile(marked, mode);
        ASSERT_NE(s, nullptr) << mode;
        EXPECT_FALSE(s->hasError());
    }
    // The disk calls take the path with or without the leading mark: marked was opened above,
    // plain is asked for here.
    EXPECT_TRUE(files.diskFileExists(plain));
    EXPECT_EQ(files.getDiskFileSize(marked), 0); // the truncating open emptied it
    // The content route never reaches a disk path.
    EXPECT_FALSE(files.fileExists(marked));

    CQelString missing = CQelString(u"\u00A7") + path("missing.bin");
    for (int mode : {otRead, otWrite, otTruncate})
        EXPECT_EQ(files.openDiskFile(missing, mode), nullptr);
    EXPECT_FALSE(fs::exists(dir / "missing.bin"));
    // A missing disk file has size -1, which sets it apart from an empty one. The content route's
    // getFileSize gives 0 for a missing name.
    EXPECT_EQ(files.getDiskFileSize(missing), -1);
}

TEST_F(FileSystemMounts, FindFilesListsEachNameOnce)
{
    putFile("user/maps/a.qel3dmap", "user a");
    putFile("user/maps/notes.txt", "x");
    putFile("program/maps/a.qel3dmap", "program a, longer");
    putFile("program/maps/b.qel3dmap", "bb");
    fs::create_directories(dir / "program/maps/sub");

    CQelArchiv builder;
    builder.open(path("p.qpk"));
    putFile("src/c.qel3dmap", "c");
    CQelADirectory* maps = builder.addDirectory(nullptr, u"maps");
    builder.addFile(path("src/c.qel3dmap"), u"c.qel3dmap", maps);
    // With this entry all three mounts hold an a.qel3dmap, so the listing has to merge three files
    // into one name.
    builder.addFile(path("src/c.qel3dmap"), u"a.qel3dmap", maps);
    builder.addDirectory(maps, u"pakdir");

    CFileSystem files;
    files.addArchive(folder("user"), u"filesystem");
    files.addArchive(folder("program"), u"filesystem");
    files.addArchive(path("p.qpk"), u"pak");

    CFileInfoMap result;
    // Five map files lie in the three mounts, but only a, b and c are different names; notes.txt
    // falls to the extension. For a, the first mount's "user a" gives size 6, not the 17 bytes of
    // the program folder's file.
    files.findFiles(u"maps", u".qel3dmap", result, true, false);
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result.at(u"a.qel3dmap").size, 6); // the user folder's file decides
    EXPECT_EQ(result.at(u"b.qel3dmap").size, 2);
    EXPECT_EQ(result.at(u"c.qel3dmap").size, 0); // package entries list with size 0
    EXPECT_FALSE(result.at(u"c.qel3dmap").folder);

    CFileInfoMap folders;
    files.findFiles(u"MAPS", u"", folders, true, true);
    EXPECT_EQ(folders.count(u"sub"), 1u);
    EXPECT_EQ(folders.count(u"pakdir"), 1u);
    EXPECT_TRUE(folders.at(u"sub").folder);

    // A disk folder: only folder archives list it, "." and ".." included.
    CFileInfoMap disk;
    // The fourth argument is false here, which makes the folder a disk path instead of a content
    // name. pakdir is missing from the result because it exists only in the package.
    files.findFiles(folder("program/maps"), u"", disk, false, true);
    EXPECT_EQ(disk.count(u"."), 1u);
    EXPECT_EQ(disk.count(u".."), 1u);
    EXPECT_EQ(disk.count(u"sub"), 1u);
    EXPECT_EQ(disk.count(u"pakdir"), 0u);
}

TEST_F(FileSystemMounts, FolderIdentitiesFollowLinksAndSkipPackages)
{
    fs::create_directories(dir / "user/games/a");
    fs::create_directories(dir / "program/games");
    fs::create_directory_symlink("a", dir / "user/games/alias");
    CQelArchiv builder;
    builder.open(path("p.qpk"));
    // The inner call makes games at the top and its result is the parent for a, so the package
    // holds games/a as well.
    builder.addDirectory(builder.addDirectory(nullptr, u"games"), u"a");
    // The memory folders are local objects declared before files, so they outlive the mount that
    // refers to them. Keep that order.
    CMemoryDirectory root(u"");
    CMemoryDirectory games(u"games");
    root.addChild(&games);

    CFileSystem files;
    files.addArchive(folder("user"), u"filesystem");
    files.addArchive(folder("program"), u"filesystem");
    files.addArchive(path("p.qpk"), u"pak");
    files.mountMemoryArchive(&root);

    // One identity per mount that keeps one, in mount order; the package has
    // none, and a link shares its target's.
    const std::vector<SFolderIdentity> top = files.getFolderIdentities(u"games");
    ASSERT_EQ(top.size(), 3u);
    // archive is the position among the mounts: user 0, program 1, memory 3. Position 2 is the
    // package, which is skipped without closing the gap.
    EXPECT_EQ(top[0].archive, 0);
    EXPECT_EQ(top[1].archive, 1);
    EXPECT_EQ(top[2].archive, 3);
    EXPECT_FALSE(top[0] == top[1]);
    // Two mounts have games/a, the user folder and the package, but the package gives no identity,
    // so one entry remains. The alias is found without case and compares equal to its target.
    const std::vector<SFolderIdentity> a = files.getFolderIdentities(u"games/a");
    const std::vector<SFolderIdentity> alias = files.getFolderIdentities(u"Games/Alias");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(alias.size(), 1u);
    EXPECT_TRUE(a[0] == alias[0]);
    EXPECT_TRUE(files.getFolderIdentities(u"games/none").empty());
    EXPECT_TRUE(files.getFolderIdentities(u"../user").empty());
}

TEST_F(FileSystemMounts, DiskPathsPreferTheExactCaseAndSkipPackagesAndMemory)
{
    fs::create_directories(dir / "user/mods/a");
    fs::create_directories(dir / "program/mods/A");
    fs::create_directories(dir / "program/mods/b");
    testsupport::writeFile(dir / "user/mods/a/modinfo.xml", "u");
    testsupport::writeFile(dir / "program/mods/A/modinfo.xml", "p");
    testsupport::writeFile(dir / "program/mods/b/modinfo.xml", "b");
    CMemoryDirectory root(u"");
    CFileSystem files;
    // The memory archive is mounted first, so each search has to get past it to reach the folders.
    files.mountMemoryArchive(&root);
    files.addArchive(folder("user"), u"filesystem");
    files.addArchive(folder("program"), u"filesystem");
    const struct {
        const char16_t* name;
        std::string disk; // empty: none
    } cases[] = {
        {u"mods/a/modinfo.xml", (dir / "user/mods/a/modinfo.xml").string()},
        // The exact case in a later mount wins over a match without case.
        {u"mods/A/modinfo.xml", (dir / "program/mods/A/modinfo.xml").string()},
        // Only a match without case: the first mount that has one.
        {u"MODS/B/MODINFO.XML", (dir / "program/mods/b/modinfo.xml").string()},
        {u"mods/none/modinfo.xml", ""},
        {u"../user/mods/a/modinfo.xml", ""},
    };
    for (const auto& c : cases) {
        // The preset text shows that a failed search leaves the output as it was; callers have to
        // go by the return value, not by an empty string.
        std::string disk = "unset";
        EXPECT_EQ(files.findDiskPath(c.name, disk), !c.disk.empty()) << toUtf8(CQelString(c.name));
        EXPECT_EQ(disk, c.disk.empty() ? std::string("unset") : c.disk) << toUtf8(CQelString(c.name));
    }
}

TEST_F(FileSystemMounts, MemoryArchive)
{
    // The tree is linked by plain pointers from block source to data file to folder. All of it is
    // local and declared before files, so it is still there whenever the mount reads from it.
    CMemoryBlockSource tree(u"tree.xml", {'<', 't', '/', '>'});
    CMemoryBlockSource rock(u"rock.xml", {'r'});
    CMemoryBlockSource twin(u"tree.xml", {'2'});
    CMemoryDirectory root(u"");
    CMemoryDirectory models(u"models");
    CMemoryDataFile treeFile(&tree), rockFile(&rock), twinFile(&twin);
    root.addChild(&models);
    models.addChild(&treeFile);
    models.addChild(&rockFile);
    models.addChild(&twinFile); // listed, but the name finds the first

    CFileSystem files;
    ASSERT_NE(files.mountMemoryArchive(&root), nullptr);
    EXPECT_TRUE(files.fileExists(u"models/tree.xml"));
    EXPECT_FALSE(files.fileExists(u"models"));
    EXPECT_EQ(files.getFileSize(u"models\\rock.xml"), 1);
    EXPECT_EQ(readName(files, u"Models/Tree.XML"), "<t/>");
    EXPECT_EQ(readName(files, u"models/tree.xml"), "<t/>");

    CFileInfoMap listing;
    files.findFiles(u"models", u".xml", listing, true, false);
    // Three children were added, but twin shares the name tree.xml, so 2 names are listed. Its
    // size is 4, the length of "<t/>" in the first file, not the 1 byte of twin.
    EXPECT_EQ(listing.size(), 2u);
    EXPECT_EQ(listing.at(u"tree.xml").size, 4);
    CFileInfoMap none;
    files.findFiles(u"textures", u"", none, true, false);
    // With the fourth argument false the name is a disk path, and a memory archive lists nothing
    // for it even though it has a folder called models.
    files.findFiles(u"models", u"", none, false, false);
    EXPECT_TRUE(none.empty());

    // loadFromFileSystem goes through the process's file system.
    CFileSystem::getInstance()->mountMemoryArchive(&root);
    CMemoryStream loaded;
    // The flag is set beforehand so that the check after loading can show that a successful load
    // clears it.
    loaded.setUserFlag(true);
    EXPECT_EQ(loaded.loadFromFileSystem(u"models/tree.xml"), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(loaded.getData()), static_cast<size_t>(loaded.getLength())),
              "<t/>");
    EXPECT_FALSE(loaded.getUserFlag());
    {
        ReportCapture quiet;
        EXPECT_EQ(loaded.loadFromFileSystem(u"models/none.xml"), CMemoryStream::ResultLoadFailed);
    }
    // The failed load has not touched the stream: it still holds the 4 bytes from before.
    EXPECT_EQ(loaded.getLength(), 4);
    CFileSystem::getInstance()->removeArchive(u"");
    EXPECT_EQ(CFileSystem::getInstance()->getArchiveCount(), 0);
}

TEST_F(FileSystemMounts, WritingAPackageOnlyFileFailsVisibly)
{
    putFile("src/cfg.txt", "packaged");
    CQelArchiv builder;
    builder.open(path("p.qpk"));
    builder.addFile(path("src/cfg.txt"), u"cfg.txt", nullptr);

    CFileSystem files;
    files.addArchive(folder("user"), u"filesystem");
    files.addArchive(path("p.qpk"), u"pak");
    ReportCapture reports;
    // The user folder has no cfg.txt yet, so the search goes on to the package, which serves files
    // for reading only. Both the package's own message and the general one appear.
    for (int mode : {otWrite, otTruncate}) {
        EXPECT_EQ(files.openFile(u"cfg.txt", mode), nullptr);
    }
    EXPECT_TRUE(reports.boxes.contains("A file in an archiv can only be opened: cfg.txt"));
    EXPECT_TRUE(reports.boxes.contains("Could not open file 'cfg.txt'"));
    EXPECT_EQ(readName(files, u"cfg.txt"), "packaged");

    // Where the user folder holds the file, writing works.
    putFile("user/cfg.txt", "mine");
    {
        // The user folder was mounted before the package, so its file is found first. The inner
        // scope releases the stream before the bytes on disk are compared.
        qel_refptr<CStream> s = files.openFile(u"cfg.txt", otTruncate);
        ASSERT_NE(s, nullptr);
        s->write("new", 3);
    }
    EXPECT_EQ(fileBytes("user/cfg.txt"), "new");
}

TEST_F(FileSystemSafeSave, RotatesTwoBackups)
{
    CMemoryStream s;
    s.write("v1", 2);
    ASSERT_EQ(s.saveToFileWithBackup(path("a.bin")), 0);
    EXPECT_EQ(fileBytes("a.bin"), "v1");
    // Three entries mean that a first save, with nothing to keep, leaves neither a backup nor a
    // temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3); // user, program, a.bin

    // Each save moves the file to old1 and old1 to old2. When v4 is saved, v3 becomes old1, v2
    // becomes old2 and v1 is dropped.
    for (const char* version : {"v2", "v3", "v4"}) {
        CMemoryStream next;
        next.write(version, 2);
        ASSERT_EQ(next.saveToFileWithBackup(path("a.bin")), 0);
    }
    EXPECT_EQ(fileBytes("a.bin"), "v4");
    EXPECT_EQ(fileBytes("a.binold1"), "v3");
    EXPECT_EQ(fileBytes("a.binold2"), "v2");
    EXPECT_FALSE(fs::exists(dir / "a.binnew"));
    EXPECT_FALSE(fs::exists(dir / "a.binold2~"));

    // Without old1, a stale old2 does not survive the rotation.
    putFile("b.bin", "b1");
    putFile("b.binold2", "stale");
    CMemoryStream b;
    b.write("b2", 2);
    ASSERT_EQ(b.saveToFileWithBackup(path("b.bin")), 0);
    EXPECT_EQ(fileBytes("b.bin"), "b2");
    EXPECT_EQ(fileBytes("b.binold1"), "b1");
    EXPECT_FALSE(fs::exists(dir / "b.binold2"));
}

// Saving the bytes the file already holds changes nothing: a save repeated
// right after the first (closing a game saves twice) would otherwise leave
// old1 a copy of the file and push the previous version out.
TEST_F(FileSystemSafeSave, SavingTheBytesTheFileHoldsKeepsItAndItsBackups)
{
    putFile("a.bin", "v2");
    putFile("a.binold1", "v1");
    putFile("a.binold2", "v0");
    CMemoryStream same;
    same.write("v2", 2);
    ASSERT_EQ(same.saveToFileWithBackup(path("a.bin")), 0);
    EXPECT_EQ(fileBytes("a.bin"), "v2");
    EXPECT_EQ(fileBytes("a.binold1"), "v1");
    EXPECT_EQ(fileBytes("a.binold2"), "v0");
    EXPECT_FALSE(fs::exists(dir / "a.binnew"));

    // Contents that merely begin with the stored bytes count as a change, so the normal rotation
    // runs: v2 moves to old1, v1 to old2, and v0 is gone.
    CMemoryStream longer;
    longer.write("v2+", 3);
    ASSERT_EQ(longer.saveToFileWithBackup(path("a.bin")), 0);
    EXPECT_EQ(fileBytes("a.bin"), "v2+");
    EXPECT_EQ(fileBytes("a.binold1"), "v2");
    EXPECT_EQ(fileBytes("a.binold2"), "v1");
}

// The check that keeps an unchanged file (and its backups) reads the file a
// piece at a time: bytes over two pieces long match only a file of exactly
// those bytes (a byte apart at the first piece's end, at the last byte, one
// byte more or less, a missing file do not).
TEST_F(FileSystemSafeSave, AFileHoldsTheBytesOnlyWhenEveryPieceAndTheLengthMatch)
{
    const std::string at = (dir / "segment").string();
    // 2.5 times 1048576 is 2621440 bytes: two full pieces and a half one, so the last comparison
    // covers a piece that is not full.
    std::string wanted(size_t(2.5 * (1 << 20)), '\0');
    for (size_t i = 0; i < wanted.size(); ++i)
        wanted[i] = char((i * 2654435761u) >> 24);
    qel_refptr<CMemoryStream> bytes(new CMemoryStream);
    bytes->write(wanted.data(), int(wanted.size()));
    // Flips a single bit of one byte and keeps the length, so only comparing the contents can find
    // the difference.
    const auto apart = [&](size_t i) {
        std::string b = wanted;
        b[i] = char(b[i] ^ 1);
        return b;
    };
    const struct {
        const char* name;
        bool write;
        std::string file;
        bool holds;
    } cases[] = {{"the same bytes", true, wanted, true},
                 {"apart at the first piece's last byte", true, apart((1 << 20) - 1), false},
                 {"apart at the next piece's first byte", true, apart(1 << 20), false},
                 {"apart at the last byte", true, apart(wanted.size() - 1), false},
                 {"one byte more", true, wanted + "x", false},
                 {"one byte less", true, wanted.substr(0, wanted.size() - 1), false},
                 {"no file", false, "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous pass wrote. The last case writes nothing and relies on this to
        // find no file.
        fs::remove(at);
        if (c.write)
            std::ofstream(at, std::ios::binary) << c.file;
        EXPECT_EQ(bytes->isContentOf(fromUtf8(at)), c.holds);
    }
    qel_refptr<CMemoryStream> none(new CMemoryStream);
    std::ofstream(at, std::ios::binary | std::ios::trunc).close();
    EXPECT_TRUE(none->isContentOf(fromUtf8(at))) << "an empty file holds no bytes";
}

TEST_F(FileSystemSafeSave, LoadingTakesTheNewestVersionTheReaderAcceptsAndChangesNoFile)
{
    // The reader accepts contents that start with "ok".
    auto load = [&](std::string* got, CQelString* used = nullptr) {
        CMemoryStream m;
        return m.loadFromFileWithBackup(
            path("w.seg"),
            [&](CMemoryStream& bytes) {
                const std::string text(reinterpret_cast<const char*>(bytes.getData()), size_t(bytes.getLength()));
                // Searching backwards from position 0 can match only at the start, so this tests
                // the prefix. A nonzero result rejects the version and lets the load go on to the
                // next one; got is set only on acceptance.
                if (text.rfind("ok", 0) != 0)
                    return -1;
                *got = text;
                return 0;
            },
            used);
    };
    std::string got;
    EXPECT_FALSE(CMemoryStream::existsWithBackup(path("w.seg")));
    // With no version on disk the reader is never asked and the load reports its own failure. If
    // versions exist but all are rejected, the reader's -1 comes back instead, as in the last case
    // below.
    EXPECT_EQ(load(&got), CMemoryStream::ResultLoadFailed);

    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        int result;
        std::string taken;
    };
    // Together the cases show the fallback: the file itself comes before old1, the new file stands
    // in when the name is missing, then old1, then old2. A damaged version is passed over, not
    // treated as the end of the search.
    const Case cases[] = {
        {{{"w.seg", "ok current"}, {"w.segold1", "ok previous"}}, 0, "ok current"},
        // A rotation cut short between its renames: the name is missing.
        {{{"w.segnew", "ok newest"}, {"w.segold1", "ok previous"}}, 0, "ok newest"},
        {{{"w.segold1", "ok previous"}, {"w.segold2", "ok oldest"}}, 0, "ok previous"},
        {{{"w.seg", "damaged"}, {"w.segold1", "bad too"}, {"w.segold2", "ok oldest"}}, 0, "ok oldest"},
        {{{"w.seg", "damaged"}, {"w.segold1", "bad too"}}, -1, ""},
    };
    for (const Case& c : cases) {
        for (const char* suffix : {"", "new", "old1", "old2"})
            fs::remove(dir / (std::string("w.seg") + suffix));
        for (const auto& [name, bytes] : c.files)
            putFile(name, bytes);
        // This asks only whether a version is present, not whether it can be read: it is also true
        // in the last case, where both files are rejected.
        EXPECT_TRUE(CMemoryStream::existsWithBackup(path("w.seg")));
        got.clear();
        EXPECT_EQ(load(&got), c.result) << c.taken;
        EXPECT_EQ(got, c.taken);
        // Loading from a backup must not move it back into place or delete a damaged file, so
        // every file is compared with what was put there.
        for (const auto& [name, bytes] : c.files)
            EXPECT_EQ(fileBytes(name), bytes);
    }
}

TEST_F(FileSystemSafeSave, AFailedSaveLeavesEveryVersionIntact)
{
    // Gives the three versions different contents, so a rotation that ran halfway shows up as a
    // text under the wrong name.
    auto prepare = [&]() {
        putFile("a.bin", "current");
        putFile("a.binold1", "previous");
        putFile("a.binold2", "oldest");
    };
    auto intact = [&]() {
        EXPECT_EQ(fileBytes("a.bin"), "current");
        EXPECT_EQ(fileBytes("a.binold1"), "previous");
        EXPECT_EQ(fileBytes("a.binold2"), "oldest");
        EXPECT_FALSE(fs::exists(dir / "a.binold2~"));
    };
    CMemoryStream s;
    s.write("next", 4);

    // The temporary target cannot be written: a folder holds its name.
    prepare();
    // The folder contains x so that it is not empty. Removing it as an empty folder fails, and the
    // blocked name stays blocked for the whole save.
    fs::create_directories(dir / "a.binnew" / "x");
    EXPECT_EQ(s.saveToFileWithBackup(path("a.bin")), 1004);
    intact();
    fs::remove_all(dir / "a.binnew");

    // The first rename of the rotation fails (a folder holds the name the
    // oldest version moves to): the new file is removed again.
    prepare();
    fs::create_directories(dir / "a.binold2~" / "x");
    EXPECT_EQ(s.saveToFileWithBackup(path("a.bin")), 1004);
    // The files are compared one by one because intact() also demands that a.binold2~ is absent,
    // and here the test has put a folder there itself.
    EXPECT_EQ(fileBytes("a.bin"), "current");
    EXPECT_EQ(fileBytes("a.binold1"), "previous");
    EXPECT_EQ(fileBytes("a.binold2"), "oldest");
    EXPECT_FALSE(fs::exists(dir / "a.binnew"));
    fs::remove_all(dir / "a.binold2~");

    // A target that is a folder is never replaced.
    fs::create_directories(dir / "folder.bin" / "x");
    EXPECT_EQ(s.saveToFileWithBackup(path("folder.bin")), 1004);
    EXPECT_TRUE(fs::is_directory(dir / "folder.bin" / "x"));
}

TEST_F(FileSystemCopy, CopiesInBlocksWithProgress)
{
    const std::string big = (dir / "big.bin").string();
    {
        std::ofstream out(big, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (int mib = 0; mib < 20; ++mib) {
            // Numbers each block in its first byte. A copy that repeated, skipped or swapped
            // blocks would have the right length but fail the comparison of the bytes.
            block[0] = static_cast<char>(mib);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    ReportCapture reports;
    EXPECT_TRUE(copyFile(path("big.bin"), path("copy.bin"), true));
    ASSERT_EQ(reports.log.lines.size(), 2u);
    EXPECT_EQ(reports.log.lines[0], "Copy " + big + " to " + (dir / "copy.bin").string());
    // The byte count is 20 blocks of 1048576, which is 20971520.
    EXPECT_EQ(reports.log.lines[1], " **************** *****20971520 Bytes kopiert");
    EXPECT_EQ(fs::file_size(dir / "copy.bin"), 20u << 20);
    EXPECT_EQ(fileBytes("copy.bin"), fileBytes("big.bin"));

    reports.log.lines.clear();
    putFile("small.txt", "abc");
    // The target still holds 20971520 bytes. It must end with exactly "abc", so the copy has to
    // cut the old contents off, not just overwrite the beginning. With the last argument false
    // nothing is logged.
    EXPECT_TRUE(copyFile(path("small.txt"), path("copy.bin"), false));
    EXPECT_TRUE(reports.log.lines.empty());
    EXPECT_EQ(fileBytes("copy.bin"), "abc");

    // Failures are reported and leave an existing target as it was.
    EXPECT_FALSE(copyFile(path("missing.txt"), path("copy.bin"), false));
    EXPECT_FALSE(copyFile(path("small.txt"), path("no/folder/x.bin"), false));
    EXPECT_FALSE(copyFile(path("user"), path("copy.bin"), false));
    EXPECT_EQ(fileBytes("copy.bin"), "abc");
    ASSERT_EQ(reports.log.lines.size(), 3u);
    EXPECT_EQ(reports.log.lines[0], "Kopieren nicht m\xC3\xB6glich");
}

TEST_F(FileSystemMounts, LookupsFromSeveralThreadsWhileMounting)
{
    // Threads read through the file system while the main thread mounts and
    // removes a folder archive; the lock keeps every archive alive for the
    // lookup that uses it.
    putFile("user/shared.txt", "from the folder");
    CMemoryBlockSource source(u"shared.txt", {'m', 'e', 'm'});
    CMemoryDirectory root(u"");
    CMemoryDataFile file(&source);
    root.addChild(&file);
    CFileSystem files;
    files.mountMemoryArchive(&root);
    std::vector<std::thread> readers;
    // One counter per thread: no two threads write to the same element, so the counters need no
    // lock. They are read only after all threads have been joined.
    std::vector<int> bad(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs; files
        // and bad are shared by reference and outlive the threads.
        readers.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                qel_refptr<CStream> s = files.openFile(u"shared.txt", otRead);
                std::string text = s ? readAll(s.get()) : std::string();
                // Either text is right, depending on which mount answers. An empty or mixed text
                // would mean that the lookup met a mount being added or removed.
                if (text != "mem" && text != "from the folder")
                    ++bad[static_cast<size_t>(t)];
                CFileInfoMap listing;
                files.findFiles(u"", u".txt", listing, true, false);
                // The memory archive stays mounted throughout and the folder adds the same name,
                // so the listing has 1 entry whether the folder is mounted at that moment or not.
                if (listing.size() != 1)
                    ++bad[static_cast<size_t>(t)];
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        files.addArchive(folder("user"), u"filesystem");
        files.removeArchive(folder("user"));
    }
    // Joining comes before the counters are compared and before files and the memory tree are
    // destroyed, as the threads use them to the end.
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(bad, std::vector<int>(4, 0));
}
