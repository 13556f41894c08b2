#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Random.h"
#include "core/RefPtr.h"
#include "core/Report.h"
#include "io/FileSystem.h"
#include "io/PackageArchive.h"
#include "text/TextConvert.h"

namespace fs = std::filesystem;

namespace {

class QuietReports {
public:
    QuietReports()
    {
        m_box = qelSetMessageBoxHandler([this](const CQelString& text, const CQelString&) {
            boxes.push_back(toUtf8(text));
        });
        m_log = qelSetLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~QuietReports()
    {
        qelSetMessageBoxHandler(m_box);
        qelSetLogSink(m_log);
    }
    std::vector<std::string> boxes;
    std::vector<std::string> lines;

private:
    QelMessageBoxHandler m_box;
    QelLogSink m_log;
};

class Package : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "orb_pak_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        const char* data = std::getenv("ORB_TEST_DATA");
        ASSERT_NE(data, nullptr);
        fixtures = fs::path(data) / "io";
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    CQelString path(const std::string& name) const { return fromUtf8((dir / name).string()); }
    CQelString fixture(const std::string& name) const { return fromUtf8((fixtures / name).string()); }
    void putFile(const std::string& name, const std::string& bytes) const
    {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    static std::string bytesOf(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string fileBytes(const std::string& name) const { return bytesOf(dir / name); }
    static std::string readAll(CStream* s)
    {
        std::string out;
        char buffer[4096];
        int n;
        while ((n = s->read(buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<size_t>(n));
        return out;
    }
    fs::path dir;
    fs::path fixtures;
};

using PackageBytes = Package;
using PackageReading = Package;
using PackageBuilding = Package;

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
    ASSERT_EQ(bytes.size(), 202u);
    EXPECT_EQ(hex(bytes.substr(0, 24)), "76 B4 46 A0 01 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00");
    std::string expectedRecord = "01 00 00 00 00 00 00 00 "         // type, reserved
                                 "0A 00 00 00 00 00 00 00 "         // data size
                                 "0A 00 00 00 00 00 00 00 "         // file size
                                 "FF FF FF FF FF FF FF FF "         // parent id: top level
                                 "00 00 00 00 00 00 00 00 "         // child count
                                 "61 00 2E 00 74 00 78 00 74 00";   // "a.txt"
    EXPECT_EQ(hex(bytes.substr(24, 50)), expectedRecord);
    EXPECT_EQ(bytes.substr(74, 118), std::string(118, '\0'));
    EXPECT_EQ(bytes.substr(192), "0123456789");

    // A file added into a directory raises the directory's child count on disk.
    CQelADirectory* d = pak.addDirectory(nullptr, u"d");
    ASSERT_NE(d, nullptr);
    ASSERT_NE(pak.addFile(path("a.txt"), u"b.txt", d), nullptr);
    bytes = fileBytes("p.qpk");
    ASSERT_EQ(bytes.size(), 202u + 168u + 178u);
    EXPECT_EQ(hex(bytes.substr(12, 8)), "02 00 00 00 01 00 00 00");
    EXPECT_EQ(hex(bytes.substr(202 + 32, 8)), "01 00 00 00 00 00 00 00");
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
    EXPECT_FALSE(pak->fileExists(u"stone/granite.png"));
    EXPECT_FALSE(pak->fileExists(u"granite.png"));
    EXPECT_FALSE(pak->fileExists(u"textures/stone"));
    EXPECT_TRUE(pak->fileExists(u"TEXTURES\\Stone\\Granite.PNG"));

    CFileInfoMap listing;
    files.findFiles(u"textures", u"", listing, true, true);
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_TRUE(listing.at(u"stone").folder);
    listing.clear();
    files.findFiles(u"stone", u"", listing, true, false); // a nested folder is not found by its name alone
    files.findFiles(u"nowhere", u"", listing, true, false);
    EXPECT_TRUE(listing.empty());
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
    EXPECT_EQ(dup.findDirectoryById(-1), nullptr);
}

TEST_F(PackageReading, DamagedPackagesAreRefusedAndLeftAlone)
{
    const char* names[] = {"bad_cycle.qpk",    "bad_selfparent.qpk", "bad_datasize.qpk", "bad_negsize.qpk",
                           "bad_count.qpk",    "bad_dotdot.qpk",     "bad_slashname.qpk", "bad_colon.qpk",
                           "bad_type.qpk",     "bad_parent.qpk",     "bad_noterm.qpk",   "bad_truncated.qpk",
                           "bad_magic.qpk",    "bad_filesize.qpk",   "bad_short.qpk"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        fs::copy_file(fixtures / name, dir / name);
        std::string before = fileBytes(name);
        QuietReports reports;
        CFileSystem files;
        CBaseArchiv* archive = files.addArchive(path(name), u"pak");
        ASSERT_NE(archive, nullptr);
        auto* pak = static_cast<CQelArchiv*>(archive);
        EXPECT_FALSE(pak->getLastError().isEmpty());
        EXPECT_EQ(pak->getFileEntryCount(), 0);
        EXPECT_EQ(pak->getDirectoryEntryCount(), 0);
        EXPECT_FALSE(files.fileExists(u"x.txt"));
        EXPECT_FALSE(files.fileExists(u"../escape.txt"));
        EXPECT_FALSE(files.fileExists(u"a/x.txt"));
        ASSERT_FALSE(reports.lines.empty());
        EXPECT_NE(reports.lines[0].find("refused"), std::string::npos);
        // Nothing is built onto a package that was refused.
        EXPECT_EQ(pak->addDirectory(nullptr, u"more"), nullptr);
        EXPECT_EQ(fileBytes(name), before);
    }
}

TEST_F(PackageReading, EntriesAreReadOnly)
{
    putFile("a.txt", "abc");
    CQelArchiv pak;
    pak.open(path("p.qpk"));
    pak.addFile(path("a.txt"), u"a.txt", nullptr);
    QuietReports reports;
    EXPECT_EQ(pak.openFile(u"a.txt", otWrite), nullptr);
    ASSERT_EQ(reports.boxes.size(), 1u);
    EXPECT_NE(reports.boxes[0].find("A file in an archiv can only be opened: a.txt"), std::string::npos);
    qel_refptr<CStream> s = pak.openFile(u"a.txt", otRead);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->write("zz", 2), 0);
    EXPECT_EQ(readAll(s.get()), "abc");
    EXPECT_EQ(reports.boxes.size(), 1u);
    EXPECT_EQ(pak.openFile(u"b.txt", otRead), nullptr);
}

TEST_F(PackageBuilding, FoldersAndTreesRoundTripThroughExtraction)
{
    putFile("tree/top.txt", "top");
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
    EXPECT_EQ(pak.findDirectory(u"deeper"), nullptr); // only full paths name a folder
    EXPECT_EQ(pak.getFileSize(u"sub/inner.bin"), 70000);

    // Reading the built package again gives the same entries.
    CQelArchiv again;
    again.open(path("t.qpk"));
    EXPECT_TRUE(again.getLastError().isEmpty());
    EXPECT_EQ(again.getFileEntryCount(), 3);
    EXPECT_EQ(again.getDirectoryEntryCount(), 3);
    EXPECT_EQ(again.findDirectory(u"sub")->getChildCount(), 2);

    for (const char* name : {"top.txt", "sub/inner.bin", "sub/deeper/leaf.txt"})
        EXPECT_TRUE(again.extract(fromUtf8(name), path("out"))) << name;
    EXPECT_EQ(fileBytes("out/top.txt"), "top");
    EXPECT_EQ(fileBytes("out/sub/inner.bin"), std::string(70000, 'i'));
    EXPECT_EQ(fileBytes("out/sub/deeper/leaf.txt"), "leaf");
    EXPECT_FALSE(again.extract(u"missing.txt", path("out")));

    // A link on the way out of the target folder is refused.
    QuietReports reports;
    fs::create_directories(dir / "out2");
    fs::create_directory_symlink(dir / "elsewhere", dir / "out2/sub");
    EXPECT_FALSE(again.extract(u"sub/inner.bin", path("out2")));
    EXPECT_FALSE(fs::exists(dir / "elsewhere/inner.bin"));
    fs::create_symlink(dir / "elsewhere/outside.txt", dir / "out2/top.txt");
    EXPECT_FALSE(again.extract(u"top.txt", path("out2")));
    EXPECT_EQ(fileBytes("elsewhere/outside.txt"), "outside");
}

TEST_F(PackageBuilding, NamesAndIds)
{
    putFile("a.txt", "a");
    CQelArchiv pak;
    pak.open(path("n.qpk"));
    QuietReports reports;
    std::u16string longest(59, u'n');
    longest += u".bin"; // 63 units fit
    EXPECT_NE(pak.addFile(path("a.txt"), CQelString(longest.c_str(), false), nullptr), nullptr);
    std::u16string tooLong = longest + u"x";
    for (const std::u16string& bad : {tooLong, std::u16string(u""), std::u16string(u".."), std::u16string(u"a/b"),
                                      std::u16string(u"a\\b"), std::u16string(u"c:d")}) {
        EXPECT_EQ(pak.addDirectory(nullptr, CQelString(bad.c_str(), false)), nullptr);
        EXPECT_EQ(pak.addFile(path("a.txt"), CQelString(bad.c_str(), false), nullptr), nullptr);
    }
    EXPECT_EQ(pak.addFile(path("missing.txt"), u"m.txt", nullptr), nullptr);
    CQelArchiv other;
    other.open(path("other.qpk"));
    CQelADirectory* foreign = other.addDirectory(nullptr, u"f");
    EXPECT_EQ(pak.addDirectory(foreign, u"x"), nullptr); // a parent of another package
    EXPECT_EQ(pak.getFileCount(), 1u);
    EXPECT_EQ(pak.getDirectoryCount(), 0u);

    // Directory ids stay unique even when the generator repeats itself.
    std::set<int64_t> ids;
    for (int round = 0; round < 3; ++round) {
        qelSrand(77);
        for (int i = 0; i < 4; ++i) {
            CQelADirectory* d = pak.addDirectory(nullptr, CQelString(u"d") + CQelString(static_cast<char16_t>(u'a' + round * 4 + i)));
            ASSERT_NE(d, nullptr);
            EXPECT_NE(d->getId(), -1);
            ids.insert(d->getId());
        }
    }
    EXPECT_EQ(ids.size(), 12u);
    CQelArchiv reread;
    reread.open(path("n.qpk"));
    EXPECT_EQ(reread.getDirectoryEntryCount(), 12);
    EXPECT_TRUE(reread.fileExists(CQelString(longest.c_str(), false)));
}
