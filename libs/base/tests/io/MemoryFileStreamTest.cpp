/*
 * Checks the in-memory stream and the file stream against raw bytes: buffer growth, seeking, the
 * error and end flags, length-prefixed records, and loading and saving whole files. The cases that
 * need just memory are plain tests with local streams, while those that touch the disk run on a
 * fixture with its own folder, so that a stream's result can be compared with what the file system
 * holds. Many checks depend on the position, length or flags left by the step before, so the steps
 * cannot be reordered freely. Streams that write files sit in inner scopes, which ends their life
 * before the file is examined.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "io/FileStream.h"
#include "io/MemoryStream.h"
#include "system/TempFolderTest.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

namespace fs = std::filesystem;

namespace {

// Files in a fresh folder.
class StreamFiles : public testsupport::TempFolderTest {
protected:
    // Walks the folder itself and not its subfolders, so a temporary file left beside a saved one
    // raises the count.
    int entryCount() const
    {
        return static_cast<int>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
};

using MemoryStreamCore = StreamFiles;
using FileStreamCore = StreamFiles;

} // namespace

TEST(MemoryStreamGrowth, CapacityStartsAt32AndDoubles)
{
    CMemoryStream s;
    uint8_t first = 0xAB;
    s.write(&first, 1);
    EXPECT_EQ(s.getCapacity(), 32);
    // 1 + 40 = 41 bytes no longer fit into 32, and one doubling to 64 is enough.
    std::vector<uint8_t> more(40, 0x11);
    s.write(more.data(), 40);
    EXPECT_EQ(s.getCapacity(), 64);
    EXPECT_EQ(s.getLength(), 41);
    EXPECT_EQ(s.getData()[0], 0xAB);

    // The first ten bytes fit into the 16 given here and the second ten do not, so the buffer
    // grows while it holds data. The i % 10 check then shows that the old bytes survived the move
    // and the new ones follow directly.
    CMemoryStream small(true, 16);
    EXPECT_TRUE(small.getUserFlag());
    std::vector<uint8_t> ten(10);
    for (int i = 0; i < 10; ++i)
        ten[i] = static_cast<uint8_t>(i);
    small.write(ten.data(), 10);
    small.write(ten.data(), 10);
    ASSERT_EQ(small.getLength(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(small.getData()[i], i % 10);
}

TEST(MemoryStreamGrowth, WrappedBufferIsOverwrittenButNeverGrown)
{
    uint8_t buffer[8] = {};
    // The last argument leaves the array with the caller. It lives on the stack, so the stream
    // must not free or reallocate it.
    CMemoryStream s(buffer, 8, false);
    EXPECT_FALSE(s.ownsData());
    uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(s.write(eight, 8), 8);
    EXPECT_EQ(buffer[7], 8);
    EXPECT_FALSE(s.hasError());
    // All eight places are taken, so the write reports 0 bytes and sets the error flag instead of
    // growing.
    EXPECT_EQ(s.write(eight, 1), 0);
    EXPECT_TRUE(s.hasError());
    EXPECT_EQ(s.getLength(), 8);
}

TEST(MemoryStreamGrowth, SeekClampsAndReadsSetTheErrorOnlyWhenNothingArrives)
{
    CMemoryStream s;
    std::vector<uint8_t> twenty(20, 7);
    s.write(twenty.data(), 20);
    // With origin 2 this stream counts a positive offset back from the end: 20 - 5 = 15. The file
    // stream further down takes a negative offset for the same move.
    s.seek(5, 2);
    EXPECT_EQ(s.getPosition(), 15);
    s.seek(-3, 0);
    EXPECT_EQ(s.getPosition(), 0);
    s.seek(30, 0);
    EXPECT_EQ(s.getPosition(), 20);
    // Origin 1 is relative to the current position: 20 - 4 = 16, which leaves four bytes for the
    // read of ten below.
    s.seek(-4, 1);
    EXPECT_EQ(s.getPosition(), 16);

    uint8_t out[10];
    EXPECT_EQ(s.read(out, 10), 4); // cut to what is left
    EXPECT_FALSE(s.hasError());
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(s.read(out, 1), 0);
    EXPECT_TRUE(s.hasError());
}

TEST(MemoryStreamGrowth, SizePassCountsWithoutWriting)
{
    CMemoryStream s;
    s.writeInt(1);
    s.setCountOnly(true);
    // The counter is reset so that the total covers just the two writes below, 8 + 4 = 12. The
    // stored length stays at the four bytes of the first integer.
    s.setByteCount(0);
    EXPECT_EQ(s.writeDouble(2.0), 8);
    EXPECT_EQ(s.writeInt(3), 4);
    EXPECT_EQ(s.getByteCount(), 12);
    s.setCountOnly(false);
    EXPECT_EQ(s.getLength(), 4);
    s.seek(0, 0);
    EXPECT_EQ(s.getInt(), 1);
}

TEST(MemoryStreamGrowth, ShrinkToFitAndStreamRecords)
{
    CMemoryStream s;
    s.write("hello", 5);
    uint8_t* data = s.shrinkToFit();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(s.getCapacity(), 5);
    // Null here means that capacity and length already agree, so a caller must not take it for a
    // failed allocation.
    EXPECT_EQ(s.shrinkToFit(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.getData()), 5), "hello");

    CMemoryStream record;
    s.writeToStream(&record);
    // A record is a four-byte length followed by the content: 4 + 5 = 9. The content goes out from
    // its first byte although the position of s stands at its end.
    EXPECT_EQ(record.getLength(), 9);
    record.seek(0, 0);
    // The flag starts as true so that the check below proves that reading a record clears it.
    CMemoryStream copy(true, 0);
    copy.readFromStream(&record);
    EXPECT_FALSE(copy.getUserFlag());
    EXPECT_EQ(copy.getPosition(), 0);
    ASSERT_EQ(copy.getLength(), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(copy.getData()), 5), "hello");

    // A record larger than one read step arrives whole.
    CMemoryStream large;
    // This makes 786433 integers or 3145732 bytes, four more than 3 MiB, so the data does not end
    // on a whole MiB. The target still holds "hello", which has to be replaced.
    for (int i = 0; i < (3 << 20) / 4 + 1; ++i)
        large.writeInt(i);
    CMemoryStream largeRecord;
    large.writeToStream(&largeRecord);
    largeRecord.seek(0, 0);
    copy.readFromStream(&largeRecord);
    ASSERT_EQ(copy.getLength(), large.getLength());
    EXPECT_EQ(std::memcmp(copy.getData(), large.getData(), static_cast<size_t>(large.getLength())), 0);
}

TEST(MemoryStreamGrowth, DamagedRecordLengthAllocatesOnlyWhatArrives)
{
    // The record claims 2 GiB - 1 but holds three bytes.
    CMemoryStream record;
    record.writeUInt(0x7FFFFFFFu);
    record.write("abc", 3);
    record.seek(0, 0);
    CMemoryStream target;
    target.readFromStream(&record);
    EXPECT_EQ(target.getLength(), 3);
    // Capacity has to follow the bytes received. Trusting the length field would reserve almost 2
    // GiB for three bytes.
    EXPECT_LE(target.getCapacity(), 1 << 21);

    // A length above the 32-bit signed range reads as empty.
    CMemoryStream bad;
    bad.writeUInt(0xFFFFFFF0u);
    bad.seek(0, 0);
    // As a signed 32-bit number this length would be -16. The target still holds the three bytes
    // from above, so a length of 0 also shows that old content is dropped.
    target.readFromStream(&bad);
    EXPECT_EQ(target.getLength(), 0);
}

TEST_F(MemoryStreamCore, SaveAndLoadAFileMadeByGzip)
{
    // A file that a tool from outside made: gzip's output, loaded byte-exact.
    putFile("plain.txt", std::string(5000, 'q') + "tail");
    // The -n option keeps the name and time out of the header, and -k leaves plain.txt in place.
    ASSERT_EQ(testsupport::runTool({"gzip", "-9", "-n", "-k", m_folder.file("plain.txt")}), 0);
    std::string expected = fileBytes("plain.txt.gz");
    // A gzip header of 10 bytes and a trailer of 8 make 18, so a larger file also carries
    // compressed data.
    ASSERT_GT(expected.size(), 18u);

    CMemoryStream s(true, 0);
    ASSERT_EQ(s.loadFromFile(path("plain.txt.gz")), 0);
    EXPECT_FALSE(s.getUserFlag());
    EXPECT_EQ(s.getPosition(), 0);
    ASSERT_EQ(s.getLength(), static_cast<int>(expected.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.getData()), expected.size()), expected);
    EXPECT_EQ(s.getUChar(), 0x1F); // the gzip magic
    EXPECT_EQ(s.getUChar(), 0x8B);

    // The two reads above moved the position to 2, yet the save has to write the buffer from its
    // start.
    ASSERT_EQ(s.saveToFile(path("copy.gz")), 0);
    EXPECT_EQ(fileBytes("copy.gz"), expected);
    EXPECT_EQ(testsupport::runTool({"gzip", "-t", m_folder.file("copy.gz")}), 0);
}

TEST_F(MemoryStreamCore, MissingFileGives1001AndKeepsTheContent)
{
    CMemoryStream s;
    s.write("keep", 4);
    EXPECT_EQ(s.loadFromFile(path("missing.bin")), CMemoryStream::ResultLoadFailed);
    EXPECT_EQ(s.getLength(), 4);
    EXPECT_EQ(s.loadFromFile(fromUtf8(dir.string())), CMemoryStream::ResultLoadFailed); // a folder

    putFile("empty.bin", "");
    // An empty file is a successful load, unlike a missing one, so here the four kept bytes do go
    // away.
    EXPECT_EQ(s.loadFromFile(path("empty.bin")), 0);
    EXPECT_EQ(s.getLength(), 0);
}

TEST_F(MemoryStreamCore, SaveReplacesTheFileThroughATemporaryAndRename)
{
    putFile("target.bin", "old content");
    struct stat before {};
    ASSERT_EQ(stat((dir / "target.bin").c_str(), &before), 0);
    CMemoryStream s;
    s.write("new", 3);
    ASSERT_EQ(s.saveToFile(path("target.bin")), 0);
    EXPECT_EQ(fileBytes("target.bin"), "new");
    EXPECT_EQ(entryCount(), 1); // no temporary file left behind
    struct stat after {};
    ASSERT_EQ(stat((dir / "target.bin").c_str(), &after), 0);
    // Overwriting in place would keep the inode number. A different one shows that the name now
    // points to another file, so a reader that has the old file open keeps the old content.
    EXPECT_NE(before.st_ino, after.st_ino); // a new file took the name
}

TEST_F(MemoryStreamCore, FailedSaveGives1004AndKeepsThePreviousFile)
{
    CMemoryStream s;
    s.write("data", 4);
    EXPECT_EQ(s.saveToFile(path("no/such/folder/file.bin")), CMemoryStream::ResultSaveFailed);
    fs::create_directory(dir / "sub");
    EXPECT_EQ(s.saveToFile(path("sub")), CMemoryStream::ResultSaveFailed); // a folder is no file
    EXPECT_TRUE(fs::is_directory(dir / "sub"));

    // Permission bits do not stop the root user, so the save would succeed there and the check
    // would fail.
    if (geteuid() != 0) {
        // Without write permission on the folder the old file stays intact.
        putFile("kept.bin", "previous");
        // Creating a file and renaming it need write permission on the folder, not on the file
        // that is replaced.
        fs::permissions(dir, fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_EQ(s.saveToFile(path("kept.bin")), CMemoryStream::ResultSaveFailed);
        // The permission comes back before anything else runs, because files in the folder cannot
        // be deleted without it.
        fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(fileBytes("kept.bin"), "previous");
    }
}

TEST_F(FileStreamCore, MissingFileReportsAnErrorAndReadsNothing)
{
    CFileStream f(path("missing.bin"), false, false);
    EXPECT_TRUE(f.hasError());
    uint8_t b[4];
    EXPECT_EQ(f.read(b, 4), 0);
}

TEST_F(FileStreamCore, ShortReadSetsEndNotErrorAndSeekRecovers)
{
    putFile("four.bin", "abcd");
    CFileStream f(path("four.bin"), false, false);
    ASSERT_FALSE(f.hasError());
    char b[10];
    EXPECT_EQ(f.read(b, 10), 4);
    EXPECT_TRUE(f.eof());
    EXPECT_FALSE(f.hasError());
    // Seeking clears the end flag set by the short read, so the stream can be used again without
    // reopening.
    f.seek(1, 0);
    EXPECT_FALSE(f.eof());
    EXPECT_EQ(f.read(b, 2), 2);
    EXPECT_EQ(std::string(b, 2), "bc");
    EXPECT_EQ(f.tell(), 3);
    // One byte before the end is position 3, so a request for five bytes gets just the 'd'.
    f.seek(-1, 2);
    EXPECT_EQ(f.read(b, 5), 1);
    EXPECT_EQ(b[0], 'd');
}

TEST_F(FileStreamCore, WritingKeepsOrTruncatesTheContent)
{
    putFile("log.bin", "0123456789");
    {
        CFileStream f(path("log.bin"), true, false);
        ASSERT_FALSE(f.hasError());
        EXPECT_EQ(f.tell(), 10); // writing starts at the end
        EXPECT_EQ(f.write("xyz", 3), 3);
        // Opening at the end is no append mode: after this seek "AB" replaces "01" and the rest of
        // the file stays.
        f.seek(0, 0);
        EXPECT_EQ(f.write("AB", 2), 2);
        f.setCountOnly(true);
        // In count mode the file stream returns 0 from write and adds the size to its counter. The
        // five bytes really written before are not part of the 7.
        EXPECT_EQ(f.write("ignored", 7), 0);
        EXPECT_EQ(f.getByteCount(), 7);
    }
    EXPECT_EQ(fileBytes("log.bin"), "AB23456789xyz");
    {
        CFileStream f(path("log.bin"), true, true);
        // Truncation drops the 13 bytes from before, and the integer is stored with its lowest
        // byte first.
        f.writeInt(0x01020304);
    }
    EXPECT_EQ(fileBytes("log.bin"), std::string("\x04\x03\x02\x01", 4));
    {
        CFileStream f(path("created.bin"), true, false); // a missing file is created
        EXPECT_FALSE(f.hasError());
    }
    EXPECT_TRUE(fs::exists(dir / "created.bin"));
}

TEST_F(FileStreamCore, UnicodePathsAndLargeSizes)
{
    CQelString name = path("\xC3\xA4pfel \xE2\x82\xAC.bin"); // "äpfel €.bin"
    {
        CFileStream f(name, true, true);
        ASSERT_FALSE(f.hasError());
        f.write("x", 1);
    }
    EXPECT_TRUE(fs::exists(dir / "\xC3\xA4pfel \xE2\x82\xAC.bin"));

    // A sparse 5 GiB file: the size is 64-bit and positions beyond 4 GiB work.
    std::string big = (dir / "big.bin").string();
    { std::ofstream(big, std::ios::binary); }
    // Extending a file this way leaves a hole, so hardly any disk space is used. Where the file
    // system refuses the size, the test is skipped and not failed.
    if (::truncate(big.c_str(), 5LL << 30) != 0)
        GTEST_SKIP() << "the temporary folder cannot hold a sparse 5 GiB file";
    CFileStream f(fromUtf8(big), false, false);
    EXPECT_EQ(f.getFileSize(), 5LL << 30);
    // The last byte is at 5368709119, above 4294967296, so an offset cut to 32 bits would land
    // somewhere else.
    f.seek64((5LL << 30) - 1, 0);
    EXPECT_EQ(f.tellRead(), (5LL << 30) - 1);
    // The value starts at 9 so that the 0 read from the hole proves that the byte was really
    // stored.
    uint8_t b = 9;
    EXPECT_EQ(f.read(&b, 1), 1);
    EXPECT_EQ(b, 0);
}
