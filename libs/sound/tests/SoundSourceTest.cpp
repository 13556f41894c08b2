// The wave and Ogg sources against files made by sox and oggenc, checked
// with an independent RIFF walker, soxi and oggdec.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sound/SoundTestSupport.h"
#include "audio/SoundSources.h"
#include "core/LogCapture.h"

namespace {

using namespace soundtest;

// Builds sound files in a temporary folder with command-line tools, or by changing bytes of a good
// file, and opens them by disk name through the two source classes. Sizes, formats and bytes are
// then compared with what another program finds in the same file. Ranges given to read() are half
// open, may reach past the end, and yield a buffer that goes back through releaseBuffer() of the
// same source. The Ogg tests also follow when the decoder opens, seeks and closes, since pieces
// read in order should need a single pass.
TEST(WaveSource, SoxFilesParseToTheDataThatAnIndependentWalkerFinds)
{
    testsupport::TempFolder dir;
    // Made from the folder and declared after it, so the mount is gone before the folder is.
    Mount mount{dir};
    struct Case {
        int bits, channels;
        const char* kind;
    } cases[] = {{8, 1, "plain"},        {16, 2, "plain"},      {16, 1, "list-before"}, {16, 2, "list-after"},
                 {16, 2, "fmt18"},       {16, 2, "extensible"}, {8, 1, "odd-chunk"},    {16, 1, "odd-chunk"}};
    int n = 0;
    for (const Case& c : cases) {
        std::string path = makeSine(dir, "s" + std::to_string(n) + ".wav", 22050, c.bits, c.channels, 0.05);
        // Plain files are used as sox wrote them. For the other kinds the script writes a changed
        // copy, and path moves on to it, so everything below looks at the copy.
        if (std::string(c.kind) != "plain") {
            const std::string made = dir.file("r" + std::to_string(n) + ".wav");
            tool({"/usr/bin/python3", script(), "remake", path, made, c.kind});
            path = made;
        }
        ++n;
        // The walker prints the offset and the size of the data chunk, in that order.
        std::istringstream walked(tool({"/usr/bin/python3", script(), "walk", path}));
        int64_t offset = 0, size = 0;
        walked >> offset >> size;
        const std::string samples = tool({"soxi", "-s", path});
        CWaveSoundSource source(diskName(path));
        EXPECT_EQ(source.getDataOffset(), offset) << c.kind;
        EXPECT_EQ(source.getDataSize(), size) << c.kind;
        // soxi counts samples per channel, hence the factor for channels: 100 samples of 16-bit
        // stereo are 100 * 2 * 16 / 8 = 400 bytes.
        EXPECT_EQ(source.getDataSize(), std::stoll(samples) * c.channels * c.bits / 8) << c.kind;
        EXPECT_EQ(source.getFormat()->channels, c.channels);
        EXPECT_EQ(source.getFormat()->bitsPerSample, c.bits);
        EXPECT_EQ(source.getFormat()->samplesPerSec, 22050u);
        // The bytes are the file's.
        const auto file = testsupport::readBytes(path);
        // Starts at 2 and not at 0, to show that the position is counted from the start of the
        // data chunk. The range 2 to 10 gives 8 bytes.
        uint8_t* got = source.read(2, 10);
        EXPECT_EQ(std::vector<uint8_t>(got, got + 8),
                  std::vector<uint8_t>(file.begin() + offset + 2, file.begin() + offset + 10));
        source.releaseBuffer(got);
    }
}

TEST(WaveSource, RefusedAndBrokenFilesAreEmpty)
{
    testsupport::TempFolder dir;
    Mount mount{dir};
    const std::string plain = makeSine(dir, "p.wav", 22050, 16, 1, 0.05);
    const std::string floats = dir.file("f.wav");
    // Valid wave files in formats that the source doesn't take: 32-bit floating point here, 24-bit
    // samples next.
    tool({"sox", plain, "-e", "floating-point", "-b", "32", floats});
    const std::string deep = dir.file("d.wav");
    tool({"sox", plain, "-b", "24", deep});
    const std::string tagged = dir.file("t.wav");
    tool({"/usr/bin/python3", script(), "remake", plain, tagged, "float-tag"});
    testsupport::writeFile(dir.file("text.wav"), "this is no wave file at all");
    // A data chunk that claims more than the file holds, and an odd length.
    auto cut = testsupport::readBytes(plain);
    // The header still claims the old size. Removing an odd number of bytes also leaves half a
    // 16-bit sample at the end.
    cut.resize(cut.size() - 101);
    testsupport::writeBytes(dir.file("cut.wav"), cut);

    testsupport::LogCapture log;
    for (const std::string& name : {floats, deep, tagged}) {
        CWaveSoundSource s(diskName(name));
        EXPECT_EQ(s.getDataSize(), 0) << name;
    }
    // Counted before the text file is opened, so the three messages belong to the three files of
    // the loop.
    EXPECT_EQ(log.countContaining("Sound file refused: "), 3);
    CWaveSoundSource text(diskName(dir.file("text.wav")));
    EXPECT_EQ(text.getDataSize(), 0);
    CWaveSoundSource missing(diskName(dir.file("missing.wav")));
    EXPECT_EQ(missing.getDataSize(), 0);
    EXPECT_TRUE(log.contains("Sound file not found: missing.wav"));

    CWaveSoundSource clamped(diskName(dir.file("cut.wav")));
    const int64_t left = static_cast<int64_t>(cut.size()) - clamped.getDataOffset();
    // The claimed size is cut to what the file holds and then to whole samples: 1001 bytes left
    // would give 1000.
    EXPECT_EQ(clamped.getDataSize(), left - left % 2);
    // Two bytes of data and four past the end. The buffer must still have the full six bytes, the
    // last four of them zero.
    uint8_t* past = clamped.read(clamped.getDataSize() - 2, clamped.getDataSize() + 4);
    EXPECT_EQ(std::vector<uint8_t>(past + 2, past + 6), std::vector<uint8_t>(4, 0));
    clamped.releaseBuffer(past);
}

// Ogg files made by oggenc from sox sines.
class OggSource : public ::testing::Test {
protected:
    // Goes through a 16-bit wave file of the same base name, so a test needs a different name for
    // each sound.
    std::string makeOgg(const std::string& name, int rate, int channels, int quality, double seconds)
    {
        const std::string wav = makeSine(dir, name + ".wav", rate, 16, channels, seconds);
        const std::string ogg = dir.file(name + ".ogg");
        tool({"oggenc", "-Q", "-q", std::to_string(quality), "-o", ogg, wav});
        return ogg;
    }
    // Just the first channel, because the source delivers mono even for stereo files.
    std::vector<uint8_t> reference(const std::string& ogg, int channels) { return oggdecFirstChannel(ogg, channels); }
    testsupport::TempFolder dir;
    Mount mount{dir};
};

TEST_F(OggSource, DecodesToOggdecsBytesAtTheFilesOwnRate)
{
    struct Case {
        int rate, channels, quality;
    } cases[] = {{44100, 1, 0}, {22050, 1, 10}, {48000, 2, 0}, {22050, 2, 10}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string ogg = makeOgg("o" + std::to_string(n++), c.rate, c.channels, c.quality, 0.7);
        const auto expected = reference(ogg, c.channels);
        COggSoundSource source(diskName(ogg));
        EXPECT_EQ(source.getFormat()->samplesPerSec, static_cast<uint32_t>(c.rate));
        EXPECT_EQ(source.getFormat()->channels, 1);
        // Two bytes per frame whatever the file's channel count, as the output is 16-bit mono:
        // 44100 Hz gives 88200.
        EXPECT_EQ(source.getFormat()->avgBytesPerSec, static_cast<uint32_t>(c.rate * 2));
        // An ASSERT, because the comparisons below run over expected.size() bytes of the source's
        // buffer and need both lengths to be equal.
        ASSERT_EQ(source.getDataSize(), static_cast<int64_t>(expected.size())) << c.rate;
        uint8_t* all = source.read(0, source.getDataSize());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), all)) << c.rate << " " << c.channels;
        source.releaseBuffer(all);
        // A read that does not continue the last one seeks.
        uint8_t* piece = source.read(2000, 2100);
        EXPECT_TRUE(std::equal(expected.begin() + 2000, expected.begin() + 2100, piece));
        source.releaseBuffer(piece);
        // Backwards while the decoder is open: decoded again from the start.
        piece = source.read(600, 700);
        EXPECT_TRUE(std::equal(expected.begin() + 600, expected.begin() + 700, piece));
        source.releaseBuffer(piece);
    }
}

TEST_F(OggSource, SequentialPiecesNeverSeekAndTheLastClosesTheDecoder)
{
    const std::string ogg = makeOgg("long", 44100, 2, 3, 2.0);
    COggSoundSource source(diskName(ogg));
    const int64_t size = source.getDataSize();
    // 88200 is 44100 frames of 2 bytes. The difference may be one frame at most.
    EXPECT_NEAR(size / 88200.0, 2.0, 1.0 / 44100);
    for (int64_t at = 0; at < size; at += 65536) {
        // Finding the length in the constructor must not leave the decoder open.
        EXPECT_FALSE(source.isOpen() && at == 0);
        source.releaseBuffer(source.read(at, std::min(at + 65536, size)));
        // Two seconds are about 176400 bytes, so there are three pieces. The decoder stays open
        // after those ending at 65536 and 131072, and closes with the one that reaches the end.
        EXPECT_EQ(source.isOpen(), at + 65536 < size);
    }
    EXPECT_EQ(source.getSeekCount(), 0);
    const int opens = source.getOpenCount();
    // The decoder was closed by the last piece, so this opens it once more; starting at 0 needs no
    // seek.
    source.releaseBuffer(source.read(0, 100));
    EXPECT_EQ(source.getOpenCount(), opens + 1);
    EXPECT_EQ(source.getSeekCount(), 0);
    // The short read has left the decoder open in the middle of the sound, and rewind() has to
    // close it.
    source.rewind();
    EXPECT_FALSE(source.isOpen());
}

TEST_F(OggSource, LengthOfOneSecondIsOneSecondWithinAFrame)
{
    const std::string ogg = makeOgg("one", 22050, 1, 3, 1.0);
    COggSoundSource source(diskName(ogg));
    // The cast keeps the fraction. Integer division would turn 1.9 seconds into 1 and hide the
    // error.
    EXPECT_NEAR(source.getDataSize() / static_cast<double>(source.getFormat()->avgBytesPerSec), 1.0, 1.0 / 22050);
}

TEST_F(OggSource, DecodingGoesOnAfterAHoleInTheData)
{
    // Noise fills several pages; one page from the middle is cut out.
    const std::string wav = dir.file("noise.wav");
    tool({"sox", "-n", "-r", "22050", "-b", "16", "-c", "1", wav, "synth", "3", "pinknoise"});
    const std::string whole = dir.file("noise.ogg");
    tool({"oggenc", "-Q", "-q", "0", "-o", whole, wav});
    const auto bytes = testsupport::readBytes(whole);
    std::vector<size_t> pages;
    // Every Ogg page begins with the four letters "OggS", so the matches give the page starts.
    for (size_t at = 0; at + 4 <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, "OggS", 4) == 0)
            pages.push_back(at);
    // The cut needs the start of the page after the one removed: with five pages k is 2 and
    // pages[3] exists.
    ASSERT_GE(pages.size(), 5u);
    const size_t k = pages.size() / 2;
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(pages[k]));
    cut.insert(cut.end(), bytes.begin() + static_cast<std::ptrdiff_t>(pages[k + 1]), bytes.end());
    const std::string holed = dir.file("holed.ogg");
    testsupport::writeBytes(holed, cut);
    // oggdec reports the hole and decodes on; the source gives the same
    // bytes and silence for what the hole took.
    const auto expected = reference(holed, 1);
    COggSoundSource source(diskName(holed));
    // The length comes from the positions stored in the file, which still count the lost page, so
    // the source is longer than what oggdec could decode.
    ASSERT_GT(source.getDataSize(), static_cast<int64_t>(expected.size()));
    // Shows that the reference itself goes on past the hole. A decoder that stopped there would
    // give about half the sound, and the comparison would prove little.
    ASSERT_GT(expected.size(), source.getDataSize() / 2 + 10000u);
    uint8_t* all = source.read(0, source.getDataSize());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), all));
    EXPECT_TRUE(std::all_of(all + expected.size(), all + source.getDataSize(), [](uint8_t b) { return b == 0; }));
    source.releaseBuffer(all);
}

// The bytes of an Ogg file whose last page claims the granule position
// given, with the page checksum made good again.
std::vector<uint8_t> withLastGranule(std::vector<uint8_t> bytes, int64_t granule)
{
    // Ends up at the last match, because later pages overwrite earlier ones. The scan leaves room
    // for 27 bytes, the fixed part of a page header.
    size_t last = 0;
    for (size_t at = 0; at + 27 <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, "OggS", 4) == 0)
            last = at;
    // The granule position is stored at offset 6, lowest byte first: 20000 is 0x4E20 and becomes
    // 0x20, 0x4E and six zeros.
    for (int i = 0; i < 8; ++i)
        bytes[last + 6 + i] = static_cast<uint8_t>(static_cast<uint64_t>(granule) >> (8 * i));
    // The checksum field at offsets 22 to 25 counts as zero while the checksum is computed, so it
    // must be cleared first.
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(last + 22), bytes.begin() + static_cast<std::ptrdiff_t>(last + 26), 0);
    uint32_t crc = 0;
    // The last page reaches to the end of the file, so the sum runs from its header to the final
    // byte. Ogg's CRC starts at 0, takes the highest bit first and has no final inversion; with a
    // wrong sum a decoder would drop the page and its new position.
    for (size_t at = last; at < bytes.size(); ++at) {
        crc ^= static_cast<uint32_t>(bytes[at]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i)
        bytes[last + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    return bytes;
}

TEST_F(OggSource, MissingAndDamagedFilesLogAndStaySilent)
{
    const std::string ogg = makeOgg("d", 22050, 1, 3, 0.3);
    auto bytes = testsupport::readBytes(ogg);
    // The first 20 bytes stay as they are, so the file still begins with "OggS" and the failure
    // comes from what follows.
    for (size_t i = 20; i < 200 && i < bytes.size(); ++i)
        bytes[i] ^= 0x5A;
    testsupport::writeBytes(dir.file("damaged.ogg"), bytes);
    testsupport::LogCapture log;
    COggSoundSource missing(diskName(dir.file("none.ogg")));
    EXPECT_TRUE(log.contains("Could not load ogg: "));
    EXPECT_EQ(missing.getDataSize(), 0);
    COggSoundSource damaged(diskName(dir.file("damaged.ogg")));
    EXPECT_TRUE(log.contains("Error opening ogg file: "));
    // The minus sign belongs to the check: the library reports errors as negative codes, and the
    // number itself is left open.
    EXPECT_TRUE(log.contains("Errorcode(ov_open_callbacks): -"));
    // A failed open leaves a silent sound of size 0, not one that streams forever.
    EXPECT_EQ(damaged.getDataSize(), 0);
    // Reading from a source of size 0 still gives a buffer of the requested length, filled with
    // zeros.
    uint8_t* b = damaged.read(0, 16);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 16), std::vector<uint8_t>(16, 0));
    damaged.releaseBuffer(b);
    // A last page that claims an endless sound: the length is refused.
    const std::string noise = dir.file("noise.wav");
    tool({"sox", "-n", "-r", "22050", "-b", "16", "-c", "1", noise, "synth", "2", "pinknoise"});
    tool({"oggenc", "-Q", "-q", "0", "-o", dir.file("noise.ogg"), noise});
    testsupport::writeBytes(dir.file("endless.ogg"),
                            withLastGranule(testsupport::readBytes(dir.file("noise.ogg")), 0x7FFFFFFFFFFFFF00));
    COggSoundSource endless(diskName(dir.file("endless.ogg")));
    // At 2 bytes a frame this position would give a byte count that no longer fits a signed 64-bit
    // integer.
    EXPECT_EQ(endless.getDataSize(), 0);
    EXPECT_TRUE(log.contains("Ogg file claims an impossible length: endless.ogg"));
    // One that claims less than it holds ends where it says: reads past the
    // length are silence, also where they continue the last read.
    testsupport::writeBytes(dir.file("short.ogg"), withLastGranule(testsupport::readBytes(dir.file("noise.ogg")), 20000));
    COggSoundSource shorter(diskName(dir.file("short.ogg")));
    // 20000 frames of 2 bytes. The file really holds about two seconds, some 88200 bytes, so there
    // is sound left behind the claimed end.
    ASSERT_EQ(shorter.getDataSize(), 40000);
    shorter.releaseBuffer(shorter.read(0, 40000));
    // Continues exactly where the last read ended. Without a stop at the claimed length, the
    // decoder would hand out the noise that follows.
    uint8_t* past = shorter.read(40000, 48000);
    EXPECT_EQ(std::vector<uint8_t>(past, past + 8000), std::vector<uint8_t>(8000, 0));
    shorter.releaseBuffer(past);
}

} // namespace
