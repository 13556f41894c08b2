/*
 * Tests CZipMemoryStream, which compresses what is written to it into a target stream or expands
 * what it reads from a source stream. The helpers run a whole text through one direction in pieces
 * of a chosen size. The tests check these results against the block functions zipCompress and
 * zipUncompress and against data from Perl and gzip. A deflate stream holds data back until
 * endDeflate, so the target is complete only after that call; an inflate stream shows its end, or
 * damage, by a short read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "io/FileStream.h"
#include "io/MemoryStream.h"
#include "io/ZipBlock.h"
#include "io/ZipMemoryStream.h"
#include "system/TempFolderTest.h"
#include "system/TestProcesses.h"

namespace {

// Makes n letters from a to g with a fixed start value, so the text is the same in each run and a
// shorter sample is the beginning of a longer one. The unsigned arithmetic wraps around by
// definition. Bits from 16 upwards are used because the low bits of such a generator repeat after
// a few steps.
std::string sample(size_t n)
{
    std::string s(n, '\0');
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Compressible but not trivial: words from a small alphabet.
        s[i] = static_cast<char>('a' + ((x >> 16) % 7));
    }
    return s;
}

std::string hex(const uint8_t* data, int n)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (i)
            out += ' ';
        // The high four bits come first, so 0x9C gives 9 and then C.
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

std::string deflateWithStream(const std::string& raw, int chunk)
{
    qel_refptr<CMemoryStream> target(new CMemoryStream);
    qel_refptr<CZipMemoryStream> z(CZipMemoryStream::createDeflateStream(target.get()));
    for (size_t at = 0; at < raw.size(); at += static_cast<size_t>(chunk)) {
        // The last piece may be smaller than chunk and must not reach past the end of raw.
        int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(chunk), raw.size() - at));
        EXPECT_EQ(z->write(raw.data() + at, n), n);
    }
    // Pushes out what is still buffered and closes the zlib stream. The target must not be read
    // before this.
    z->endDeflate();
    return std::string(reinterpret_cast<char*>(target->getData()), static_cast<size_t>(target->getLength()));
}

// Reads until a short read; returns what arrived.
std::string inflateAll(CStream* source, int chunk, CZipMemoryStream** keep = nullptr)
{
    CZipMemoryStream* z = CZipMemoryStream::createInflateStream(source);
    // This reference is held by hand because it may be passed on: with keep the caller receives it
    // and must call decRef, otherwise it is given back at the end.
    z->incRef();
    std::string out;
    std::vector<char> buffer(static_cast<size_t>(chunk));
    for (;;) {
        int n = z->read(buffer.data(), chunk);
        out.append(buffer.data(), static_cast<size_t>(n));
        // Fewer bytes than asked for mean the end or an error. If the size is a multiple of chunk,
        // one more read returns 0 and ends the loop: 100000 bytes in pieces of 1000 take 101
        // reads.
        if (n < chunk)
            break;
    }
    if (keep)
        *keep = z;
    else
        z->decRef();
    return out;
}

using CompressedFiles = testsupport::TempFolderTest;

} // namespace

TEST(CompressedStream, EmptyInputGivesTheEightByteZlibStream)
{
    qel_refptr<CMemoryStream> target(new CMemoryStream);
    qel_refptr<CZipMemoryStream> z(CZipMemoryStream::createDeflateStream(target.get()));
    // The 9s make sure that endDeflate really sets both counts, even when no byte went in.
    uint64_t in = 9, out = 9;
    EXPECT_TRUE(z->endDeflate(in, out));
    EXPECT_EQ(in, 0u);
    EXPECT_EQ(out, 8u);
    ASSERT_EQ(target->getLength(), 8);
    // A two-byte zlib header, an empty final block in two bytes and the Adler-32 checksum in four,
    // which is 1 for no data.
    EXPECT_EQ(hex(target->getData(), 8), "78 9C 03 00 00 00 00 01");
}

TEST(CompressedStream, ChunksOf8192AndRoundTripsWithTheBlockFunctions)
{
    std::string raw = sample(8192);
    qel_refptr<CMemoryStream> target(new CMemoryStream);
    qel_refptr<CZipMemoryStream> z(CZipMemoryStream::createDeflateStream(target.get()));
    EXPECT_EQ(z->write(raw.data(), 8192), 8192);
    EXPECT_EQ(target->getLength(), 0); // nothing before the buffer overflows or the end
    z->setCountOnly(true);             // the size pass does not apply to this stream
    // This byte goes beyond the 8192 already taken, and the count of 8193 below shows that neither
    // write was lost.
    EXPECT_EQ(z->write("x", 1), 1);
    uint64_t in = 0, out = 0;
    z->endDeflate(in, out);
    EXPECT_EQ(in, 8193u);
    EXPECT_EQ(out, static_cast<uint64_t>(target->getLength()));

    // Whatever the callers' write sizes, the bytes are the same zlib stream.
    std::string big = sample(100000);
    // Writes of 4 bytes and a single write of everything must lead to identical output, so the
    // calls leave no trace in the data.
    std::string a = deflateWithStream(big, 4);
    std::string b = deflateWithStream(big, 100000);
    EXPECT_EQ(a, b);
    std::vector<uint8_t> back(big.size());
    // Goes in as the room available and comes back as the number of bytes produced.
    uint64_t backLength = back.size();
    ASSERT_EQ(zipUncompress(back.data(), &backLength, a.data(), static_cast<uint32_t>(a.size())), 0);
    ASSERT_EQ(backLength, big.size());
    EXPECT_EQ(std::string(back.begin(), back.end()), big);

    // A block from zipCompress expands through the stream.
    std::vector<uint8_t> packed(zipCompressBound(static_cast<uint32_t>(big.size())));
    uint64_t packedLength = packed.size();
    ASSERT_EQ(zipCompress(packed.data(), &packedLength, big.data(), static_cast<uint32_t>(big.size())), 0);
    EXPECT_LE(packedLength, packed.size());
    qel_refptr<CMemoryStream> source(new CMemoryStream(packed.data(), static_cast<int>(packedLength), false));
    EXPECT_EQ(inflateAll(source.get(), 1000), big);

    uint64_t tiny = 10;
    // With room for just 10 bytes the result is -5, zlib's code for a buffer that is too small.
    EXPECT_EQ(zipCompress(packed.data(), &tiny, big.data(), static_cast<uint32_t>(big.size())), -5);
    packed[packedLength / 2] ^= 0x55;
    packed[packedLength / 2 + 1] ^= 0xAA;
    // The length has to be set to the full room again, as the earlier call used the variable for
    // its result.
    backLength = back.size();
    EXPECT_NE(zipUncompress(back.data(), &backLength, packed.data(), static_cast<uint32_t>(packedLength)), 0);
}

TEST(CompressedStream, ShortDataEndsTheStream)
{
    std::string raw = sample(60);
    std::string packed = deflateWithStream(raw, 60);
    qel_refptr<CMemoryStream> source(new CMemoryStream);
    // The caller's own bytes are put directly behind the compressed data, so that reading too far
    // would show up in the count of bytes taken.
    source->write(packed.data(), static_cast<int>(packed.size()));
    source->write("trailing bytes of the caller", 28);
    qel_refptr<CZipMemoryStream> z(CZipMemoryStream::createInflateStream(source.get()));
    char buffer[100];
    // More is asked for than exists: the read returns the 60 bytes and reaches the end in the same
    // call, and later reads return 0.
    EXPECT_EQ(z->read(buffer, 100), 60);
    EXPECT_EQ(std::string(buffer, 60), raw);
    EXPECT_TRUE(z->eof());
    EXPECT_EQ(z->read(buffer, 100), 0);
    EXPECT_EQ(z->read(buffer, 0), 0);
    uint64_t out = 0, in = 0;
    z->endInflate(out, in);
    EXPECT_EQ(out, 60u);
    EXPECT_EQ(in, packed.size()); // the caller's bytes after the data are not taken
}

TEST(CompressedStream, DamagedAndTruncatedDataEndWithAShortRead)
{
    std::string raw = sample(300000);
    std::string packed = deflateWithStream(raw, 300000);

    // Cut in the middle: what could be expanded, then nothing, never a hang.
    qel_refptr<CMemoryStream> cut(new CMemoryStream);
    cut->write(packed.data(), static_cast<int>(packed.size() / 2));
    CZipMemoryStream* z = nullptr;
    std::string got = inflateAll(cut.get(), 4096, &z);
    EXPECT_LT(got.size(), raw.size());
    // What arrives before the cut must be right, so it is compared with the beginning of the
    // original.
    EXPECT_EQ(got, raw.substr(0, got.size()));
    char byte;
    EXPECT_EQ(z->read(&byte, 1), 0);
    EXPECT_TRUE(z->eof());
    // A source that simply stops counts as an error as well as an end, so a caller can tell it
    // from complete data.
    EXPECT_TRUE(z->hasError());
    z->decRef();

    // Damaged: the read that meets the damage is short, every later read is 0.
    std::string broken = packed;
    // Changes 64 bytes in a row from one third of the way in, so part of the data ahead of the
    // damage can still be expanded.
    for (size_t i = broken.size() / 3; i < broken.size() / 3 + 64; ++i)
        broken[i] = static_cast<char>(broken[i] ^ 0x5A);
    qel_refptr<CMemoryStream> source(new CMemoryStream);
    source->write(broken.data(), static_cast<int>(broken.size()));
    // Puts a new stream into z, which is why the earlier one had to be released first.
    got = inflateAll(source.get(), 4096, &z);
    EXPECT_LT(got.size(), raw.size());
    EXPECT_EQ(z->read(&byte, 1), 0);
    EXPECT_EQ(z->read(&byte, 1), 0);
    EXPECT_TRUE(z->eof());
    EXPECT_TRUE(z->hasFailed());
    EXPECT_TRUE(z->hasError());
    z->decRef();
}

TEST_F(CompressedFiles, OtherProducersDecodeAtEveryLevelAndGzipIsRefused)
{
    // The mixed letters and the long run of q give 70000 bytes with two very different kinds of
    // content.
    std::string raw = sample(50000) + std::string(20000, 'q');
    putFile("raw.bin", raw);
    // Perl's zlib binding writes the zlib streams, gzip the gzip stream.
    const std::string script = "open(my $i, \"<:raw\", $ARGV[0]) or die; local $/; my $d = <$i>; "
                               "for my $l (0..9) { open(my $o, \">:raw\", \"$ARGV[1]$l.zlib\") or die; print $o compress($d, $l); }";
    ASSERT_EQ(testsupport::runTool({"perl", "-MCompress::Zlib", "-e", script, m_folder.file("raw.bin"), m_folder.file("level")}), 0);
    // The option -k keeps raw.bin in place, and -n leaves the name and time out of the gzip
    // header.
    ASSERT_EQ(testsupport::runTool({"gzip", "-n", "-k", m_folder.file("raw.bin")}), 0);

    for (int level = 0; level <= 9; ++level) {
        SCOPED_TRACE(level);
        qel_refptr<CFileStream> file(
            new CFileStream(path("level" + std::to_string(level) + ".zlib"), otRead));
        ASSERT_FALSE(file->hasError());
        CZipMemoryStream* z = nullptr;
        // 70000 is 90 times 777 plus 70, so the last read is short and ends the loop.
        EXPECT_EQ(inflateAll(file.get(), 777, &z), raw);
        EXPECT_TRUE(z->eof());
        z->decRef();
    }

    qel_refptr<CFileStream> gz(new CFileStream(path("raw.bin.gz"), otRead));
    CZipMemoryStream* z = nullptr;
    // The gzip header differs from the zlib header, so the stream fails at the start and not a
    // single byte comes out.
    EXPECT_EQ(inflateAll(gz.get(), 100, &z), "");
    EXPECT_TRUE(z->hasFailed());
    EXPECT_TRUE(z->hasError());
    z->decRef();
}
