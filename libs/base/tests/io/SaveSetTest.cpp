// The record of a save of several files as one step: it reads back what it
// writes and refuses every text that is not a whole record; files staged as
// they are written.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "io/FileStream.h"
#include "io/SaveSet.h"
#include "io/ZipMemoryStream.h"
#include "system/FileSizeLimit.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

TEST(SaveSetRecord, ReadsWhatItWritesAndRefusesEverythingElse)
{
    // The world document lies beside the folder, under a name that is also
    // one in the folder.
    SSaveSetRecord record{
        7, {{"segmentp0xp0.ozeterr", 1234, 0xdeadbeef}, {"player.xqel", 0, 0}, {"player.xqel", 5, 1, true}}};
    const std::string text = CSaveSet::formatRecord(record);
    SSaveSetRecord back;
    ASSERT_TRUE(CSaveSet::parseRecord(text, back));
    EXPECT_EQ(back.generation, 7);
    ASSERT_EQ(back.files.size(), 3u);
    EXPECT_EQ(back.files[0].name, "segmentp0xp0.ozeterr");
    EXPECT_EQ(back.files[0].size, 1234);
    EXPECT_EQ(back.files[0].crc, 0xdeadbeefu);
    EXPECT_FALSE(back.files[1].beside);
    EXPECT_TRUE(back.files[2].beside);
    EXPECT_EQ(back.files[2].size, 5);
    EXPECT_EQ(CSaveSet::formatRecord(back), text);
    const std::string bad[] = {
        "",
        text.substr(0, text.size() - 4),                                        // cut before "end"
        text + "file 1 00000000 more\n",                                        // after the end
        "orbendal save generation 1\ngeneration 0\nend\n",                      // generation 0
        "orbendal save generation 1\ngeneration 1e3\nend\n",                    // not a whole number
        "orbendal save generation 1\ngeneration 1\nfile 1 0000000 a\nend\n",    // short checksum
        "orbendal save generation 1\ngeneration 1\nfile -1 00000000 a\nend\n",  // negative size
        "orbendal save generation 1\ngeneration 1\nfile 1 00000000 ../a\nend\n", // leaves the folder
        "orbendal save generation 1\ngeneration 1\nfile 1 00000000 a\nfile 2 00000000 a\nend\n", // twice
        "orbendal save generation 1\ngeneration 1\nbeside 1 00000000 maps/a\nend\n",  // not a plain name
        "orbendal save generation 1\ngeneration 1\nbeside 1 00000000 ..\nend\n",      // the folder above
        "orbendal save generation 1\ngeneration 1\nbesides 1 00000000 a\nend\n",      // another kind
        "orbendal save generation 2\ngeneration 1\nend\n",                      // another format
    };
    for (const std::string& b : bad)
        EXPECT_FALSE(CSaveSet::parseRecord(b, back)) << b;
}

// Beside its folder a save touches only the files the folder's saves hold:
// a save cut short leaves none of their staged versions, and a record that
// names another file there leaves that file and its staged version alone.
TEST(SaveSetRecord, BesideTheFolderOnlyTheWorldsFilesAreTouched)
{
    testsupport::TempFolder dir;
    const std::string terrain = dir.file("W_terrain/");
    std::filesystem::create_directories(terrain);
    testsupport::writeFile(dir.file("W"), "old");
    testsupport::writeFile(dir.file("other"), "other");
    auto stage = [&](CSaveSet& set, const std::string& path, const std::string& text) {
        qel_refptr<CMemoryStream> bytes(new CMemoryStream);
        bytes->write(text.data(), int(text.size()));
        return set.stage(fromUtf8(path), *bytes);
    };
    {
        CSaveSet cut(fromUtf8(terrain));
        ASSERT_EQ(stage(cut, terrain + "a", "new"), 0);
        ASSERT_EQ(stage(cut, dir.file("W"), "new"), 0);
        EXPECT_NE(stage(cut, dir.file("../W"), "new"), 0) << "not beside the folder";
    }
    testsupport::writeFile(dir.file("other.staged"), "other staged");
    SSaveSetReport report = CSaveSet::recover(fromUtf8(terrain), {"W"});
    EXPECT_TRUE(report.fellBack);
    EXPECT_FALSE(std::filesystem::exists(dir.file("W.staged")));
    EXPECT_EQ(testsupport::readFile(dir.file("W")), "old");

    // A whole save beside, then a record that also names "other".
    CSaveSet save(fromUtf8(terrain));
    ASSERT_EQ(stage(save, dir.file("W"), "new"), 0);
    ASSERT_EQ(save.commit(), 0);
    EXPECT_EQ(testsupport::readFile(dir.file("W")), "new");
    EXPECT_EQ(testsupport::readFile(dir.file("Wold1")), "old");
    std::string record = testsupport::readFile(terrain + CSaveSet::kRecordName);
    record.insert(record.size() - 4, "beside 12 00000000 other\n");
    testsupport::writeFile(terrain + CSaveSet::kRecordName, record);
    testsupport::LogCapture log;
    report = CSaveSet::recover(fromUtf8(terrain), {"W"});
    EXPECT_EQ(report.damaged, std::vector<std::string>{"other"});
    EXPECT_TRUE(log.contains("which no save of this folder holds; it is left alone"));
    EXPECT_EQ(testsupport::readFile(dir.file("other")), "other");
    EXPECT_EQ(testsupport::readFile(dir.file("other.staged")), "other staged");
    EXPECT_EQ(testsupport::readFile(dir.file("W")), "new");
}

namespace {

// Bytes that deflate to a few hundred KiB: the writer hands them to the
// stream in zlib's pieces, as a big segment's encoding does.
std::string deflatedBytes(int seed, int64_t plain)
{
    std::string out;
    qel_refptr<CMemoryStream> memory(new CMemoryStream);
    qel_refptr<CZipMemoryStream> zip(CZipMemoryStream::createDeflateStream(memory.get()));
    uint32_t x = uint32_t(seed) * 2654435761u + 1;
    for (int64_t i = 0; i < plain; i += 4) {
        x = x * 1103515245u + 12345u;
        zip->writeInt(int32_t(x >> 20)); // some repetition, mostly noise
    }
    EXPECT_TRUE(zip->endDeflate());
    return std::string(reinterpret_cast<const char*>(memory->getData()), size_t(memory->getLength()));
}

// A writer of the bytes in pieces of the given size.
std::function<int(CStream&)> writerOf(const std::string& bytes, int piece = 8192)
{
    return [bytes, piece](CStream& out) {
        for (size_t at = 0; at < bytes.size(); at += size_t(piece)) {
            const int n = int(std::min(bytes.size() - at, size_t(piece)));
            if (out.write(bytes.data() + at, n) != n)
                return int(CMemoryStream::ResultSaveFailed);
        }
        return 0;
    };
}

uint32_t crcOf(const std::string& bytes)
{
    return uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

// The names in the folder that are neither the files given nor the record.
std::vector<std::string> leftovers(const std::string& folder, const std::vector<std::string>& expected)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end())
            out.push_back(name);
    }
    return out;
}

int64_t g_failAt = 0;
bool failPastTheMark(const std::string&, int64_t written) { return written < g_failAt; }
bool killPastTheMark(const std::string&, int64_t written)
{
    if (written >= g_failAt)
        std::raise(SIGKILL);
    return true;
}

} // namespace

// A save killed while it writes a staged file, the first one or a later
// one: opening the folder drops what it staged (its temporary among it),
// the files are the previous save and the report says it fell back.
TEST(SaveSetRecord, ASaveKilledInsideAnyOfItsStagedFilesFallsBackAndSaysSo)
{
    for (int killedIn : {0, 1}) {
        SCOPED_TRACE(killedIn == 0 ? "inside the first staged file" : "inside the second staged file");
        testsupport::TempFolder dir;
        const std::string folder = dir.file("T/");
        std::filesystem::create_directories(folder);
        const std::string first = folder + "a.bin", second = folder + "b.bin";
        testsupport::writeFile(first, "old a");
        testsupport::writeFile(second, "old b");
        const std::string next = deflatedBytes(5, 1 << 20);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CSaveSet set(fromUtf8(folder));
            if (killedIn == 1)
                set.stageWritten(fromUtf8(first), writerOf(next), CQelString());
            g_failAt = int64_t(next.size() / 2);
            CReplacingFile::setWriteCheck(killPastTheMark);
            set.stageWritten(fromUtf8(killedIn == 0 ? first : second), writerOf(next), CQelString());
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ASSERT_EQ(leftovers(folder, {"a.bin", "b.bin"}).size(), size_t(killedIn + 1));
        testsupport::LogCapture log;
        const SSaveSetReport report = CSaveSet::recover(fromUtf8(folder));
        EXPECT_TRUE(report.fellBack);
        EXPECT_TRUE(log.contains("did not finish; the world is as it was saved before"));
        EXPECT_EQ(leftovers(folder, {"a.bin", "b.bin"}), std::vector<std::string>{});
        EXPECT_EQ(testsupport::readFile(first), "old a");
        EXPECT_EQ(testsupport::readFile(second), "old b");
    }
}

// Streamed staging writes exactly the bytes (the record's size and checksum
// are theirs), and a file that already holds them is neither staged nor
// touched; a difference anywhere (first byte, middle, end, a longer or a
// shorter file) stages the new bytes whole.
TEST(SaveSetStreamed, StagesExactlyTheBytesAndSkipsAFileThatHoldsThem)
{
    testsupport::TempFolder dir;
    const std::string folder = dir.file("T/");
    std::filesystem::create_directories(folder);
    const std::string path = folder + "segment.bin";
    const std::string bytes = deflatedBytes(1, 3 << 20);
    ASSERT_GT(bytes.size(), size_t(1) << 20);

    struct Case {
        const char* what;
        std::string old;
        bool unchanged;
    };
    std::string first = bytes, middle = bytes, last = bytes;
    first[0] ^= 1;
    middle[bytes.size() / 2] ^= 0x40;
    last.back() ^= 1;
    const Case cases[] = {
        {"no file", "", false},
        {"the same bytes", bytes, true},
        {"the first byte differs", first, false},
        {"a middle byte differs", middle, false},
        {"the last byte differs", last, false},
        {"the file is longer", bytes + "x", false},
        {"the file is shorter", bytes.substr(0, bytes.size() - 100), false},
        {"an empty file", std::string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (std::string(c.what) != "no file")
            testsupport::writeFile(path, c.old);
        CSaveSet set(fromUtf8(folder));
        bool unchanged = !c.unchanged, notWritten = true;
        // Pieces that do not divide zlib's: a difference falls inside one.
        ASSERT_EQ(set.stageWritten(fromUtf8(path), writerOf(bytes, 5000), fromUtf8(path), &unchanged, &notWritten), 0);
        EXPECT_EQ(unchanged, c.unchanged);
        EXPECT_FALSE(notWritten);
        EXPECT_EQ(set.isStaged(fromUtf8(path)), !c.unchanged);
        if (c.unchanged) {
            EXPECT_EQ(leftovers(folder, {"segment.bin"}), std::vector<std::string>{});
            EXPECT_EQ(set.commit(), 0);
            EXPECT_FALSE(std::filesystem::exists(folder + CSaveSet::kRecordName)) << "nothing to record";
            continue;
        }
        EXPECT_TRUE(testsupport::readFile(path + ".staged") == bytes);
        ASSERT_EQ(set.commit(), 0);
        EXPECT_TRUE(testsupport::readFile(path) == bytes);
        SSaveSetRecord record;
        ASSERT_TRUE(CSaveSet::parseRecord(testsupport::readFile(folder + CSaveSet::kRecordName), record));
        ASSERT_EQ(record.files.size(), 1u);
        EXPECT_EQ(record.files[0].size, int64_t(bytes.size()));
        EXPECT_EQ(record.files[0].crc, crcOf(bytes));
    }

    // Without a file to compare with, the same bytes are staged again.
    CSaveSet again(fromUtf8(folder));
    ASSERT_EQ(again.stageWritten(fromUtf8(path), writerOf(bytes), CQelString()), 0);
    EXPECT_TRUE(again.isStaged(fromUtf8(path)));
    EXPECT_TRUE(testsupport::readFile(path + ".staged") == bytes);
    // A writer that seeks back breaks the stream: nothing is staged.
    CSaveSet seeking(fromUtf8(folder));
    bool notWritten = false;
    EXPECT_EQ(seeking.stageWritten(
                  fromUtf8(dir.file("T/other.bin")),
                  [](CStream& out) {
                      out.write("abcd", 4);
                      out.seek(1, CStream::SeekSet);
                      out.write("x", 1);
                      return 0;
                  },
                  CQelString(), nullptr, &notWritten),
              1004);
    EXPECT_TRUE(notWritten);
    EXPECT_FALSE(std::filesystem::exists(dir.file("T/other.bin.staged")));
}

// A staging cut short (the disk full, a throw, a failure of the writer, the
// process killed before the rename) leaves the file and a staging of it
// made before as they were, and no temporary stays behind.
TEST(SaveSetStreamed, AStagingCutShortLeavesTheFilesWhole)
{
    testsupport::TempFolder dir;
    const std::string folder = dir.file("T/");
    std::filesystem::create_directories(folder);
    const std::string path = folder + "segment.bin";
    const std::string old = deflatedBytes(2, 2 << 20), before = deflatedBytes(3, 2 << 20),
                      next = deflatedBytes(4, 2 << 20);
    testsupport::writeFile(path, old);
    CSaveSet set(fromUtf8(folder));
    ASSERT_EQ(set.stageWritten(fromUtf8(path), writerOf(before), fromUtf8(path)), 0);
    const std::vector<std::string> files{"segment.bin", "segment.bin.staged"};
    auto whole = [&] {
        EXPECT_TRUE(testsupport::readFile(path) == old);
        EXPECT_TRUE(testsupport::readFile(path + ".staged") == before);
        EXPECT_EQ(leftovers(folder, files), std::vector<std::string>{});
        EXPECT_TRUE(set.isStaged(fromUtf8(path)));
    };
    {
        SCOPED_TRACE("the disk is full half way");
        g_failAt = int64_t(next.size() / 2);
        CReplacingFile::setWriteCheck(failPastTheMark);
        bool notWritten = false;
        EXPECT_EQ(set.stageWritten(fromUtf8(path), writerOf(next), CQelString(), nullptr, &notWritten), 1004);
        CReplacingFile::setWriteCheck(nullptr);
        EXPECT_TRUE(notWritten);
        whole();
    }
    {
        SCOPED_TRACE("a file size limit (the system's own refusal)");
        bool notWritten = false;
        {
            testsupport::FileSizeLimit small(256 << 10);
            EXPECT_EQ(set.stageWritten(fromUtf8(path), writerOf(next), CQelString(), nullptr, &notWritten), 1004);
        }
        EXPECT_TRUE(notWritten);
        whole();
    }
    {
        SCOPED_TRACE("the writer throws half way");
        auto writer = writerOf(next.substr(0, next.size() / 2));
        EXPECT_THROW(set.stageWritten(
                         fromUtf8(path),
                         [&](CStream& out) -> int {
                             writer(out);
                             throw std::runtime_error("cut");
                         },
                         fromUtf8(path)),
                     std::runtime_error);
        whole();
    }
    {
        SCOPED_TRACE("the writer fails after differing bytes");
        bool notWritten = true;
        EXPECT_EQ(set.stageWritten(
                      fromUtf8(path),
                      [&](CStream& out) {
                          writerOf(next)(out);
                          return 7;
                      },
                      fromUtf8(path), nullptr, &notWritten),
                  7);
        EXPECT_FALSE(notWritten) << "the writer's failure, not the file's";
        whole();
    }
    {
        SCOPED_TRACE("killed before the rename");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            g_failAt = int64_t(next.size()) - 1000;
            CReplacingFile::setWriteCheck(killPastTheMark);
            CSaveSet inChild(fromUtf8(folder));
            inChild.stageWritten(fromUtf8(path), writerOf(next), CQelString());
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_TRUE(testsupport::readFile(path) == old);
        EXPECT_TRUE(testsupport::readFile(path + ".staged") == before);
        ASSERT_EQ(leftovers(folder, files).size(), 1u) << "the killed one's temporary";
        // The next staging of the file takes the dead process's temporary
        // away and stages whole.
        ASSERT_EQ(set.stageWritten(fromUtf8(path), writerOf(next), CQelString()), 0);
        EXPECT_EQ(leftovers(folder, files), std::vector<std::string>{});
        EXPECT_TRUE(testsupport::readFile(path + ".staged") == next);
    }
}
