/*
 * Exercises streams that limit, buffer or compare the bytes of another source, then
 * length-prefixed memory records and the byte layout of a box. Tests on StreamKinds put real files
 * into a temporary folder through the fixture's putFile, path and fileBytes; the others work in
 * memory alone. Where a file's content is checked after writing, the stream is first destroyed by
 * its inner scope or closed, so the result doesn't depend on when bytes reach the disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "io/FileStream.h"
#include "io/MemoryStream.h"
#include "io/Stream.h"
#include "math/Box.h"
#include "system/TempFolderTest.h"
#include "text/TextConvert.h"

namespace fs = std::filesystem;

namespace {

using StreamKinds = testsupport::TempFolderTest;
using testsupport::LogCapture;

// 31 is odd, so 256 neighbouring bytes hold 256 different values and the sequence then repeats.
// Data shifted by anything but a multiple of 256 therefore differs at once.
std::string pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    return s;
}

} // namespace

TEST_F(StreamKinds, WindowStreamStaysInsideItsWindow)
{
    std::string bytes = pattern(1200);
    putFile("big.bin", bytes);
    // The end is exclusive: bytes 1000 to 1099 belong to the window, which is why 500 requested
    // bytes yield 100.
    CMinMaxFileStream w(path("big.bin"), false, false, 1000, 1100);
    ASSERT_FALSE(w.hasError());
    EXPECT_EQ(w.tell(), 0);
    EXPECT_FALSE(w.eof());
    std::string out(500, '\0');
    EXPECT_EQ(w.read(out.data(), 500), 100);
    EXPECT_EQ(out.substr(0, 100), bytes.substr(1000, 100));
    EXPECT_TRUE(w.eof());
    EXPECT_FALSE(w.hasError());
    EXPECT_EQ(w.read(out.data(), 1), 0); // never a byte of what follows

    // Positions count from the window's start, so 10 is byte 1010 of the file. The seek must also
    // work after the end was reached.
    w.seek(10, 0);
    EXPECT_EQ(w.tellRead(), 10);
    EXPECT_EQ(w.read(out.data(), 5), 5);
    EXPECT_EQ(out.substr(0, 5), bytes.substr(1010, 5));
    // Origin 1 counts from the current position: 10 + 5 read - 3 = 12.
    w.seek(-3, 1);
    EXPECT_EQ(w.tell(), 12);
    w.seek(4, 2); // origin 2 counts back from the window's end
    EXPECT_EQ(w.tell(), 96);
    // From 96 only 4 of the window's 100 bytes are left.
    EXPECT_EQ(w.read(out.data(), 10), 4);
    w.seek(-50, 0); // before the window: held at its start
    EXPECT_EQ(w.tell(), 0);
    EXPECT_EQ(w.read(out.data(), 1), 1);
    EXPECT_EQ(out[0], bytes[1000]);
    // Position 1 plus 5000 is held at the window's end, and eof() holds there without another
    // read.
    w.seek(5000, 1);
    EXPECT_EQ(w.tell(), 100);
    EXPECT_TRUE(w.eof());
}

TEST_F(StreamKinds, WindowWritesStayInsideTheWindow)
{
    putFile("w.bin", std::string(20, '.'));
    {
        CMinMaxFileStream w(path("w.bin"), true, false, 5, 10);
        ASSERT_FALSE(w.hasError());
        EXPECT_EQ(w.tell(), 0);
        // Eight bytes are offered and five fit, at file positions 5 to 9. The return value tells
        // the caller how many were taken.
        EXPECT_EQ(w.write("ABCDEFGH", 8), 5);
    }
    EXPECT_EQ(fileBytes("w.bin"), ".....ABCDE..........");
}

TEST_F(StreamKinds, OpenModes)
{
    // One file runs through all the modes, each step building on the content left by the one
    // before: 0123, 012345, z, zab.
    putFile("m.bin", "0123");
    {
        CFileStream r(path("m.bin"), otRead);
        EXPECT_FALSE(r.hasError());
        EXPECT_EQ(r.write("x", 1), 0); // reading streams write nothing
    }
    {
        CFileStream a(path("m.bin"), otWrite);
        // otWrite keeps what is there and starts behind it, at 4, so the next bytes are appended.
        EXPECT_EQ(a.tell(), 4);
        a.write("45", 2);
    }
    EXPECT_EQ(fileBytes("m.bin"), "012345");
    {
        CFileStream t(path("m.bin"), otTruncate);
        t.write("z", 1);
    }
    EXPECT_EQ(fileBytes("m.bin"), "z");
    // An unknown mode must fail without touching the file: it still holds z afterwards.
    CFileStream bad(path("m.bin"), static_cast<OpenType>(7));
    EXPECT_TRUE(bad.hasError());
    EXPECT_EQ(fileBytes("m.bin"), "z");

    CFileStream cut(path("m.bin"), otWrite);
    cut.write("abcdef", 6);
    // z and abcdef make seven bytes, of which the first three stay. This stream lives to the end
    // of the test, hence the explicit close before the file is read.
    EXPECT_TRUE(cut.setLength(3));
    cut.close();
    EXPECT_EQ(fileBytes("m.bin"), "zab");
}

TEST_F(StreamKinds, BufferedReadDeliversExactlyTheLimit)
{
    std::string bytes = pattern(20000);
    putFile("b.bin", bytes);
    qel_refptr<CFileStream> file(new CFileStream(path("b.bin"), false, false));
    CBufferedReadStream in(file.get(), 8096, static_cast<int64_t>(bytes.size()));
    std::string got;
    char chunk[13];
    // Many small reads, of a size that never divides the buffer.
    for (;;) {
        // 8096 = 622 * 13 + 10, so a read that meets the end of a full buffer must join 10 old
        // bytes with 3 new ones.
        int n = in.read(chunk, sizeof chunk);
        got.append(chunk, static_cast<size_t>(n));
        // 20000 = 1538 * 13 + 6: the last read delivers 6 bytes, and the short count ends the
        // loop.
        if (n < static_cast<int>(sizeof chunk))
            break;
    }
    EXPECT_EQ(got, bytes);
    EXPECT_TRUE(in.eof());
    EXPECT_TRUE(in.hasError()); // reported together with the end
    EXPECT_EQ(in.read(chunk, 1), 0);

    // A seek drops the buffer; one large read crosses several fills.
    in.seek(100, 0);
    EXPECT_EQ(in.tell(), 100);
    EXPECT_FALSE(in.eof());
    std::string large(17000, '\0');
    EXPECT_EQ(in.read(large.data(), 17000), 17000);
    EXPECT_EQ(large, bytes.substr(100, 17000));

    // A limit below the file's size ends the stream early.
    file->seek(0, 0);
    // 1000 = 15 * 64 + 40, so the limit falls inside a buffer's length, not on its edge. The
    // reader must stop there although the file has 19000 bytes more.
    CBufferedReadStream limited(file.get(), 64, 1000);
    std::string all(5000, '\0');
    EXPECT_EQ(limited.read(all.data(), 5000), 1000);
    EXPECT_EQ(all.substr(0, 1000), bytes.substr(0, 1000));
    EXPECT_TRUE(limited.eof());
}

TEST(StreamKindsCompare, ReportsEachDifferingByte)
{
    struct Case {
        std::string written;
        // The log lines expected, in order and matched to the letter, spelling included.
        std::vector<std::string> lines;
    };
    // Each text is compared with "ab". A byte one away from the old one, above or below, is logged
    // as small; z, far from both a and b, gets the other wording.
    const std::vector<Case> cases = {
        {"ab", {}},
        {"ac", {"Small Missmatch 1 'c' old: 'b'"}},
        {"aa", {"Small Missmatch 1 'a' old: 'b'"}},
        {"az", {"Found Missmatch at Position 1 'z' old: 'b'"}},
        {"zz", {"Found Missmatch at Position 0 'z' old: 'a'", "Found Missmatch at Position 1 'z' old: 'b'"}},
    };
    for (const Case& c : cases) {
        qel_refptr<CMemoryStream> reference(new CMemoryStream);
        reference->write("ab", 2);
        CCompareStream cmp(reference.get());
        // Made anew for each case, so that lines of an earlier case aren't counted again.
        LogCapture log;
        EXPECT_EQ(cmp.write(c.written.data(), 2), 2);
        EXPECT_EQ(log.lines, c.lines) << c.written;
        // Small differences count as well. A difference is no stream error: the write still takes
        // both bytes and the position moves on.
        EXPECT_EQ(cmp.getMismatchCount(), static_cast<int64_t>(c.lines.size()));
        EXPECT_EQ(cmp.tell(), 2);
        EXPECT_FALSE(cmp.hasError());
    }

    // Positions carry over between writes and seeks; the size pass only counts.
    qel_refptr<CMemoryStream> reference(new CMemoryStream);
    reference->write("hello", 5);
    CCompareStream cmp(reference.get());
    LogCapture log;
    cmp.write("he", 2);
    // "lp" meets the second "ll" of hello at positions 2 and 3; only the latter differs.
    cmp.write("lp", 2);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Found Missmatch at Position 3 'p' old: 'l'");
    cmp.setCountOnly(true);
    EXPECT_EQ(cmp.write("zzzz", 4), 4);
    // 4 and not 8: the four bytes compared earlier aren't part of this count. Four more bytes
    // would also run past the five of the reference, yet nothing is logged.
    EXPECT_EQ(cmp.getByteCount(), 4);
    EXPECT_EQ(log.lines.size(), 1u);
    cmp.setCountOnly(false);
    // A seek before the start is held at 0.
    cmp.seek(-10, 1);
    EXPECT_EQ(cmp.tell(), 0);
    // Position 4 holds the o of hello, so comparing is on again but adds no line.
    cmp.seek(4, 0);
    cmp.write("o", 1);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(StreamKindsMemory, LengthPrefixBeyondTheDataSetsTheError)
{
    // A record that announces 1 GiB but carries 10 bytes: the bytes that are
    // there arrive, the error flag is set, and the announced size is never
    // allocated.
    CMemoryStream record;
    record.writeUInt(1u << 30);
    record.write("0123456789", 10);
    record.seek(0, 0);
    CMemoryStream target;
    target.readFromStream(&record);
    EXPECT_TRUE(target.hasError());
    EXPECT_EQ(target.getLength(), 10);
    // The bound of 2 MiB leaves room for growing in steps, while following the prefix would take 1
    // GiB.
    EXPECT_LE(target.getCapacity(), 1 << 21);

    // The counterpart: a prefix that matches the data sets no error, even though the record ends
    // with its last byte.
    CMemoryStream whole;
    whole.writeUInt(3);
    whole.write("abc", 3);
    whole.seek(0, 0);
    CMemoryStream ok;
    ok.readFromStream(&whole);
    EXPECT_FALSE(ok.hasError());
    EXPECT_EQ(ok.getLength(), 3);
}

TEST(ValueRecords, IntegerVectorsAndBoxesAreLittleEndianInts)
{
    qel_refptr<CMemoryStream> s(new CMemoryStream);
    CIntBox box(1, -2, 3, 0x01020304, 5, -6);
    // Success is 0 here, not a byte count as with the stream's own value writers.
    EXPECT_EQ(box.writeToStream(s), 0);
    ASSERT_EQ(s->getLength(), 24);
    const uint8_t* b = static_cast<const uint8_t*>(s->getData());
    // The first two ints are the minimum's x and y; -2 is 0xFFFFFFFE, low byte first.
    EXPECT_EQ(std::vector<uint8_t>(b, b + 8), (std::vector<uint8_t>{1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
    // Offset 12 is the fourth int, the maximum's x. Its four different bytes make the order
    // visible.
    EXPECT_EQ(std::vector<uint8_t>(b + 12, b + 16), (std::vector<uint8_t>{4, 3, 2, 1}));
    s->seek(0, 0);
    CIntBox back;
    EXPECT_EQ(back.readFromStream(s), 0);
    EXPECT_EQ(back.m_min.y, -2);
    EXPECT_EQ(back.m_max.x, 0x01020304);
    EXPECT_EQ(back.m_max.z, -6);
}
