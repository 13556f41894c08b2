// The zlib memory stream against zlib's own one-shot functions, with sources
// that deliver little at a time, end early or carry damaged data.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <vector>

#include "core/Random.h"
#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "io/ZipMemoryStream.h"

namespace {

// A source that hands out at most `step` bytes per read.
class TrickleStream : public CStream {
public:
    // step must be positive, because a read that returns 0 looks like the end of the data.
    TrickleStream(std::vector<uint8_t> data, int step) : m_data(std::move(data)), m_step(step) {}
    int read(void* buffer, int count) override
    {
        // Ten bytes with a step of 3 arrive as 3, 3, 3, 1 and then 0.
        const int n = std::min({count, m_step, static_cast<int>(m_data.size()) - m_pos});
        std::memcpy(buffer, m_data.data() + m_pos, static_cast<size_t>(n));
        m_pos += n;
        return n;
    }
    // Only origin 0 moves the position. The offset has to lie within the data, since read
    // subtracts the position from the size.
    void seek(int offset, int origin) override { m_pos = origin == 0 ? offset : m_pos; }
    bool eof() override { return m_pos >= static_cast<int>(m_data.size()); }

private:
    std::vector<uint8_t> m_data;
    int m_step;
    int m_pos = 0;
};

// The same n and seed give the same bytes. Values stay within 0 to 15: at i = 20 the slow part is
// 20 / 7 = 2, and the random part adds 0 to 3.
std::vector<uint8_t> sampleBytes(size_t n, uint32_t seed)
{
    CQelRandom rng(seed);
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) // compressible but not trivial
        v[i] = static_cast<uint8_t>((i / 7) % 13 + (rng.next() & 3));
    return v;
}

std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& raw, int level = Z_DEFAULT_COMPRESSION)
{
    // compressBound covers the worst case, so the buffer suffices at level 0 too, where the output
    // is larger than the input. len then shrinks to the size really written.
    uLongf len = compressBound(raw.size());
    std::vector<uint8_t> out(len);
    EXPECT_EQ(compress2(out.data(), &len, raw.data(), raw.size(), level), Z_OK);
    out.resize(len);
    return out;
}

// Feeds raw in pieces of writeSize bytes, which must be positive for the loop to advance, and
// returns what arrived in the target. The target is complete only after endDeflate.
std::vector<uint8_t> deflateThroughStream(const std::vector<uint8_t>& raw, int writeSize)
{
    qel_refptr<CMemoryStream> target = new CMemoryStream(true, 16);
    qel_refptr<CZipMemoryStream> zip = CZipMemoryStream::createDeflateStream(target);
    for (size_t done = 0; done < raw.size();) {
        // The last piece may be short: 100000 bytes in pieces of 8193 are twelve full writes and
        // one of 1684.
        const int n = static_cast<int>(std::min<size_t>(writeSize, raw.size() - done));
        EXPECT_EQ(zip->write(raw.data() + done, n), n);
        done += n;
    }
    // endDeflate reports the raw bytes taken in and the packed bytes handed to the target.
    uint64_t in = 0, out = 0;
    EXPECT_TRUE(zip->endDeflate(in, out));
    EXPECT_EQ(in, raw.size());
    EXPECT_EQ(out, static_cast<uint64_t>(target->getLength()));
    return std::vector<uint8_t>(target->getData(), target->getData() + target->getLength());
}

TEST(ZipMemoryStream, DeflatedBytesInflateWithZlib)
{
    const std::vector<uint8_t> raw = sampleBytes(100000, 3);
    // Sizes far below, exactly at and one above 8192, and everything in a single write.
    for (int writeSize : {4, 8192, 8193, 100000}) {
        const std::vector<uint8_t> packed = deflateThroughStream(raw, writeSize);
        std::vector<uint8_t> back(raw.size());
        uLongf len = back.size();
        ASSERT_EQ(uncompress(back.data(), &len, packed.data(), packed.size()), Z_OK) << writeSize;
        ASSERT_EQ(len, raw.size());
        EXPECT_EQ(back, raw);
    }
    // Nothing written: a valid stream of the empty input (8 bytes).
    const std::vector<uint8_t> empty = deflateThroughStream({}, 1);
    // Two header bytes, two for an empty final block and four for the checksum.
    EXPECT_EQ(empty.size(), 8u);
    // Gives uncompress a real address to write to although no byte is expected.
    uint8_t dummy;
    uLongf len = 1;
    EXPECT_EQ(uncompress(&dummy, &len, empty.data(), empty.size()), Z_OK);
    EXPECT_EQ(len, 0u);
}

TEST(ZipMemoryStream, NothingReachesTheTargetBeforeAFullBuffer)
{
    qel_refptr<CMemoryStream> target = new CMemoryStream(true, 16);
    qel_refptr<CZipMemoryStream> zip = CZipMemoryStream::createDeflateStream(target);
    // The sample values stay below 16, so these 8192 bytes pack into fewer than 8192, and the
    // stream holds them back until endDeflate.
    const std::vector<uint8_t> raw = sampleBytes(8192, 5);
    zip->write(raw.data(), 8192);
    EXPECT_EQ(target->getLength(), 0);
    EXPECT_TRUE(zip->endDeflate());
    EXPECT_GT(target->getLength(), 0);
    EXPECT_EQ(zip->write(raw.data(), 4), 0); // ended: writes nothing
}

// Sources that deliver one or a few bytes per read: a read of the first byte
// alone produces no output, and the stream must go on reading instead of
// reporting the end.
TEST(ZipMemoryStream, InflatesFromTricklingSources)
{
    const std::vector<uint8_t> raw = sampleBytes(30000, 7);
    // Level 0 stores the data in plain blocks, while 1 and 9 use compressed ones, so different
    // parts of the decoder meet the short reads.
    for (int level : {0, 1, 9}) {
        const std::vector<uint8_t> packed = zlibCompress(raw, level);
        for (int step : {1, 3, 8192}) {
            // Reading uses up the source, so each combination gets a new one.
            qel_refptr<TrickleStream> source = new TrickleStream(packed, step);
            qel_refptr<CZipMemoryStream> zip = CZipMemoryStream::createInflateStream(source);
            // Asking for 100 bytes more than exist makes the single read run to the end of the
            // stream, which is why eof already holds afterwards.
            std::vector<uint8_t> back(raw.size() + 100);
            ASSERT_EQ(zip->read(back.data(), static_cast<int>(back.size())), static_cast<int>(raw.size()))
                << level << "/" << step;
            back.resize(raw.size());
            EXPECT_EQ(back, raw);
            EXPECT_TRUE(zip->eof());
            // Reading on after a proper end gives 0 and does not count as a failure.
            EXPECT_EQ(zip->read(back.data(), 10), 0);
            EXPECT_FALSE(zip->hasFailed());
        }
    }
}

// Field-sized reads (1 to 9 bytes, cycling) straddle the 8192-byte output
// buffer and end on a short read at the end of the data.
TEST(ZipMemoryStream, SmallReadsOfEverySizeCrossBufferEdges)
{
    // Three full buffers and a tail of 5 bytes, 24581 in all.
    const std::vector<uint8_t> raw = sampleBytes(3 * 8192 + 5, 11);
    const std::vector<uint8_t> packed = zlibCompress(raw);
    qel_refptr<CMemoryStream> source = new CMemoryStream(const_cast<uint8_t*>(packed.data()),
                                                         static_cast<int>(packed.size()), false);
    qel_refptr<CZipMemoryStream> zip = CZipMemoryStream::createInflateStream(source);
    std::vector<uint8_t> back;
    // The step runs from 1 to 9 and starts again, 45 bytes per round. After 182 rounds, or 8190
    // bytes, step 1 leaves one byte in the first buffer and step 2 has to take one byte from each
    // side of the edge. At the end, 546 rounds and steps 1 to 4 leave a single byte for step 5,
    // and that short read stops the loop.
    for (int step = 1;; step = step % 9 + 1) {
        uint8_t field[9] = {};
        const int n = zip->read(field, step);
        back.insert(back.end(), field, field + n);
        if (n < step)
            break;
    }
    EXPECT_EQ(back, raw);
    EXPECT_TRUE(zip->eof());
    EXPECT_FALSE(zip->hasFailed());
}

TEST(ZipMemoryStream, ShortDataTruncatedAndDamagedSources)
{
    const std::vector<uint8_t> sixty = sampleBytes(60, 1);
    {
        std::vector<uint8_t> packed = zlibCompress(sixty);
        qel_refptr<CMemoryStream> src = new CMemoryStream(packed.data(), static_cast<int>(packed.size()), false);
        qel_refptr<CZipMemoryStream> zip = CZipMemoryStream::createInflateStream(src);
        uint8_t buf[100];
        EXPECT_EQ(zip->read(buf, 100), 60);
        EXPECT_TRUE(zip->eof());
        EXPECT_EQ(zip->read(buf, 100), 0);
        // Compared after the second read, so a read at the end must also have left the buffer
        // alone.
        EXPECT_EQ(std::memcmp(buf, sixty.data(), 60), 0);
    }
    const std::vector<uint8_t> raw = sampleBytes(50000, 2);
    std::vector<uint8_t> packed = zlibCompress(raw);
    {
        // Half of the packed bytes: whatever can be inflated is still delivered and has to be a
        // correct prefix of the raw data.
        std::vector<uint8_t> cut(packed.begin(), packed.begin() + packed.size() / 2);
        qel_refptr<TrickleStream> src = new TrickleStream(cut, 1000);
        qel_refptr<CZipMemoryStream> zip = CZipMemoryStream::createInflateStream(src);
        std::vector<uint8_t> back(raw.size());
        const int got = zip->read(back.data(), static_cast<int>(back.size()));
        EXPECT_GT(got, 0);
        EXPECT_LT(got, static_cast<int>(raw.size()));
        EXPECT_EQ(std::memcmp(back.data(), raw.data(), static_cast<size_t>(got)), 0);
        EXPECT_EQ(zip->read(back.data(), 10), 0);
        // A truncated source ends the stream with an error: no endless loop.
        EXPECT_TRUE(zip->eof());
        // The checksum case below expects hasFailed as well as hasError; here only hasError is
        // required.
        EXPECT_TRUE(zip->hasError());
    }
    {
        std::vector<uint8_t> bad = packed;
        // The second to last byte belongs to the four checksum bytes, so the compressed data
        // before it stays intact.
        bad[bad.size() - 2] ^= 0x55; // checksum
        qel_refptr<TrickleStream> src = new TrickleStream(bad, 8192);
        qel_refptr<CZipMemoryStream> zip = CZipMemoryStream::createInflateStream(src);
        // One byte more than the raw data, so the read cannot be satisfied by data alone and has
        // to go on into the checksum.
        std::vector<uint8_t> back(raw.size() + 1);
        EXPECT_LE(zip->read(back.data(), static_cast<int>(back.size())), static_cast<int>(raw.size()));
        EXPECT_TRUE(zip->hasFailed());
        EXPECT_TRUE(zip->eof());
        EXPECT_TRUE(zip->hasError());
        EXPECT_EQ(zip->read(back.data(), 10), 0);
        // Ending the stream must still work after a failure.
        zip->endInflate();
    }
}

TEST(ZipMemoryStream, BlockHelpers)
{
    const std::vector<uint8_t> raw = sampleBytes(5000, 4);
    std::vector<uint8_t> dst(zipCompressBound(5000));
    // The length is the capacity on entry and the packed size on return.
    uint64_t len = dst.size();
    ASSERT_EQ(zipCompress(dst.data(), &len, raw.data(), 5000), Z_OK);
    // Expands through a decompressing stream.
    qel_refptr<CMemoryStream> src = new CMemoryStream(dst.data(), static_cast<int>(len), false);
    // The helper's output has to be an ordinary zlib stream for this to work.
    qel_refptr<CZipMemoryStream> zip = CZipMemoryStream::createInflateStream(src);
    std::vector<uint8_t> back(5000);
    EXPECT_EQ(zip->read(back.data(), 5000), 5000);
    EXPECT_EQ(back, raw);
    // Ten bytes cannot hold the result. This call writes to dst again, so it has to come after the
    // stream has read the packed bytes from there.
    uint64_t small = 10;
    EXPECT_EQ(zipCompress(dst.data(), &small, raw.data(), 5000), Z_BUF_ERROR);
    uint64_t outLen = back.size();
    dst[len / 2] ^= 0xFF;
    // Which error appears depends on where the damage is noticed, so any code but Z_OK is
    // accepted.
    EXPECT_NE(zipUncompress(back.data(), &outLen, dst.data(), static_cast<uint32_t>(len)), Z_OK);
}

} // namespace
