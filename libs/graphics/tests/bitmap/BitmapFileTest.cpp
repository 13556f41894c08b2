// Image files made by ImageMagick, loaded and saved through the bitmap class.
#include <gtest/gtest.h>

#include <zlib.h>
#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <filesystem>

#include "bitmap/BitmapFile.h"
#include "bitmap/BitmapPeakStore.h"
#include "bitmap/ImageHeader.h"
#include "bitmap/PixelImage.h"
#include "bitmap/QelBitmap.h"
#include "core/LogCapture.h"
#include "io/FileSystem.h"
#include "io/MemoryStream.h"
#include "software/BinBitmap.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

using namespace testsupport;

namespace {

// rgb24.png (4 x 3): row 0 holds black, (128, 64, 0), (10, 200, 30), (255, 255, 255);
// rows 1 and 2 are (x * 50, y * 100, 77).
std::vector<uint8_t> rgbPixels()
{
    std::vector<uint8_t> p;
    const uint8_t row0[12] = {0, 0, 0, 128, 64, 0, 10, 200, 30, 255, 255, 255};
    p.insert(p.end(), row0, row0 + 12);
    for (int y = 1; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            p.insert(p.end(), {static_cast<uint8_t>(x * 50), static_cast<uint8_t>(y * 100), 77});
    return p;
}

// rgba.png (4 x 3): pixel (x, y) = (x * 60, y * 80, 200, 40 + x * 50 + y * 5).
std::vector<uint8_t> rgbaPixels()
{
    std::vector<uint8_t> p;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            p.insert(p.end(), {static_cast<uint8_t>(x * 60), static_cast<uint8_t>(y * 80), 200,
                               static_cast<uint8_t>(40 + x * 50 + y * 5)});
    return p;
}

class BitmapFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(tmp.path().empty());
        writeBytes(tmp.file("rgb.raw"), rgbPixels());
        writeBytes(tmp.file("rgba.raw"), rgbaPixels());
        std::vector<uint8_t> grey;
        for (uint16_t v : {0x12AB, 0xFF00, 0x0001, 0x8080, 0x0000, 0x7FFF, 0xABCD, 0xFFFF})
            grey.insert(grey.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF)});
        writeBytes(tmp.file("g16.raw"), grey);
        std::vector<uint8_t> wide;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x)
                wide.insert(wide.end(), {static_cast<uint8_t>(x * 19), static_cast<uint8_t>(y * 50), static_cast<uint8_t>(x + y)});
        writeBytes(tmp.file("wide.raw"), wide);
        writeBytes(tmp.file("garbage.png"), std::vector<uint8_t>(300, 0x42));

        convert({"-size", "4x3", "-depth", "8", "rgb:" + tmp.file("rgb.raw"), "PNG24:" + tmp.file("rgb24.png")});
        convert({"-size", "4x3", "-depth", "8", "rgba:" + tmp.file("rgba.raw"), "PNG32:" + tmp.file("rgba.png")});
        convert({"-size", "4x2", "-depth", "16", "-endian", "MSB", "gray:" + tmp.file("g16.raw"), "-define",
                 "png:bit-depth=16", "-define", "png:color-type=0", tmp.file("grey16.png")});
        convert({"-size", "13x5", "-depth", "8", "rgb:" + tmp.file("wide.raw"), "-type", "TrueColor",
                 "BMP3:" + tmp.file("wide13.bmp")});
        convert({"-size", "8x8", "xc:cmyk(0,255,255,0)", "-colorspace", "CMYK", tmp.file("cmyk.jpg")});
        convert({"-size", "16x8", "xc:rgb(200,40,90)", "-interlace", "Plane", tmp.file("progressive.jpg")});
        convert({"-size", "8x8", "xc:gray(50%)", "-colorspace", "Gray", tmp.file("grey.jpg")});
        convert({"-size", "8x16", "xc:gray(20%)", "-colorspace", "Gray", "-interlace", "JPEG",
                 tmp.file("greyprogressive.jpg")});
        convert({"-size", "100x50", "gradient:red-blue", "PNG24:" + tmp.file("big.png")});

        mountPath = fromUtf8(tmp.path() + "/");
        ASSERT_NE(CFileSystem::getInstance()->addArchive(mountPath, u"filesystem"), nullptr);
    }
    void TearDown() override { CFileSystem::getInstance()->removeArchive(mountPath); }

    void convert(std::vector<std::string> args)
    {
        args.insert(args.begin(), "convert");
        ASSERT_EQ(runTool(args), 0) << "ImageMagick failed: " << args.back();
    }

    std::string identify(const std::string& file)
    {
        std::string out;
        runTool({"identify", "-format", "%m %w %h", file}, &out);
        return out;
    }

    TempFolder tmp;
    CQelString mountPath;
};

TEST_F(BitmapFiles, ImageMagickFilesLoadWithExactProbePixelsRowZeroOnTop)
{
    struct Probe { int x, y; std::vector<int> bytes; };
    struct Case {
        const char16_t* name;
        int width, height, format;
        std::vector<Probe> probes;
        int tolerance;
    };
    const Case cases[] = {
        {u"rgba.png", 4, 3, 3, {{0, 0, {0, 0, 200, 40}}, {3, 0, {180, 0, 200, 190}}, {2, 2, {120, 160, 200, 150}}}, 0},
        {u"rgb24.png", 4, 3, 1, {{1, 0, {128, 64, 0}}, {3, 0, {255, 255, 255}}, {3, 2, {150, 200, 77}}}, 0},
        // 16-bit grey: the high byte of each sample.
        {u"grey16.png", 4, 2, 1, {{0, 0, {0x12, 0x12, 0x12}}, {2, 1, {0xAB, 0xAB, 0xAB}}, {3, 1, {255, 255, 255}}}, 0},
        // 13 pixels of 3 bytes: the file's rows are padded, ours are not.
        {u"wide13.bmp", 13, 5, 1, {{12, 0, {228, 0, 12}}, {0, 4, {0, 200, 4}}, {7, 2, {133, 100, 9}}}, 0},
        {u"cmyk.jpg", 8, 8, 1, {{0, 0, {255, 0, 0}}, {7, 7, {255, 0, 0}}}, 3},
        // Progressive colour and grey, and baseline grey.
        {u"progressive.jpg", 16, 8, 1, {{0, 0, {200, 40, 90}}, {15, 7, {200, 40, 90}}}, 3},
        {u"grey.jpg", 8, 8, 1, {{0, 0, {128, 128, 128}}, {7, 7, {128, 128, 128}}}, 2},
        {u"greyprogressive.jpg", 8, 16, 1, {{0, 0, {51, 51, 51}}, {7, 15, {51, 51, 51}}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(CQelString(c.name)));
        CBinBitmap b;
        LogCapture log;
        b.loadFromFile(CQelString(c.name), true, true, 0);
        EXPECT_TRUE(log.lines.empty()) << (log.lines.empty() ? "" : log.lines[0]);
        ASSERT_TRUE(b.hasFormat(c.width, c.height, 1, c.format, false));
        for (const Probe& p : c.probes) {
            const std::vector<int> got = pixelBytes(b, p.x, p.y);
            ASSERT_EQ(got.size(), p.bytes.size());
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_NEAR(got[i], p.bytes[i], c.tolerance) << "pixel " << p.x << "," << p.y << " byte " << i;
        }
    }
}

TEST_F(BitmapFiles, LoadModesDecideFormatAndAlpha)
{
    struct Case { bool clear; int mode; int format; std::vector<int> black, brown, green; };
    const Case cases[] = {
        {true, 0, 1, {0, 0, 0}, {128, 64, 0}, {10, 200, 30}},
        // Any load mode but 0 gives format 3 and treats clear-other-channel as off.
        {true, 1, 3, {0, 0, 0, 0}, {128, 64, 0, 255}, {10, 200, 30, 255}},
        {false, 1, 3, {0, 0, 0, 0}, {128, 64, 0, 255}, {10, 200, 30, 255}},
        // Brightness to alpha: 64 / (128 / 255) = 127.5, truncated.
        {false, 2, 3, {0, 0, 0, 0}, {255, 127, 0, 128}, {12, 255, 38, 200}},
        {false, 3, 3, {0, 0, 0, 255}, {128, 64, 0, 255}, {10, 200, 30, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CBinBitmap b;
        b.loadFromFile(u"rgb24.png", true, c.clear, c.mode);
        ASSERT_EQ(b.getFormat(), c.format);
        EXPECT_EQ(pixelBytes(b, 0, 0), c.black);
        EXPECT_EQ(pixelBytes(b, 1, 0), c.brown);
        EXPECT_EQ(pixelBytes(b, 2, 0), c.green);
    }
    // Without set-size into a format-3 bitmap, mode 0 keeps the alpha there.
    CBinBitmap keep;
    keep.setSize(4, 3, 3);
    keep.fill(CVector4(0, 0, 0, 0.2f));
    keep.loadFromFile(u"rgb24.png", false, false, 0);
    EXPECT_EQ(pixelBytes(keep, 1, 0), (std::vector<int>{128, 64, 0, 51}));
    keep.loadFromFile(u"rgb24.png", false, true, 0);
    EXPECT_EQ(pixelBytes(keep, 1, 0), (std::vector<int>{128, 64, 0, 255}));
}

TEST_F(BitmapFiles, WithoutSetSizeTheImageIsFittedOrRefused)
{
    CBinBitmap fitted;
    fitted.setSize(64, 64, 1);
    LogCapture log;
    fitted.loadFromFile(u"big.png", false, true, 0);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(fitted.hasFormat(64, 64, 1, 1, false));
    EXPECT_GT(pixelBytes(fitted, 10, 0)[0], 200); // the red end of the gradient
    EXPECT_GT(pixelBytes(fitted, 10, 63)[2], 200); // the blue end

    CBinBitmap bgra;
    bgra.setSize(4, 3, 4);
    bgra.fill(CVector4(1, 1, 1, 1));
    bgra.loadFromFile(u"rgb24.png", false, true, 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error:Format konnte nicht geladen werden: rgb24.png");
    EXPECT_EQ(pixelBytes(bgra, 3, 2), (std::vector<int>{0, 0, 0, 255}));
}

TEST_F(BitmapFiles, UndecodableAndMissingFilesAreReportedAndLeaveDefinedPixels)
{
    LogCapture log;
    CBinBitmap garbage;
    garbage.loadFromFile(u"garbage.png", true, true, 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error:Der Typ des Streamobjekts garbage.pngkonnte nicht erkannt werden.");
    EXPECT_TRUE(garbage.hasFormat(64, 64, 1, 1, false));
    // The missing-image pattern, never undefined memory.
    EXPECT_EQ(pixelBytes(garbage, 0, 0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(pixelBytes(garbage, 16, 0), (std::vector<int>{255, 255, 255}));

    log.lines.clear();
    CBinBitmap missing;
    missing.loadFromFile(u"nothere.png", true, true, 0);
    EXPECT_EQ(log.countStartingWith("Error:Der Typ des Streamobjekts nothere.pngkonnte"), 1);
    EXPECT_EQ(missing.getWidth(), 64);

    log.lines.clear();
    CBinBitmap alpha;
    alpha.setSize(2, 2, 3);
    alpha.loadAlphaFromFile(u"nothere.png", true, true);
    EXPECT_EQ(log.countStartingWith("Error:Die Datei 'nothere.png' konnte nicht ge\xC3\xB6" "ffnet werden."), 1);
    EXPECT_TRUE(alpha.hasFormat(2, 2, 1, 3, false));
}

// The missing-image pattern a refused or undecodable load leaves.
void expectCheckerboard(CQelBitmap& b)
{
    EXPECT_TRUE(b.hasFormat(64, 64, 1, 1, false));
    EXPECT_EQ(pixelBytes(b, 0, 0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(pixelBytes(b, 16, 0), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(pixelBytes(b, 16, 16), (std::vector<int>{0, 0, 0}));
}

// The file's load is refused as undecodable: one log line naming it, and
// the missing-image pattern.
void expectUndecodable(const std::string& name)
{
    LogCapture log;
    CBinBitmap b;
    b.loadFromFile(fromUtf8(name), true, true, 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error:Error loading file" + name + "konnte nicht erkannt werden.");
    expectCheckerboard(b);
}

// The file loads without a log line, at the given size.
void expectLoads(const std::string& name, int width, int height)
{
    LogCapture log;
    CBinBitmap b;
    b.loadFromFile(fromUtf8(name), true, true, 0);
    EXPECT_TRUE(log.lines.empty()) << log.lines[0];
    EXPECT_EQ(b.getWidth(), width);
    EXPECT_EQ(b.getHeight(), height);
}

// A PNG whose header (with a correct checksum) claims another size and depth.
std::vector<uint8_t> withPngHeader(std::vector<uint8_t> png, uint32_t width, uint32_t height, uint8_t depth,
                                   uint8_t colourType)
{
    uint8_t* ihdr = png.data() + 12; // "IHDR", then 13 bytes of data, then the CRC
    EXPECT_EQ(std::memcmp(ihdr, "IHDR", 4), 0);
    const uint32_t fields[2] = {width, height};
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b)
            ihdr[4 + 4 * i + b] = static_cast<uint8_t>(fields[i] >> (24 - 8 * b));
    ihdr[12] = depth;
    ihdr[13] = colourType;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, ihdr, 17));
    for (int b = 0; b < 4; ++b)
        ihdr[17 + b] = static_cast<uint8_t>(crc >> (24 - 8 * b));
    return png;
}

size_t findBytes(const std::vector<uint8_t>& bytes, const std::string& pattern, size_t from = 0)
{
    const std::vector<uint8_t> wanted(pattern.begin(), pattern.end());
    const auto at = std::search(bytes.begin() + static_cast<ptrdiff_t>(from), bytes.end(), wanted.begin(), wanted.end());
    EXPECT_NE(at, bytes.end()) << "no " << pattern;
    return at == bytes.end() ? 0 : static_cast<size_t>(at - bytes.begin());
}

void putBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
}

void putLittleEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Sets the first 4-byte field of a PNG or MNG chunk and its checksum.
void patchChunkWidth(std::vector<uint8_t>& bytes, const std::string& type, uint32_t width)
{
    const size_t at = findBytes(bytes, type);
    const uint32_t length = (uint32_t(bytes[at - 4]) << 24) | (uint32_t(bytes[at - 3]) << 16) |
                            (uint32_t(bytes[at - 2]) << 8) | bytes[at - 1];
    putBigEndian(bytes, at + 4, width, 4);
    putBigEndian(bytes, at + 4 + length, static_cast<uint32_t>(crc32(0, bytes.data() + at, 4 + length)), 4);
}

std::vector<uint8_t> replaceText(std::vector<uint8_t> bytes, const std::string& from, const std::string& to)
{
    const size_t at = findBytes(bytes, from);
    bytes.erase(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at + from.size()));
    bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(at), to.begin(), to.end());
    return bytes;
}

TEST_F(BitmapFiles, EveryFormatLoadsWithinTheLimitsAndIsRefusedBeyondThem)
{
    // ImageMagick writes each format at 36 x 20; the same file with its
    // declared width changed to 16385, one more than the loader takes, is
    // refused before its pixels are decoded. The image library reads the size
    // of some formats from the header alone; the others go through our own
    // header readers (GIF, DDS, SGI, XBM, JPEG 2000, MNG).
    using Patch = std::function<void(std::vector<uint8_t>&)>;
    constexpr uint32_t kWide = 16385;
    struct Case {
        const char* ext;
        Patch widen;
    };
    const Case cases[] = {
        {"png", [](auto& b) { patchChunkWidth(b, "IHDR", kWide); }},
        {"bmp", [](auto& b) { putLittleEndian(b, 18, kWide, 4); }},
        {"tga", [](auto& b) { putLittleEndian(b, 12, kWide, 2); }},
        {"ppm", [](auto& b) { b = replaceText(b, "36 20", "16385 20"); }},
        {"jpg", [](auto& b) { putBigEndian(b, findBytes(b, "\xFF\xC0") + 7, kWide, 2); }},
        {"pcx", [](auto& b) { putLittleEndian(b, 8, kWide - 1, 2); }}, // the last column
        {"tif", nullptr},
        {"gif", [](auto& b) { putLittleEndian(b, 6, kWide, 2); }}, // the logical screen
        {"dds", [](auto& b) { putLittleEndian(b, 16, kWide, 4); }},
        {"sgi", [](auto& b) { putBigEndian(b, 6, kWide, 2); }},
        {"xbm", [](auto& b) { b = replaceText(b, "_width 36", "_width 16385"); }},
        {"j2k", [](auto& b) { putBigEndian(b, 8, kWide, 4); }},
        {"jp2",
         [](auto& b) {
             putBigEndian(b, findBytes(b, "ihdr") + 8, kWide, 4);
             putBigEndian(b, findBytes(b, "\xFF\x4F\xFF\x51") + 8, kWide, 4);
         }},
        {"mng",
         [](auto& b) {
             patchChunkWidth(b, "MHDR", kWide);
             patchChunkWidth(b, "IHDR", kWide);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        const std::string ext = c.ext;
        // BMP3: the image library reads no version-5 header.
        convert({"-size", "36x20", "-depth", "8", "gradient:red-blue", (ext == "bmp" ? "BMP3:" : "") + tmp.file("small." + ext)});
        LogCapture log;
        CBinBitmap small;
        small.loadFromFile(fromUtf8("small." + ext), true, true, 0);
        EXPECT_TRUE(log.lines.empty()) << log.lines[0];
        EXPECT_EQ(small.getWidth(), 36);
        EXPECT_EQ(small.getHeight(), 20);
        CBinBitmap deferred;
        deferred.loadFromFileDeferred(fromUtf8("small." + ext), false, true, 0);
        EXPECT_TRUE(log.lines.empty()) << log.lines[0];
        if (!c.widen)
            continue;

        std::vector<uint8_t> wide = readBytes(tmp.file("small." + ext));
        c.widen(wide);
        writeBytes(tmp.file("wide." + ext), wide);
        for (int load = 0; load < 3; ++load) {
            SCOPED_TRACE(load);
            log.lines.clear();
            CBinBitmap b;
            if (load == 0)
                b.loadFromFile(fromUtf8("wide." + ext), true, true, 0);
            else if (load == 1)
                b.loadAlphaFromFile(fromUtf8("wide." + ext), true, true);
            else
                b.loadFromFileDeferred(fromUtf8("wide." + ext), true, true, 0);
            EXPECT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.lines.empty() ? "" : log.lines[0], "Error:Das Bild wide." + ext +
                                        " ist zu gro\xC3\x9F (16385 x 20 Pixel); geladen werden h\xC3\xB6" "chstens "
                                        "16384 Pixel je Seite, 67108864 Pixel und 256 MB.");
            expectCheckerboard(b);
        }
    }
}

TEST_F(BitmapFiles, TinyHeadersClaimingHugeImagesAreRefusedBeforeAnyPixelIsDecoded)
{
    const std::vector<uint8_t> png = readBytes(tmp.file("rgb24.png")); // made by ImageMagick
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                                0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 8, 0, 0x3B};
    const std::string ppm = "P6\n100000 100000\n255\n";
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* size;
    };
    const Case cases[] = {
        {"sides.png", withPngHeader(png, 100000, 100000, 8, 2), "100000 x 100000"},
        // Sides within the limit, too many pixels.
        {"pixels.png", withPngHeader(png, 16384, 16384, 8, 2), "16384 x 16384"},
        // Pixels within the limit, too many bytes: 16-bit RGBA.
        {"bytes.png", withPngHeader(png, 8192, 8192, 16, 6), "8192 x 8192"},
        {"header.ppm", std::vector<uint8_t>(ppm.begin(), ppm.end()), "100000 x 100000"},
        {"frame.gif", gif, "65535 x 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(tmp.file(c.name), c.bytes);
        LogCapture log;
        CBinBitmap b;
        b.loadFromFile(fromUtf8(c.name), true, true, 0);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].rfind(std::string("Error:Das Bild ") + c.name + " ist zu gro\xC3\x9F (" + c.size +
                                         " Pixel)",
                                     0),
                  0u)
            << log.lines[0];
        expectCheckerboard(b);
    }
    // The limits themselves: an 8192 x 8192 RGBA picture is the largest.
    EXPECT_TRUE(imageExtentAllowed(imageExtent(8192, 8192, 32)));
    EXPECT_FALSE(imageExtentAllowed(imageExtent(8192, 8193, 32)));
    EXPECT_TRUE(imageExtentAllowed(imageExtent(16384, 4096, 32)));
    EXPECT_FALSE(imageExtentAllowed(imageExtent(8192, 8192, 64)));
    EXPECT_FALSE(imageExtentAllowed(imageExtent(int64_t(1) << 40, int64_t(1) << 40, 1 << 20)));
}

// PNGs written with Python's zlib and struct: a 4 x 3 picture, and the same
// picture with a text chunk that claims far more bytes than the file holds,
// before or after the pixel data. The image library would allocate and
// clear the claimed block before noticing that the file is short.
constexpr const char* kWriteLongChunkPngs = R"(
import struct, sys, zlib
def chunk(kind, data, claim=None):
    length = len(data) if claim is None else claim
    return struct.pack('>I', length) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
def png(extra_before=b'', extra_after=b''):
    rows = b''.join(b'\0' + b''.join(bytes((x * 60, y * 80, 10)) for x in range(4)) for y in range(3))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 4, 3, 8, 2, 0, 0, 0)) + extra_before +
            chunk(b'IDAT', zlib.compress(rows)) + extra_after + chunk(b'IEND', b''))
long_text = chunk(b'tEXt', b'Comment\0x', 900000000)
folder = sys.argv[1]
for name, data in [('plain.png', png()),
                   ('claim_before.png', png(long_text)),
                   ('claim_after.png', png(b'', long_text)),
                   ('claim_2g.png', png(chunk(b'tEXt', b'Comment\0x', 0x7FFFFFFF))),
                   ('claim_4g.png', png(chunk(b'zTXt', b'Comment\0\0x', 0xFFFFFFF0)))]:
    open(folder + '/' + name, 'wb').write(data)
)";

TEST_F(BitmapFiles, ChunksClaimingMoreThanTheFileHoldsAreRefusedBeforeTheLibrarySeesThem)
{
    ASSERT_EQ(runTool({"python3", "-c", kWriteLongChunkPngs, tmp.path()}), 0);
    {
        LogCapture log;
        CBinBitmap plain;
        plain.loadFromFile(u"plain.png", true, true, 0);
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(plain.getWidth(), 4);
        EXPECT_EQ(pixelBytes(plain, 3, 2), (std::vector<int>{180, 160, 10}));
    }
    for (const char* name : {"claim_before.png", "claim_after.png", "claim_2g.png", "claim_4g.png"}) {
        SCOPED_TRACE(name);
        expectUndecodable(name);

        // Through a stream as well, as the packages hand images over.
        CMemoryStream memory;
        const std::vector<uint8_t> bytes = readBytes(tmp.file(name));
        memory.write(bytes.data(), static_cast<int>(bytes.size()));
        memory.seek(0, CStream::SeekSet);
        EXPECT_FALSE(declaredLengthsFitStream(memory, 0));
    }
    CMemoryStream plain;
    const std::vector<uint8_t> bytes = readBytes(tmp.file("plain.png"));
    plain.write(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_TRUE(declaredLengthsFitStream(plain, 0));
}

TEST_F(BitmapFiles, IconPagesOfABitCountTheLibraryCannotHoldAreRefusedBeforeItReadsThem)
{
    // The image library makes such a page's pixels as 8 bits but reads them
    // for the header's count, far past what it made.
    convert({"-size", "16x16", "xc:rgb(200,40,90)", "-type", "TrueColor", tmp.file("icon.ico")});
    const std::vector<uint8_t> icon = readBytes(tmp.file("icon.ico")); // made by ImageMagick
    ASSERT_GE(icon.size(), 22u + 40u);
    {
        LogCapture log;
        CBinBitmap b;
        b.loadFromFile(u"icon.ico", true, true, 0);
        EXPECT_TRUE(log.lines.empty()) << log.lines[0];
        EXPECT_EQ(b.getWidth(), 16);
        EXPECT_EQ(pixelBytes(b, 5, 5), (std::vector<int>{200, 40, 90, 255}));
    }
    const uint32_t page = uint32_t(icon[18]) | uint32_t(icon[19]) << 8 | uint32_t(icon[20]) << 16 |
                          uint32_t(icon[21]) << 24;
    ASSERT_LE(size_t(page) + 40, icon.size());
    std::vector<uint8_t> oddBits = icon;
    oddBits[page + 14] = 190; // a bit count of 190
    std::vector<uint8_t> noWidth = icon;
    std::fill(noWidth.begin() + page + 4, noWidth.begin() + page + 8, uint8_t(0));
    // What the fuzz target found: a directory cut short, its page at offset 0,
    // whose bytes read as a header of bit count 190; and the same with the
    // rest of the file there.
    const std::vector<uint8_t> cut = {0, 0, 1, 0, 0x20, 0, 0, 0, 0xB5, 0, 0, 0, 0, 0x58, 0xBE, 0, 0, 0, 0};
    std::vector<uint8_t> cutThenZeros = cut;
    cutThenZeros.resize(cut.size() + 200000, 0);
    const std::pair<const char*, const std::vector<uint8_t>*> refused[] = {
        {"odd_bits.ico", &oddBits}, {"no_width.ico", &noWidth}, {"cut.ico", &cut}, {"cut_zeros.ico", &cutThenZeros}};
    for (const auto& [name, bytes] : refused) {
        SCOPED_TRACE(name);
        writeBytes(tmp.file(name), *bytes);
        expectUndecodable(name);
        CMemoryStream memory;
        memory.write(bytes->data(), static_cast<int>(bytes->size()));
        EXPECT_FALSE(iconPagesSound(memory, 0));
    }
    CMemoryStream good;
    good.write(icon.data(), static_cast<int>(icon.size()));
    EXPECT_TRUE(iconPagesSound(good, 0));
}

TEST_F(BitmapFiles, FormatsWhoseReadersWriteOutsideTheirBuffersAreRefusedByType)
{
    // Photoshop, X pixmap, QuickDraw and Radiance files made by ImageMagick, an
    // OpenEXR file made by the image library's encoder, the fuzz target's
    // JPEG XR container (the library asserts on its metadata) and an 8 x 6
    // IFF picture of one plane: detected, named in the message, never
    // decoded (not even their headers, which the deferred load would read).
    const std::vector<uint8_t> kJxrContainer = {
        0x49, 0x49, 0xbc, 0x01, 0x08, 0x00, 0x00, 0x00, 0xad, 0x00, 0xad, 0xad, 0xad, 0xad, 0xad,
        0xad, 0xad, 0xad, 0xad, 0xad, 0xad, 0x1b, 0x31, 0x01, 0x57, 0x4d, 0x50, 0x48, 0x4f, 0x54,
        0x4f, 0x00, 0x57, 0x4d, 0x50, 0x48, 0xad, 0x4f, 0x54, 0x4f, 0x00, 0x00, 0x00, 0xad, 0xad,
        0xad, 0x00, 0x02, 0xa3, 0xbc, 0x01, 0x00, 0x00, 0xc1, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::vector<uint8_t> iff = {'F', 'O', 'R', 'M', 0, 0, 0, 52, 'I', 'L', 'B', 'M', 'B', 'M', 'H', 'D', 0, 0, 0, 20,
                                0, 8, 0, 6, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 8, 0, 6,
                                'B', 'O', 'D', 'Y', 0, 0, 0, 12};
    for (int row = 0; row < 6; ++row)
        iff.insert(iff.end(), {uint8_t(row % 2 ? 0x55 : 0xAA), 0});
    const std::pair<const char*, const char*> kinds[] = {
        {"psd", "PSD"}, {"xpm", "XPM"}, {"pct", "PICT"}, {"hdr", "HDR"},
        {"exr", "EXR"}, {"jxr", "JPEG-XR"}, {"iff", "IFF"}};
    for (const auto& [ext, type] : kinds) {
        SCOPED_TRACE(ext);
        const std::string name = std::string("small.") + ext;
        if (std::string(ext) == "jxr")
            writeBytes(tmp.file(name), kJxrContainer);
        else if (std::string(ext) == "iff")
            writeBytes(tmp.file(name), iff);
        else if (std::string(ext) == "exr") {
            FIBITMAP* rgb = FreeImage_AllocateT(FIT_RGBF, 8, 6);
            ASSERT_TRUE(FreeImage_Save(FIF_EXR, rgb, tmp.file(name).c_str(), 0));
            FreeImage_Unload(rgb);
        } else
            convert({"-size", "8x6", "gradient:red-blue", (std::string(ext) == "pct" ? "PICT:" : "") + tmp.file(name)});
        for (int load = 0; load < 3; ++load) {
            LogCapture log;
            CBinBitmap b;
            if (load == 0)
                b.loadFromFile(fromUtf8(name), true, true, 0);
            else if (load == 1)
                b.loadAlphaFromFile(fromUtf8(name), true, true);
            else
                b.loadFromFileDeferred(fromUtf8(name), true, true, 0);
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.lines[0], "Error:Das Bild " + name + " wird nicht geladen: Dateien des Typs " + type +
                                        " werden nicht gelesen.");
            expectCheckerboard(b);
        }
    }
}

TEST_F(BitmapFiles, TargaFilesWhoseIdOrPixelsRunPastTheEndAreRefused)
{
    // The image library skips the ID by a seek and sizes its buffer for
    // run-length pixels as what is left after it (negative past the end),
    // then reads on past that buffer while packets are missing.
    convert({"-size", "8x6", "gradient:red-blue", "-compress", "RLE", tmp.file("rle.tga")});
    const std::vector<uint8_t> tga = readBytes(tmp.file("rle.tga")); // made by ImageMagick
    ASSERT_GT(tga.size(), 18u);
    ASSERT_EQ(tga[0], 0) << "ImageMagick writes no ID";
    {
        LogCapture log;
        CBinBitmap b;
        b.loadFromFile(u"rle.tga", true, true, 0);
        EXPECT_TRUE(log.lines.empty()) << log.lines[0];
        EXPECT_EQ(b.getWidth(), 8);
    }
    const auto withId = [&](size_t idLength) {
        std::vector<uint8_t> bytes = tga;
        bytes[0] = static_cast<uint8_t>(idLength);
        return bytes;
    };
    const size_t afterHeader = tga.size() - 18;
    ASSERT_LT(afterHeader + 1, 256u);
    for (const size_t idLength : {afterHeader + 1, size_t(255)}) {
        SCOPED_TRACE(idLength);
        const std::vector<uint8_t> bytes = withId(idLength);
        CMemoryStream memory;
        memory.write(bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_FALSE(targaDataWithinStream(memory, 0));
        writeBytes(tmp.file("long_id.tga"), bytes);
        expectUndecodable("long_id.tga");
    }
    // Packets that end before the picture does: the file cut short by a
    // byte, and the fuzz target's header of a 1 x 116 picture without any.
    const std::vector<uint8_t> cut(tga.begin(), tga.end() - 1);
    const std::vector<uint8_t> noPackets = {0, 0, 10, 4, 0, 0x21, 0, 2, 0, 0, 0, 0, 1, 0, 0x74, 0, 0x10, 0x20};
    for (const auto& [name, bytes] : {std::pair{"cut.tga", &cut}, {"no_packets.tga", &noPackets}}) {
        SCOPED_TRACE(name);
        CMemoryStream memory;
        memory.write(bytes->data(), static_cast<int>(bytes->size()));
        EXPECT_FALSE(targaDataWithinStream(memory, 0));
        writeBytes(tmp.file(name), *bytes);
        expectUndecodable(name);
    }
    CMemoryStream whole;
    whole.write(tga.data(), static_cast<int>(tga.size()));
    EXPECT_TRUE(targaDataWithinStream(whole, 0));

    // One run for all 4 x 10 pixels: the library reads the packets through
    // a buffer of what follows the header divided by the rows, and reads
    // past one smaller than a pixel. Padded to 3 bytes a row it loads.
    // And a run of 41 pixels for the 40: the library writes the last one
    // past the picture.
    std::vector<uint8_t> overshoot = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 10, 0, 24, 8, 0x80 | 40, 9, 9, 9};
    overshoot.resize(18 + 40, 0);
    writeBytes(tmp.file("overshoot.tga"), overshoot);
    expectUndecodable("overshoot.tga");
    for (const auto& [rowBytes, loads] : {std::pair{2, false}, {3, true}}) {
        SCOPED_TRACE(rowBytes);
        std::vector<uint8_t> uniform = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 10, 0, 24, 8, 0x80 | 39, 9, 9, 9};
        uniform.resize(18 + 10 * size_t(rowBytes), 0);
        writeBytes(tmp.file("uniform.tga"), uniform);
        if (!loads) {
            expectUndecodable("uniform.tga");
            continue;
        }
        LogCapture log;
        CBinBitmap b;
        b.loadFromFile(u"uniform.tga", true, true, 0);
        EXPECT_TRUE(log.lines.empty()) << log.lines[0];
        EXPECT_EQ(b.getWidth(), 4);
        EXPECT_EQ(pixelBytes(b, 3, 9), (std::vector<int>{9, 9, 9}));
    }
}

// A little-endian TIFF of 8 x 2 pixels, one strip, the given samples per
// pixel and no bit count (so one bit a sample).
std::vector<uint8_t> tiffOfSamples(uint16_t samples)
{
    std::vector<uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const uint16_t entries[][4] = {{256, 3, 1, 8},   {257, 3, 1, 2},   {259, 3, 1, 1}, {262, 3, 1, 1},
                                   {273, 4, 1, 200}, {277, 3, 1, samples}, {278, 3, 1, 2}, {279, 4, 1, 64}};
    t.push_back(static_cast<uint8_t>(std::size(entries)));
    t.push_back(0);
    for (const auto& e : entries) {
        for (int i = 0; i < 2; ++i) {
            t.push_back(static_cast<uint8_t>(e[i]));
            t.push_back(static_cast<uint8_t>(e[i] >> 8));
        }
        for (uint32_t v : {uint32_t(e[2]), uint32_t(e[3])})
            for (int b = 0; b < 4; ++b)
                t.push_back(static_cast<uint8_t>(v >> (8 * b)));
    }
    t.resize(200, 0);
    t.resize(264, 0x5A); // the strip
    return t;
}

TEST_F(BitmapFiles, HeaderFieldsTheLibraryMisreadsAreRefused)
{
    // Each found by the image fuzz target, each refused as undecodable
    // before the library reads it; the same kinds of file with sound
    // fields load.
    std::string p4 = "P4\n";
    p4 += std::string(120, '9') + " 2\n"; // a width past the int, read into one
    p4.resize(p4.size() + 64, '\x55');
    const std::vector<uint8_t> longWidth(p4.begin(), p4.end());
    const std::vector<uint8_t> jngCut = {0x8B, 'J', 'N', 'G', '\r', '\n', 0x1A, '\n', 0xE1, 0, 0};
    // Sun raster sides are big-endian words at 4 and 8; the library reads
    // -2 as a size of 2 and then writes rows for -2. The colour map's type
    // and length are the words at 24 and 28; a raw map (type 2) is allocated
    // at the length claimed.
    convert({"-size", "8x2", "gradient:red-blue", tmp.file("sound.ras")});
    convert({"-size", "8x2", "gradient:red-blue", "-type", "Palette", tmp.file("palette.ras")});
    const std::vector<uint8_t> ras = readBytes(tmp.file("sound.ras"));
    std::vector<uint8_t> rasNegativeHeight = ras, rasNegativeWidth = ras, rasHugeMap = ras;
    putBigEndian(rasNegativeHeight, 8, 0xFFFFFFFEu, 4);
    putBigEndian(rasNegativeWidth, 4, 0xFFFFFFF8u, 4);
    putBigEndian(rasHugeMap, 24, 2, 4);
    putBigEndian(rasHugeMap, 28, 0x40000000u, 4);
    const std::pair<const char*, std::vector<uint8_t>> refused[] = {
        {"long_width.pbm", longWidth}, // rows read past their end
        {"eight_samples.tif", tiffOfSamples(8)}, // a failed assertion in the library
        {"cut.jng", jngCut}, // a chunk length of gigabytes taken from what is missing
        {"negative_height.ras", rasNegativeHeight}, // rows written outside the picture
        {"negative_width.ras", rasNegativeWidth},
        {"huge_map.ras", rasHugeMap}, // 1 GB allocated for a map the file does not hold
        {"cut_header.ras", std::vector<uint8_t>(rasNegativeHeight.begin(), rasNegativeHeight.begin() + 21)}};
    for (const auto& [name, bytes] : refused) {
        SCOPED_TRACE(name);
        writeBytes(tmp.file(name), bytes);
        expectUndecodable(name);
    }
    for (const auto& [name, bytes] :
         {std::pair{"one_sample.tif", tiffOfSamples(1)},
          {"short_width.pbm", std::vector<uint8_t>{'P', '4', '\n', '8', ' ', '2', '\n', 0x55, 0xAA}},
          {"sound.ras", ras},
          {"palette.ras", readBytes(tmp.file("palette.ras"))}}) {
        SCOPED_TRACE(name);
        writeBytes(tmp.file(name), bytes);
        expectLoads(name, 8, 2);
    }
    // A map the file does not hold is refused before the library allocates
    // it (the load alone cannot tell: the library then fails to read it); a
    // map within the file passes.
    const std::vector<uint8_t> palette = readBytes(tmp.file("palette.ras"));
    ASSERT_EQ(palette[27], 1) << "ImageMagick writes a colour map";
    for (const auto& [bytes, sound] :
         {std::pair<const std::vector<uint8_t>*, bool>{&rasHugeMap, false}, {&palette, true}}) {
        CMemoryStream memory;
        memory.write(bytes->data(), static_cast<int>(bytes->size()));
        EXPECT_EQ(sunRasterHeaderSound(memory, 0), sound);
    }
}

TEST_F(BitmapFiles, JngAndMngFilesThatEndBeforeTheirPictureEndsAreRefused)
{
    // The image library's JNG and MNG reader takes reads past the end of its
    // stream for empty chunks; an empty chunk with a zero check sum before the
    // header makes it read them without end. It makes a picture only at an
    // IEND, so a file that ends before one is refused before it is read.
    convert({"-size", "36x20", "gradient:red-blue", tmp.file("small.jng")});
    convert({"-size", "36x20", "gradient:red-blue", tmp.file("small.mng")});
    const std::vector<uint8_t> jng = readBytes(tmp.file("small.jng"));
    const std::vector<uint8_t> mng = readBytes(tmp.file("small.mng"));
    const size_t jngEnd = findBytes(jng, "IEND") - 4, mngEnd = findBytes(mng, "MEND") - 4;
    std::vector<uint8_t> emptyFirst(jng.begin(), jng.begin() + 8); // found by fuzzing, as the bare signature
    for (const char c : {'\0', '\0', '\0', '\0', 'a', 'b', 'c', 'd', '\0', '\0', '\0', '\0'})
        emptyFirst.push_back(static_cast<uint8_t>(c));
    const std::pair<const char*, std::vector<uint8_t>> refused[] = {
        {"signature.jng", std::vector<uint8_t>(jng.begin(), jng.begin() + 8)},
        {"empty_first.jng", emptyFirst},
        {"before_iend.jng", std::vector<uint8_t>(jng.begin(), jng.begin() + static_cast<ptrdiff_t>(jngEnd))},
        {"before_iend.mng",
         std::vector<uint8_t>(mng.begin(), mng.begin() + static_cast<ptrdiff_t>(findBytes(mng, "IEND") - 4))}};
    for (const auto& [name, bytes] : refused) {
        SCOPED_TRACE(name);
        writeBytes(tmp.file(name), bytes);
        expectUndecodable(name);
    }
    // An MNG whose picture ended loads without its MEND, as before.
    for (const auto& [name, bytes] :
         {std::pair{"whole.jng", jng},
          {"before_mend.mng", std::vector<uint8_t>(mng.begin(), mng.begin() + static_cast<ptrdiff_t>(mngEnd))}}) {
        SCOPED_TRACE(name);
        writeBytes(tmp.file(name), bytes);
        expectLoads(name, 36, 20);
    }
}

TEST_F(BitmapFiles, FilesCutShortThatTheDecoderWouldReadOnAndOnAreRefused)
{
    // The image library's XBM reader waits at the end of the file for the
    // numbers still missing, forever; its pixel-map reader reads on past the
    // end sample by sample. A 5 x 3 XBM needs three numbers, a 300 x 200 PPM
    // 180000 bytes.
    const std::string xbm = "#define a_width 5\n#define a_height 3\n";
    struct Case {
        const char* name;
        std::string text;
        int width; // 0: refused
    };
    const Case cases[] = {
        {"complete.xbm", xbm + "static char a_bits[] = {\n0x1f, 0x02, 0x03};\n", 5},
        {"opened.xbm", xbm + "static char a_bits[] = {\n", 0},
        {"two.xbm", xbm + "static char a_bits[] = {\n0x1f, 0x02\n", 0},
        // The reader takes the numbers from the lines after the array's line.
        {"oneline.xbm", xbm + "static char a_bits[] = {0x1f, 0x02, 0x03};\n", 0},
        // Found by fuzzing.
        {"fuzzed.xbm", xbm + "static chfine small_height 3\nstatic char small_bit;\n", 0},
        {"complete.ppm", std::string("P6\n2 1\n255\n") + "abcdef", 2},
        {"short.ppm", "P6\n300 200\n255\n" + std::string(1000, 'x'), 0},
        {"short.pgm", "P2\n300 200\n255\n1 2 3\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(tmp.file(c.name), std::vector<uint8_t>(c.text.begin(), c.text.end()));
        if (!c.width) {
            expectUndecodable(c.name);
            continue;
        }
        LogCapture log;
        CBinBitmap b;
        b.loadFromFile(fromUtf8(c.name), true, true, 0);
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(b.getWidth(), c.width);
    }
}

// A JPEG cut short (half of ImageMagick's file, as a download that broke
// off) decodes in the image library with its missing rows filled in and a
// warning: it is refused and told, never used as a picture; the whole file
// loads without a word.
TEST_F(BitmapFiles, AJpegCutShortIsRefusedAndTold)
{
    convert({"-size", "64x64", "plasma:fractal", "-seed", "3", "-quality", "90", tmp.file("whole.jpg")});
    const std::vector<uint8_t> whole = readBytes(tmp.file("whole.jpg"));
    ASSERT_GT(whole.size(), 1000u);
    writeBytes(tmp.file("half.jpg"), std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
    expectLoads("whole.jpg", 64, 64);
    LogCapture log;
    CBinBitmap b;
    b.loadFromFile(u"half.jpg", true, true, 0);
    EXPECT_TRUE(b.getLoadFailed());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("The image half.jpg is damaged ("), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("it is not used."), std::string::npos) << log.lines[0];
    expectCheckerboard(b);
}

// A stream that, like any stream may, leaves the caller's buffer beyond the
// bytes it returns undefined: here it writes the rest of a PNG signature
// there.
class ScribblingStream : public CMemoryStream {
public:
    int read(void* buffer, int count) override
    {
        static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        const int64_t at = tell();
        const int got = CMemoryStream::read(buffer, count);
        for (int i = std::max(got, 0); i < count && at + i < 8; ++i)
            static_cast<uint8_t*>(buffer)[i] = signature[at + i];
        return got;
    }
};

TEST_F(BitmapFiles, FilesShorterThanEverySignatureAreDetectedFromTheirOwnBytesOnly)
{
    // Three bytes: the start of a PNG signature.
    writeBytes(tmp.file("three.png"), {0x89, 'P', 'N'});
    LogCapture log;
    CBinBitmap file;
    file.loadFromFile(u"three.png", true, true, 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error:Der Typ des Streamobjekts three.pngkonnte nicht erkannt werden.");
    expectCheckerboard(file);

    // What the stream leaves beyond its three bytes is not taken for the
    // rest of the signature.
    log.lines.clear();
    ScribblingStream stream;
    stream.write("\x89PN", 3);
    stream.seek(0, 0);
    CBinBitmap fromStream;
    fromStream.loadFromStream(u"three", stream, true, true, 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error:Der Typ des Streamobjekts threekonnte nicht erkannt werden.");
    expectCheckerboard(fromStream);
}

TEST_F(BitmapFiles, AlphaImagesFillTheAlphaChannel)
{
    CBinBitmap b;
    b.loadAlphaFromFile(u"rgb24.png", true, true);
    ASSERT_EQ(b.getFormat(), 3);
    EXPECT_EQ(pixelBytes(b, 1, 0), (std::vector<int>{255, 255, 255, 128})); // alpha from red
    b.fill(CVector4(0.2f, 0.2f, 0.2f, 0));
    b.loadAlphaFromFile(u"rgb24.png", false, false);
    EXPECT_EQ(pixelBytes(b, 2, 0), (std::vector<int>{51, 51, 51, 30})); // alpha from blue, colour kept
    EXPECT_EQ(b.getLoadCommand().type, 2);
}

TEST_F(BitmapFiles, StreamsLoadLikeFiles)
{
    CMemoryStream bytes;
    ASSERT_EQ(bytes.loadFromFile(fromUtf8(tmp.file("rgba.png"))), 0);
    CBinBitmap b;
    b.setDeferred(true);
    b.loadFromStream(u"from memory", bytes, true, true, 0);
    EXPECT_FALSE(b.isDeferred());
    EXPECT_EQ(b.getLoadCommand().type, 3);
    EXPECT_EQ(pixelBytes(b, 3, 0), (std::vector<int>{180, 0, 200, 190}));
}

// A 6 x 4 picture with varied colours and alpha.
qel_refptr<CBinBitmap> testPicture()
{
    qel_refptr<CBinBitmap> b = new CBinBitmap();
    b->setSize(6, 4, 3);
    CBitmapLock lk;
    b->lock(lk);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            lk.setPixel(x, y, CVector4((x * 40) / 255.0f, (y * 60) / 255.0f, ((x + y) * 20) / 255.0f, (100 + x * 20) / 255.0f));
    b->unlock(lk);
    return b;
}

// 32 x 32, colours changing slowly.
qel_refptr<CBinBitmap> smoothPicture()
{
    qel_refptr<CBinBitmap> b = new CBinBitmap();
    b->setSize(32, 32, 3);
    CBitmapLock lk;
    b->lock(lk);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            lk.setPixel(x, y, CVector4((x * 6) / 255.0f, (y * 6) / 255.0f, 128 / 255.0f, 1.0f));
    b->unlock(lk);
    return b;
}

double psnr(CQelBitmap& a, CQelBitmap& b)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x) {
            const std::vector<int> p = pixelBytes(a, x, y), q = pixelBytes(b, x, y);
            for (int i = 0; i < 3; ++i, ++n)
                sum += (p[i] - q[i]) * (p[i] - q[i]);
        }
    const double mse = sum / n;
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(BitmapFiles, SavedFilesAreConfirmedByIdentifyAndReadBack)
{
    struct Case { int type; const char* magick; bool alpha; bool lossy; };
    const Case cases[] = {{0, "BMP", true, false}, {1, "JPEG", false, true}, {2, "TIFF", true, false},
                          {3, "TGA", true, false}, {4, "PNG", true, false}, {5, "GIF", false, false}};
    auto picture = testPicture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magick);
        const std::string name = "saved" + toUtf8(getBitmapFileExtension(c.type));
        ASSERT_TRUE(picture->saveToFile(u"\u00A7" + tmp.wide(name), c.type));
        const std::string identified = identify(tmp.file(name));
        EXPECT_EQ(identified.rfind(c.magick, 0), 0u) << identified; // "BMP" also matches "BMP3"
        EXPECT_EQ(identified.substr(identified.find(' ') + 1), "6 4");
        CBinBitmap back;
        back.loadFromFile(fromUtf8(name), true, true, 0);
        ASSERT_EQ(back.getWidth(), 6);
        if (c.lossy) {
            // A smooth picture, where the encoder's quality shows.
            auto smooth = smoothPicture();
            ASSERT_TRUE(smooth->saveToFile(u"\u00A7" + tmp.wide("smooth.jpg"), c.type));
            CBinBitmap smoothBack;
            smoothBack.loadFromFile(u"smooth.jpg", true, true, 0);
            ASSERT_EQ(smoothBack.getWidth(), 32);
            EXPECT_GT(psnr(*smooth, smoothBack), 35.0);
            continue;
        }
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                std::vector<int> want = pixelBytes(*picture, x, y), got = pixelBytes(back, x, y);
                if (!c.alpha || back.getFormat() == 1)
                    want.resize(3), got.resize(3);
                EXPECT_EQ(got, want) << x << "," << y;
            }
    }
    EXPECT_EQ(getBitmapFileExtension(7), CQelString(u".error"));
    EXPECT_FALSE(picture->saveToFile(u"\u00A7" + tmp.wide("x.error"), 7));
}

TEST_F(BitmapFiles, AFailedSaveIsReportedAndKeepsTheExistingFile)
{
    auto picture = testPicture();
    const std::string path = tmp.file("keep.pcx");
    writeBytes(path, {1, 2, 3});
    LogCapture log;
    // The image library has no PCX encoder.
    EXPECT_FALSE(picture->saveToFile(u"\u00A7" + fromUtf8(path), 6));
    EXPECT_EQ(log.countStartingWith("Error:Die Datei '"), 1);
    EXPECT_EQ(readBytes(path), (std::vector<uint8_t>{1, 2, 3}));

    // With backups: a failed save moves nothing.
    EXPECT_FALSE(picture->saveToFileWithBackups(u"\u00A7" + fromUtf8(path), 6));
    EXPECT_EQ(readBytes(path), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(std::filesystem::exists(path + "old1"));
    EXPECT_FALSE(std::filesystem::exists(path + "new"));
}

TEST_F(BitmapFiles, SavingWithBackupsKeepsTwoOlderVersions)
{
    auto picture = testPicture();
    const std::string path = tmp.file("shot.png");
    const CQelString name = u"\u00A7" + fromUtf8(path);
    ASSERT_TRUE(picture->saveToFileWithBackups(name, 4));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + "old1"));
    const std::vector<uint8_t> first = readBytes(path);
    picture->fill(CVector4(1, 0, 0, 1));
    ASSERT_TRUE(picture->saveToFileWithBackups(name, 4));
    EXPECT_EQ(readBytes(path + "old1"), first);
    EXPECT_FALSE(std::filesystem::exists(path + "old2"));
    const std::vector<uint8_t> second = readBytes(path);
    // The same picture again changes nothing (its backups stay).
    ASSERT_TRUE(picture->saveToFileWithBackups(name, 4));
    EXPECT_EQ(readBytes(path + "old1"), first);
    EXPECT_FALSE(std::filesystem::exists(path + "old2"));
    picture->fill(CVector4(0, 1, 0, 1));
    ASSERT_TRUE(picture->saveToFileWithBackups(name, 4));
    EXPECT_EQ(readBytes(path + "old2"), first);
    EXPECT_EQ(readBytes(path + "old1"), second);
    EXPECT_FALSE(std::filesystem::exists(path + "new"));
}

TEST_F(BitmapFiles, SavingToAStreamHandsOverColourOrAlphaAsGrey)
{
    auto picture = testPicture();
    CMemoryStream png;
    ASSERT_TRUE(picture->saveToStream(png, 4, true, 0));
    png.seek(0, 0);
    CBinBitmap grey;
    grey.loadFromStream(u"grey", png, true, true, 0);
    ASSERT_EQ(grey.getFormat(), 1);
    EXPECT_EQ(pixelBytes(grey, 5, 0), (std::vector<int>{200, 200, 200}));
    CMemoryStream jpeg;
    auto smooth = smoothPicture();
    ASSERT_TRUE(smooth->saveToStream(jpeg, 1, false, 95));
    jpeg.seek(0, 0);
    CBinBitmap colour;
    colour.loadFromStream(u"colour", jpeg, true, true, 0);
    EXPECT_GT(psnr(*smooth, colour), 35.0);
    // TIFF seeks past its end while writing; the stream is padded.
    CMemoryStream tiff;
    ASSERT_TRUE(picture->saveToStream(tiff, 2, false, 0));
    tiff.seek(0, 0);
    CBinBitmap fromTiff;
    fromTiff.loadFromStream(u"tiff", tiff, true, true, 0);
    EXPECT_EQ(pixelBytes(fromTiff, 5, 3), (std::vector<int>{200, 180, 160}));
}

TEST_F(BitmapFiles, ArraysLoadAndSaveThroughASoftwareBitmap)
{
    Array2D<CVector4> arr;
    ASSERT_TRUE(loadArrayVecFromFile(u"rgba.png", arr));
    ASSERT_EQ(arr.width(), 4);
    EXPECT_NEAR(arr.get(3, 0).w, 190 / 255.0f, 1e-6);
    ASSERT_TRUE(saveArrayVecToFile(arr, 3, u"\u00A7" + tmp.wide("copy.png"), 4));
    Array2D<CVector4> again;
    loadArrayVecFromFile(u"copy.png", again);
    EXPECT_EQ(again.get(3, 0), arr.get(3, 0));
    // A file that cannot be read is told apart from the pattern it leaves.
    testsupport::QuietLog quiet;
    Array2D<CVector4> missing;
    EXPECT_FALSE(loadArrayVecFromFile(u"no such.png", missing));
    EXPECT_EQ(missing.width(), 64);
    CMemoryStream garbage;
    garbage.write("not an image", 12);
    garbage.seek(0, 0);
    CBinBitmap broken;
    broken.loadFromStream(u"garbage", garbage, true, true, 0);
    EXPECT_TRUE(broken.getLoadFailed());
    CBinBitmap fine;
    fine.loadFromFile(u"rgba.png", true, true, 0);
    EXPECT_FALSE(fine.getLoadFailed());
}

TEST_F(BitmapFiles, DeferredLoadsAreAnsweredFromThePeakStore)
{
    CBinBitmap first;
    first.loadFromFileDeferred(u"rgba.png", true, true, 0);
    EXPECT_TRUE(first.isDeferred());
    EXPECT_TRUE(first.hasFormat(4, 3, 1, 3, false)); // more than 24 bits
    EXPECT_EQ(pixelBytes(first, 0, 0), (std::vector<int>{0, 0, 0, 0})); // no pixels read

    // The file is replaced by garbage of the same size: the store answers.
    const size_t size = readBytes(tmp.file("rgba.png")).size();
    writeBytes(tmp.file("rgba.png"), std::vector<uint8_t>(size, 0x42));
    CBinBitmap second;
    LogCapture log;
    second.loadFromFileDeferred(u"rgba.png", true, true, 0);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(second.hasFormat(4, 3, 1, 3, false));

    // Another size is read again (and here fails to decode).
    writeBytes(tmp.file("rgba.png"), std::vector<uint8_t>(size + 1, 0x42));
    CBinBitmap third;
    third.loadFromFileDeferred(u"rgba.png", true, true, 0);
    EXPECT_EQ(log.countStartingWith("Error:Der Typ des Streamobjekts rgba.png"), 1);

    // Another load mode records an entry of its own; 24 bits with mode 0 give
    // format 1, any other mode format 3.
    CQelBitmapPeakStoreContainer* store = CQelBitmapPeakStoreContainer::getInstance();
    const int before = store->getEntryCount();
    CBinBitmap plain, keyed;
    plain.loadFromFileDeferred(u"rgb24.png", true, true, 0);
    keyed.loadFromFileDeferred(u"rgb24.png", true, true, 1);
    EXPECT_EQ(plain.getFormat(), 1);
    EXPECT_EQ(keyed.getFormat(), 3);
    EXPECT_EQ(store->getEntryCount(), before + 2);

    CBinBitmap alpha;
    alpha.loadAlphaFromFileDeferred(u"rgb24.png", true, true);
    EXPECT_TRUE(alpha.hasFormat(4, 3, 1, 3, false));

    // Reloading a deferred bitmap reads the pixels.
    plain.reload();
    EXPECT_EQ(pixelBytes(plain, 1, 0), (std::vector<int>{128, 64, 0}));

    // Load-immediately turns the deferred call into a real load.
    CBinBitmap now;
    now.setLoadImmediately(true);
    now.loadFromFileDeferred(u"rgb24.png", true, true, 0);
    EXPECT_FALSE(now.isDeferred());
    EXPECT_EQ(pixelBytes(now, 1, 0), (std::vector<int>{128, 64, 0}));
}

TEST(BitmapFileNames, FiltersAndExtensions)
{
    const char16_t* ext[] = {u".bmp", u".jpg", u".tif", u".tga", u".png", u".gif", u".pcx"};
    for (int t = 0; t < 7; ++t)
        EXPECT_EQ(getBitmapFileExtension(t), CQelString(ext[t]));
    EXPECT_EQ(getBitmapFileExtension(-1), CQelString(u".error"));
    EXPECT_TRUE(toUtf8(getBitmapFileFormats()).rfind("BMP files (*.bmp)|*.bmp;*.BMP|JPEG", 0) == 0);
    const std::string load = toUtf8(getBitmapFileFormatsLoad());
    EXPECT_TRUE(load.rfind("Bilddateien|*.bmp;", 0) == 0);
    EXPECT_NE(load.find(";*.JNG|BMP files"), std::string::npos);
    EXPECT_EQ(load.find("*.jp2;*.tif"), std::string::npos); // "*.JP2" only among the upper-case patterns
}

} // namespace
