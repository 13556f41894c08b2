#include "bitmap/ImageHeader.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "io/Stream.h"

namespace {

// Chunk, block and box walks give up after this many steps.
constexpr int kMaxSteps = 1 << 16;
// The text an XBM header may take before its data begins.
constexpr int kMaxXbmHeader = 16 * 1024;

int64_t saturatingProduct(int64_t a, int64_t b)
{
    if (a <= 0 || b <= 0)
        return 0;
    return a > INT64_MAX / b ? INT64_MAX : a * b;
}

uint32_t be16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
uint32_t le16(const uint8_t* p) { return (uint32_t(p[1]) << 8) | p[0]; }
uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint32_t le32(const uint8_t* p) { return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]; }

// Reads bytes at offsets from the image's first byte.
class HeaderBytes {
public:
    HeaderBytes(CStream& stream, int64_t start) : m_stream(stream), m_start(start) {}

    // Exactly n bytes at the offset, or false.
    bool at(int64_t offset, void* out, int n)
    {
        if (offset < 0 || n < 0 || m_start + offset > INT_MAX - n)
            return false;
        m_stream.seek(static_cast<int>(m_start + offset), CStream::SeekSet);
        return readFully(out, n) == n;
    }

    // Up to n bytes at the offset; how many arrived.
    int upTo(int64_t offset, void* out, int n)
    {
        if (offset < 0 || n < 0 || m_start + offset > INT_MAX - n)
            return 0;
        m_stream.seek(static_cast<int>(m_start + offset), CStream::SeekSet);
        return readFully(out, n);
    }

private:
    int readFully(void* out, int n)
    {
        int got = 0;
        while (got < n) {
            const int r = m_stream.read(static_cast<uint8_t*>(out) + got, n - got);
            if (r <= 0)
                break;
            got += r;
        }
        return got;
    }

    CStream& m_stream;
    int64_t m_start;
};

void takeLarger(SImageExtent& into, const SImageExtent& other)
{
    into.width = std::max(into.width, other.width);
    into.height = std::max(into.height, other.height);
    into.bytes = std::max(into.bytes, other.bytes);
}

// GIF: the logical screen and the first frame; the frame is found by walking
// the extension blocks before it.
bool readGif(HeaderBytes& in, SImageExtent& extent)
{
    uint8_t h[13];
    if (!in.at(0, h, 13) || std::memcmp(h, "GIF", 3) != 0)
        return false;
    extent = imageExtent(le16(h + 6), le16(h + 8), 8);
    int64_t pos = 13;
    if (h[10] & 0x80)
        pos += int64_t(3) << ((h[10] & 7) + 1);
    for (int steps = 0; steps < kMaxSteps; ++steps) {
        uint8_t introducer = 0;
        if (!in.at(pos, &introducer, 1))
            return false;
        if (introducer == 0x2C) {
            uint8_t d[9];
            if (!in.at(pos + 1, d, 9))
                return false;
            takeLarger(extent, imageExtent(le16(d + 4), le16(d + 6), 8));
            return true;
        }
        if (introducer != 0x21)
            return false;
        pos += 2; // introducer and label, then sub-blocks up to an empty one
        for (;; ++steps) {
            uint8_t length = 0;
            if (steps >= kMaxSteps || !in.at(pos, &length, 1))
                return false;
            pos += 1 + length;
            if (length == 0)
                break;
        }
    }
    return false;
}

bool readDds(HeaderBytes& in, SImageExtent& extent)
{
    uint8_t h[20];
    if (!in.at(0, h, 20) || std::memcmp(h, "DDS ", 4) != 0)
        return false;
    extent = imageExtent(le32(h + 16), le32(h + 12), 32);
    return true;
}

bool readSgi(HeaderBytes& in, SImageExtent& extent)
{
    uint8_t h[12];
    if (!in.at(0, h, 12) || be16(h) != 474)
        return false;
    const int64_t bytesPerChannel = std::max<int64_t>(1, h[3]);
    const int64_t channels = be16(h + 4) < 3 ? 1 : std::max<int64_t>(1, be16(h + 10));
    extent = imageExtent(be16(h + 6), be16(h + 8), 8 * bytesPerChannel * channels);
    return true;
}

// MNG: the frame size and every image header (PNG or JNG) in it.
bool readMng(HeaderBytes& in, SImageExtent& extent)
{
    static const uint8_t signature[8] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    uint8_t h[8];
    if (!in.at(0, h, 8) || std::memcmp(h, signature, 8) != 0)
        return false;
    extent = SImageExtent();
    bool image = false;
    int64_t pos = 8;
    for (int steps = 0; steps < kMaxSteps; ++steps) {
        uint8_t chunk[16];
        if (!in.at(pos, chunk, 8))
            return image; // the file ends: what it declared so far
        const bool header = std::memcmp(chunk + 4, "IHDR", 4) == 0 || std::memcmp(chunk + 4, "JHDR", 4) == 0;
        if (header || std::memcmp(chunk + 4, "MHDR", 4) == 0) {
            if (!in.at(pos + 8, chunk + 8, 8))
                return false;
            takeLarger(extent, imageExtent(be32(chunk + 8), be32(chunk + 12), 64));
            image = image || header;
        }
        if (std::memcmp(chunk + 4, "MEND", 4) == 0)
            return image;
        pos += 12 + int64_t(be32(chunk));
    }
    return false;
}

// XBM: "#define name_width N" and "#define name_height N" lines before the
// line that opens the data array, read with the patterns of the image
// library's reader. That reader does not stop at the end of the file: it
// waits for as many numbers as the picture has bytes, so a file with fewer
// would never finish decoding. The numbers are therefore counted here (a
// number counts once a character follows it).
bool readXbm(HeaderBytes& in, SImageExtent& extent)
{
    std::string text(kMaxXbmHeader, '\0');
    text.resize(static_cast<size_t>(in.upTo(0, text.data(), kMaxXbmHeader)));
    int64_t width = 0, height = 0;
    int64_t dataStart = -1;
    bool shorts = false;
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        const size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            return false; // the array never opens on a complete line
        const std::string line = text.substr(lineStart, std::min<size_t>(lineEnd - lineStart, 511));
        lineStart = lineEnd + 1;
        char name[512];
        int value = 0;
        if (std::sscanf(line.c_str(), "#define %511s %d", name, &value) == 2) {
            const char* type = std::strrchr(name, '_');
            type = type ? type + 1 : name;
            // The reader takes the number as unsigned.
            if (std::strcmp(type, "width") == 0)
                width = static_cast<uint32_t>(value);
            else if (std::strcmp(type, "height") == 0)
                height = static_cast<uint32_t>(value);
            continue;
        }
        if (std::sscanf(line.c_str(), "static short %511s = {", name) == 1)
            shorts = true;
        else if (std::sscanf(line.c_str(), "static unsigned char %511s = {", name) != 1 &&
                 std::sscanf(line.c_str(), "static char %511s = {", name) != 1)
            continue;
        dataStart = static_cast<int64_t>(lineStart);
        break;
    }
    if (dataStart < 0 || width <= 0 || height <= 0)
        return false;
    extent = imageExtent(width, height, 8);
    if (!imageExtentAllowed(extent))
        return true; // refused for its size; no need to count

    const int64_t wanted = saturatingProduct((width + (shorts ? 15 : 7)) / (shorts ? 16 : 8), height);
    int64_t numbers = 0;
    bool inNumber = false;
    std::string chunk(64 * 1024, '\0');
    for (int64_t at = dataStart; numbers < wanted;) {
        const int got = in.upTo(at, chunk.data(), static_cast<int>(chunk.size()));
        if (got <= 0)
            return false;
        at += got;
        for (int i = 0; i < got && numbers < wanted; ++i) {
            const char c = chunk[static_cast<size_t>(i)];
            const bool digit = std::isxdigit(static_cast<unsigned char>(c)) != 0;
            if (inNumber && !digit && c != 'x' && c != 'X') {
                inNumber = false;
                ++numbers;
            } else if (!inNumber && digit) {
                inNumber = true;
            }
        }
    }
    return true;
}

// A JPEG 2000 code stream: the image size from its SIZ segment; the decoder
// keeps 32 bits for every sample of every component.
bool readCodeStream(HeaderBytes& in, int64_t at, SImageExtent& extent)
{
    uint8_t h[42];
    if (!in.at(at, h, 42) || h[0] != 0xFF || h[1] != 0x4F || h[2] != 0xFF || h[3] != 0x51)
        return false;
    const int64_t xs = be32(h + 8), ys = be32(h + 12), xo = be32(h + 16), yo = be32(h + 20);
    if (xs <= xo || ys <= yo)
        return false;
    extent = imageExtent(xs - xo, ys - yo, 32 * std::max<int64_t>(1, be16(h + 40)));
    return true;
}

// JP2: the image header box inside the header box, and the code stream box.
bool readJp2(HeaderBytes& in, SImageExtent& extent)
{
    extent = SImageExtent();
    bool found = false;
    auto walk = [&](auto& self, int64_t pos, int64_t end, int& steps) -> bool {
        while (end < 0 || pos < end) {
            if (++steps > kMaxSteps)
                return false;
            uint8_t box[16];
            if (!in.at(pos, box, 8))
                return end < 0; // the top level may simply end
            int64_t length = be32(box);
            int64_t header = 8;
            if (length == 1) {
                if (!in.at(pos + 8, box + 8, 8))
                    return false;
                const uint64_t wide = (uint64_t(be32(box + 8)) << 32) | be32(box + 12);
                if (wide > uint64_t(INT_MAX))
                    return false;
                length = static_cast<int64_t>(wide);
                header = 16;
            } else if (length == 0) {
                length = INT_MAX - pos; // to the end of the file
            }
            if (length < header)
                return false;
            if (std::memcmp(box + 4, "jp2h", 4) == 0) {
                if (!self(self, pos + header, pos + length, steps))
                    return false;
            } else if (std::memcmp(box + 4, "ihdr", 4) == 0) {
                uint8_t d[10];
                if (!in.at(pos + header, d, 10))
                    return false;
                takeLarger(extent, imageExtent(be32(d + 4), be32(d), 32 * std::max<uint32_t>(1, be16(d + 8))));
                found = true;
            } else if (std::memcmp(box + 4, "jp2c", 4) == 0) {
                SImageExtent code;
                if (!readCodeStream(in, pos + header, code))
                    return false;
                takeLarger(extent, code);
                found = true;
            }
            pos += length;
        }
        return true;
    };
    int steps = 0;
    return walk(walk, 0, -1, steps) && found;
}

} // namespace

SImageExtent imageExtent(int64_t width, int64_t height, int64_t bitsPerPixel)
{
    SImageExtent e;
    e.width = std::max<int64_t>(0, width);
    e.height = std::max<int64_t>(0, height);
    const int64_t pixels = saturatingProduct(e.width, e.height);
    const int64_t bits = saturatingProduct(pixels, std::max<int64_t>(1, bitsPerPixel));
    e.bytes = bits == INT64_MAX ? INT64_MAX : (bits + 7) / 8;
    return e;
}

bool imageExtentAllowed(const SImageExtent& extent)
{
    return extent.width <= kMaxImageSide && extent.height <= kMaxImageSide &&
           saturatingProduct(extent.width, extent.height) <= kMaxImagePixels && extent.bytes <= kMaxImageBytes;
}

namespace {

// PNG, JNG and MNG: every chunk up to the end chunk.
enum class EChunkFile { Png, Jng, Mng };

bool pngChunksFit(HeaderBytes& in, EChunkFile kind)
{
    // Every step moves on by at least the twelve bytes of a chunk's frame,
    // so the walk ends at the end of the stream.
    int64_t pos = 8;
    bool pictureEnded = false; // an IEND met inside an MNG
    for (;;) {
        uint8_t chunk[8];
        const int got = in.upTo(pos, chunk, 8);
        if (got == 0) {
            // The file ends between chunks. The PNG decoder reports that. The
            // JNG and MNG reader does not see the end of its stream: it takes
            // the zeros of reads past it for empty chunks, and where one of
            // them comes before the header it reads them without end. A
            // picture of either is made only at an IEND, so a file without
            // one gives nothing anyway.
            return kind == EChunkFile::Png || pictureEnded;
        }
        if (got < 8)
            return false; // cut short in a chunk's header, which the JNG reader
                          // then takes, zeros and all, for a length of gigabytes
        const uint32_t length = be32(chunk);
        if (length > 0x7FFFFFFFu)
            return false; // no chunk may be that long
        // The chunk's data and its check sum must be in the stream: its last
        // byte is read.
        uint8_t last;
        if (!in.at(pos + 8 + int64_t(length) + 3, &last, 1))
            return false;
        if (std::memcmp(chunk + 4, kind == EChunkFile::Mng ? "MEND" : "IEND", 4) == 0)
            return true;
        if (std::memcmp(chunk + 4, "IEND", 4) == 0)
            pictureEnded = true;
        pos += 12 + int64_t(length);
    }
}

} // namespace

bool declaredLengthsFitStream(CStream& stream, int64_t start)
{
    HeaderBytes in(stream, start);
    uint8_t signature[8];
    if (!in.at(0, signature, 8))
        return true; // too short to be one of these files: the decoder refuses it
    if (std::memcmp(signature + 1, "PNG", 3) == 0)
        return pngChunksFit(in, EChunkFile::Png);
    if (std::memcmp(signature + 1, "JNG", 3) == 0)
        return pngChunksFit(in, EChunkFile::Jng);
    if (std::memcmp(signature + 1, "MNG", 3) == 0)
        return pngChunksFit(in, EChunkFile::Mng);
    return true;
}

bool iconPagesSound(CStream& stream, int64_t start)
{
    HeaderBytes in(stream, start);
    // As the library reads them: bytes that did not arrive are zeros (see
    // the image I/O's read).
    const auto read = [&in](int64_t offset, uint8_t* out, int n) {
        std::memset(out, 0, static_cast<size_t>(n));
        in.upTo(offset, out, n);
    };
    uint8_t head[6];
    read(0, head, 6);
    const uint32_t count = le16(head + 4);
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (uint32_t page = 0; page < count; ++page) {
        uint8_t entry[16];
        const int64_t at = 6 + 16 * int64_t(page);
        // The first page is the one a load takes; the others are looked at
        // as far as the directory is in the file.
        if (page > 0 && in.upTo(at, entry, 16) < 16)
            break;
        read(at, entry, 16);
        uint8_t header[40];
        read(le32(entry + 12), header, 40);
        if (std::memcmp(header, kPngSignature, 8) == 0)
            continue; // a PNG page, read by the PNG reader
        const int32_t width = int32_t(le32(header + 4)), height = int32_t(le32(header + 8));
        const uint32_t bits = le16(header + 14);
        if (width <= 0 || height <= 0 || !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32))
            return false;
    }
    return true;
}

bool targaDataWithinStream(CStream& stream, int64_t start)
{
    HeaderBytes in(stream, start);
    uint8_t header[18];
    if (!in.at(0, header, 18))
        return true; // cut short in the header: the decoder refuses it
    const int64_t idLength = header[0];
    const int64_t colourMap = header[1] != 0 ? int64_t(le16(header + 5)) * ((header[7] + 7) / 8) : 0;
    const int64_t dataStart = 18 + idLength + colourMap;
    int64_t pos = dataStart;
    uint8_t last;
    if (!in.at(pos - 1, &last, 1))
        return false;
    const uint8_t type = header[2];
    if (type != 9 && type != 10 && type != 11)
        return true; // uncompressed: the decoder stops at the end of the file
    // Run-length packets: a count byte, then one pixel for a run or count
    // pixels for a literal packet. They must give every pixel before the
    // file ends. The walk reads the file in blocks; each packet takes at
    // least a byte, so it ends with the file.
    const int64_t pixelBytes = std::max(1, (header[16] + 7) / 8);
    int64_t pixels = int64_t(le16(header + 12)) * le16(header + 14);
    uint8_t block[8192];
    int64_t blockStart = pos, blockEnd = pos;
    while (pixels > 0) {
        if (pos >= blockEnd) {
            blockStart = pos;
            blockEnd = pos + in.upTo(pos, block, sizeof block);
            if (blockEnd == pos)
                return false;
        }
        const uint8_t packet = block[pos - blockStart];
        const int64_t count = (packet & 0x7F) + 1;
        pos += 1 + (packet & 0x80 ? 1 : count) * pixelBytes;
        pixels -= count;
    }
    // The library writes a packet's pixels past the picture's end rather
    // than stop at it, so the last packet must end with the last pixel.
    if (pixels != 0 || !in.at(pos - 1, &last, 1))
        return false;
    // The library reads the packets through a buffer of what is left of the
    // file after the ID and colour map, divided by the height, and reads a
    // pixel from it whole: a buffer smaller than a pixel is read past its
    // end (and one of 0 bytes corrupted the heap).
    stream.seek(0, CStream::SeekEnd);
    const int64_t height = std::max<int64_t>(1, le16(header + 14));
    return (stream.tell() - start - dataStart) / height >= pixelBytes;
}

bool pixelMapNumbersSound(CStream& stream, int64_t start)
{
    HeaderBytes in(stream, start);
    uint8_t text[4096];
    const int got = in.upTo(0, text, sizeof text);
    if (got < 2 || text[0] != 'P' || text[1] < '1' || text[1] > '6')
        return true; // not a text-numbered pixel map (PFM has its own header)
    const int numbers = text[1] == '1' || text[1] == '4' ? 2 : 3;
    // As the library reads them: anything but a digit is skipped, "#" starts
    // a comment up to the end of the line, a number ends at its first
    // non-digit.
    int at = 2;
    for (int n = 0; n < numbers; ++n) {
        while (at < got && (text[at] < '0' || text[at] > '9')) {
            if (text[at] == '#')
                while (at < got && text[at] != '\n')
                    ++at;
            ++at;
        }
        if (at >= got)
            return false; // no number within the header's first 4096 bytes
        int64_t value = 0;
        for (; at < got && text[at] >= '0' && text[at] <= '9'; ++at) {
            value = value * 10 + (text[at] - '0');
            if (value > INT32_MAX)
                return false;
        }
    }
    return true;
}

bool sunRasterHeaderSound(CStream& stream, int64_t start)
{
    HeaderBytes in(stream, start);
    uint8_t head[32];
    // Cut short in the header: no picture, and the library reads the missing
    // bytes as zeros, after a negative side that did arrive (21 bytes).
    if (!in.at(0, head, 32))
        return false;
    if (int32_t(be32(head + 4)) < 0 || int32_t(be32(head + 8)) < 0)
        return false;
    // The colour map follows the header; its last byte must be in the file.
    const uint32_t mapType = be32(head + 24), mapLength = be32(head + 28);
    uint8_t last;
    return mapType == 0 || mapLength == 0 || in.at(32 + int64_t(mapLength) - 1, &last, 1);
}

bool tiffSamplesSound(CStream& stream, int64_t start)
{
    HeaderBytes in(stream, start);
    uint8_t head[8];
    if (!in.at(0, head, 8))
        return true;
    const bool little = head[0] == 'I';
    const auto u16 = [little](const uint8_t* p) { return little ? le16(p) : be16(p); };
    const auto u32 = [little](const uint8_t* p) { return little ? le32(p) : be32(p); };
    if (u16(head + 2) != 42)
        return true; // BigTIFF or no TIFF: the library's own checks
    const int64_t directory = u32(head + 4);
    uint8_t count[2];
    if (!in.at(directory, count, 2))
        return true;
    uint32_t samples = 1, bits = 1;
    for (uint32_t i = 0; i < u16(count); ++i) {
        uint8_t entry[12];
        if (!in.at(directory + 2 + 12 * int64_t(i), entry, 12))
            break;
        const uint32_t tag = u16(entry), type = u16(entry + 2), values = u32(entry + 4);
        // A short value sits in the first two bytes of the value field; the
        // first of several bit counts is at the offset the field holds.
        uint8_t first[2] = {entry[8], entry[9]};
        if (tag == 258 && type == 3 && values > 2)
            in.at(u32(entry + 8), first, 2);
        if (type != 3)
            continue;
        if (tag == 277)
            samples = u16(entry + 8);
        else if (tag == 258)
            bits = u16(first);
    }
    return samples <= 1 || bits >= 8;
}

bool readDeclaredExtent(EImageHeaderKind kind, CStream& stream, int64_t start, SImageExtent& extent)
{
    HeaderBytes in(stream, start);
    switch (kind) {
    case EImageHeaderKind::GIF:
        return readGif(in, extent);
    case EImageHeaderKind::DDS:
        return readDds(in, extent);
    case EImageHeaderKind::SGI:
        return readSgi(in, extent);
    case EImageHeaderKind::MNG:
        return readMng(in, extent);
    case EImageHeaderKind::XBM:
        return readXbm(in, extent);
    case EImageHeaderKind::J2K:
        return readCodeStream(in, 0, extent);
    case EImageHeaderKind::JP2:
        return readJp2(in, extent);
    case EImageHeaderKind::Koala:
        extent = imageExtent(320, 200, 24); // the format's one size
        return true;
    }
    return false;
}
