/*
 * Checks the package format from three sides: the exact bytes that CQelArchiv writes, the reading
 * of ready-made packages, and the building of packages that are then read or extracted again.
 * Ready-made packages come from a folder named by an environment variable, while those built or
 * copied by a test live in the temporary folder. Expected contents are mostly computed from a seed
 * and a size instead of being stored. Additions reach the package file at once, so a second
 * CQelArchiv can open the same path while the first is still in use.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/Random.h"
#include "core/RefPtr.h"
#include "core/ReportCapture.h"
#include "io/FileSystem.h"
#include "io/PackageArchive.h"
#include "io/StreamBytes.h"
#include "system/TempFolderTest.h"
#include "text/TextConvert.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readAll;
using testsupport::ReportCapture;

// Adds the test data folder to the temporary one. The assertion in SetUp guards the path built
// from the variable, as an fs::path must not be made from a null pointer, and a fatal failure
// there keeps the test body from running. The aliases below give this one class three suite names.
class Package : public testsupport::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        const char* data = std::getenv("ORB_TEST_DATA");
        ASSERT_NE(data, nullptr);
        fixtures = fs::path(data) / "io";
    }
    CQelString fixture(const std::string& name) const { return fromUtf8((fixtures / name).string()); }
    fs::path fixtures;
};

using PackageBytes = Package;
using PackageReading = Package;
using PackageBuilding = Package;

// Writes two digits per byte with a space between bytes. The loop variable is unsigned so that
// bytes from 80 up do not become negative indexes: B4 splits into 11 and 4 and is printed as B4.
std::string hex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

struct ManifestEntry {
    std::string path;
    size_t size;
    int seed;
};

// Each line holds a path, a tab, then size and seed. The path is read up to the tab, so it may
// contain spaces. A missing file gives an empty list, which the caller's count check catches.
std::vector<ManifestEntry> readManifest(const fs::path& p)
{
    std::vector<ManifestEntry> entries;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ManifestEntry e;
        std::getline(fields, e.path, '\t');
        fields >> e.size >> e.seed;
        entries.push_back(e);
    }
    return entries;
}

// Byte i is (seed + 7 * i) modulo 256, so seed 21 and size 6 give 21, 28, 35, 42, 49, 56. A read
// that starts a few bytes off shows up as different content.
std::string expectedContent(int seed, size_t size)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((seed + 7 * i) % 256);
    return s;
}

} // namespace

TEST_F(PackageBytes, HeaderAndRecordsByteForByte)
{
    putFile("a.txt", "0123456789");
    CQelArchiv pak;
    pak.open(path("p.qpk"));
    EXPECT_FALSE(fs::exists(dir / "p.qpk")); // mounting a missing package creates nothing
    ASSERT_NE(pak.addFile(path("a.txt"), u"a.txt", nullptr), nullptr);

    std::string bytes = fileBytes("p.qpk");
    // 24 bytes of header, 168 of record and 10 of data. The record is five 8-byte fields, 40
    // bytes, and a name field of 128 bytes, or 64 UTF-16 units.
    ASSERT_EQ(bytes.size(), 202u);
    // The 01 at offset 12 is the file count; the directory count follows at offset 16.
    EXPECT_EQ(hex(bytes.substr(0, 24)), "76 B4 46 A0 01 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00");
    std::string expectedRecord = "01 00 00 00 00 00 00 00 "         // type, reserved
                                 "0A 00 00 00 00 00 00 00 "         // data size
                                 "0A 00 00 00 00 00 00 00 "         // file size
                                 "FF FF FF FF FF FF FF FF "         // parent id: top level
                                 "00 00 00 00 00 00 00 00 "         // child count
                                 "61 00 2E 00 74 00 78 00 74 00";   // "a.txt"
    EXPECT_EQ(hex(bytes.substr(24, 50)), expectedRecord);
    // The name takes 10 of its 128 bytes; the other 118, from offset 74 up to 192, must be zero
    // and not leftover memory.
    EXPECT_EQ(bytes.substr(74, 118), std::string(118, '\0'));
    EXPECT_EQ(bytes.substr(192), "0123456789");

    // A file added into a directory raises the directory's child count on disk.
    CQelADirectory* d = pak.addDirectory(nullptr, u"d");
    ASSERT_NE(d, nullptr);
    ASSERT_NE(pak.addFile(path("a.txt"), u"b.txt", d), nullptr);
    bytes = fileBytes("p.qpk");
    // The directory record starts at 202 and has no data, so it adds 168; the file record starts
    // at 370 and adds 168 plus 10.
    ASSERT_EQ(bytes.size(), 202u + 168u + 178u);
    EXPECT_EQ(hex(bytes.substr(12, 8)), "02 00 00 00 01 00 00 00");
    EXPECT_EQ(hex(bytes.substr(202 + 32, 8)), "01 00 00 00 00 00 00 00");
    // A directory keeps its id at offset 16, where a file record has its file size. The test does
    // not know the id in advance, so it compares it with the parent field of the child, at offset
    // 24.
    std::string id = bytes.substr(202 + 16, 8);
    EXPECT_EQ(bytes.substr(370 + 24, 8), id); // the file names the directory as parent
    EXPECT_EQ(pak.getTotalFileSize(), 20);

    // Reset leaves the bare header: magic, version 1.0 and 16 zero bytes.
    ASSERT_TRUE(pak.reset());
    EXPECT_EQ(hex(fileBytes("p.qpk")), "76 B4 46 A0 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(pak.getFileEntryCount(), 0);
    EXPECT_FALSE(pak.fileExists(u"a.txt"));
}

TEST_F(PackageReading, APackageMadeByTheScriptServesEveryFile)
{
    std::vector<ManifestEntry> manifest = readManifest(fixtures / "good.manifest");
    ASSERT_EQ(manifest.size(), 6u);
    CFileSystem files;
    CBaseArchiv* archive = files.addArchive(fixture("good.qpk"), u"pak");
    ASSERT_NE(archive, nullptr);
    auto* pak = dynamic_cast<CQelArchiv*>(archive);
    ASSERT_NE(pak, nullptr);
    EXPECT_TRUE(pak->getLastError().isEmpty());
    EXPECT_EQ(pak->getFileCount(), 7u); // removed records count
    EXPECT_EQ(pak->getDirectoryCount(), 7u);
    EXPECT_EQ(pak->getFileEntryCount(), 6);
    EXPECT_EQ(pak->getDirectoryEntryCount(), 6);

    for (const ManifestEntry& e : manifest) {
        SCOPED_TRACE(e.path);
        CQelString name = fromUtf8(e.path);
        ASSERT_TRUE(files.fileExists(name));
        EXPECT_EQ(files.getFileSize(name), static_cast<int64_t>(e.size));
        qel_refptr<CStream> s = files.openFile(name, otRead);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->tell(), 0);
        EXPECT_EQ(readAll(s.get()), expectedContent(e.seed, e.size));
        EXPECT_TRUE(s->eof());
        char extra;
        EXPECT_EQ(s->read(&extra, 1), 0); // never a byte of the next record
    }
    // Files need their whole path: its last parts are not enough, nor is the bare name, and a
    // folder does not count as a file.
    EXPECT_FALSE(pak->fileExists(u"stone/granite.png"));
    EXPECT_FALSE(pak->fileExists(u"granite.png"));
    EXPECT_FALSE(pak->fileExists(u"textures/stone"));
    EXPECT_TRUE(pak->fileExists(u"TEXTURES\\Stone\\Granite.PNG"));

    // Of the two flags, the first marks the path as a content path and the second asks for folders
    // in place of files. The map is cleared between searches so that earlier finds do not count.
    CFileInfoMap listing;
    files.findFiles(u"textures", u"", listing, true, true);
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_TRUE(listing.at(u"stone").folder);
    listing.clear();
    files.findFiles(u"nowhere", u"", listing, true, false);
    EXPECT_TRUE(listing.empty());
    // A folder path matches a folder whose last names it gives, at any depth.
    files.findFiles(u"stone", u"", listing, true, false);
    EXPECT_EQ(listing.size(), 2u); // granite.png and marble.png
    EXPECT_EQ(listing.count(u"granite.png"), 1u);
    listing.clear();
    files.findFiles(u"", u"", listing, true, false);
    EXPECT_EQ(listing.size(), 2u); // readme.txt and the "Käse" file
    EXPECT_EQ(listing.count(u"readme.txt"), 1u);
    listing.clear();
    files.findFiles(u"", u"", listing, true, true);
    EXPECT_EQ(listing.size(), 3u); // textures, deep, empty; the removed one is skipped
    listing.clear();
    files.findFiles(u"textures", u".qel3dmap", listing, true, false);
    EXPECT_EQ(listing.size(), 1u);
    listing.clear();
    files.findFiles(u"", u"", listing, false, false); // a disk folder: the package lists nothing
    EXPECT_TRUE(listing.empty());

    // Two directories with one id: children belong to the first.
    CQelArchiv dup;
    dup.open(fixture("dupid.qpk"));
    EXPECT_TRUE(dup.fileExists(u"first/child.txt"));
    EXPECT_FALSE(dup.fileExists(u"second/child.txt"));
    EXPECT_EQ(dup.findDirectoryById(5), dup.findDirectory(u"first"));
    // -1 is the parent id of top-level entries, so it must not lead to a directory.
    EXPECT_EQ(dup.findDirectoryById(-1), nullptr);
}

TEST_F(PackageReading, DamagedPackagesAreRefusedAndLeftAlone)
{
    const char* names[] = {"bad_cycle.qpk",     "bad_selfparent.qpk", "bad_datasize.qpk",  "bad_negsize.qpk",
                           "bad_count.qpk",     "bad_dotdot.qpk",     "bad_slashname.qpk", "bad_type.qpk",
                           "bad_noterm.qpk",    "bad_truncated.qpk",  "bad_magic.qpk",     "bad_filesize.qpk",
                           "bad_short.qpk"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Works on a copy, so the bytes can be compared afterwards without touching the shared
        // test data.
        fs::copy_file(fixtures / name, dir / name);
        std::string before = fileBytes(name);
        // Must exist before addArchive, since the refusal is reported while mounting.
        ReportCapture reports;
        CFileSystem files;
        CBaseArchiv* archive = files.addArchive(path(name), u"pak");
        // A refused package still yields an archive object; its state shows in getLastError and in
        // the empty entry lists.
        ASSERT_NE(archive, nullptr);
        auto* pak = static_cast<CQelArchiv*>(archive);
        EXPECT_FALSE(pak->getLastError().isEmpty());
        EXPECT_EQ(pak->getFileEntryCount(), 0);
        EXPECT_EQ(pak->getDirectoryEntryCount(), 0);
        EXPECT_FALSE(files.fileExists(u"x.txt"));
        EXPECT_FALSE(files.fileExists(u"../escape.txt"));
        EXPECT_FALSE(files.fileExists(u"a/x.txt"));
        ASSERT_FALSE(reports.log.lines.empty());
        EXPECT_NE(reports.log.lines[0].find("refused"), std::string::npos);
        // Nothing is built onto a package that was refused.
        EXPECT_EQ(pak->addDirectory(nullptr, u"more"), nullptr);
        EXPECT_EQ(fileBytes(name), before);
    }
}

TEST_F(PackageReading, UnusualRecordsAreKeptAndListed)
{
    // Entries whose parent id names no directory stand at the top level;
    // names with a colon are listed. One such record no longer costs the
    // whole package.
    ReportCapture reports;
    CFileSystem files;
    auto* pak = static_cast<CQelArchiv*>(files.addArchive(fixture("odd.qpk"), u"pak"));
    ASSERT_NE(pak, nullptr);
    EXPECT_TRUE(pak->getLastError().isEmpty()) << toUtf8(pak->getLastError());
    EXPECT_EQ(pak->getFileEntryCount(), 5);
    EXPECT_EQ(pak->getDirectoryEntryCount(), 3);

    struct Served {
        const char16_t* path;
        size_t size;
        int seed;
    };
    // lost is a directory whose own parent is missing: it moves to the top level and keeps its
    // child, so lost/child.txt is found there.
    for (const Served& e : {Served{u"real/in.txt", 6, 21}, Served{u"orphan.txt", 7, 22},
                            Served{u"lost/child.txt", 8, 23}}) {
        SCOPED_TRACE(toUtf8(CQelString(e.path, false)));
        qel_refptr<CStream> s = files.openFile(e.path, otRead);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(readAll(s.get()), expectedContent(e.seed, e.size));
    }
    EXPECT_EQ(pak->findDirectory(u"lost")->getParentDirectory(), nullptr);

    CFileInfoMap top;
    files.findFiles(u"", u"", top, true, false);
    EXPECT_EQ(top.size(), 2u);
    EXPECT_EQ(top.count(u"orphan.txt"), 1u);
    EXPECT_EQ(top.count(u"C:evil.txt"), 1u);
    CFileInfoMap folders;
    files.findFiles(u"", u"", folders, true, true);
    EXPECT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders.count(u"x:y"), 1u);
    EXPECT_EQ(folders.count(u"lost"), 1u);

    // A name with a colon is no content path: listed, never looked up.
    EXPECT_FALSE(files.fileExists(u"C:evil.txt"));
    EXPECT_EQ(pak->findFile(u"C:evil.txt"), nullptr);
    EXPECT_EQ(pak->findFile(u"x:y/z.txt"), nullptr);

    // Extracting such an entry writes it inside the target folder.
    CQelAFile* colon = nullptr;
    // findFile turns down names with a colon, so the entry has to be picked out of the list.
    for (int i = 0; i < pak->getFileEntryCount(); ++i)
        if (pak->getFileEntry(i)->getName() == CQelString(u"C:evil.txt"))
            colon = pak->getFileEntry(i);
    ASSERT_NE(colon, nullptr);
    ASSERT_TRUE(pak->extractEntry(colon, path("out")));
    EXPECT_EQ(fileBytes("out/C:evil.txt"), expectedContent(24, 9));
    ASSERT_TRUE(pak->extract(u"lost/child.txt", path("out")));
    EXPECT_EQ(fileBytes("out/lost/child.txt"), expectedContent(23, 8));
}

TEST_F(PackageReading, FolderPathsMatchTheirLastNamesAtAnyDepth)
{
    // Folders a, a/b, b, b/c, a/b/c in this order; a path names the first
    // folder in that order whose trailing names it gives.
    putFile("f.txt", "f");
    CQelArchiv built;
    built.open(path("d.qpk"));
    // The order of these calls is the list order that the cases below depend on.
    CQelADirectory* a = built.addDirectory(nullptr, u"a");
    CQelADirectory* ab = built.addDirectory(a, u"b");
    CQelADirectory* b = built.addDirectory(nullptr, u"b");
    CQelADirectory* bc = built.addDirectory(b, u"c");
    CQelADirectory* abc = built.addDirectory(ab, u"c");
    ASSERT_NE(abc, nullptr);
    ASSERT_NE(built.addFile(path("f.txt"), u"top.txt", bc), nullptr);
    ASSERT_NE(built.addFile(path("f.txt"), u"deep.txt", abc), nullptr);

    CQelArchiv pak;
    pak.open(path("d.qpk"));
    ASSERT_TRUE(pak.getLastError().isEmpty());
    struct Case {
        const char16_t* path;
        const char* full; // null: no folder
    };
    // Trace for b: a is passed over, then a/b ends in b and wins before the top-level b is
    // reached. For c the first hit is b/c, added before a/b/c. a/c finds nothing, because no
    // folder c has a as its direct parent.
    const Case cases[] = {
        {u"c", "b/c"},       // the first in list order, whatever its depth
        {u"b/c", "b/c"},     {u"a/b/c", "a/b/c"}, {u"b", "a/b"},     {u"a/b", "a/b"},
        {u"a", "a"},         {u"B\\C", "b/c"},    {u"A/B/C", "a/b/c"}, {u"x/b/c", nullptr},
        {u"a/c", nullptr},   {u"c/b", nullptr},   {u"a/b/c/d", nullptr}, {u"", nullptr},
        {u"../b/c", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(CQelString(c.path, false)));
        CQelADirectory* found = pak.findDirectory(c.path);
        if (!c.full) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(toUtf8(found->getFullPath()), c.full);
    }
    CFileInfoMap listing;
    pak.findFiles(u"c", u"", listing, true, false);
    // The search lists the one folder that c resolves to, b/c; deep.txt from a/b/c is not mixed
    // in.
    EXPECT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing.count(u"top.txt"), 1u);
    listing.clear();
    pak.findFiles(u"a/b/c", u"", listing, true, false);
    EXPECT_EQ(listing.count(u"deep.txt"), 1u);
    listing.clear();
    pak.findFiles(u"b", u"", listing, true, true);
    EXPECT_EQ(listing.count(u"c"), 1u);
    // Files are still found by their full path only.
    EXPECT_TRUE(pak.fileExists(u"a/b/c/deep.txt"));
    EXPECT_FALSE(pak.fileExists(u"b/c/deep.txt"));
    EXPECT_FALSE(pak.fileExists(u"c/top.txt"));
}

TEST_F(PackageReading, EntriesAreReadOnly)
{
    putFile("a.txt", "abc");
    CQelArchiv pak;
    pak.open(path("p.qpk"));
    pak.addFile(path("a.txt"), u"a.txt", nullptr);
    ReportCapture reports;
    // Asking for write access gives null and one message box with the file name. Writing to a
    // stream opened for reading returns 0, leaves the content alone and adds no further box.
    EXPECT_EQ(pak.openFile(u"a.txt", otWrite), nullptr);
    ASSERT_EQ(reports.boxes.texts.size(), 1u);
    EXPECT_NE(reports.boxes.texts[0].find("A file in an archiv can only be opened: a.txt"), std::string::npos);
    qel_refptr<CStream> s = pak.openFile(u"a.txt", otRead);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->write("zz", 2), 0);
    EXPECT_EQ(readAll(s.get()), "abc");
    EXPECT_EQ(reports.boxes.texts.size(), 1u);
    EXPECT_EQ(pak.openFile(u"b.txt", otRead), nullptr);
}

TEST_F(PackageBuilding, FoldersAndTreesRoundTripThroughExtraction)
{
    putFile("tree/top.txt", "top");
    // More than 64 KiB, so that copying in blocks of that size or less takes several rounds.
    putFile("tree/sub/inner.bin", std::string(70000, 'i'));
    putFile("tree/sub/deeper/leaf.txt", "leaf");
    fs::create_directories(dir / "tree/empty");
    fs::create_directories(dir / "elsewhere");
    putFile("elsewhere/outside.txt", "outside");
    fs::create_directory_symlink(dir / "elsewhere", dir / "tree/linked"); // not followed

    CQelArchiv pak;
    pak.open(path("t.qpk"));
    ASSERT_TRUE(pak.addFolder(fromUtf8((dir / "tree").string() + "/"), u"", true));
    EXPECT_TRUE(pak.fileExists(u"top.txt"));
    EXPECT_TRUE(pak.fileExists(u"sub/inner.bin"));
    EXPECT_TRUE(pak.fileExists(u"sub/deeper/leaf.txt"));
    EXPECT_NE(pak.findDirectory(u"empty"), nullptr);
    EXPECT_EQ(pak.findDirectory(u"linked"), nullptr);
    EXPECT_EQ(pak.findDirectory(u"deeper"), pak.findDirectory(u"sub/deeper"));
    ASSERT_NE(pak.findDirectory(u"deeper"), nullptr);
    EXPECT_EQ(pak.getFileSize(u"sub/inner.bin"), 70000);

    // Reading the built package again gives the same entries.
    CQelArchiv again;
    again.open(path("t.qpk"));
    EXPECT_TRUE(again.getLastError().isEmpty());
    EXPECT_EQ(again.getFileEntryCount(), 3);
    EXPECT_EQ(again.getDirectoryEntryCount(), 3);
    // Direct children of both kinds count: inner.bin and deeper, but not leaf.txt.
    EXPECT_EQ(again.findDirectory(u"sub")->getChildCount(), 2);

    for (const char* name : {"top.txt", "sub/inner.bin", "sub/deeper/leaf.txt"})
        EXPECT_TRUE(again.extract(fromUtf8(name), path("out"))) << name;
    EXPECT_EQ(fileBytes("out/top.txt"), "top");
    EXPECT_EQ(fileBytes("out/sub/inner.bin"), std::string(70000, 'i'));
    EXPECT_EQ(fileBytes("out/sub/deeper/leaf.txt"), "leaf");
    EXPECT_FALSE(again.extract(u"missing.txt", path("out")));

    // A link on the way out of the target folder is refused.
    ReportCapture reports;
    fs::create_directories(dir / "out2");
    // out2/sub now leads to elsewhere, so an extraction that followed it would create
    // elsewhere/inner.bin.
    fs::create_directory_symlink(dir / "elsewhere", dir / "out2/sub");
    EXPECT_FALSE(again.extract(u"sub/inner.bin", path("out2")));
    EXPECT_FALSE(fs::exists(dir / "elsewhere/inner.bin"));
    // Here the target file itself is the link; writing through it would overwrite outside.txt,
    // whose content is compared below.
    fs::create_symlink(dir / "elsewhere/outside.txt", dir / "out2/top.txt");
    EXPECT_FALSE(again.extract(u"top.txt", path("out2")));
    EXPECT_EQ(fileBytes("elsewhere/outside.txt"), "outside");
}

TEST_F(PackageBuilding, NamesAndIds)
{
    putFile("a.txt", "a");
    CQelArchiv pak;
    pak.open(path("n.qpk"));
    ReportCapture reports;
    // 59 + 4 = 63 units, which leaves one of the 64 in the record for the terminating zero. The
    // extra letter in tooLong makes 64, and that name is refused.
    std::u16string longest(59, u'n');
    longest += u".bin"; // 63 units fit
    EXPECT_NE(pak.addFile(path("a.txt"), CQelString(longest.c_str(), false), nullptr), nullptr);
    std::u16string tooLong = longest + u"x";
    for (const std::u16string& bad : {tooLong, std::u16string(u""), std::u16string(u".."), std::u16string(u"a/b"),
                                      std::u16string(u"a\\b"), std::u16string(u"c:d")}) {
        // Directories and files obey the same naming rules: a name that is too long, empty, a
        // parent reference, or that contains a separator or a colon gives null.
        EXPECT_EQ(pak.addDirectory(nullptr, CQelString(bad.c_str(), false)), nullptr);
        EXPECT_EQ(pak.addFile(path("a.txt"), CQelString(bad.c_str(), false), nullptr), nullptr);
    }
    EXPECT_EQ(pak.addFile(path("missing.txt"), u"m.txt", nullptr), nullptr);
    CQelArchiv other;
    other.open(path("other.qpk"));
    CQelADirectory* foreign = other.addDirectory(nullptr, u"f");
    EXPECT_EQ(pak.addDirectory(foreign, u"x"), nullptr); // a parent of another package
    // The refused calls left no record behind; the one file counted is the longest name accepted
    // above.
    EXPECT_EQ(pak.getFileCount(), 1u);
    EXPECT_EQ(pak.getDirectoryCount(), 0u);

    // Directory ids stay unique even when the generator repeats itself.
    std::set<int64_t> ids;
    for (int round = 0; round < 3; ++round) {
        // The same seed starts each round, so the generator repeats its numbers, and an id taken
        // from it without a check against existing ones would occur again in later rounds.
        qelSrand(77);
        for (int i = 0; i < 4; ++i) {
            // round * 4 + i runs from 0 to 11, which gives twelve different names, da to dl.
            CQelADirectory* d = pak.addDirectory(nullptr, CQelString(u"d") + CQelString(static_cast<char16_t>(u'a' + round * 4 + i)));
            ASSERT_NE(d, nullptr);
            // -1 would make the children of this directory look like top-level entries.
            EXPECT_NE(d->getId(), -1);
            ids.insert(d->getId());
        }
    }
    EXPECT_EQ(ids.size(), 12u);
    CQelArchiv reread;
    // A second reader shows that the twelve directory records and the 63-unit name reached the
    // file intact.
    reread.open(path("n.qpk"));
    EXPECT_EQ(reread.getDirectoryEntryCount(), 12);
    EXPECT_TRUE(reread.fileExists(CQelString(longest.c_str(), false)));
}
